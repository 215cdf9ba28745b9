/*
 * Checks the level scan on small databases built in memory: how places are counted, which one is
 * named first, and what a missing marriage file does. Each test fills a DatabaseFixture and passes
 * it to scan, which stores its bytes as files and runs find_levels_holding on them.
 */
#include "database/level_scan.h"

#include <gtest/gtest.h>

#include "database/record_layout.h"
#include "testing/database_fixture.h"
#include "testing/memory_file_system.h"

namespace plaxel {
namespace {

constexpr char kDirectory[] = "C:\\PAF\\";

class LevelScanTest : public ::testing::Test {
 protected:
  LevelUse scan(const DatabaseFixture& fixture, long first, long last, bool marriages = true) {
    files.set_contents(std::string(kDirectory) + kIndividualFileName, fixture.individuals_bytes());
    // Without `marriages` the file is not written at all, which differs from a file that has no
    // marriage records.
    if (marriages)
      files.set_contents(std::string(kDirectory) + kMarriageFileName, fixture.marriages_bytes());
    Database db(files);
    db.directory = kDirectory;
    return find_levels_holding(db, first, last, 1);
  }
  MemoryFileSystem files;
};

TEST_F(LevelScanTest, PlacesAreCountedOnceAndTheFirstIsNamed) {
  DatabaseFixture db;
  db.add_individual({1, 2, 3, 4});                // RIN 1: nothing in 7..8
  db.add_individual({1, 2, 3, 4}, {0, 7, 8, 0});  // RIN 2: christening, levels 2 and 3
  db.add_individual({}, {}, {}, {0, 0, 0, 8});    // RIN 3: burial, level 4
  // Level 4 holds 7, so this marriage is the third place; the 9 at level 1 lies outside 7 to 8.
  db.add_marriage({9, 0, 0, 7});                  // MRIN 1
  const LevelUse use = scan(db, 7, 8);
  EXPECT_EQ(use.places, 3) << "a place with two such levels counts once";
  EXPECT_FALSE(use.marriage);
  EXPECT_EQ(use.number, 2);
  EXPECT_STREQ(event_name(use), "CHR");
  EXPECT_EQ(use.level, 2);
  EXPECT_EQ(levels_taken_over(use),
            "3 places hold a name number that no word of NAME2.DAT has yet and that a word "
            "added now would take (the first: RIN 2 CHR level 2)");
}

TEST_F(LevelScanTest, EveryRecordIsReadAcrossThePiecesAndMarriagesComeLast) {
  // More records than one piece of the reading holds; the only places in
  // range lie in the last record and in the marriages.
  DatabaseFixture db;
  // With the next one this makes 4101 individuals in records 2 to 4102. A piece holds 4096
  // records, so RIN 4101 falls in the second.
  for (int i = 0; i < 4100; ++i) db.add_individual({1, 2, 3, 4});
  db.add_individual({0, 0, 116, 0});
  db.add_marriage({116, 0, 0, 0});
  LevelUse use = scan(db, 116, 116);
  EXPECT_EQ(use.places, 2);
  EXPECT_EQ(use.number, 4101);
  EXPECT_STREQ(event_name(use), "BIRT");
  EXPECT_EQ(use.level, 3);

  DatabaseFixture marriages_only;
  marriages_only.add_individual({1, 2, 3, 4});
  marriages_only.add_marriage({0, 0, 0, 0});
  marriages_only.add_marriage({0, 0, 0, 116});
  // The 1, 2, 3, 4 and the zeros lie below 100, so only MRIN 2 counts, by its level 4.
  use = scan(marriages_only, 100, 200);
  EXPECT_EQ(use.places, 1);
  EXPECT_TRUE(use.marriage);
  EXPECT_EQ(use.number, 2);
  EXPECT_STREQ(event_name(use), "MARR");
  EXPECT_EQ(use.level, 4);
}

TEST_F(LevelScanTest, AMissingMarriageFileHoldsNoPlace) {
  DatabaseFixture db;
  db.add_individual({5, 0, 0, 0});
  // A range just above the stored 5 finds nothing, and the next call shows that the individuals
  // are still read when the marriage file is missing.
  EXPECT_EQ(scan(db, 6, 9, /*marriages=*/false).places, 0);
  EXPECT_EQ(scan(db, 5, 5, /*marriages=*/false).places, 1);
}

}  // namespace
}  // namespace plaxel
