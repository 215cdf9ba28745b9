/*
 * Tests the county pass at three depths: the window arithmetic, one place in a record buffer, and
 * whole passes over files in a temporary directory. The fixture writes a small NAME2.DAT whose
 * record order fixes the name numbers used throughout, and stacks a logging and a failing file
 * system under the database. Keys are scripted before the call under test, because the question
 * blocks until it gets one; afterwards file bytes, screen rows, cursor and tones are compared.
 * Bytes a test does not set are random, so comparing whole records or files also shows that
 * nothing else changed.
 */
#include "county/county_pass.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "database/record_layout.h"
#include "platform/failure.h"
#include "platform/native_file_system.h"
#include "testing/faulty_file_system.h"
#include "testing/recording_file_system.h"
#include "testing/scoped_temp_dir.h"
#include "testing/scripted_backend.h"
#include "testing/test_random.h"

namespace plaxel {
namespace {

// Name numbers (record number - 1) of the words in the fixture's NAME2.DAT.
constexpr unsigned kEmpty = 0;
constexpr unsigned kProvo = 1;             // the city
constexpr unsigned kUtah = 2;              // the state
constexpr unsigned kUtahCounty = 3;        // the county to insert
constexpr unsigned kSaltLake = 4;          // another county, stored as " Salt lake"
constexpr unsigned kIdaho = 5;             // another state
constexpr unsigned kLongCounty = 6;        // another county of 16 characters
// The largest value a level can hold. It must be read unsigned: 65535 + 1 gives record 65536,
// while a signed read would give -1 + 1 = 0.
constexpr unsigned kBeyondNames = 0xFFFF;  // record 65536, past the end of NAME2.DAT

// The order is tied to the numbers above: entry i follows the header as record i + 2 and so has
// name number i + 1. " Salt lake" at index 3 is record 5, number 4. Insert a word only at the end,
// or renumber the constants.
constexpr const char* kWords[] = {"Provo",      "Utah",  "Utah County",
                                  " Salt lake", "Idaho", "Saint Lucie Cnty"};

// Keeps what the screen showed each time the program waited for a key.
class WatchedBackend : public ScriptedBackend {
 public:
  // A negative timeout is a wait without limit, and only those are recorded. The frame is taken
  // before the key is handed over, so it shows the screen as the user sees it while deciding.
  // Ignored keys each add a frame too.
  std::string read_key(int timeout_ms) override {
    if (timeout_ms < 0) seen.push_back(last_frame());
    return ScriptedBackend::read_key(timeout_ms);
  }
  // One frame per wait, oldest first. It grows for the life of the fixture, so a test that counts
  // frames per case clears it first.
  std::vector<ScreenImage> seen;
};

// Rows count from 1 as on the console, hence the - 1; the result is the full row including
// trailing blanks.
std::string row_of(const ScreenImage& image, int r) {
  const auto& cells = image.cells[static_cast<std::size_t>(r - 1)];
  return std::string(cells.begin(), cells.end());
}

// A place to put into a record: the four levels, level 1 first.
using Levels = std::array<unsigned, 4>;

// Writes four two-byte numbers, low byte first, from the 1-based position `place`. For a place at
// 16, level 2 starts at index 16 + 4 - 3 = 17, and number 3 is stored there as 03 00. `record`
// must already have its full length.
void set_place(std::string& record, int place, const Levels& levels) {
  for (int level = 1; level <= 4; ++level) {
    std::size_t at = static_cast<std::size_t>(place + 2 * level - 3);  // 0-based low byte
    record[at] = static_cast<char>(levels[static_cast<std::size_t>(level - 1)] & 0xFF);
    record[at + 1] = static_cast<char>(levels[static_cast<std::size_t>(level - 1)] >> 8);
  }
}

// The inverse of set_place on a whole file. Level 2 of a place at 16 in the record at offset 92 is
// read from indexes 109 and 110. The casts to unsigned char keep bytes of 0x80 and above from
// being sign-extended into the result.
unsigned level_at(const std::string& file, std::size_t record_offset, int place, int level) {
  std::size_t at = record_offset + static_cast<std::size_t>(place + 2 * level - 3);
  return static_cast<unsigned char>(file[at]) | static_cast<unsigned char>(file[at + 1]) << 8;
}

std::string blanks(int n) { return std::string(static_cast<std::size_t>(n), ' '); }

// `text` padded with blanks to a whole screen row.
std::string padded(const std::string& text) {
  // The text may have at most 80 characters; a longer one makes the count negative, which turns
  // into a huge size in blanks() and makes std::string throw.
  return text + blanks(80 - static_cast<int>(text.size()));
}

// Owns everything a pass needs. A test writes its record files, opens them, scripts the keys and
// then runs the pass; a test that loops over several cases also has to close or abandon the files
// itself.
class CountyPassTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Record 1 is the header. Filling it with random bytes means a lookup that is off by one shows
    // garbage instead of a plausible word.
    std::string names = random_bytes(kNameLength);
    for (const char* word : kWords) {
      std::string record = random_bytes(kNameLength);  // links are not read here
      std::string text(word);
      // Every text takes the full field, padded with NUL characters; the words on the screen are
      // expected without that padding.
      text.resize(kNameTextLength, '\0');
      // kNameText is a position counted from 1, the string index counts from 0.
      record.replace(kNameText - 1, kNameTextLength, text);
      names += record;
    }
    dir.write("NAME2.DAT", names);
    db.directory = dir.data_directory();
  }

  std::string random_bytes(std::size_t n) {
    std::string bytes(n, '\0');
    for (char& b : bytes) b = static_cast<char>(random.byte());
    return bytes;
  }

  // A header and `count` data records, all of random bytes.
  std::string random_records(int length, int count) {
    // The extra record is the header, so data records are numbers 2 to count + 1. A random place
    // matches the request only if two 16-bit levels both hit, about 1 chance in 4.3 billion, so
    // places a test leaves alone count as no match.
    return random_bytes(static_cast<std::size_t>(length) * static_cast<std::size_t>(count + 1));
  }

  // Files 1 and 2 as start-up and the name lookups leave them.
  void open_files() {
    // The pass reopens file 1 itself but takes file 2 as it finds it, so NAME2.DAT has to be open
    // before the pass starts.
    db.file1.open(db.fs, db.path_of("INDIV2.DAT"), kIndividualLength, 0);
    db.file2.open(db.fs, db.path_of("NAME2.DAT"), kNameLength, 0);
  }

  static CountyRequest request(OverwritePolicy policy, int county_level = 2) {
    CountyRequest r;
    // Written in lower case although NAME2.DAT holds "Provo" and "Utah": matching goes by record
    // number alone, and the screen is expected to show these words as the request has them.
    r.city_word = "provo";
    r.county_word = "Utah County";
    r.state_word = "utah";
    r.county_level = county_level;
    r.policy = policy;
    // The request holds record numbers, one more than the name numbers stored in a place: city 1
    // becomes record 2.
    r.city_record = kProvo + 1;
    r.state_record = kUtah + 1;
    r.county_record = kUtahCounty + 1;
    return r;
  }

  // The offsets of the writes logged on the file named `name`, in order.
  std::vector<std::uint64_t> writes_to(const std::string& name) const {
    std::vector<std::uint64_t> offsets;
    for (const IoEvent& e : log.events()) {
      // Both kinds count as writes, so the result does not depend on whether a write extended the
      // file or replaced bytes in it.
      if ((e.kind == IoKind::kWrite || e.kind == IoKind::kOverwrite) && log.is_on(e, name))
        offsets.push_back(e.offset);
    }
    return offsets;
  }
  // Counts over all files, NAME2.DAT included, so a total equal to the expected record writes also
  // shows that the names were left alone. Files a test prepares through `dir` bypass the log.
  long writes() const { return log.count(IoKind::kWrite) + log.count(IoKind::kOverwrite); }

  TestRandom random{4711};
  // The order of these members matters. Each one below that wraps another is built after it and
  // destroyed before it, so `db` goes first and the directory outlives the open files.
  ScopedTempDir dir;
  WatchedBackend keys;
  ConsoleScreen console{keys};
  NativeFileSystem posix;
  FaultyFileSystem faults{posix};
  // Calls travel from `db` through this log and then `faults` to the real files.
  RecordingFileSystem log{faults};
  Database db{log};
};

// Levels are two bytes wide, so raising the county level by one moves the whole window by 2: a
// place at 16 gives 16, 18, 20 for level 2 and 18, 20, 22 for level 3.
TEST_F(CountyPassTest, PlaceWindowTakesTheThreeLevelsAroundTheCounty) {
  struct Case {
    int place, county_level, city, county, state;
  } cases[] = {{kBirthPlace, 2, 16, 18, 20},    {kBirthPlace, 3, 18, 20, 22},
               {kBurialPlace, 2, 52, 54, 56},   {kBurialPlace, 3, 54, 56, 58},
               {kMarriagePlace, 2, 11, 13, 15}, {kMarriagePlace, 3, 13, 15, 17}};
  for (const Case& c : cases) {
    PlaceWindow w = place_window(c.place, c.county_level);
    EXPECT_EQ(w.city, c.city) << c.place << " level " << c.county_level;
    EXPECT_EQ(w.county, c.county) << c.place << " level " << c.county_level;
    EXPECT_EQ(w.state, c.state) << c.place << " level " << c.county_level;
  }
}

// Every row of the decision table, under every policy it applies to, on each
// place of both record layouts and at both county levels.
TEST_F(CountyPassTest, ExaminePlaceFollowsTheFirstMatchingRow) {
  struct Case {
    const char* name;
    unsigned city, county, state;
    std::optional<OverwritePolicy> policy;  // none: the case holds for all three
    const char* answer;                     // the key for the query, null when none is asked
    // True when the county level must end up holding kUtahCounty; otherwise the whole buffer must
    // stay as it was.
    bool written;
    // True when the query rows must be blank and the cursor two rows below the first of them;
    // false when neither the rows nor their marks may be touched.
    bool blanked;
  };
  using P = OverwritePolicy;
  // The number in each name is the row of the decision table, and the earliest row that applies
  // wins. That is why an empty county beside another state stays empty, and why a wrong state
  // protects a county even from overwriting. The case with city and state exchanged shows that
  // each word counts only in its own level.
  const Case cases[] = {
      {"1: other city", kSaltLake, kEmpty, kUtah, {}, nullptr, false, false},
      {"1: empty city", kEmpty, kEmpty, kUtah, {}, nullptr, false, false},
      {"1: city FF FF", kBeyondNames, kEmpty, kUtah, {}, nullptr, false, false},
      {"1: state in the city level", kUtah, kEmpty, kProvo, {}, nullptr, false, false},
      {"2: other state, empty county", kProvo, kEmpty, kIdaho, {}, nullptr, false, false},
      {"2: empty state", kProvo, kSaltLake, kEmpty, {}, nullptr, false, false},
      {"3: empty county", kProvo, kEmpty, kUtah, {}, nullptr, true, false},
      {"4: county already there", kProvo, kUtahCounty, kUtah, {}, nullptr, false, true},
      {"5: bypass", kProvo, kSaltLake, kUtah, P::kBypass, nullptr, false, true},
      {"6: overwrite", kProvo, kSaltLake, kUtah, P::kOverwrite, nullptr, true, true},
      {"6: overwrite FF FF", kProvo, kBeyondNames, kUtah, P::kOverwrite, nullptr, true, true},
      {"7: query, y", kProvo, kSaltLake, kUtah, P::kQuery, "y", true, true},
      {"7: query, Y", kProvo, kLongCounty, kUtah, P::kQuery, "Y", true, true},
      {"7: query, n", kProvo, kSaltLake, kUtah, P::kQuery, "n", false, true},
      {"7: query, N", kProvo, kSaltLake, kUtah, P::kQuery, "N", false, true},
      {"7: query FF FF, y", kProvo, kBeyondNames, kUtah, P::kQuery, "y", true, true},
  };
  struct Layout {
    const char* file;
    int length;
    std::vector<int> places;
    int progress_row;
  };
  const Layout layouts[] = {
      {"INDIV2.DAT", kIndividualLength, {16, 28, 40, 52}, 10},
      {"MARR2.DAT", kMarriageLength, {11}, 12},
  };
  db.file2.open(db.fs, db.path_of("NAME2.DAT"), kNameLength, 0);

  for (const Layout& layout : layouts) {
    dir.write(layout.file, random_records(layout.length, 1));
    db.file1.open(db.fs, db.path_of(layout.file), layout.length, 0);
    for (int county_level : {2, 3}) {
      for (int place : layout.places) {
        for (const Case& c : cases) {
          // Eight cases run under all three policies and eight under one, which makes 24 + 8 = 32
          // runs for every place and county level.
          for (P policy : {P::kBypass, P::kOverwrite, P::kQuery}) {
            if (c.policy && *c.policy != policy) continue;
            SCOPED_TRACE(std::string(layout.file) + " level " + std::to_string(county_level) +
                         " place " + std::to_string(place) + " row " + c.name + " policy " +
                         std::to_string(static_cast<int>(policy)));
            RecordFile& file = db.file1;
            // Reads the record afresh. The calls below change only the buffer and nothing is put
            // back, so each run starts from the same bytes on disk.
            file.get(2, 0);
            // Worked out here without place_window, so that a wrong window cannot agree with
            // itself. For place 16 at county level 3 the city is at 18, the county at 20 and the
            // state at 22.
            int city_position = place + 2 * (county_level - 2);
            file.write_int16(city_position, c.city, 0);
            file.write_int16(city_position + 2, c.county, 0);
            file.write_int16(city_position + 4, c.state, 0);
            // Copied after the three levels are set and before the call, so the comparison covers
            // all bytes of the record, not just the window.
            std::vector<std::uint8_t> expected(file.buffer().begin(), file.buffer().end());
            if (c.written) {
              // The county starts at 1-based position city_position + 2, which is index
              // city_position + 1; the low byte comes first.
              expected[static_cast<std::size_t>(city_position + 1)] = kUtahCounty & 0xFF;
              expected[static_cast<std::size_t>(city_position + 2)] = kUtahCounty >> 8;
            }
            int first_query_row = layout.progress_row + 2;
            // The marks tell three outcomes apart: 80 left means the rows were not touched, four
            // left at the right means the plain blanking of 76 columns, and none left means a
            // question was shown and cleared whole rows.
            for (int r : {first_query_row, first_query_row + 1}) {
              console.locate(r, 1);
              console.print(std::string(80, '#'));
            }
            // The backend counts tones for the whole test, so only the difference belongs to this
            // run.
            int tones_before = keys.tones();
            bool asked = c.answer != nullptr && policy == P::kQuery;
            if (asked) keys.press(c.answer);

            examine_place(db.file1, db.file2, console, place_window(place, county_level),
                          request(policy), layout.progress_row);

            EXPECT_EQ(std::vector<std::uint8_t>(file.buffer().begin(), file.buffer().end()),
                      expected);
            EXPECT_EQ(keys.tones() - tones_before, asked ? 1 : 0);
            // Fails if a scripted answer was left unread, that is, if the expected question was
            // not asked.
            EXPECT_TRUE(keys.script_done());
            for (int r : {first_query_row, first_query_row + 1}) {
              std::string shown = console.row(r);
              if (!c.blanked) {
                EXPECT_EQ(shown, std::string(80, '#')) << "row " << r;
              } else if (asked) {
                EXPECT_EQ(shown, blanks(80)) << "row " << r;
              } else {
                EXPECT_EQ(shown, blanks(76) + "####") << "row " << r;
              }
            }
            if (c.blanked) {
              EXPECT_EQ(console.cursor_row(), first_query_row + 2);
              EXPECT_EQ(console.cursor_column(), 1);
            }
          }
        }
      }
    }
  }
}

TEST_F(CountyPassTest, QueryShowsThePlaceAndWaitsForYesOrNo) {
  struct Case {
    int progress_row;
    const char* answer;
    bool yes;
  } cases[] = {{kCountyIndividualRow, "y", true},
               {kCountyIndividualRow, "N", false},
               {kCountyMarriageRow, "Y", true},
               {kCountyMarriageRow, "n", false}};
  db.file2.open(db.fs, db.path_of("NAME2.DAT"), kNameLength, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("progress row ") + std::to_string(c.progress_row) + " key " +
                 c.answer);
    console.clear();
    keys.seen.clear();
    // The tone must sound once per question, not once per key, so it is counted across the ignored
    // keys as well.
    int tones_before = keys.tones();
    // Keys that are no answer come first: a letter, Enter and an arrow.
    keys.press("x");
    keys.press(key::kEnter);
    keys.press(key::kUp);
    keys.press(c.answer);

    bool yes = ask_replacement(db.file2, console, kSaltLake + 1, request(OverwritePolicy::kQuery),
                               c.progress_row);

    EXPECT_EQ(yes, c.yes);
    EXPECT_EQ(keys.tones() - tones_before, 1);
    int first = c.progress_row + 2;
    // Three ignored keys and the answer make four waits, with one frame for each.
    ASSERT_EQ(keys.seen.size(), 4u);
    for (const ScreenImage& frame : keys.seen) {
      // Two blanks stand before "Salt lake": one from the separator and one from the stored word
      // itself, which is shown unchanged.
      EXPECT_EQ(row_of(frame, first),
                padded("                    Place is now provo,  Salt lake, utah"));
      EXPECT_EQ(
          row_of(frame, first + 1),
          padded("                Do you want to replace  Salt lake with Utah County ?  [Y/N] "));
      // The question is 76 characters long and fits one row; it ends with a line end, so the wait
      // happens with the cursor on the row below.
      EXPECT_EQ(frame.cursor_row, first + 2);
      EXPECT_EQ(frame.cursor_column, 1);
      for (int r = 1; r <= 25; ++r) {
        EXPECT_EQ(row_of(frame, r), row_of(keys.seen.front(), r))
            << "an ignored key wrote row " << r;
      }
    }
    EXPECT_EQ(console.row(first), blanks(80));
    EXPECT_EQ(console.row(first + 1), blanks(80));
    EXPECT_EQ(console.cursor_row(), first + 2);
    EXPECT_EQ(console.cursor_column(), 1);
  }
}

TEST_F(CountyPassTest, QueryOfAPlaceBeyondTheNameFileShowsAnEmptyWord) {
  db.file2.open(db.fs, db.path_of("NAME2.DAT"), kNameLength, 0);
  keys.press("n");
  // 65536 is the record a level of FF FF leads to. The missing word must come back empty instead
  // of raising a failure, which leaves the two separators next to each other.
  EXPECT_FALSE(ask_replacement(db.file2, console, 65536, request(OverwritePolicy::kQuery), 10));
  ASSERT_EQ(keys.seen.size(), 1u);
  EXPECT_EQ(row_of(keys.seen[0], 12), padded("                    Place is now provo, , utah"));
  EXPECT_EQ(row_of(keys.seen[0], 13),
            padded("                Do you want to replace  with Utah County ?  [Y/N] "));
}

TEST_F(CountyPassTest, WrappedQueryIsClearedWholeAndOnlyItsRows) {
  db.file2.open(db.fs, db.path_of("NAME2.DAT"), kNameLength, 0);
  CountyRequest r = request(OverwritePolicy::kQuery);
  // Long enough to wrap both lines: (183 + 79) / 80 gives 3 rows and (87 + 79) / 80 gives 2, so
  // the question fills rows 12 to 16.
  r.city_word = std::string(70, 'c');
  r.state_word = std::string(60, 's');
  r.county_word = "Pottawattamie Co";
  std::string place = "                    Place is now " + r.city_word + ", Saint Lucie Cnty, " +
                      r.state_word;  // 183 characters: three rows
  std::string question =
      "                Do you want to replace Saint Lucie Cnty with Pottawattamie Co ?  [Y/N] ";
  // Pins the lengths the row numbers below depend on; a change in wording fails here first instead
  // of in a puzzling screen comparison.
  ASSERT_EQ(place.size(), 183u);
  ASSERT_EQ(question.size(), 87u);  // two rows
  // Row 17 is marked too, as the first row the clearing must not reach.
  for (int row = 12; row <= 17; ++row) {
    console.locate(row, 1);
    console.print(std::string(80, '#'));
  }
  keys.press("y");

  EXPECT_TRUE(ask_replacement(db.file2, console, kLongCounty + 1, r, 10));

  ASSERT_EQ(keys.seen.size(), 1u);
  const ScreenImage& asked = keys.seen[0];
  // Wrapping cuts at column 80 without regard to words, so the joined rows give the text back.
  std::string shown = row_of(asked, 12) + row_of(asked, 13) + row_of(asked, 14);
  EXPECT_EQ(shown.substr(0, place.size()), place);
  EXPECT_EQ((row_of(asked, 15) + row_of(asked, 16)).substr(0, question.size()), question);
  for (int row = 12; row <= 16; ++row) EXPECT_EQ(console.row(row), blanks(80)) << row;
  EXPECT_EQ(console.row(17), std::string(80, '#'));
  // Row 14 is two below the first query row, although the question reached down to row 16: the
  // cursor must not depend on the length of the words.
  EXPECT_EQ(console.cursor_row(), 14);
  EXPECT_EQ(console.cursor_column(), 1);
}

TEST_F(CountyPassTest, ProgressScreenShowsTheRequestAndTheRecordNumbersThemselves) {
  dir.write("INDIV2.DAT", random_records(kIndividualLength, 1));
  dir.write("MARR2.DAT", random_records(kMarriageLength, 3));
  open_files();
  run_county_pass(db, console, request(OverwritePolicy::kBypass));

  EXPECT_EQ(console.row(5), padded(blanks(27) + "******  STANDBY  *******"));
  EXPECT_EQ(console.row(7), padded(blanks(23) + "Inserting County Name \"Utah County\""));
  EXPECT_EQ(console.row(8), padded(blanks(23) + "Between \"provo\" and \"utah\""));
  // The only individual is record 2; the last marriage is record 4.
  EXPECT_EQ(console.row(10), padded(blanks(23) + "Checking/Correcting RIN# 2"));
  // This label starts one column further left because it is one character longer, so both end in
  // column 48. The number is printed from that column with a blank in front, which puts its first
  // digit in column 49.
  EXPECT_EQ(console.row(12), padded(blanks(22) + "Checking/Correcting MRIN# 4"));
  for (int r : {1, 2, 3, 4, 6, 9, 11, 13, 14, 15}) EXPECT_EQ(console.row(r), blanks(80)) << r;
  // No place matched, so the cursor is still where showing the last marriage number on row 12 left
  // it.
  EXPECT_EQ(console.cursor_row(), 13);
  EXPECT_EQ(console.cursor_column(), 1);
}

TEST_F(CountyPassTest, EveryRecordIsWrittenOnceAndAnswersOfOneRecordShareItsWrite) {
  // Three data records at offsets 92, 184 and 276, then 10 stray bytes too short for a record,
  // which must survive untouched.
  std::string individuals = random_records(kIndividualLength, 3) + random_bytes(10);
  std::string record2 = individuals.substr(92, 92);
  set_place(record2, kBirthPlace, {kProvo, kSaltLake, kUtah, 77});
  set_place(record2, kChristeningPlace, {kProvo, kSaltLake, kUtah, 78});
  set_place(record2, kDeathPlace, {kProvo, kLongCounty, kUtah, 79});
  // An empty county is filled without a question, so this record's four places take only three
  // answers.
  set_place(record2, kBurialPlace, {kProvo, kEmpty, kUtah, 80});
  individuals.replace(92, 92, record2);
  std::string marriages = random_records(kMarriageLength, 2);
  std::string marriage2 = marriages.substr(28, 28);
  set_place(marriage2, kMarriagePlace, {kProvo, kEmpty, kUtah, 81});
  marriages.replace(28, 28, marriage2);
  dir.write("INDIV2.DAT", individuals);
  dir.write("MARR2.DAT", marriages);
  std::string names = dir.read("NAME2.DAT");
  open_files();
  // Typed before the pass: birth yes, christening no, death yes.
  keys.press("y");
  keys.press("n");
  keys.press("Y");

  run_county_pass(db, console, request(OverwritePolicy::kQuery));

  EXPECT_TRUE(keys.script_done());
  EXPECT_EQ(keys.tones(), 3);
  std::string expected = individuals;
  for (int place : {kBirthPlace, kDeathPlace, kBurialPlace}) {
    // Index of the county's low byte at level 2: for a birth place at 16 it is 92 + 17 = 109. The
    // high byte after it becomes 0 because the number is below 256.
    expected[static_cast<std::size_t>(92 + place + 1)] = kUtahCounty;
  }
  expected[92 + kBirthPlace + 2] = 0;
  expected[92 + kDeathPlace + 2] = 0;
  expected[92 + kBurialPlace + 2] = 0;
  std::string after = dir.read("INDIV2.DAT");
  EXPECT_EQ(after, expected);
  EXPECT_EQ(level_at(after, 92, kChristeningPlace, 2), kSaltLake);
  std::string expected_marriages = marriages;
  expected_marriages[28 + kMarriagePlace + 1] = kUtahCounty;
  expected_marriages[28 + kMarriagePlace + 2] = 0;
  EXPECT_EQ(dir.read("MARR2.DAT"), expected_marriages);
  EXPECT_EQ(dir.read("NAME2.DAT"), names);

  // Record 2 had three places changed but is written once, and the records without a match are
  // written back as well.
  EXPECT_EQ(writes_to("INDIV2.DAT"), (std::vector<std::uint64_t>{92, 184, 276}));
  EXPECT_EQ(writes_to("MARR2.DAT"), (std::vector<std::uint64_t>{28, 56}));
  // Three individuals and two marriages; any write to NAME2.DAT would raise the total.
  EXPECT_EQ(writes(), 5);
}

// Answers from a list, and keeps what it was asked.
class ListedAnswers : public ReplacementQuestion {
 public:
  explicit ListedAnswers(std::vector<bool> answers) : answers_(std::move(answers)) {}
  bool replace(RecordFile& names, long existing_record, const CountyRequest& request) override {
    // Compares addresses, so the request handed on must be the caller's own object and not a copy.
    EXPECT_EQ(&request.county_word, &expected_request->county_word);
    asked.push_back(existing_record);
    EXPECT_EQ(names.path(), expected_names);
    // A question beyond the list is answered no instead of reading past the vector. It is already
    // in `asked`, so the comparison in the test still catches it.
    if (asked.size() > answers_.size()) return false;
    return answers_[asked.size() - 1];
  }
  std::vector<long> asked;
  // Must be set before the pass runs, since replace() reads through it at each question.
  const CountyRequest* expected_request = nullptr;
  std::string expected_names;

 private:
  std::vector<bool> answers_;
};

TEST_F(CountyPassTest, AQuestionGivenToThePassIsAskedInsteadOfTheConsole) {
  std::string individuals = random_records(kIndividualLength, 2);
  std::string record2 = individuals.substr(92, 92);
  set_place(record2, kBirthPlace, {kProvo, kSaltLake, kUtah, 77});
  set_place(record2, kDeathPlace, {kProvo, kEmpty, kUtah, 79});
  individuals.replace(92, 92, record2);
  std::string record3 = individuals.substr(184, 92);
  set_place(record3, kChristeningPlace, {kProvo, kLongCounty, kUtah, 78});
  set_place(record3, kBurialPlace, {kProvo, kUtahCounty, kUtah, 80});
  individuals.replace(184, 92, record3);
  std::string marriages = random_records(kMarriageLength, 1);
  std::string marriage2 = marriages.substr(28, 28);
  // The level holds 65535, so the question gets record 65536 and has to cope with a number past
  // the end of the names.
  set_place(marriage2, kMarriagePlace, {kProvo, kBeyondNames, kUtah, 81});
  marriages.replace(28, 28, marriage2);
  dir.write("INDIV2.DAT", individuals);
  dir.write("MARR2.DAT", marriages);
  open_files();
  // Kept in a named variable because the answers compare its address during the pass.
  const CountyRequest r = request(OverwritePolicy::kQuery);
  // Birth yes, christening no, marriage yes; the burial holds the county and
  // the death is empty, so neither is asked about.
  ListedAnswers answers({true, false, true});
  answers.expected_request = &r;
  answers.expected_names = db.file2.path();

  run_county_pass(db, console, r, &answers);

  // No key was read and no tone sounded: the console asked nothing.
  EXPECT_EQ(keys.waits(), 0);
  EXPECT_EQ(keys.tones(), 0);
  EXPECT_EQ(answers.asked,
            (std::vector<long>{kSaltLake + 1, kLongCounty + 1, long{kBeyondNames} + 1}));
  std::string after = dir.read("INDIV2.DAT");
  EXPECT_EQ(level_at(after, 92, kBirthPlace, 2), kUtahCounty);
  EXPECT_EQ(level_at(after, 92, kDeathPlace, 2), kUtahCounty);
  EXPECT_EQ(level_at(after, 184, kChristeningPlace, 2), kLongCounty);
  EXPECT_EQ(level_at(after, 184, kBurialPlace, 2), kUtahCounty);
  EXPECT_EQ(level_at(dir.read("MARR2.DAT"), 28, kMarriagePlace, 2), kUtahCounty);
  // The query rows are blank, as after a question on the console: row 13 of
  // the individuals (row 12 now shows the marriages), rows 14 and 15 of the
  // marriages.
  for (int row = 13; row <= 15; ++row) EXPECT_EQ(console.row(row), blanks(80)) << row;
}

TEST_F(CountyPassTest, SameRequestRunAgainChangesNothingAndAsksNothing) {
  for (OverwritePolicy policy : {OverwritePolicy::kQuery, OverwritePolicy::kOverwrite}) {
    SCOPED_TRACE(static_cast<int>(policy));
    // County level 3: the windows are levels 2 to 4.
    std::string individuals = random_records(kIndividualLength, 2);
    std::string record2 = individuals.substr(92, 92);
    // With the county at level 3 the city sits in level 2, so the 9 in level 1 lies outside the
    // window and plays no part in the match.
    set_place(record2, kBirthPlace, {9, kProvo, kSaltLake, kUtah});
    set_place(record2, kDeathPlace, {9, kProvo, kEmpty, kUtah});
    individuals.replace(92, 92, record2);
    std::string marriages = random_records(kMarriageLength, 1);
    std::string marriage2 = marriages.substr(28, 28);
    set_place(marriage2, kMarriagePlace, {7, kProvo, kSaltLake, kUtah});
    marriages.replace(28, 28, marriage2);
    dir.write("INDIV2.DAT", individuals);
    dir.write("MARR2.DAT", marriages);
    CountyRequest r = request(policy, 3);

    open_files();
    // Two questions come up, for the birth and the marriage; the death place is empty and is
    // filled without one. Overwriting asks nothing.
    if (policy == OverwritePolicy::kQuery) {
      keys.press("y");
      keys.press("y");
    }
    run_county_pass(db, console, r);
    std::string once_individuals = dir.read("INDIV2.DAT");
    std::string once_marriages = dir.read("MARR2.DAT");
    ASSERT_EQ(level_at(once_individuals, 92, kBirthPlace, 3), kUtahCounty);
    ASSERT_EQ(level_at(once_individuals, 92, kDeathPlace, 3), kUtahCounty);
    ASSERT_EQ(level_at(once_marriages, 28, kMarriagePlace, 3), kUtahCounty);
    int tones = keys.tones();

    // The first pass ended with file 1 closed, so it is opened again to give the second pass the
    // same starting state as the first.
    db.file1.open(db.fs, db.path_of("indiv2.dat"), kIndividualLength, 0);
    run_county_pass(db, console, r);  // a question here would find no key and throw

    // Every place now holds the requested county, which is checked before the policy, so even the
    // query policy has nothing to ask.
    EXPECT_EQ(keys.tones(), tones);
    EXPECT_EQ(dir.read("INDIV2.DAT"), once_individuals);
    EXPECT_EQ(dir.read("MARR2.DAT"), once_marriages);
    db.close_files(0);
  }
}

TEST_F(CountyPassTest, FilesWithoutDataRecordsAreNeitherReadPastNorWritten) {
  // A record counts only when it is complete: 92 + 91 = 183 bytes still hold just the header, and
  // so do 28 + 27 = 55 bytes of marriages.
  struct Case {
    const char* name;
    std::size_t individual_bytes;
    std::optional<std::size_t> marriage_bytes;  // none: MARR2.DAT is missing
  } cases[] = {
      {"both empty", 0, 0},
      {"headers only", 92, 28},
      {"header and part of a record", 92 + 91, 28 + 27},
      {"marriages missing", 92, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string individuals = random_bytes(c.individual_bytes);
    dir.write("INDIV2.DAT", individuals);
    std::string marriages;
    if (c.marriage_bytes) {
      marriages = random_bytes(*c.marriage_bytes);
      dir.write("MARR2.DAT", marriages);
    } else {
      std::filesystem::remove(dir.file("MARR2.DAT"));
    }
    // Cleared before the files are opened, so the counts below cover both the opening and the pass
    // of this case alone.
    log.clear();
    open_files();

    run_county_pass(db, console, request(OverwritePolicy::kOverwrite));

    EXPECT_EQ(writes(), 0);
    // Not even the header may be read.
    EXPECT_EQ(log.count(IoKind::kRead), 0);
    EXPECT_EQ(dir.read("INDIV2.DAT"), individuals);
    // A missing file is created empty, under the name the pass gave it.
    std::string marriage_file = c.marriage_bytes ? "MARR2.DAT" : "marr2.dat";
    ASSERT_TRUE(dir.exists(marriage_file));
    // For the missing file `marriages` is still the empty string, so this checks that the created
    // file has no bytes.
    EXPECT_EQ(dir.read(marriage_file), marriages);
    // Without records no number is shown; the marriage label printed on row 12 alone moves the
    // cursor to row 13.
    EXPECT_EQ(console.cursor_row(), 13);
    EXPECT_EQ(console.cursor_column(), 1);
    db.close_files(0);
  }
}

TEST_F(CountyPassTest, CompletionFollowsBelowTheQueryRowsOnlyWhenTheLastMarriageBlankedThem) {
  // Where the cursor stands after the pass depends on the last marriage only. Blanking its query
  // rows, 14 and 15, leaves it on row 16; otherwise it stays on row 13, below the marriage row. An
  // earlier blanking is undone when the next record number, or the marriage label after the
  // individuals, is printed on row 12.
  struct Case {
    const char* name;
    Levels individual;
    std::vector<Levels> marriages;
    const char* answer;
    int cursor_row;
  } cases[] = {
      {"last marriage holds the county", {}, {{kProvo, kUtahCounty, kUtah, 0}}, nullptr, 16},
      {"last marriage asked about", {}, {{kProvo, kSaltLake, kUtah, 0}}, "n", 16},
      {"last marriage filled", {}, {{kProvo, kEmpty, kUtah, 0}}, nullptr, 13},
      {"earlier marriage blanked, last no match",
       {},
       {{kProvo, kSaltLake, kUtah, 0}, {kIdaho, kEmpty, kUtah, 0}},
       "y",
       13},
      {"only an individual blanked", {kProvo, kUtahCounty, kUtah, 0}, {}, nullptr, 13},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string individuals = random_records(kIndividualLength, 1);
    std::string record2 = individuals.substr(92, 92);
    // All four event places get the same levels. Levels left as {} are zeros, and city 0 is record
    // 1, which does not match the request.
    for (int place : kEventPlaces) set_place(record2, place, c.individual);
    individuals.replace(92, 92, record2);
    dir.write("INDIV2.DAT", individuals);
    // The header; the marriages of the case are appended as records 2 and up, so a case with an
    // empty list has no data record.
    std::string marriages = random_bytes(kMarriageLength);
    for (const Levels& levels : c.marriages) {
      std::string record = random_bytes(kMarriageLength);
      set_place(record, kMarriagePlace, levels);
      marriages += record;
    }
    dir.write("MARR2.DAT", marriages);
    open_files();
    if (c.answer) keys.press(c.answer);

    run_county_pass(db, console, request(OverwritePolicy::kQuery));

    EXPECT_TRUE(keys.script_done());
    EXPECT_EQ(console.cursor_row(), c.cursor_row);
    EXPECT_EQ(console.cursor_column(), 1);
    db.close_files(0);
  }
}

TEST_F(CountyPassTest, FileFailuresCarryTheStatementOfTheirStep) {
  struct Case {
    FileOperation operation;
    const char* file;
    int statement;
  } cases[] = {
      {FileOperation::kOpen, "INDIV2", stmt::kCountyReopenIndividuals},
      {FileOperation::kSize, "INDIV2", stmt::kCountyReopenIndividuals},
      {FileOperation::kRead, "INDIV2", stmt::kCountyReadRecord},
      {FileOperation::kRead, "NAME2", stmt::kCountyReadExistingWord},
      {FileOperation::kWrite, "INDIV2", stmt::kCountyWriteRecord},
      {FileOperation::kSync, "INDIV2", stmt::kCountyCloseIndividuals},
      {FileOperation::kOpen, "MARR2", stmt::kCountyOpenMarriages},
      {FileOperation::kSync, "MARR2", stmt::kCountyFlush},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " statement " + std::to_string(c.statement));
    std::string individuals = random_records(kIndividualLength, 1);
    std::string record2 = individuals.substr(92, 92);
    // One place that raises the question, because the word of the existing county is what has to
    // be read from NAME2.DAT during the pass.
    set_place(record2, kBirthPlace, {kProvo, kSaltLake, kUtah, 0});
    individuals.replace(92, 92, record2);
    dir.write("INDIV2.DAT", individuals);
    dir.write("MARR2.DAT", random_records(kMarriageLength, 1));
    open_files();
    keys.press("y");
    // Armed only after open_files(), so that opening the files for the test does not meet the
    // failure meant for the pass.
    faults.fail(c.operation, code::kDeviceIo, 1, false, c.file);
    try {
      run_county_pass(db, console, request(OverwritePolicy::kQuery));
      // Reached only if the pass returned normally, which would mean that the failure was
      // swallowed.
      ADD_FAILURE() << "no failure";
    } catch (const Failure& failure) {
      EXPECT_EQ(failure.code(), code::kDeviceIo);
      // The statement number tells the steps apart where the operation is the same: a failed sync
      // gives one number for closing the individuals and another for the final flush.
      EXPECT_EQ(failure.statement(), c.statement);
    }
    // Disarmed before the cleanup, so a fault that has not struck cannot hit the next case. The
    // "y" may still be unread if the pass failed before the question, and it would otherwise
    // answer the next case.
    faults.disarm();
    while (!keys.script_done()) keys.read_key(-1);
    // How far the pass got differs from case to case, so both files are given up here and opened
    // afresh by the next one.
    db.file1.abandon();
    db.file2.abandon();
  }
}

}  // namespace
}  // namespace plaxel
