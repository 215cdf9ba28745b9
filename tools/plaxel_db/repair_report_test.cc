/*
 * Drives record files held in memory through a recorder and checks which places come out as
 * changed, then checks the text write_repair_report makes of one change and one added word. The
 * first test gets a record, sets levels in it and puts it, once or several times, before asking
 * for the changes. The second builds its change by hand, so the text is tested apart from the
 * recording.
 */
#include "tools/plaxel_db/repair_report.h"

#include <gtest/gtest.h>

#include <sstream>

#include "database/record_layout.h"
#include "testing/database_fixture.h"
#include "testing/memory_file_system.h"

namespace plaxel {
namespace {

class RepairReportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    DatabaseFixture db;
    db.add_individual({1, 0, 2, 0}, {1, 0, 2, 0});
    db.add_individual({1, 0, 2, 0});
    db.add_marriage({1, 0, 2, 0});
    files_.set_contents("I", db.individuals_bytes());
    files_.set_contents("M", db.marriages_bytes());
    individuals_.open(files_, "I", kIndividualLength, 0);
    marriages_.open(files_, "M", kMarriageLength, 0);
    // One recorder hears both files, so the changes of a test come back in a single list,
    // individuals before marriages.
    individuals_.set_listener(&recorder_);
    marriages_.set_listener(&recorder_);
  }
  // Sets a level in the record last got from the file; the put that follows writes it out and lets
  // the recorder hear it.
  static void set_level(RecordFile& file, int place, int level, unsigned value) {
    file.write_int16(level_position(place, level), value, 0);
  }

  MemoryFileSystem files_;
  RecordFile individuals_, marriages_;
  PlaceChangeRecorder recorder_;
};

TEST_F(RepairReportTest, ThePlacesOfEveryWriteFromTheFirstBeforeToTheLastAfter) {
  // Record 3 first, then record 2: reported in record order.
  individuals_.get(3, 0);
  set_level(individuals_, kBirthPlace, 2, 7);
  individuals_.put(3, 0);
  individuals_.get(2, 0);
  individuals_.put(2, 0);  // written back unchanged
  // Changed twice: from before the first write to after the last.
  set_level(individuals_, kChristeningPlace, 2, 7);
  // The first put takes level 2 from 0 to 7 and the next from 7 to 8. The two must merge into one
  // change from 0 to 8, with the 7 in between not told.
  individuals_.put(2, 0);
  set_level(individuals_, kChristeningPlace, 2, 8);
  individuals_.put(2, 0);
  // Changed and changed back: no change.
  set_level(individuals_, kBirthPlace, 1, 5);
  individuals_.put(2, 0);
  set_level(individuals_, kBirthPlace, 1, 1);
  individuals_.put(2, 0);
  marriages_.get(2, 0);
  set_level(marriages_, kMarriagePlace, 4, 9);
  marriages_.put(2, 0);

  const std::vector<PlaceChangeRecorder::Change> changes = recorder_.changes();
  // Three places remain: the christening of record 2, the birth of record 3 and the marriage. The
  // unchanged put and the birth level that went 1, 5, 1 add nothing.
  ASSERT_EQ(changes.size(), 3u);
  EXPECT_EQ(changes[0].slot->event, "CHR");
  EXPECT_EQ(changes[0].record, 2);
  EXPECT_EQ(changes[0].before, (PlaceLevels{1, 0, 2, 0}));
  EXPECT_EQ(changes[0].after, (PlaceLevels{1, 8, 2, 0}));
  EXPECT_EQ(changes[1].slot->event, "BIRT");
  EXPECT_EQ(changes[1].record, 3);
  EXPECT_EQ(changes[1].after, (PlaceLevels{1, 7, 2, 0}));
  EXPECT_EQ(changes[2].slot->event, "MARR");
  EXPECT_EQ(changes[2].after, (PlaceLevels{1, 0, 2, 9}));

  recorder_.clear();
  EXPECT_TRUE(recorder_.changes().empty());
}

TEST_F(RepairReportTest, TheReportIsDiffsLinesWithWouldBeWordsMarked) {
  DatabaseFixture names;
  names.add_word("Boston");
  names.add_word("Massachusetts");
  names.add_word("Suffolk");
  const DatabaseSnapshot snapshot = names.snapshot();
  // Slot 4 is the marriage place, whose level 2 goes from 0 to 3. Record 2 is told as M 1, one
  // less than its record number.
  PlaceChangeRecorder::Change change{&kPlaceSlots[4], 2, {1, 0, 2, 0}, {1, 3, 2, 0}};
  // Record 4 of the name file is told as 3, the number by which the level above refers to Suffolk.
  const std::vector<AddedName> added = {{4, "Suffolk"}};
  const std::string place =
      "M 1 MARR  Boston, , Massachusetts -> Boston, Suffolk, Massachusetts  [1 0 2 0 -> 1 3 2 0]\n";
  const std::string summary = "Changed places: BIRT 0, CHR 0, DEAT 0, BURI 0, MARR 1; 1 in all\n";
  std::ostringstream real, dry;
  write_repair_report(real, snapshot, {change}, added, false);
  write_repair_report(dry, snapshot, {change}, added, true);
  EXPECT_EQ(real.str(), place + "Words added to NAME2.DAT: 1\n  3 \"Suffolk\"\n" + summary);
  EXPECT_EQ(dry.str(), place +
                           "Words that would be added to NAME2.DAT: 1\n"
                           "  3 \"Suffolk\" (would be added)\n" +
                           summary);
}

}  // namespace
}  // namespace plaxel
