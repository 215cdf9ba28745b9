#include "tools/plaxel_db/database_diff.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>

#include "console/console_screen.h"
#include "flow/program_flow.h"
#include "platform/native_file_system.h"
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

// The line is what a later command prints for each place it changes, so it
// is built from levels and words alone.
TEST(PlaceChangeLineTest, ShowsKindRinEventBothPlacesAndTheirNumbers) {
  ShownPlace before{{4, 0, 1, 7}, {"Boston", "", "Massachusetts", "USA"}};
  ShownPlace after{{4, 3, 1, 7}, {"Boston", "Suffolk", "Massachusetts", "USA"}};
  EXPECT_EQ(place_change_line(kPlaceSlots[0], 60, before, after),
            "I 59 BIRT  Boston, , Massachusetts, USA -> Boston, Suffolk, Massachusetts, USA  "
            "[4 0 1 7 -> 4 3 1 7]");
  EXPECT_EQ(place_change_line(kPlaceSlots[4], 2, ShownPlace{}, after),
            "M 1 MARR   -> Boston, Suffolk, Massachusetts, USA  [0 0 0 0 -> 4 3 1 7]");
  EXPECT_EQ(changed_places_line({3, 0, 1, 2, 5}),
            "Changed places: BIRT 3, CHR 0, DEAT 1, BURI 2, MARR 5; 11 in all");
}

// A snapshot file with one byte changed, at a 0-based offset.
RecordSnapshot with_byte(const RecordSnapshot& file, std::size_t offset, std::uint8_t value) {
  std::vector<std::uint8_t> bytes(file.bytes().begin(), file.bytes().end());
  bytes.at(offset) = value;
  return RecordSnapshot(file.record_length(), std::move(bytes));
}

// The old database and a copy of it; tests change the copy as a repair would.
// The words have links, so that a test can hang a new word from one.
class DatabaseDiffTest : public ::testing::Test {
 protected:
  DatabaseDiffTest() {
    for (DatabaseFixture* db : {&old_, &new_}) {
      db->add_word("Springfield");  // 1
      db->add_word("Illinois");     // 2
      db->add_word("USA");          // 3
      db->set_links(1, 2, 3);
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
            "Words changed in NAME2.DAT: 0\n"
            "Words added to NAME2.DAT: 0\n"
            "Written by word insertions: 0\n"
            "Other changes outside the place levels: 0\n"
            "Changed places: BIRT 0, CHR 0, DEAT 0, BURI 0, MARR 0; 0 in all\n");
}

TEST_F(DatabaseDiffTest, ChangedPlacesAddedWordsAndCountsPerEvent) {
  unsigned sangamon = new_.add_word("Sangamon");  // 4
  new_.add_word("Cook");                          // 5
  new_.set_links(2, 5, 4);                        // Illinois: Cook, Sangamon
  // Individual 1: a county inserted into the birth place; the burial place
  // is the same.
  old_.add_individual({1, 0, 2, 0}, {}, {}, {3, 0, 0, 0});
  new_.add_individual({1, sangamon, 2, 0}, {}, {}, {3, 0, 0, 0});
  // Individual 2: a word moved from level 3 to level 4, and an emptied place.
  old_.add_individual({}, {1, 0, 3, 0}, {1, 0, 0, 0});
  new_.add_individual({}, {1, 0, 0, 3}, {});
  old_.add_marriage({2, 0, 0, 0});
  new_.add_marriage({1, 5, 2, 0});
  EXPECT_EQ(diff(),
            "I 1 BIRT  Springfield, , Illinois -> Springfield, Sangamon, Illinois  "
            "[1 0 2 0 -> 1 4 2 0]\n"
            "I 2 CHR  Springfield, , USA -> Springfield, , , USA  [1 0 3 0 -> 1 0 0 3]\n"
            "I 2 DEAT  Springfield ->   [1 0 0 0 -> 0 0 0 0]\n"
            "M 1 MARR  Illinois -> Springfield, Cook, Illinois  [2 0 0 0 -> 1 5 2 0]\n"
            "Words changed in NAME2.DAT: 0\n"
            "Words added to NAME2.DAT: 2\n"
            "  4 \"Sangamon\"\n"
            "  5 \"Cook\"\n"
            "Written by word insertions: 5\n"
            "  NAME2.DAT record 1, byte 2 (offset 1): header: word count \"3\" -> \"5\"\n"
            "  NAME2.DAT record 3, byte 1 (offset 42): left link 0 -> 5, the new word's parent "
            "link\n"
            "  NAME2.DAT record 3, byte 20 (offset 61): right link 0 -> 4, the new word's parent "
            "link\n"
            "  NAME2.DAT record 5, bytes 1-21 (offset 84): new word 4 \"Sangamon\", left link 0, "
            "right link 0\n"
            "  NAME2.DAT record 6, bytes 1-21 (offset 105): new word 5 \"Cook\", left link 0, "
            "right link 0\n"
            "Other changes outside the place levels: 0\n"
            "Changed places: BIRT 1, CHR 1, DEAT 1, BURI 0, MARR 1; 4 in all\n");
}

// The careful user's case: a county of no text inserted and pointed at. The
// words read as before, but the numbers and the new word give it away.
TEST_F(DatabaseDiffTest, AnInvisibleWordIsListedWithItsNumbers) {
  old_.add_individual({1, 0, 2, 3});
  old_.add_marriage({1, 0, 2, 3});
  new_.add_individual({1, 4, 2, 3});
  new_.add_marriage({1, 4, 2, 3});
  unsigned empty = new_.add_word("");
  new_.set_links(2, empty, 0);
  DatabaseDiff result = diff_databases(old_.snapshot(), new_.snapshot());
  ASSERT_EQ(result.changes.size(), 2u) << written(result);
  EXPECT_EQ(place_change_line(*result.changes[0].slot, result.changes[0].record,
                              result.changes[0].before, result.changes[0].after),
            "I 1 BIRT  Springfield, , Illinois, USA -> Springfield, <name number 4: empty word>, "
            "Illinois, USA  [1 0 2 3 -> 1 4 2 3]");
  ASSERT_EQ(result.added_words.size(), 1u);
  EXPECT_EQ(result.added_words[0].name_number, empty);
  EXPECT_NE(written(result).find("Words added to NAME2.DAT: 1\n  4 \"\"\n"), std::string::npos)
      << written(result);
}

TEST_F(DatabaseDiffTest, PlacesAreComparedByTheirNameNumbersAndTheirWords) {
  unsigned usa_again = new_.add_word("USA");  // 4: the same text, a second time
  unsigned usa_small = new_.add_word("usa");  // 5: another text
  // Individual 1: the same words through other records; individual 2: the
  // same number, whose word was renamed in place.
  old_.add_individual({1, 0, 0, 3}, {1, 0, 0, 3}, {1, 0, 0, 0});
  new_.add_individual({1, 0, 0, usa_again}, {1, 0, 0, usa_small}, {1, 0, 0, 0});
  old_.add_individual({2, 0, 0, 0});
  new_.add_individual({2, 0, 0, 0});
  DatabaseSnapshot renamed = new_.snapshot();
  // "Illinois" becomes "Illinoiz" in its own record.
  renamed.names = with_byte(renamed.names, 2 * kNameLength + kNameText - 1 + 7, 'z');
  DatabaseDiff result = diff_databases(old_.snapshot(), renamed);
  ASSERT_EQ(result.changes.size(), 3u) << written(result);
  EXPECT_EQ(result.changes[0].slot->event, "BIRT");
  EXPECT_EQ(result.changes[0].before.words, result.changes[0].after.words);
  EXPECT_EQ(result.changes[1].slot->event, "CHR");
  EXPECT_EQ(result.changes[2].record, 3);
  EXPECT_EQ(result.changes[2].before.numbers, result.changes[2].after.numbers);
  // The renamed word is a changed word, not an added one; the repeated text
  // is added all the same.
  ASSERT_EQ(result.changed_words.size(), 1u);
  EXPECT_EQ(result.changed_words[0].name_number, 2u);
  EXPECT_EQ(result.changed_words[0].before, "Illinois");
  EXPECT_EQ(result.changed_words[0].after, "Illinoiz");
  ASSERT_EQ(result.added_words.size(), 2u);
  EXPECT_EQ(result.added_words[0].name_number, usa_again);
  EXPECT_EQ(result.added_words[1].after, "usa");
  EXPECT_NE(written(result).find("Words changed in NAME2.DAT: 1\n  2 \"Illinois\" -> "
                                 "\"Illinoiz\"\nWords added to NAME2.DAT: 2\n"),
            std::string::npos)
      << written(result);
  // The new words are an insertion's records (no parent link leads to them
  // yet); the renamed one is no insertion.
  EXPECT_EQ(result.insertion_writes.count, 3) << written(result);
  ASSERT_EQ(result.other_changes.count, 1) << written(result);
  EXPECT_EQ(result.other_changes.shown[0].what,
            "word \"Illinois\" -> \"Illinoiz\"; bytes 73 -> 7A");
}

TEST_F(DatabaseDiffTest, DanglingLevelsAndRecordsOnOneSideOnlyShow) {
  old_.add_individual({9, 0, 0, 0});
  new_.add_individual({9, 0, 0, 0});  // the same dangling number: no change
  new_.add_individual({0, 2, 0, 0});  // a record the old copy lacks
  new_.set_links(3,
                 new_.add_word("\x8A"
                               "vora"),
                 0);  // è in code page 437
  old_.add_marriage({1, 0, 0, 0});
  new_.add_marriage({4, 0, 0, 0});  // now a word
  EXPECT_EQ(diff(),
            "I 2 BIRT   -> , Illinois  [0 0 0 0 -> 0 2 0 0]\n"
            "M 1 MARR  Springfield -> \xC3\xA8vora  [1 0 0 0 -> 4 0 0 0]\n"
            "Words changed in NAME2.DAT: 0\n"
            "Words added to NAME2.DAT: 1\n"
            "  4 \"\xC3\xA8vora\"\n"
            "Written by word insertions: 3\n"
            "  NAME2.DAT record 1, byte 2 (offset 1): header: word count \"3\" -> \"4\"\n"
            "  NAME2.DAT record 4, byte 1 (offset 63): left link 0 -> 4, the new word's parent "
            "link\n"
            "  NAME2.DAT record 5, bytes 1-21 (offset 84): new word 4 \"\xC3\xA8vora\", left link "
            "0, right link 0\n"
            "Other changes outside the place levels: 1\n"
            "  INDIV2.DAT record 3, bytes 1-92 (offset 184): 92 bytes added: the file's length "
            "went from 184 to 276\n"
            "Changed places: BIRT 1, CHR 0, DEAT 0, BURI 0, MARR 1; 2 in all\n");
}

// Every byte outside the place levels counts, in each file: the header
// records, bytes beside a place, the bytes after the last whole record, and
// a name file's links and text.
TEST_F(DatabaseDiffTest, EveryChangedByteOutsideThePlaceLevelsIsNamed) {
  for (DatabaseFixture* db : {&old_, &new_}) {
    db->add_individual({1, 0, 2, 0}, {1, 0, 0, 0});
    db->add_marriage({1, 0, 2, 3});
    db->append_to_marriages("xyz");
  }
  const DatabaseSnapshot before = new_.snapshot();
  struct Case {
    const char* what;
    int file;  // 0 INDIV2.DAT, 1 MARR2.DAT, 2 NAME2.DAT
    std::size_t offset;
    std::string line;  // as written in the list of other changes
  };
  const std::size_t indiv = kIndividualLength, marr = kMarriageLength, name = kNameLength;
  const Case cases[] = {
      {"the individuals' header", 0, 40, "INDIV2.DAT record 1, byte 41 (offset 40): 38 -> 00"},
      {"the byte before a birth place", 0, indiv + kBirthPlace - 2,
       "INDIV2.DAT record 2, byte 15 (offset 106): A1 -> 00"},
      {"the byte after a burial place", 0, indiv + kBurialPlace + 7,
       "INDIV2.DAT record 2, byte 60 (offset 151): DC -> 00"},
      {"the marriages' header", 1, 0, "MARR2.DAT record 1, byte 1 (offset 0): 20 -> 00"},
      {"bytes after the last whole marriage", 1, 2 * marr + 1,
       "MARR2.DAT record 3, byte 2 (offset 57): 79 -> 00"},
      {"byte 1 of the name file's header", 2, 0,
       "NAME2.DAT record 1, byte 1 (offset 0): header bytes 07 -> 00"},
      {"a link", 2, name + kRightLink - 1,
       "NAME2.DAT record 2, byte 20 (offset 40): right link 3 -> 0"},
      {"a text", 2, 3 * name + kNameText - 1,
       "NAME2.DAT record 4, byte 3 (offset 65): word \"USA\" -> \"\"; bytes 55 -> 00"},
      {"a byte after a word's NUL", 2, 3 * name + kNameText + 5,
       "NAME2.DAT record 4, byte 9 (offset 71): bytes after the word \"USA\"; bytes 00 -> 01"},
  };
  for (const Case& c : cases) {
    DatabaseSnapshot changed = before;
    RecordSnapshot* files[3] = {&changed.individuals, &changed.marriages, &changed.names};
    const std::uint8_t was = files[c.file]->bytes()[c.offset];
    *files[c.file] = with_byte(*files[c.file], c.offset, was == 0 ? 1 : 0);
    DatabaseDiff result = diff_databases(before, changed);
    ASSERT_EQ(result.other_changes.count, 1) << c.what << ":\n" << written(result);
    EXPECT_EQ(result.insertion_writes.count, 0) << c.what;
    EXPECT_NE(written(result).find("Other changes outside the place levels: 1\n  " + c.line + "\n"),
              std::string::npos)
        << c.what << ":\n"
        << written(result);
  }
  // Bytes of a place level are the places' business.
  DatabaseSnapshot moved = before;
  moved.individuals = with_byte(moved.individuals, indiv + kChristeningPlace + 1, 2);
  DatabaseDiff result = diff_databases(before, moved);
  EXPECT_EQ(result.other_changes.count, 0) << written(result);
  EXPECT_EQ(result.changes.size(), 1u);
}

TEST_F(DatabaseDiffTest, AtMostTwentyChangesAreShownThenHowManyMore) {
  for (DatabaseFixture* db : {&old_, &new_}) {
    for (int i = 0; i < 30; ++i) db->add_individual();
  }
  DatabaseSnapshot changed = new_.snapshot();
  // Byte 1 of each of the 30 records, and the last byte of the header.
  for (std::size_t r = 1; r <= 30; ++r)
    changed.individuals = with_byte(changed.individuals, r * kIndividualLength, 0);
  changed.individuals = with_byte(changed.individuals, kIndividualLength - 1, 0);
  DatabaseDiff result = diff_databases(old_.snapshot(), changed);
  EXPECT_EQ(result.other_changes.count, 31);
  ASSERT_EQ(result.other_changes.shown.size(), kShownChanges);
  EXPECT_EQ(result.other_changes.shown[0].record, 1);
  EXPECT_EQ(result.other_changes.shown[19].record, 20);
  const std::string text = written(result);
  EXPECT_NE(text.find("Other changes outside the place levels: 31\n"
                      "  INDIV2.DAT record 1, byte 92 (offset 91): "),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("\n  INDIV2.DAT record 20, byte 1 (offset 1748): "), std::string::npos);
  EXPECT_EQ(text.find("record 21,"), std::string::npos);
  EXPECT_NE(text.find("\n  and 11 more\nChanged places:"), std::string::npos) << text;
}

// The first word of an empty name file comes with its header record; a
// name file that lost its last word says so.
TEST_F(DatabaseDiffTest, ANameFileThatGainsItsFirstWordOrLosesItsLast) {
  DatabaseSnapshot empty = old_.snapshot();
  empty.names = RecordSnapshot(kNameLength);
  std::vector<std::uint8_t> first(2 * kNameLength, 0);
  first[kHeaderCount - 1] = '1';
  first[kNameLength + kNameText - 1] = 'B';
  DatabaseSnapshot gained = old_.snapshot();
  gained.names = RecordSnapshot(kNameLength, first);
  EXPECT_EQ(written(diff_databases(empty, gained)),
            "Words changed in NAME2.DAT: 0\n"
            "Words added to NAME2.DAT: 1\n"
            "  1 \"B\"\n"
            "Written by word insertions: 2\n"
            "  NAME2.DAT record 1, bytes 1-21 (offset 0): new header: word count \"1\"\n"
            "  NAME2.DAT record 2, bytes 1-21 (offset 21): new word 1 \"B\", left link 0, right "
            "link 0\n"
            "Other changes outside the place levels: 0\n"
            "Changed places: BIRT 0, CHR 0, DEAT 0, BURI 0, MARR 0; 0 in all\n");

  DatabaseSnapshot lost = old_.snapshot();
  std::vector<std::uint8_t> shorter(lost.names.bytes().begin(),
                                    lost.names.bytes().end() - kNameLength);
  lost.names = RecordSnapshot(kNameLength, shorter);
  EXPECT_EQ(written(diff_databases(old_.snapshot(), lost)),
            "Words changed in NAME2.DAT: 0\n"
            "Words added to NAME2.DAT: 0\n"
            "Words removed from NAME2.DAT: 1\n"
            "  3 \"USA\"\n"
            "Written by word insertions: 0\n"
            "Other changes outside the place levels: 1\n"
            "  NAME2.DAT record 4, bytes 1-21 (offset 63): 21 bytes gone: the file's length went "
            "from 84 to 63\n"
            "Changed places: BIRT 0, CHR 0, DEAT 0, BURI 0, MARR 0; 0 in all\n");
}

// An insertion's writes are told apart only while they follow its rule: a
// link that was not empty, a new record that links back, or a header that
// holds more than the new count is another change.
TEST_F(DatabaseDiffTest, WritesThatBreakTheInsertionRuleAreOtherChanges) {
  unsigned added = new_.add_word("Cook");
  struct Case {
    const char* what;
    std::function<void(DatabaseFixture&)> change;
    long insertion, other;
  };
  const Case cases[] = {
      {"hung from an empty link", [&](DatabaseFixture& db) { db.set_links(3, added, 0); }, 3, 0},
      {"over a link that held a word", [&](DatabaseFixture& db) { db.set_links(1, added, 3); }, 2,
       1},
      {"an empty link pointed at an old word",
       [&](DatabaseFixture& db) { db.set_links(3, added, 2); }, 3, 1},
      {"a new word that links back into the tree",
       [&](DatabaseFixture& db) {
         db.set_links(3, added, 0);
         db.set_links(added, 1, 0);
       },
       2, 1},
      {"a header with more than the count",
       [&](DatabaseFixture& db) {
         db.set_links(3, added, 0);
         db.set_header_digits("49");
       },
       2, 1},
  };
  for (const Case& c : cases) {
    DatabaseFixture changed = new_;
    c.change(changed);
    DatabaseDiff result = diff_databases(old_.snapshot(), changed.snapshot());
    EXPECT_EQ(result.insertion_writes.count, c.insertion) << c.what << ":\n" << written(result);
    EXPECT_EQ(result.other_changes.count, c.other) << c.what << ":\n" << written(result);
  }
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
    keys.press(" ");  // past the notice that no undo log is kept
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

  NativeFileSystem posix_;
  ScopedTempDir old_, new_;
};

TEST_F(DiffAfterRepairTest, AMoveFromLevel3To4) {
  repair({"1", "3,4", "n", "USA,USA", "England,United Kingdom", "END"});
  EXPECT_EQ(diff(),
            "I 1 CHR  Boston, Massachusetts, USA -> Boston, Massachusetts, , USA  "
            "[4 1 7 0 -> 4 1 0 7]\n"
            "I 2 CHR  London, , England -> London, , , United Kingdom  [5 0 8 0 -> 5 0 0 9]\n"
            "M 1 MARR  Boston, Massachusetts, USA -> Boston, Massachusetts, , USA  "
            "[4 1 7 0 -> 4 1 0 7]\n"
            "Words changed in NAME2.DAT: 0\n"
            "Words added to NAME2.DAT: 1\n"
            "  9 \"United Kingdom\"\n"
            "Written by word insertions: 3\n"
            "  NAME2.DAT record 1, byte 2 (offset 1): header: word count \"8\" -> \"9\"\n"
            "  NAME2.DAT record 8, byte 1 (offset 147): left link 0 -> 9, the new word's parent "
            "link\n"
            "  NAME2.DAT record 10, bytes 1-21 (offset 189): new word 9 \"United Kingdom\", left "
            "link 0, right link 0\n"
            "Other changes outside the place levels: 0\n"
            "Changed places: BIRT 0, CHR 2, DEAT 0, BURI 0, MARR 1; 3 in all\n");
  EXPECT_TRUE(check_database(read_database(posix_, new_.path())).sound());
}

TEST_F(DiffAfterRepairTest, ACountyInsertionThatOverwrites) {
  // City, county, state; the county at level 2; overwrite other counties.
  repair({"2", "Springfield", "Sangamon", "Illinois", "2", "2"});
  EXPECT_EQ(diff(),
            "I 1 BURI  Springfield, , Illinois -> Springfield, Sangamon, Illinois  "
            "[6 0 2 0 -> 6 9 2 0]\n"
            "I 2 BIRT  Springfield, , Illinois, USA -> Springfield, Sangamon, Illinois, USA  "
            "[6 0 2 7 -> 6 9 2 7]\n"
            "M 2 MARR  Springfield, Suffolk, Illinois -> Springfield, Sangamon, Illinois  "
            "[6 3 2 0 -> 6 9 2 0]\n"
            "Words changed in NAME2.DAT: 0\n"
            "Words added to NAME2.DAT: 1\n"
            "  9 \"Sangamon\"\n"
            "Written by word insertions: 3\n"
            "  NAME2.DAT record 1, byte 2 (offset 1): header: word count \"8\" -> \"9\"\n"
            "  NAME2.DAT record 7, byte 1 (offset 126): left link 0 -> 9, the new word's parent "
            "link\n"
            "  NAME2.DAT record 10, bytes 1-21 (offset 189): new word 9 \"Sangamon\", left link 0, "
            "right link 0\n"
            "Other changes outside the place levels: 0\n"
            "Changed places: BIRT 1, CHR 0, DEAT 0, BURI 1, MARR 1; 3 in all\n");
  EXPECT_TRUE(check_database(read_database(posix_, new_.path())).sound());
}

}  // namespace
}  // namespace plaxel
