#include "flow/repair_names.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <initializer_list>
#include <vector>

#include "database/name_tree.h"
#include "database/record_layout.h"
#include "platform/failure.h"
#include "platform/native_file_system.h"
#include "testing/scoped_temp_dir.h"
#include "testing/scripted_backend.h"

namespace plaxel {
namespace {

const std::string kMustExist =
    "Both City and State must already exist in name file before a County name can be inserted. ";
// The damage message, broken at a blank before column 80, and naming the
// directory for the check that shows where.
std::vector<std::string> damaged_rows(const std::string& directory) {
  return {"NAME2.DAT is damaged: a link of its word tree leads outside the file or into a",
          "loop. Run plaxel-db check " + directory + " to see where."};
}
const std::string kFull = "NAME2.DAT is full: it holds 32767 words, the most it can.";

// Scripted keys that run `at_wait` whenever the program waits for one.
class WatchedKeys : public ScriptedBackend {
 public:
  std::string read_key(int timeout_ms) override {
    if (timeout_ms != 0 && at_wait) at_wait();
    return ScriptedBackend::read_key(timeout_ms);
  }
  std::function<void()> at_wait;
};

class RepairNamesTest : public ::testing::Test {
 protected:
  RepairNamesTest() { session.db.directory = dir.data_directory(); }

  // NAME2.DAT holding `words`, added in this order, then grown with zero
  // records (empty words that nothing links to) to `records` records.
  void make_names(std::initializer_list<std::string_view> words, long records = 0) {
    // Record files of a header each: no place holds any word.
    dir.write(kIndividualFileName, std::string(kIndividualLength, '\0'));
    dir.write(kMarriageFileName, std::string(kMarriageLength, '\0'));
    std::string head = "H0";
    head.resize(kNameLength, '\xEE');
    dir.write(kNameFileName, head);
    RecordFile file;
    NameTree tree(file);
    tree.open(fs, dir.data_directory(), kNameFileName, 1);
    for (std::string_view w : words) ASSERT_NE(tree.insert(w, tree.find(w, false, 1), 1), 0);
    file.close(1);
    if (records > 0)
      std::filesystem::resize_file(dir.file(kNameFileName),
                                   static_cast<std::uintmax_t>(records) * kNameLength);
  }
  std::string names() const { return dir.read(kNameFileName); }

  // The text of record `record` of NAME2.DAT, read afresh.
  std::string text_of(long record) {
    RecordFile file;
    NameTree tree(file);
    tree.open(fs, dir.data_directory(), kNameFileName, 1);
    return tree.text_of(record, 1);
  }

  MoveRequest move(std::initializer_list<std::pair<std::string, std::string>> pairs) {
    MoveRequest request;
    for (const auto& [from, to] : pairs) {
      request.pairs[static_cast<std::size_t>(request.pair_count)].from_word = from;
      request.pairs[static_cast<std::size_t>(request.pair_count)].to_word = to;
      ++request.pair_count;
    }
    return request;
  }

  CountyRequest county(std::string city, std::string county_word, std::string state) {
    CountyRequest request;
    request.city_word = std::move(city);
    request.county_word = std::move(county_word);
    request.state_word = std::move(state);
    return request;
  }

  // INDIV2.DAT open as file 1, as start-up leaves it; resolution opens the
  // name file itself.
  void open_county_files() {
    session.db.file1.open(fs, session.db.path_of("indiv2.dat"), kIndividualLength, 720);
  }

  // Resolves `request` with the files open as start-up leaves them.
  Resolution resolve_county(CountyRequest& request) {
    open_county_files();
    return resolve_county_request(session, request);
  }
  Resolution resolve_move(MoveRequest& request, std::string_view notice = {}) {
    session.db.file1.open(fs, session.db.path_of(kIndividualFileName), kIndividualLength, 720);
    return resolve_move_request(session, request, notice);
  }

  // Rows 1 up to the cursor's row, without trailing blanks; a text longer
  // than 80 fills more than one row.
  std::vector<std::string> rows() const {
    std::vector<std::string> result;
    for (int r = 1; r < console.cursor_row(); ++r) {
      std::string text = console.row(r);
      result.push_back(text.substr(0, text.find_last_not_of(' ') + 1));
    }
    return result;
  }
  // `texts` as they show on the screen: 80 characters to a row, trailing
  // blanks dropped.
  static std::vector<std::string> shown(std::initializer_list<std::string> texts) {
    std::vector<std::string> result;
    for (const std::string& t : texts) {
      std::size_t at = 0;
      do {
        std::string part = t.substr(at, 80);
        result.push_back(part.substr(0, part.find_last_not_of(' ') + 1));
        at += 80;
      } while (at < t.size());
    }
    return result;
  }

  std::vector<std::string> damaged_screen() const {
    std::vector<std::string> rows = damaged_rows(dir.path());
    rows.insert(rows.begin(), "");
    for (const char* row : {"", "Nothing has been changed.", "", "Press any key to continue..."})
      rows.push_back(row);
    return rows;
  }

  ScopedTempDir dir;
  NativeFileSystem fs;
  WatchedKeys keys;
  ConsoleScreen console{keys};
  Session session{console, fs};
};

TEST_F(RepairNamesTest, MissingFromWordsAreReportedAndTheirPairsDropped) {
  make_names({"Clark", "Jones"});
  const std::string before = names();
  MoveRequest request = move({{"Smyth", "Smith"}, {"clark", "Clark"}, {"Jnes", "Jonas"}});
  keys.press(key::kF1);  // an extended key goes on too
  EXPECT_EQ(resolve_move_request(session, request), Resolution::kComplete);
  EXPECT_EQ(rows(),
            shown({"SMYTH not found. ", "JNES not found. ", "", "Press any key to continue..."}));
  EXPECT_EQ(request.missing_from_count, 2);
  EXPECT_EQ(request.pairs[0].from_record, 0);
  EXPECT_EQ(request.pairs[0].to_record, 0);
  EXPECT_EQ(request.pairs[1].from_record, 2);
  EXPECT_EQ(request.pairs[1].to_record, 2);
  EXPECT_EQ(request.pairs[2].from_record, 0);
  EXPECT_TRUE(session.db.file2.is_open());
  session.db.file2.close(1);
  EXPECT_EQ(names(), before) << "neither Smith nor Jonas was added";
  EXPECT_EQ(keys.waits(), 1) << "one pause before the pass, for the rows to be read";
  EXPECT_TRUE(keys.script_done());
}

TEST_F(RepairNamesTest, FromWordsAreSearchedWithStoredBlanksSkipped) {
  make_names({" Clark"});
  MoveRequest request = move({{"CLARK", " Clark"}, {" Clark", "x"}});
  keys.press("x");
  EXPECT_EQ(resolve_move_request(session, request), Resolution::kComplete);
  EXPECT_EQ(request.pairs[0].from_record, 2);
  EXPECT_EQ(request.pairs[0].to_record, 2);    // to words keep the blanks: found as stored
  EXPECT_EQ(request.pairs[1].from_record, 0);  // the word's own blank stays
  EXPECT_EQ(rows(), shown({" CLARK not found. ", "", "Press any key to continue..."}));
}

TEST_F(RepairNamesTest, ToWordsAreFoundOrAddedAsTyped) {
  struct Case {
    const char* what;
    std::string to_word;
    long to_record;      // 4: added after Clark and Smith
    std::string stored;  // text of that record afterwards
  } cases[] = {
      {"missing: added as typed", "Clarke", 4, "Clarke"},
      {"other letter case: found", "SMITH", 3, "Smith"},
      {"leading blank: a word of its own", " Smith", 4, " Smith"},
      {"empty: added as the empty word", "", 4, ""},
      {"sixteen bytes", "ABCDEFGHIJKLMNOP", 4, "ABCDEFGHIJKLMNOP"},
  };
  for (const Case& c : cases) {
    make_names({"Clark", "Smith"});
    MoveRequest request = move({{"Clark", c.to_word}});
    EXPECT_EQ(resolve_move_request(session, request), Resolution::kComplete) << c.what;
    EXPECT_EQ(request.pairs[0].to_record, c.to_record) << c.what;
    long records = session.db.file2.record_count(1);
    session.db.file2.close(1);
    EXPECT_EQ(records, c.to_record == 4 ? 4 : 3) << c.what;
    EXPECT_EQ(text_of(request.pairs[0].to_record), c.stored) << c.what;
  }
}

TEST_F(RepairNamesTest, AMissingToWordOfTwoPairsIsStoredOnce) {
  make_names({"Clark", "Jones"});
  MoveRequest request = move({{"Clark", "Clarke"}, {"Jones", "CLARKE"}, {"Jones", "Jonas"}});
  EXPECT_EQ(resolve_move_request(session, request), Resolution::kComplete);
  EXPECT_EQ(request.pairs[0].to_record, 4);
  EXPECT_EQ(request.pairs[1].to_record, 4);
  EXPECT_EQ(request.pairs[2].to_record, 5);
  EXPECT_EQ(session.db.file2.record_count(1), 5);
  session.db.file2.close(1);
  EXPECT_EQ(text_of(4), "Clarke");
  EXPECT_EQ(text_of(5), "Jonas");
}

TEST_F(RepairNamesTest, AFromWordThatOnlyAnEarlierToWordWouldAddIsNotFound) {
  make_names({"Clark"});
  MoveRequest request = move({{"Clark", "Clarke"}, {"Clarke", "Clark"}});
  keys.press("x");
  EXPECT_EQ(resolve_move_request(session, request), Resolution::kComplete);
  EXPECT_EQ(rows(), shown({"CLARKE not found. ", "", "Press any key to continue..."}));
  EXPECT_EQ(request.missing_from_count, 1);
  EXPECT_EQ(request.pairs[0].to_record, 3);
}

TEST_F(RepairNamesTest, ARequestWithoutPairsStillOpensTheNameFile) {
  MoveRequest request;
  EXPECT_EQ(resolve_move_request(session, request), Resolution::kComplete);
  EXPECT_TRUE(session.db.file2.is_open());
  EXPECT_EQ(rows(), shown({}));
  session.db.file2.close(1);
  EXPECT_EQ(names(), "") << "a missing name file is created empty";
}

TEST_F(RepairNamesTest, AMoveIntoAnEmptyNameFileAddsNothingWhenNoFromWordIsFound) {
  MoveRequest request = move({{"Clark", "Clarke"}});
  keys.press("x");
  EXPECT_EQ(resolve_move_request(session, request), Resolution::kComplete);
  EXPECT_EQ(rows(), shown({"CLARK not found. ", "", "Press any key to continue..."}));
  session.db.file2.close(1);
  EXPECT_EQ(names(), "");
}

// What must be read before the first write (the missing words, the notice
// that no undo log is kept) stays, once, until a key typed after "Press any
// key to continue..." shows; a key typed ahead does not pass over it, and
// nothing is written before it.
TEST_F(RepairNamesTest, MissingWordsAndANoticeWaitForAKeyBeforeAnythingIsWritten) {
  const std::string notice = "No undo log can be kept here.";
  const std::string press = "Press any key to continue...";
  struct Case {
    const char* what;
    bool word_missing;
    std::string notice;
    std::vector<std::string> rows;
  } cases[] = {
      {"a missing word", true, "", {"SMYTH not found.", "", press}},
      {"the notice", false, notice, {"", notice, "", press}},
      {"both, in one pause", true, notice, {"SMYTH not found.", "", notice, "", press}},
      {"neither: no pause", false, "", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    make_names({"Clark"});
    const std::string before = names();
    console.clear();
    std::vector<std::string> names_at_waits;
    keys.at_wait = [&] { names_at_waits.push_back(names()); };
    const bool pause = !c.rows.empty();
    if (pause) {
      keys.press_ahead("x");  // typed with the last answer
      keys.press(" ");
    }
    MoveRequest request = c.word_missing ? move({{"Smyth", "Smith"}, {"Clark", "Clarke"}})
                                         : move({{"Clark", "Clarke"}});
    EXPECT_EQ(resolve_move(request, c.notice), Resolution::kComplete);
    keys.at_wait = nullptr;
    EXPECT_EQ(rows(), c.rows);
    EXPECT_TRUE(keys.script_done());
    EXPECT_EQ(names_at_waits,
              pause ? std::vector<std::string>{before} : std::vector<std::string>{});
    session.db.close_files(1);
    EXPECT_EQ(text_of(3), "Clarke") << "added after the key";
  }
}

TEST_F(RepairNamesTest, ACountyRequestShowsTheNoticeBeforeItsFirstWriteButNotWhenAbandoned) {
  const std::string notice = "No undo log can be kept here.";
  make_names({"Springfield", "Illinois"});
  const std::string before = names();
  keys.press_ahead("x");
  keys.press(key::kF1);
  open_county_files();
  CountyRequest request = county("Springfield", "Sangamon", "Illinois");
  EXPECT_EQ(resolve_county_request(session, request, notice), Resolution::kComplete);
  EXPECT_EQ(rows(), shown({"", notice, "", "Press any key to continue..."}));
  EXPECT_TRUE(keys.script_done());
  session.db.close_files(1);
  EXPECT_EQ(text_of(4), "Sangamon");

  // Abandoned, nothing is written: its own rows, and no notice.
  make_names({"Springfield", "Illinois"});
  console.clear();
  keys.press("x");
  open_county_files();
  CountyRequest missing = county("Springfeld", "Sangamon", "Illinois");
  EXPECT_EQ(resolve_county_request(session, missing, notice), Resolution::kAbandoned);
  EXPECT_EQ(rows(), shown({"", "Springfeld  not found", "", kMustExist, "",
                           "Press any key to continue..."}));
  EXPECT_TRUE(keys.script_done());
  EXPECT_EQ(names(), before);
}

TEST_F(RepairNamesTest, CountyWithCityOrStateMissingIsAbandonedWithNothingWritten) {
  struct Case {
    std::string city, state;
    std::string reported;
  } cases[] = {
      {"Springfeld", "Ilinois", "Springfeld"},  // only the city: the state is never looked up
      {"springfield", "Ilinois", "Ilinois"},
      {"Springfield, Mass", "Illinois", "Springfield, Mass"},  // longer than 16: never found
  };
  for (const Case& c : cases) {
    make_names({"Springfield", "Illinois"});
    const std::string before = names();
    console.clear();
    keys.press(key::kF1);  // an extended key continues too
    open_county_files();
    CountyRequest request = county(c.city, "Sangamon", c.state);
    EXPECT_EQ(resolve_county_request(session, request), Resolution::kAbandoned) << c.reported;
    EXPECT_EQ(rows(), shown({"", c.reported + "  not found", "", kMustExist, "",
                             "Press any key to continue..."}));
    EXPECT_TRUE(keys.script_done());
    EXPECT_FALSE(session.db.file1.is_open());
    EXPECT_FALSE(session.db.file2.is_open());
    EXPECT_EQ(names(), before) << c.reported;
  }
}

TEST_F(RepairNamesTest, CountyWordsAreFoundAndAMissingCountyIsAdded) {
  make_names({"Springfield", "Illinois", "Sangamon"});
  const std::string before = names();
  open_county_files();
  CountyRequest present = county("SPRINGFIELD", "sangamon", "Illinois");
  EXPECT_EQ(resolve_county_request(session, present), Resolution::kComplete);
  EXPECT_EQ(present.city_record, 2);
  EXPECT_EQ(present.state_record, 3);
  EXPECT_EQ(present.county_record, 4);
  session.db.close_files(1);
  EXPECT_EQ(names(), before);

  open_county_files();
  CountyRequest missing = county("Springfield", "Menard", "Illinois");
  EXPECT_EQ(resolve_county_request(session, missing), Resolution::kComplete);
  EXPECT_EQ(missing.county_record, 5);
  EXPECT_TRUE(session.db.file1.is_open());
  EXPECT_TRUE(session.db.file2.is_open());
  EXPECT_EQ(rows(), shown({}));
  session.db.close_files(1);
  EXPECT_EQ(text_of(5), "Menard");
}

// A name file header that counts two words.
std::string two_word_header() {
  std::string head = "H2";
  head.resize(kNameLength, '\0');
  return head;
}

// A name record with one-byte links.
std::string record(char left, std::string text, char right) {
  text.resize(kNameTextLength, '\0');
  return std::string{left, '\0'} + text + std::string{right, '\0'};
}

TEST_F(RepairNamesTest, ADamagedNameFileAbandonsWithNothingWritten) {
  // Record 2 "M" links left to record 3 "A" and right to record 5, past the
  // end: a search that goes right of M meets the damage, one that goes left
  // does not.
  const std::string head = two_word_header();
  const std::string damaged = head + record(2, "M", 4) + record(0, "A", 0);
  struct Case {
    const char* what;
    bool county;
    MoveRequest request;
    CountyRequest county_request;
  } cases[] = {
      {"a from word", false, move({{"Z", "B"}}), {}},
      // B would be added before the second pair's search meets the damage.
      {"a to word after one to add", false, move({{"M", "B"}, {"A", "Z"}}), {}},
      {"the county", true, {}, county("M", "Z", "A")},
  };
  for (Case& c : cases) {
    dir.write(kNameFileName, damaged);
    console.clear();
    keys.press("x");
    Resolution result = c.county ? resolve_county(c.county_request) : resolve_move(c.request);
    EXPECT_EQ(result, Resolution::kAbandoned) << c.what;
    EXPECT_EQ(rows(), damaged_screen()) << c.what;
    EXPECT_TRUE(keys.script_done()) << c.what;
    EXPECT_FALSE(session.db.file1.is_open()) << c.what;
    EXPECT_FALSE(session.db.file2.is_open()) << c.what;
    EXPECT_EQ(names(), damaged) << c.what;
  }
}

TEST_F(RepairNamesTest, DamageOffEverySearchPathAbandonsARequestThatWouldAddAWord) {
  // Record 2 "M" links left to record 3 "A". No search for a word above M
  // meets A's links, yet a word appended as M's right child would also be
  // reached from A: through A's right link past the end (to record 4, the
  // first appended), or through M's right link when it leads to A as well.
  const std::string head = two_word_header();
  const std::string past_end = head + record(2, "M", 0) + record(0, "A", 3);
  const std::string shared = head + record(2, "M", 2) + record(0, "A", 0);
  struct Case {
    const char* what;
    const std::string& names;
    bool county;
    MoveRequest request;
    CountyRequest county_request;
    Resolution result;
  } cases[] = {
      {"a to word to add, a link past the end",
       past_end,
       false,
       move({{"M", "Z"}}),
       {},
       Resolution::kAbandoned},
      {"a county to add, a link past the end",
       past_end,
       true,
       {},
       county("M", "Z", "M"),
       Resolution::kAbandoned},
      {"a to word to add, two links into A",
       shared,
       false,
       move({{"M", "Z"}}),
       {},
       Resolution::kAbandoned},
      // Nothing appended, nothing led astray.
      {"to words that exist",
       past_end,
       false,
       move({{"M", "A"}, {"A", "M"}}),
       {},
       Resolution::kComplete},
  };
  for (Case& c : cases) {
    dir.write(kNameFileName, c.names);
    console.clear();
    keys.press("x");
    Resolution result = c.county ? resolve_county(c.county_request) : resolve_move(c.request);
    EXPECT_EQ(result, c.result) << c.what;
    if (c.result == Resolution::kAbandoned) {
      EXPECT_EQ(rows(), damaged_screen()) << c.what;
    } else {
      EXPECT_EQ(c.request.pairs[0].to_record, 3) << c.what;
      EXPECT_EQ(c.request.pairs[1].to_record, 2) << c.what;
    }
    session.db.close_files(1);
    EXPECT_EQ(names(), c.names) << c.what;
  }
}

TEST_F(RepairNamesTest, AFullNameFileRefusesTheWordThatWouldNotFitBeforeWriting) {
  // 32766 words: room for one more.
  make_names({"Clark", "Jones", "Provo", "Utah"}, 32767);
  const std::string before = names();
  // CLARKE is the same word as Clarke; Jonas is the second new one.
  MoveRequest refused = move({{"Clark", "Clarke"}, {"Jones", "CLARKE"}, {"Jones", "Jonas"}});
  keys.press(key::kEnter);
  session.db.file1.open(fs, session.db.path_of(kIndividualFileName), kIndividualLength, 720);
  EXPECT_EQ(resolve_move_request(session, refused), Resolution::kAbandoned);
  EXPECT_EQ(rows(), shown({"", kFull, "The word Jonas cannot be added.", "",
                           "Nothing has been changed.", "", "Press any key to continue..."}));
  EXPECT_FALSE(session.db.file1.is_open());
  EXPECT_FALSE(session.db.file2.is_open());
  EXPECT_EQ(names(), before);

  // One new word fits, however many pairs name it.
  console.clear();
  MoveRequest fits = move({{"Clark", "Clarke"}, {"Jones", "CLARKE"}});
  EXPECT_EQ(resolve_move_request(session, fits), Resolution::kComplete);
  EXPECT_EQ(fits.pairs[0].to_record, 32768);
  EXPECT_EQ(fits.pairs[1].to_record, 32768);
  session.db.file2.close(1);
  EXPECT_EQ(text_of(32768), "Clarke");

  // Now full, a missing county is refused too.
  const std::string full = names();
  console.clear();
  keys.press("q");
  open_county_files();
  CountyRequest request = county("Provo", "Utah County", "Utah");
  EXPECT_EQ(resolve_county_request(session, request), Resolution::kAbandoned);
  EXPECT_EQ(rows(), shown({"", kFull, "The word Utah County cannot be added.", "",
                           "Nothing has been changed.", "", "Press any key to continue..."}));
  EXPECT_FALSE(session.db.file2.is_open());
  EXPECT_EQ(names(), full);
}

// A level may hold a name number that no word has yet; the next word added
// would take it, and the place would suddenly read as that word.
TEST_F(RepairNamesTest, ARequestWhoseNewWordWouldTakeANumberAPlaceHoldsIsRefused) {
  struct Case {
    const char* what;
    bool county;
    long held;  // the name number a level holds
    bool refused;
  } cases[] = {
      {"move: the new word's number", false, 3, true},
      {"county: the new county's number", true, 3, true},
      {"a number beyond the new words", false, 4, false},
  };
  for (const Case& c : cases) {
    make_names({"Clark", "Smith"});  // name numbers 1 and 2; the next is 3
    std::string individuals(kIndividualLength * 3, '\0');
    // RIN 2 (record 3): the death place's level 3.
    const std::size_t at = 2 * kIndividualLength + level_position(kDeathPlace, 3) - 1;
    individuals[at] = static_cast<char>(c.held);
    dir.write(kIndividualFileName, individuals);
    const std::string names_before = names();
    console.clear();
    keys.press("x");
    MoveRequest move_request = move({{"Clark", "Clarke"}});
    CountyRequest county_request = county("Clark", "Essex", "Smith");
    Resolution result = c.county ? resolve_county(county_request) : resolve_move(move_request);
    if (!c.refused) {
      EXPECT_EQ(result, Resolution::kComplete) << c.what;
      session.db.close_files(1);
      EXPECT_EQ(text_of(4), "Clarke") << c.what;
      while (!keys.script_done()) keys.read_key(-1);
      continue;
    }
    EXPECT_EQ(result, Resolution::kAbandoned) << c.what;
    EXPECT_EQ(rows(), shown({"",
                             "1 place holds a name number that no word of NAME2.DAT has yet and "
                             "that a word",
                             "added now would take (the first: RIN 2 DEAT level 3). Run plaxel-db "
                             "check",
                             dir.path() + " to see where.", "", "Nothing has been changed.", "",
                             "Press any key to continue..."}))
        << c.what;
    EXPECT_FALSE(session.db.file2.is_open()) << c.what;
    EXPECT_EQ(names(), names_before) << c.what;
    EXPECT_EQ(dir.read(kIndividualFileName), individuals) << c.what;
  }
}

}  // namespace
}  // namespace plaxel
