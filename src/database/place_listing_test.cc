#include "database/place_listing.h"

#include <gtest/gtest.h>

#include <sstream>

#include "testing/database_fixture.h"

namespace plaxel {
namespace {

// Four words; name number 5 and above lead to no record.
class PlaceListingTest : public ::testing::Test {
 protected:
  PlaceListingTest() {
    springfield_ = db_.add_word("Springfield");
    illinois_ = db_.add_word("Illinois");
    sangamon_ = db_.add_word("Sangamon");
    munich_ = db_.add_word("M\x81nchen");  // ü in code page 437
  }

  std::string listing(bool include_empty) const {
    std::ostringstream out;
    write_place_listing(out, db_.snapshot(), include_empty);
    return out.str();
  }

  DatabaseFixture db_;
  unsigned springfield_, illinois_, sangamon_, munich_;
};

TEST_F(PlaceListingTest, OneTabSeparatedLinePerPlaceWithWordsInUtf8) {
  db_.add_individual({springfield_, 0, illinois_, 0}, {}, {0, 0, 0, munich_}, {5, 0, 65535, 0});
  db_.add_individual();  // no place at all
  db_.add_individual({}, {sangamon_, 0, 0, 0});
  db_.add_marriage({springfield_, sangamon_, illinois_, 0});

  EXPECT_EQ(listing(false),
            "I\t1\tBIRT\tSpringfield\t\tIllinois\t\n"
            "I\t1\tDEAT\t\t\t\tM\xC3\xBCnchen\n"
            "I\t1\tBURI\t<name number 5: no word>\t\t<name number 65535: above 32767>\t\n"
            "I\t3\tCHR\tSangamon\t\t\t\n"
            "M\t1\tMARR\tSpringfield\tSangamon\tIllinois\t\n");
}

TEST_F(PlaceListingTest, AllListsTheEmptyPlacesToo) {
  db_.add_individual({}, {}, {}, {illinois_, 0, 0, 0});
  db_.add_marriage();
  EXPECT_EQ(listing(true),
            "I\t1\tBIRT\t\t\t\t\n"
            "I\t1\tCHR\t\t\t\t\n"
            "I\t1\tDEAT\t\t\t\t\n"
            "I\t1\tBURI\tIllinois\t\t\t\n"
            "M\t1\tMARR\t\t\t\t\n");
}

TEST_F(PlaceListingTest, BytesAfterTheLastWholeRecordAreNoPlaceAndNoWord) {
  db_.add_individual({munich_, 0, 0, 0});
  // Half an individual record that would hold a birth place of words 1 and 2.
  db_.append_to_individuals(std::string(15, 'x') + "\x01\x00\x02\x00" + std::string(20, 'y'));
  // Half a name record right after word 4: name number 5 is still no word.
  db_.append_to_names(std::string("\0\0Ghost", 7));
  db_.add_marriage({5, 0, 0, 0});
  EXPECT_EQ(listing(false),
            "I\t1\tBIRT\tM\xC3\xBCnchen\t\t\t\n"
            "M\t1\tMARR\t<name number 5: no word>\t\t\t\n");
}

TEST_F(PlaceListingTest, ControlBytesInAWordCannotBreakTheLine) {
  unsigned odd = db_.add_word("A\tB\nC");
  db_.add_marriage({odd, 0, 0, 0});
  // Code page 437 shows bytes 9 and 10 as the glyphs ○ and ◙.
  EXPECT_EQ(listing(false), "M\t1\tMARR\tA\u25CBB\u25D9C\t\t\t\n");
}

TEST_F(PlaceListingTest, ANameFileWithoutRecordsShowsEveryLevelAsANumber) {
  DatabaseSnapshot db = db_.snapshot();
  db.names = RecordSnapshot(kNameLength);
  EXPECT_EQ(level_word(db, 0), "");
  EXPECT_EQ(level_word(db, 1), "<name number 1: no word>");
}

// A stored word is at most 17 characters; every mark is longer, so a word
// made to look like one still reads differently.
TEST_F(PlaceListingTest, NoStoredWordLooksLikeTheMarkOfALevel) {
  unsigned hash = db_.add_word("#9");                             // 5
  unsigned lookalike = db_.add_word("<name number 9: no word>");  // 6, cut to 17
  unsigned empty = db_.add_word("");                              // 7
  unsigned blank = db_.add_word(" ");                             // 8
  db_.add_marriage({hash, lookalike, 9, empty});
  db_.add_marriage({blank, 32768, 0, 0});
  EXPECT_EQ(listing(false),
            "M\t1\tMARR\t#9\t<name number 9: n\t<name number 9: no word>\t"
            "<name number 7: empty word>\n"
            "M\t2\tMARR\t \t<name number 32768: above 32767>\t\t\n");
}

// Name numbers end at 32767: a level above that names no word even where
// the name file holds a record that far.
TEST(PlaceListingLargeTest, ALevelAbove32767IsMarkedWhereItsRecordExists) {
  DatabaseFixture db;
  for (int n = 1; n <= kMaxNameNumber + 2; ++n) db.add_word("w" + std::to_string(n));
  db.add_individual({kMaxNameNumber, kMaxNameNumber + 1, kMaxNameNumber + 2, 0});
  std::ostringstream out;
  write_place_listing(out, db.snapshot(), false);
  EXPECT_EQ(out.str(),
            "I\t1\tBIRT\tw32767\t<name number 32768: above 32767>\t"
            "<name number 32769: above 32767>\t\n");
}

}  // namespace
}  // namespace plaxel
