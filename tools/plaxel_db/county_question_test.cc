#include "tools/plaxel_db/county_question.h"

#include <gtest/gtest.h>

#include <string>

#include "database/record_layout.h"
#include "testing/database_fixture.h"
#include "testing/memory_file_system.h"

namespace plaxel {
namespace {

// The question names the record that the pass has in hand as the dialogue
// does: RIN or MRIN by the file, whatever its case, one less than the
// record's number.
TEST(CountyQuestionTest, NamesThePlaceAndTheWordsAsTheDialogueDoes) {
  DatabaseFixture names;
  names.add_word("Boston");
  names.add_word("Middlesex");
  MemoryFileSystem files;
  files.set_contents("D/NAME2.DAT", names.names_bytes());
  Database db(files);
  db.file2.open(files, "D/NAME2.DAT", kNameLength, 0);
  CountyRequest request;
  request.city_word = "Boston";
  request.county_word =
      "Su\x81"
      "folk";  // u with diaeresis, in code page 437
  request.state_word = "Massachusetts";
  struct Case {
    const char* file;
    long record;
    std::string first_line;
  } cases[] = {
      {"marr2.dat", 5, "MRIN 4: Place is now Boston, Middlesex, Massachusetts\n"},
      {"MARR2.DAT", 2, "MRIN 1: Place is now Boston, Middlesex, Massachusetts\n"},
      {"indiv2.dat", 10, "RIN 9: Place is now Boston, Middlesex, Massachusetts\n"},
  };
  for (const Case& c : cases) {
    db.pass = {true, c.file, c.record};
    EXPECT_EQ(replacement_question_text(db.file2, 3, request, db),
              c.first_line +
                  "Do you want to replace Middlesex with Su\xc3\xbc"
                  "folk ?  [Y/N] ")
        << c.file;
  }
}

}  // namespace
}  // namespace plaxel
