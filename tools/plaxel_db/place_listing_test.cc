#include "tools/plaxel_db/place_listing.h"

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
            "I\t1\tBURI\t#5\t\t#65535\t\n"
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
            "M\t1\tMARR\t#5\t\t\t\n");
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
  EXPECT_EQ(level_word(db, 1), "#1");
}

}  // namespace
}  // namespace plaxel
