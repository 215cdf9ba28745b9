#include "database/database_check.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <tuple>

#include "testing/database_fixture.h"

namespace plaxel {
namespace {

// A sound database whose tree tests the order rules (left branch first):
//
//   Boston(1)
//     left  Albany(2)
//             left  " Clark"(4)
//     right Salem(3)
//             left  Clark(5)
//                     right Clarke(6)
//             right Strasse(8)
//                     right Straße(7)
//
// " Clark" sorts first because its blank is kept; Clarke is above its prefix
// Clark; Straße (ß is byte 225) is above Strasse because bytes compare
// unsigned. `replaced`, when given, gets `text` instead of its word.
struct SoundDatabase {
  explicit SoundDatabase(unsigned replaced = 0, const char* text = nullptr) {
    const char* words[] = {"Boston",       "Albany", "Salem", " Clark", "Clark", "Clarke",
                           "Stra\xE1\x65",  // "Straße" in code page 437
                           "Strasse"};
    for (unsigned n = 1; n <= 8; ++n) db.add_word(n == replaced ? text : words[n - 1]);
    db.set_links(1, 2, 3);
    db.set_links(2, 4, 0);
    db.set_links(3, 5, 8);
    db.set_links(5, 0, 6);
    db.set_links(8, 0, 7);
    db.add_individual({1, 0, 3, 0}, {}, {6, 7, 8, 2});
    db.add_individual({4, 0, 0, 0});
    db.add_marriage({5, 0, 0, 0});
    db.add_marriage();
  }
  DatabaseFixture db;
};

using Found = std::tuple<ProblemKind, std::string, long>;

std::vector<Found> found(const CheckReport& report) {
  std::vector<Found> result;
  for (const Problem& p : report.problems) result.emplace_back(p.kind, p.file, p.record);
  return result;
}

std::string written(const CheckReport& report) {
  std::ostringstream out;
  write_check_report(out, report);
  return out.str();
}

TEST(DatabaseCheckTest, ASoundDatabaseGivesTheOneLineSummary) {
  SoundDatabase sound;
  CheckReport report = check_database(sound.db.snapshot());
  EXPECT_TRUE(report.sound()) << written(report);
  EXPECT_EQ(written(report), "sound: 2 individuals, 2 marriages, 8 words, 4 places\n");
}

TEST(DatabaseCheckTest, EmptyFilesAndHeaderOnlyFilesAreSound) {
  DatabaseSnapshot empty;
  EXPECT_EQ(written(check_database(empty)),
            "sound: 0 individuals, 0 marriages, 0 words, 0 places\n");
  DatabaseFixture headers;  // a header record in each file, no count digits needed
  headers.set_header_digits("");
  EXPECT_TRUE(check_database(headers.snapshot()).sound());
}

TEST(DatabaseCheckTest, EachKindOfDamageIsFoundAndNamed) {
  const std::string I = kIndividualFileName, M = kMarriageFileName, N = kNameFileName;
  using K = ProblemKind;
  struct Case {
    const char* what;
    std::function<void(DatabaseFixture&)> damage;
    std::vector<Found> expected;
  };
  const Case cases[] = {
      {"individuals with a partial record",
       [](DatabaseFixture& db) { db.append_to_individuals("0123456789"); },
       {{K::kPartialRecord, I, 0}}},
      {"marriages with a partial record",
       [](DatabaseFixture& db) { db.append_to_marriages("abc"); },
       {{K::kPartialRecord, M, 0}}},
      {"names with a partial record",
       [](DatabaseFixture& db) { db.append_to_names(std::string("\0\0Zz", 4)); },
       {{K::kPartialRecord, N, 0}}},
      {"a header count one too high",
       [](DatabaseFixture& db) { db.set_header_digits("9"); },
       {{K::kHeaderCount, N, 1}}},
      {"a header without digits",
       [](DatabaseFixture& db) { db.set_header_digits(""); },
       {{K::kHeaderCount, N, 1}}},
      {"a link past the last record",
       [](DatabaseFixture& db) { db.set_links(6, 0, 9); },
       {{K::kLinkOutside, N, 7}}},
      {"a link above every name number",
       [](DatabaseFixture& db) { db.set_links(2, 4, 40000); },
       {{K::kLinkOutside, N, 3}}},
      {"a link back to the root",
       [](DatabaseFixture& db) { db.set_links(6, 1, 0); },
       {{K::kReachedTwice, N, 2}}},
      {"a link to itself",
       [](DatabaseFixture& db) { db.set_links(8, 8, 7); },
       {{K::kReachedTwice, N, 9}}},
      {"a word that no link reaches",
       [](DatabaseFixture& db) { db.add_word("Orphan"); },
       {{K::kUnreached, N, 10}}},
      {"a branch cut off",
       [](DatabaseFixture& db) { db.set_links(3, 5, 0); },
       {{K::kUnreached, N, 8}, {K::kUnreached, N, 9}}},
      {"a birth level past the name file",
       [](DatabaseFixture& db) {
         db.add_individual({0, 0, 9, 0});
       },
       {{K::kPlaceWithoutWord, I, 4}}},
      {"a marriage level read as unsigned",
       [](DatabaseFixture& db) {
         db.add_marriage({0, 0, 0, 65535});
       },
       {{K::kPlaceWithoutWord, M, 4}}},
  };
  for (const Case& c : cases) {
    SoundDatabase sound;
    c.damage(sound.db);
    CheckReport report = check_database(sound.db.snapshot());
    EXPECT_EQ(found(report), c.expected) << c.what << ":\n" << written(report);
  }
}

// Each case puts one word where a wrong comparison would accept it.
TEST(DatabaseCheckTest, WordsOutOfOrderUnderTheStoredComparisonAreFound) {
  struct Case {
    const char* what;
    unsigned word;  // replaced in the sound tree
    const char* text;
  };
  const Case cases[] = {
      // Skipping blanks would take it for CLARKE, between Clark and Salem.
      {"a leading blank sorts below the letters", 6, " Clarke"},
      // A signed comparison would put Ñ (byte 165) below Boston.
      {"a high byte sorts above the letters", 2,
       "\xA5"
       "andu"},
      {"a prefix is lower, not higher", 6, "Clar"},
      {"letter case is no difference", 6, "CLARK"},
      {"the left branch holds only lower words", 2, "Zurich"},
  };
  for (const Case& c : cases) {
    SoundDatabase changed(c.word, c.text);
    CheckReport report = check_database(changed.db.snapshot());
    EXPECT_EQ(found(report),
              (std::vector<Found>{{ProblemKind::kOutOfOrder, kNameFileName, c.word + 1}}))
        << c.what << ":\n"
        << written(report);
  }
}

TEST(DatabaseCheckTest, ProblemsAreToldInPlainWordsWithRecordNumbers) {
  SoundDatabase sound;
  sound.db.append_to_individuals("0123456789");
  sound.db.set_header_digits("12");
  sound.db.set_links(6, 1, 30);  // Clarke: back to Boston, and nowhere
  sound.db.set_links(3, 5, 0);   // Strasse and Straße cut off
  sound.db.add_marriage({0, 40, 0, 0});
  EXPECT_EQ(
      written(check_database(sound.db.snapshot())),
      "INDIV2.DAT: length 286 is not a whole number of 92-byte records: 3 records and 10 bytes "
      "more\n"
      "NAME2.DAT header gives the word count 12; the file holds 8 words\n"
      "NAME2.DAT record 7 (\"Clarke\"): right link 30 leads to record 31, which does not exist "
      "(the last is 9)\n"
      "NAME2.DAT record 2 (\"Boston\") is reached a second time, by the left link of record 7: "
      "the links form a loop or share a branch\n"
      "NAME2.DAT record 8 (\"Stra\xC3\x9F"
      "e\") is not reached from the root: no chain of links from record 2 leads to it\n"
      "NAME2.DAT record 9 (\"Strasse\") is not reached from the root: no chain of links from "
      "record 2 leads to it\n"
      "MARR2.DAT record 4 (MRIN 3) MARR level 2: name number 40 leads to no word: NAME2.DAT holds "
      "8 words, name numbers 1 to 8\n"
      "7 problems found\n");
}

// More words than name numbers reach: the link and the level above 32767
// are named for what they are (their records exist), and the records past
// the last name number are told once, not each as a word no link reaches.
TEST(DatabaseCheckTest, NumbersAbove32767AreToldAsSuch) {
  DatabaseFixture db;
  constexpr unsigned kLast = 39999;
  for (unsigned n = 1; n <= kLast; ++n) {
    std::string text = std::to_string(n);
    db.add_word("w" + std::string(5 - text.size(), '0') + text);
  }
  // A chain in word order, whose last name number links past 32767.
  for (unsigned n = 1; n < kMaxNameNumber; ++n) db.set_links(n, 0, n + 1);
  db.set_links(kMaxNameNumber, 0, 39997);
  db.add_individual({kMaxNameNumber, 39997, 0, 0});
  db.add_marriage({0, 0, 0, 40000});
  EXPECT_EQ(written(check_database(db.snapshot())),
            "NAME2.DAT record 32768 (\"w32767\"): right link 39997 is above 32767, the highest "
            "name number\n"
            "NAME2.DAT holds 39999 words, more than the 32767 that name numbers reach: records "
            "32769 to 40000 lie beyond the last name number\n"
            "INDIV2.DAT record 2 (RIN 1) BIRT level 2: name number 39997 is above 32767, the "
            "highest name number\n"
            "MARR2.DAT record 2 (MRIN 1) MARR level 4: name number 40000 is above 32767, the "
            "highest name number\n"
            "4 problems found\n");
}

TEST(DatabaseCheckTest, OutOfOrderNamesTheAncestorItContradicts) {
  DatabaseFixture db;
  db.add_word("Boston");
  db.add_word("Albany");
  db.add_word("Cairo");
  db.add_word("Aachen");
  db.set_links(1, 2, 3);
  db.set_links(3, 4, 0);  // Aachen below Cairo, but in Boston's right branch
  EXPECT_EQ(written(check_database(db.snapshot())),
            "NAME2.DAT record 5 (\"Aachen\") is out of order: it is in the right branch of "
            "record 2 (\"Boston\") but not higher\n"
            "1 problem found\n");
}

}  // namespace
}  // namespace plaxel
