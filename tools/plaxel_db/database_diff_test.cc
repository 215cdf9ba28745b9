#include "tools/plaxel_db/database_diff.h"

#include <gtest/gtest.h>

#include <sstream>

#include "console/console_screen.h"
#include "flow/program_flow.h"
#include "platform/posix_file_system.h"
#include "testing/database_fixture.h"
#include "testing/scoped_temp_dir.h"
#include "testing/scripted_backend.h"
#include "tools/plaxel_db/database_check.h"
#include "tools/plaxel_db/database_snapshot.h"

namespace plaxel {
namespace {

std::string written(const DatabaseDiff& diff) {
  std::ostringstream out;
  write_diff(out, diff);
  return out.str();
}

TEST(JoinedPlaceTest, KeepsInnerEmptyLevelsAndDropTrailingOnes) {
  using Words = std::array<std::string, kPlaceLevels>;
  EXPECT_EQ(joined_place(Words{"Springfield", "", "Illinois", ""}), "Springfield, , Illinois");
  EXPECT_EQ(joined_place(Words{"", "", "", "USA"}), ", , , USA");
  EXPECT_EQ(joined_place(Words{"Boston", "", "", ""}), "Boston");
  EXPECT_EQ(joined_place(Words{}), "");
}

// The old database and a copy of it; tests change the copy as a repair would.
class DatabaseDiffTest : public ::testing::Test {
 protected:
  DatabaseDiffTest() {
    for (DatabaseFixture* db : {&old_, &new_}) {
      db->add_word("Springfield");  // 1
      db->add_word("Illinois");     // 2
      db->add_word("USA");          // 3
    }
  }
  std::string diff() const { return written(diff_databases(old_.snapshot(), new_.snapshot())); }

  DatabaseFixture old_, new_;
};

TEST_F(DatabaseDiffTest, ACopyShowsNoChange) {
  for (DatabaseFixture* db : {&old_, &new_}) {
    db->add_individual({1, 0, 2, 0}, {}, {1, 2, 3, 0});
    db->add_marriage({1, 0, 2, 3});
  }
  EXPECT_EQ(diff(),
            "Words added to NAME2.DAT: 0\n"
            "Changed places: BIRT 0, CHR 0, DEAT 0, BURI 0, MARR 0; 0 in all\n");
}

TEST_F(DatabaseDiffTest, ChangedPlacesAddedWordsAndCountsPerEvent) {
  unsigned sangamon = new_.add_word("Sangamon");  // 4
  new_.add_word("Cook");                          // 5
  // Individual 1: a county inserted into the birth place; the burial place
  // names the same words through another record and is no change.
  old_.add_individual({1, 0, 2, 0}, {}, {}, {3, 0, 0, 0});
  new_.add_individual({1, sangamon, 2, 0}, {}, {}, {3, 0, 0, 0});
  // Individual 2: a word moved from level 3 to level 4, and an emptied place.
  old_.add_individual({}, {1, 0, 3, 0}, {1, 0, 0, 0});
  new_.add_individual({}, {1, 0, 0, 3}, {});
  old_.add_marriage({2, 0, 0, 0});
  new_.add_marriage({1, 5, 2, 0});
  EXPECT_EQ(diff(),
            "I 1 BIRT  Springfield, , Illinois -> Springfield, Sangamon, Illinois\n"
            "I 2 CHR  Springfield, , USA -> Springfield, , , USA\n"
            "I 2 DEAT  Springfield -> \n"
            "M 1 MARR  Illinois -> Springfield, Cook, Illinois\n"
            "Words added to NAME2.DAT: 2\n"
            "  4 Sangamon\n"
            "  5 Cook\n"
            "Changed places: BIRT 1, CHR 1, DEAT 1, BURI 0, MARR 1; 4 in all\n");
}

TEST_F(DatabaseDiffTest, PlacesAreComparedByTheirWordsNotTheirNameNumbers) {
  unsigned usa_again = new_.add_word("USA");  // 4: the same text, a second time
  unsigned usa_small = new_.add_word("usa");  // 5: another text
  old_.add_individual({1, 0, 0, 3}, {1, 0, 0, 3});
  new_.add_individual({1, 0, 0, usa_again}, {1, 0, 0, usa_small});
  DatabaseDiff result = diff_databases(old_.snapshot(), new_.snapshot());
  ASSERT_EQ(result.changes.size(), 1u) << written(result);
  EXPECT_EQ(result.changes[0].slot->event, "CHR");
  // The repeated text is added all the same: the old file held it once.
  ASSERT_EQ(result.added_words.size(), 2u);
  EXPECT_EQ(result.added_words[0].name_number, usa_again);
  EXPECT_EQ(result.added_words[1].word, "usa");
}

TEST_F(DatabaseDiffTest, DanglingLevelsAndRecordsOnOneSideOnlyShow) {
  old_.add_individual({9, 0, 0, 0});
  new_.add_individual({9, 0, 0, 0});  // the same dangling number: no change
  new_.add_individual({0, 2, 0, 0});  // a record the old copy lacks
  new_.add_word(
      "\x8A"
      "vora");  // è in code page 437
  old_.add_marriage({1, 0, 0, 0});
  new_.add_marriage({4, 0, 0, 0});  // now a word
  EXPECT_EQ(diff(),
            "I 2 BIRT   -> , Illinois\n"
            "M 1 MARR  Springfield -> \xC3\xA8vora\n"
            "INDIV2.DAT records: 2 -> 3\n"
            "Words added to NAME2.DAT: 1\n"
            "  4 \xC3\xA8vora\n"
            "Changed places: BIRT 1, CHR 0, DEAT 0, BURI 0, MARR 1; 2 in all\n");
}

// A database in two copies; the program repairs the second one through its
// real dialogues, and the diff must show exactly what the repair did.
class DiffAfterRepairTest : public ::testing::Test {
 protected:
  DiffAfterRepairTest() {
    DatabaseFixture db;
    for (const char* word : {"Massachusetts", "Illinois", "Suffolk", "Boston", "London",
                             "Springfield", "USA", "England"})
      db.add_word(word);
    db.set_links(1, 2, 3);  // Massachusetts: Illinois, Suffolk
    db.set_links(2, 4, 5);  // Illinois: Boston, London
    db.set_links(3, 6, 7);  // Suffolk: Springfield, USA
    db.set_links(4, 0, 8);  // Boston: -, England
    const unsigned boston = 4, suffolk = 3, mass = 1, usa = 7, london = 5, england = 8,
                   springfield = 6, illinois = 2;
    db.add_individual({boston, suffolk, mass, usa}, {boston, mass, usa, 0}, {london, england, 0, 0},
                      {springfield, 0, illinois, 0});
    db.add_individual({springfield, 0, illinois, usa}, {london, 0, england, 0});
    db.add_marriage({boston, mass, usa, 0});
    db.add_marriage({springfield, suffolk, illinois, 0});
    db.write_to(old_);
    db.write_to(new_);
  }

  // Runs the program on the second copy with `keys` after the directory,
  // then quits at the completion prompt.
  void repair(const std::vector<std::string>& lines_and_keys) {
    ScriptedBackend keys;
    ConsoleScreen console(keys);
    keys.press("k");
    keys.type_line(new_.path());
    for (const std::string& k : lines_and_keys) {
      if (k.size() == 1)
        keys.press(k);
      else
        keys.type_line(k);
    }
    keys.press("q");
    Session session(console, posix_);
    run_program(session);
    EXPECT_TRUE(keys.script_done());
  }

  std::string diff() {
    DatabaseDiff result =
        diff_databases(read_database(posix_, old_.path()), read_database(posix_, new_.path()));
    return written(result);
  }

  PosixFileSystem posix_;
  ScopedTempDir old_, new_;
};

TEST_F(DiffAfterRepairTest, AMoveFromLevel3To4) {
  repair({"1", "3,4", "n", "USA,USA", "England,United Kingdom", "END"});
  EXPECT_EQ(diff(),
            "I 1 CHR  Boston, Massachusetts, USA -> Boston, Massachusetts, , USA\n"
            "I 2 CHR  London, , England -> London, , , United Kingdom\n"
            "M 1 MARR  Boston, Massachusetts, USA -> Boston, Massachusetts, , USA\n"
            "Words added to NAME2.DAT: 1\n"
            "  9 United Kingdom\n"
            "Changed places: BIRT 0, CHR 2, DEAT 0, BURI 0, MARR 1; 3 in all\n");
  EXPECT_TRUE(check_database(read_database(posix_, new_.path())).sound());
}

TEST_F(DiffAfterRepairTest, ACountyInsertionThatOverwrites) {
  // City, county, state; the county at level 2; overwrite other counties.
  repair({"2", "Springfield", "Sangamon", "Illinois", "2", "2"});
  EXPECT_EQ(diff(),
            "I 1 BURI  Springfield, , Illinois -> Springfield, Sangamon, Illinois\n"
            "I 2 BIRT  Springfield, , Illinois, USA -> Springfield, Sangamon, Illinois, USA\n"
            "M 2 MARR  Springfield, Suffolk, Illinois -> Springfield, Sangamon, Illinois\n"
            "Words added to NAME2.DAT: 1\n"
            "  9 Sangamon\n"
            "Changed places: BIRT 1, CHR 0, DEAT 0, BURI 1, MARR 1; 3 in all\n");
  EXPECT_TRUE(check_database(read_database(posix_, new_.path())).sound());
}

}  // namespace
}  // namespace plaxel
