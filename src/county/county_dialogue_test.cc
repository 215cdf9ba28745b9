#include "county/county_dialogue.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "database/name_tree.h"
#include "database/record_layout.h"
#include "platform/posix_file_system.h"
#include "testing/scoped_temp_dir.h"
#include "testing/scripted_backend.h"

namespace plaxel {
namespace {

// The fixture's name tree, record 2 the root. Links are name numbers.
struct Word {
  const char* text;
  unsigned left, right;
};
constexpr Word kTree[] = {
    {"Provo", 2, 3},             // record 2
    {"Idaho", 0, 0},             // record 3
    {"Utah", 5, 4},              // record 4
    {"Utah County", 0, 0},       // record 5
    {"Salt Lake City U", 0, 0},  // record 6
};
constexpr long kProvoRecord = 2;
constexpr long kUtahRecord = 4;
constexpr long kUtahCountyRecord = 5;

bool ends_with(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() &&
         text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

class CountyDialogueTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string names = random_bytes(kNameLength);
    names[1] = '5';  // the word count
    for (const Word& w : kTree) {
      std::string record(kNameLength, '\0');
      record[0] = static_cast<char>(w.left);
      record[19] = static_cast<char>(w.right);
      record.replace(2, std::string(w.text).size(), w.text);
      names += record;
    }
    dir.write("NAME2.DAT", names);
    dir.write("INDIV2.DAT", random_bytes(kIndividualLength * 3));
    dir.write("MARR2.DAT", random_bytes(kMarriageLength * 3));
    session.data_directory = dir.data_directory();
    // Where the main menu leaves the cursor.
    console.locate(9, 1);
  }

  std::string random_bytes(std::size_t n) {
    std::string bytes(n, '\0');
    for (char& b : bytes) b = static_cast<char>(rng() & 0xFF);
    return bytes;
  }

  std::vector<std::string> database() const {
    return {dir.read("INDIV2.DAT"), dir.read("MARR2.DAT"), dir.read("NAME2.DAT")};
  }

  // Row r without its trailing blanks.
  std::string row(int r) const {
    std::string text = console.row(r);
    return text.substr(0, text.find_last_not_of(' ') + 1);
  }

  bool shows_row(const std::string& text) const {
    for (int r = 1; r <= 25; ++r) {
      if (row(r) == text) return true;
    }
    return false;
  }

  void answer(const std::string& city, const std::string& county, const std::string& state) {
    keys.type_line(city);
    keys.type_line(county);
    keys.type_line(state);
  }

  std::mt19937 rng{1995};
  ScopedTempDir dir;
  ScriptedBackend keys;
  ConsoleScreen console{keys};
  PosixFileSystem fs;
  Session session{console, fs};
};

TEST_F(CountyDialogueTest, AsksBelowTheMenuAndReturnsTheResolvedRequest) {
  enum class File1 { kIndividuals, kClosed, kMarriages };
  struct Case {
    File1 file1_before;
    std::vector<std::string> level_keys;
    std::vector<std::string> policy_keys;
    int county_level;
    OverwritePolicy policy;
  } cases[] = {
      {File1::kIndividuals,
       {"1", "4", key::kEnter, key::kUp, "3"},
       {"4", key::kEnter, key::kEsc, "2"},
       3,
       OverwritePolicy::kOverwrite},
      {File1::kClosed, {"2"}, {"1"}, 2, OverwritePolicy::kBypass},
      {File1::kMarriages, {"3"}, {key::kF1, "3"}, 3, OverwritePolicy::kQuery},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.file1_before));
    console.clear();
    // Marks on the rows of the two prompts that end in blanks, to show them.
    for (int r : {14, 16}) {
      console.locate(r, 1);
      console.print(std::string(80, '#'));
    }
    console.locate(9, 1);
    if (c.file1_before == File1::kIndividuals) {
      session.file1.open(fs, session.path_of("INDIV2.DAT"), kIndividualLength, 0);
    } else if (c.file1_before == File1::kMarriages) {
      session.file1.open(fs, session.path_of("MARR2.DAT"), kMarriageLength, 0);
    }
    std::vector<std::string> before = database();
    answer("Provo", "Utah County", "utah");
    for (const std::string& k : c.level_keys) keys.press(k);
    for (const std::string& k : c.policy_keys) keys.press(k);

    std::optional<CountyRequest> request = run_county_dialogue(session);

    ASSERT_TRUE(request.has_value());
    EXPECT_TRUE(keys.script_done());
    EXPECT_EQ(request->city_word, "Provo");
    EXPECT_EQ(request->county_word, "Utah County");
    EXPECT_EQ(request->state_word, "utah");
    EXPECT_EQ(request->county_level, c.county_level);
    EXPECT_EQ(request->policy, c.policy);
    EXPECT_EQ(request->city_record, kProvoRecord);
    EXPECT_EQ(request->state_record, kUtahRecord);
    EXPECT_EQ(request->county_record, kUtahCountyRecord);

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
    for (int r = 9; r <= 23; ++r) EXPECT_EQ(row(r), rows[static_cast<std::size_t>(r - 9)]) << r;
    EXPECT_EQ(console.cursor_row(), 23);
    EXPECT_EQ(console.cursor_column(), 1);

    ASSERT_TRUE(session.file1.is_open());
    EXPECT_TRUE(ends_with(session.file1.path(), "indiv2.dat"));
    EXPECT_EQ(session.file1.record_length(), kIndividualLength);
    ASSERT_TRUE(session.file2.is_open());
    EXPECT_EQ(session.file2.record_length(), kNameLength);
    EXPECT_EQ(database(), before);
    session.close_files(0);
  }
}

TEST_F(CountyDialogueTest, LongCountyIsCutTo16AndAddedWhenMissing) {
  session.file1.open(fs, session.path_of("INDIV2.DAT"), kIndividualLength, 0);
  std::string individuals = dir.read("INDIV2.DAT");
  answer("Provo", "Pottawattamie County", "Utah");
  keys.press("2");
  keys.press("1");

  std::optional<CountyRequest> request = run_county_dialogue(session);

  ASSERT_TRUE(request.has_value());
  EXPECT_EQ(request->county_word, "Pottawattamie Co");
  EXPECT_EQ(request->county_record, 7);  // appended after the five words
  EXPECT_EQ(NameTree(session.file2).text_of(7, 0), "Pottawattamie Co");
  EXPECT_EQ(NameTree(session.file2).find("POTTAWATTAMIE CO", false, 0).found_record, 7);
  EXPECT_EQ(dir.read("INDIV2.DAT"), individuals);
  session.close_files(0);
}

TEST_F(CountyDialogueTest, MissingCityOrStateAbandonsWithoutChangingAnyFile) {
  struct Case {
    const char* name;
    std::string city, state, reported, not_reported;
  } cases[] = {
      {"city and state missing", "Orem", "Nevada", "Orem", "Nevada"},
      {"state missing", "Provo", "Nevada", "Nevada", "Provo"},
      // The first 16 characters are a stored word, but the city is not cut.
      {"long city", "Salt Lake City Utah", "Utah", "Salt Lake City Utah", "Utah"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    console.clear();
    console.locate(9, 1);
    session.file1.open(fs, session.path_of("INDIV2.DAT"), kIndividualLength, 0);
    std::vector<std::string> before = database();
    answer(c.city, "Pottawattamie", c.state);
    keys.press("2");
    keys.press("3");
    keys.press("x");  // for "Press any key to continue..."

    std::optional<CountyRequest> request = run_county_dialogue(session);

    EXPECT_FALSE(request.has_value());
    EXPECT_TRUE(keys.script_done());
    EXPECT_TRUE(shows_row(c.reported + "  not found"));
    EXPECT_FALSE(shows_row(c.not_reported + "  not found"));
    EXPECT_FALSE(session.file1.is_open());
    EXPECT_FALSE(session.file2.is_open());
    EXPECT_EQ(database(), before);
  }
}

}  // namespace
}  // namespace plaxel
