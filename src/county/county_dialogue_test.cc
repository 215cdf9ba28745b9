/*
 * Checks the county dialogue and the name lookup that follows it. SetUp writes a name file of five
 * words linked as a tree and puts the cursor on row 9. The dialogue tests script the keys, run the
 * dialogue and compare the request it returns, two of them the screen rows as well. The name tests
 * open that file, plan the three words and, where the plan did not stop, add them and check the
 * record numbers. One test feeds the dialogue's own request through both steps.
 */
#include "county/county_dialogue.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "county/county_names.h"
#include "database/name_tree.h"
#include "database/record_layout.h"
#include "platform/native_file_system.h"
#include "testing/scoped_temp_dir.h"
#include "testing/scripted_backend.h"
#include "testing/test_random.h"

namespace plaxel {
namespace {

// The fixture's name tree, record 2 the root. Links are name numbers.
struct Word {
  const char* text;
  // A link is one less than the record it leads to, as the header is record 1: Provo's right link
  // 3 leads to record 4, Utah, whose left link 5 leads to record 6. Zero means no child.
  unsigned left, right;
};
// Read from left to right the tree is in alphabetical order: Idaho, Provo, Salt Lake City U, Utah,
// Utah County. A new word needs links that keep this order, and the word count in SetUp must
// change with it.
constexpr Word kTree[] = {
    {"Provo", 2, 3},             // record 2
    {"Idaho", 0, 0},             // record 3
    {"Utah", 5, 4},              // record 4
    {"Utah County", 0, 0},       // record 5
    {"Salt Lake City U", 0, 0},  // record 6
};
// A record number here is the word's index in kTree plus 2, so it shifts when a word is put in
// before it.
constexpr long kProvoRecord = 2;
constexpr long kUtahRecord = 4;
constexpr long kUtahCountyRecord = 5;

class CountyDialogueTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string names = random_bytes(kNameLength);
    names[1] = '5';  // the word count
    for (const Word& w : kTree) {
      std::string record(kNameLength, '\0');
      record[0] = static_cast<char>(w.left);
      record[19] = static_cast<char>(w.right);
      // The text replaces as many zero bytes as it has characters, so the record keeps its length.
      // The longest word, 16 characters from byte 2, ends at byte 17, short of the right link at
      // byte 19.
      record.replace(2, std::string(w.text).size(), w.text);
      names += record;
    }
    dir.write("NAME2.DAT", names);
    // Where the main menu leaves the cursor.
    console.locate(9, 1);
  }

  std::string random_bytes(std::size_t n) {
    std::string bytes(n, '\0');
    for (char& b : bytes) b = static_cast<char>(random.byte());
    return bytes;
  }

  // Row r without its trailing blanks.
  std::string row(int r) const {
    std::string text = console.row(r);
    // On a blank row find_last_not_of gives npos, and npos + 1 wraps to 0, which makes the result
    // empty.
    return text.substr(0, text.find_last_not_of(' ') + 1);
  }

  void answer(const std::string& city, const std::string& county, const std::string& state) {
    keys.type_line(city);
    keys.type_line(county);
    keys.type_line(state);
  }

  TestRandom random{1995};
  ScopedTempDir dir;
  // Declared before the console, which keeps a reference to it and so must be built after it and
  // destroyed before it.
  ScriptedBackend keys;
  ConsoleScreen console{keys};
  NativeFileSystem fs;
};

TEST_F(CountyDialogueTest, AsksBelowTheMenuAndReturnsTheRequest) {
  struct Case {
    // In each key list only the last key is a choice; those before it must be ignored, such as 1,
    // 4, Enter and the up arrow before the 3.
    std::vector<std::string> level_keys;
    std::vector<std::string> policy_keys;
    int county_level;
    OverwritePolicy policy;
  } cases[] = {
      {{"1", "4", key::kEnter, key::kUp, "3"},
       {"4", key::kEnter, key::kEsc, "2"},
       3,
       OverwritePolicy::kOverwrite},
      {{"2"}, {"1"}, 2, OverwritePolicy::kBypass},
      {{"3"}, {key::kF1, "3"}, 3, OverwritePolicy::kQuery},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.county_level * 10 + static_cast<int>(c.policy));
    console.clear();
    // Marks on the rows of the two prompts that end in blanks, to show them.
    for (int r : {14, 16}) {
      console.locate(r, 1);
      // Eighty marks fill the row without wrapping. A blank at the end of a prompt replaces a
      // mark, while a missing one would leave it showing.
      console.print(std::string(80, '#'));
    }
    console.locate(9, 1);
    answer("Provo", "Utah County", "utah");
    for (const std::string& k : c.level_keys) keys.press(k);
    for (const std::string& k : c.policy_keys) keys.press(k);

    CountyRequest request = run_county_dialogue(console);

    EXPECT_TRUE(keys.script_done());
    EXPECT_EQ(request.city_word, "Provo");
    EXPECT_EQ(request.county_word, "Utah County");
    EXPECT_EQ(request.state_word, "utah");
    EXPECT_EQ(request.county_level, c.county_level);
    EXPECT_EQ(request.policy, c.policy);

    const std::string prompts_with_blanks[] = {
        "       Enter Place Level your County is in <2> or <3> : ",
        "          Would you like to:  ",
    };
    const std::vector<std::string> rows = {
        "",
        "          Enter name of City: Provo",
        "          Enter name of County: Utah County",
        "          Enter name of State: utah",
        "",
        prompts_with_blanks[0] + std::string(80 - prompts_with_blanks[0].size(), '#'),
        "",
        prompts_with_blanks[1] + std::string(80 - prompts_with_blanks[1].size(), '#'),
        "",
        "             1> Bypass if county name already entered.",
        "             2> Overwrite if county name already entered.",
        "             3> Be queried on Bypass or Overwrite.",
        "",
        "          Select by number...",
        "",
    };
    // The dialogue writes 14 line ends, on rows 9 to 22, so the cursor stops on row 23 and nothing
    // scrolls.
    for (int r = 9; r <= 23; ++r) EXPECT_EQ(row(r), rows[static_cast<std::size_t>(r - 9)]) << r;
    EXPECT_EQ(console.cursor_row(), 23);
    EXPECT_EQ(console.cursor_column(), 1);
  }
}

TEST_F(CountyDialogueTest, LongCountyIsCutTo16AndAddedWhenMissing) {
  answer("Provo", "Pottawattamie County", "Utah");
  keys.press("2");
  keys.press("1");

  CountyRequest request = run_county_dialogue(console);
  EXPECT_EQ(request.county_word, "Pottawattamie Co");

  RecordFile names;
  // SetUp wrote the file as NAME2.DAT, so opening it as name2.dat also needs the match to ignore
  // letter case.
  names.open(fs, dir.file(kCountyNameFile), kNameLength, 0);
  CountyNames planned = plan_county_names(names, request);
  ASSERT_FALSE(planned.plan.stopped());
  add_county_names(names, planned, request);
  EXPECT_EQ(request.city_record, kProvoRecord);
  EXPECT_EQ(request.state_record, kUtahRecord);
  EXPECT_EQ(request.county_record, 7);  // appended after the five words
  EXPECT_EQ(NameTree(names).text_of(7, 0), "Pottawattamie Co");
  // Reading record 7 directly shows that the word was stored; finding it through the tree, in
  // capitals, shows that it was linked in too.
  EXPECT_EQ(NameTree(names).find("POTTAWATTAMIE CO", false, 0).found_record, 7);
  names.close(0);
}

// A county of nothing or of blanks would be stored and go into every
// matching place while the place looked as before: it is asked again.
TEST_F(CountyDialogueTest, ACountyOfBlanksIsAskedForAgain) {
  console.locate(1, 1);  // so that the longer dialogue does not scroll
  keys.type_line("Provo");
  keys.type_line("");
  keys.type_line("    ");
  keys.type_line(std::string(16, ' ') + "Utah");  // blanks only after the cut to 16
  keys.type_line(" Utah County");
  keys.type_line("Utah");
  keys.press("2");
  keys.press("1");
  CountyRequest request = run_county_dialogue(console);
  EXPECT_EQ(request.county_word, " Utah County") << "a leading blank before a letter stays";
  EXPECT_EQ(row(2), "          Enter name of City: Provo");
  // The blanks at the end are dropped by row(), so the empty answer and the one of four blanks
  // look alike.
  for (int r = 3; r <= 4; ++r) EXPECT_EQ(row(r), "          Enter name of County:") << r;
  EXPECT_EQ(row(5), "          Enter name of County: " + std::string(16, ' ') + "Utah");
  EXPECT_EQ(row(6), "          Enter name of County:  Utah County");
  EXPECT_EQ(row(7), "          Enter name of State: Utah");
}

TEST_F(CountyDialogueTest, WordsOfTheRequestAreFoundWhereTheyAre) {
  CountyRequest request;
  request.city_word = "Provo";
  // Differs from the stored word only in letter case, so it must be found and not planned as an
  // addition.
  request.county_word = "utah county";
  request.state_word = "Utah";
  RecordFile names;
  names.open(fs, dir.file(kCountyNameFile), kNameLength, 0);
  CountyNames planned = plan_county_names(names, request);
  ASSERT_FALSE(planned.plan.stopped());
  EXPECT_TRUE(planned.plan.additions.empty());
  add_county_names(names, planned, request);
  EXPECT_EQ(request.city_record, kProvoRecord);
  EXPECT_EQ(request.state_record, kUtahRecord);
  EXPECT_EQ(request.county_record, kUtahCountyRecord);
  names.close(0);
}

TEST_F(CountyDialogueTest, AMissingCityOrStateStopsThePlanAtTheFirstOfThem) {
  struct Case {
    const char* name;
    std::string city, state, stopped_word;
  } cases[] = {
      {"city and state missing", "Orem", "Nevada", "Orem"},
      {"state missing", "Provo", "Nevada", "Nevada"},
      // The first 16 characters are a stored word, but the city is not cut.
      {"long city", "Salt Lake City Utah", "Utah", "Salt Lake City Utah"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CountyRequest request;
    request.city_word = c.city;
    // Not in the tree either, but a missing county is planned as an addition, so only the city or
    // the state can stop the plan.
    request.county_word = "Pottawattamie";
    request.state_word = c.state;
    RecordFile names;
    names.open(fs, dir.file(kCountyNameFile), kNameLength, 0);
    const std::string before = dir.read("NAME2.DAT");
    CountyNames planned = plan_county_names(names, request);
    EXPECT_EQ(planned.plan.stop, ResolutionStop::kMissing);
    EXPECT_EQ(planned.stopped_word, c.stopped_word);
    // Closed before the second read, so that a write made while the file was open would show in
    // the comparison.
    names.close(0);
    EXPECT_EQ(dir.read("NAME2.DAT"), before);
  }
}

}  // namespace
}  // namespace plaxel
