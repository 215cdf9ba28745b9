/*
 * Builds a small database, lists it with and without its unused words, and compares the text
 * exactly.
 */
#include "database/word_listing.h"

#include <gtest/gtest.h>

#include <sstream>

#include "testing/database_fixture.h"

namespace plaxel {
namespace {

TEST(WordListingTest, EveryWordWithThePlacesThatHoldItAtEachLevel) {
  DatabaseFixture db;
  db.add_word("Boston");         // 1
  db.add_word("Massachusetts");  // 2
  db.add_word("USA");            // 3
  // Byte 0x81 is ü in the DOS code page 437; the listing must give it as UTF-8, C3 BC.
  db.add_word("Z\x81rich");      // 4, held nowhere
  db.add_word(" Salt Lake");     // 5
  db.set_links(1, 0, 2);
  db.set_links(2, 0, 3);
  db.set_links(3, 0, 4);
  // The 9 lies past the five words and is counted nowhere, while the 5 beside it still counts.
  db.add_individual({1, 0, 2, 3}, {1, 0, 3, 0}, {}, {5, 9, 0, 0});
  db.add_individual({0, 1, 2, 3});
  db.add_marriage({1, 0, 2, 3});
  db.add_marriage({3, 3, 3, 3});
  // A level past the last word counts for no word.
  db.add_marriage({0, 0, 0, 6});

  std::ostringstream all, used;
  write_word_listing(all, db.snapshot(), false);
  write_word_listing(used, db.snapshot(), true);
  // USA, for example, is held at level 4 by two individuals' places and two marriages, hence the 4
  // in its last column.
  EXPECT_EQ(all.str(),
            "1\tBoston\t3\t1\t0\t0\n"
            "2\tMassachusetts\t0\t0\t3\t0\n"
            "3\tUSA\t1\t1\t2\t4\n"
            "4\tZ\xc3\xbcrich\t0\t0\t0\t0\n"
            "5\t Salt Lake\t1\t0\t0\t0\n");
  EXPECT_EQ(used.str(),
            "1\tBoston\t3\t1\t0\t0\n"
            "2\tMassachusetts\t0\t0\t3\t0\n"
            "3\tUSA\t1\t1\t2\t4\n"
            "5\t Salt Lake\t1\t0\t0\t0\n");

  std::ostringstream empty;
  // The temporary fixture lives until the call's full statement ends, so its snapshot stays usable
  // throughout.
  write_word_listing(empty, DatabaseFixture().snapshot(), false);
  EXPECT_EQ(empty.str(), "");
}

}  // namespace
}  // namespace plaxel
