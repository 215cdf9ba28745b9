#include "database/database_diff.h"

#include <gtest/gtest.h>

#include <sstream>

#include "database/database_fixture.h"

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

}  // namespace
}  // namespace plaxel
