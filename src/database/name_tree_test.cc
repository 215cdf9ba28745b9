/*
 * Checks the name tree against name files built byte by byte in a temporary directory. A test
 * writes a file image, opens it, runs searches or insertions, and in many cases closes it and
 * compares the whole file with an expected image, so that a stray write shows as well as a missing
 * one. Name number n stands for record n + 1 throughout: link 1 is the root at record 2. An
 * insertion takes the result of a search for the same word, so the two are called in that order.
 */
#include "database/name_tree.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "database/record_layout.h"
#include "platform/failure.h"
#include "platform/native_file_system.h"
#include "testing/faulty_file_system.h"
#include "testing/scoped_temp_dir.h"

namespace plaxel {
namespace {

// The statement number handed to most calls. A Failure has to carry it back, which the test of
// interrupted insertions checks.
constexpr int kStatement = 2040;

// A link is stored low byte first: 300 becomes 0x2C 0x01. The braces build a string of exactly two
// characters, so a zero byte is kept and link 0 gives two NULs.
std::string link_bytes(unsigned link) {
  return {static_cast<char>(link & 0xFF), static_cast<char>(link >> 8)};
}

// One 21-byte name record. `text` fills the text field from its start, the
// rest of the field NUL.
std::string name_record(unsigned left, std::string_view text, unsigned right) {
  // The text is cut or padded to the 17 bytes between the two links, so the record comes to 2 + 17
  // + 2 = 21 bytes whatever is passed. A text of 17 bytes leaves no NUL in the field.
  std::string field(text);
  field.resize(kNameTextLength, '\0');
  return link_bytes(left) + field + link_bytes(right);
}

// A header record: byte 1 'H', then `digits`, the rest 0xEE so that a stray
// write shows.
std::string header(std::string_view digits) {
  // The byte after the digits is 0xEE, which is no digit, so the count ends there until an
  // insertion writes a longer one over it.
  std::string bytes = "H" + std::string(digits);
  bytes.resize(kNameLength, '\xEE');
  return bytes;
}

// Gives each test its own directory and an unopened file. `tree` holds a reference to `file`, so
// `file` has to stay declared before it. The tests close `file` before they compare bytes(), which
// reads through the directory and not through the tree.
class NameTreeTest : public ::testing::Test {
 protected:
  void open() { tree.open(fs, dir.data_directory(), kNameFileName, 1960); }
  void write(const std::string& bytes) { dir.write(kNameFileName, bytes); }
  std::string bytes() const { return dir.read(kNameFileName); }

  ScopedTempDir dir;
  NativeFileSystem fs;
  RecordFile file;
  NameTree tree{file};
};

TEST(NormalisedNameTest, LowersEveryByteAbove96By32Once) {
  // Only the number of the byte counts, not whether it is a letter: the comma and the blanks lie
  // below 97 and stay as they are.
  EXPECT_EQ(normalised_name("Clark, de la Rue"), "CLARK, DE LA RUE");
  // Byte 129 becomes 97, which is itself above 96 and yet is not lowered again. Normalising a name
  // twice can therefore give another result than doing it once.
  EXPECT_EQ(normalised_name("`az{|}~\x7f\x80\x81\xff"),
            "`AZ[\\]^_`\x61\xdf");  // 96 stays; 97..128 -> 65..96; 129.. -> 97..
  // The length has to be given, as a string made from the bare literal would end at its NUL. The
  // NUL itself takes part like any other byte.
  EXPECT_EQ(normalised_name(std::string("A\0b", 3)), std::string("A\0B", 3));
  EXPECT_EQ(normalised_name(""), "");
}

// One stored word at the root; where does a search go?
TEST_F(NameTreeTest, SearchOrderAndLeadingBlanks) {
  // Where the searched word belongs as seen from the stored one: kLeft when it is lower, kRight
  // when it is higher.
  enum Outcome { kEqual, kLeft, kRight };
  struct Case {
    std::string stored;
    std::string searched;
    bool skip;
    Outcome outcome;
  } cases[] = {
      {"Clark", "Clark", false, kEqual},
      {"Clark", "clark", false, kEqual},
      {"Clark", "CLARK", true, kEqual},
      {"Clark", "Clark ", false, kRight},  // longer
      {"Clark", "Clark ", true, kRight},
      {"Clark", "Clar", false, kLeft},
      {" Clark", "Clark", true, kEqual},
      {" Clark", "Clark", false, kRight},  // C is above the blank
      {"  Clark", "clark", true, kEqual},  // every leading blank goes
      {"Clark", " Clark", true, kLeft},    // the word's own blank stays
      {"Clark", " Clark", false, kLeft},
      {"Cla rk", "Clark", true, kRight},  // only leading blanks are dropped
      {"^", "~", false, kEqual},
      {"[", "{", false, kEqual},
      {"`", "\x80", false, kEqual},
      {"_", "\x7f", false, kEqual},
      {"\\", "|", false, kEqual},
      {"\x81", "\x81", false, kEqual},
      {"a", "\x81", false, kRight},  // 129 is itself, above every letter
      {"z", "\x81", false, kRight},
      {"\x81", "Z", false, kLeft},
      {"\xff", "~", false, kLeft},  // bytes compare unsigned
      {"\x80", "\x81", false, kRight},
      {"A", "", false, kLeft},  // the empty word is the lowest
      {"", "", false, kEqual},
      {"ABCDEFGHIJKLMNOP", "abcdefghijklmnop", false, kEqual},    // 16 bytes
      {"ABCDEFGHIJKLMNOP", "ABCDEFGHIJKLMNOPQ", false, kRight},   // 17 never equals 16
      {"ABCDEFGHIJKLMNOPQ", "abcdefghijklmnopq", false, kEqual},  // no NUL: all 17 bytes
      {"ABCDEFGHIJKLMNOPQ", "ABCDEFGHIJKLMNOPQR", false, kRight},
  };
  // The root has no links, so one comparison settles each search: it finds record 2 or ends at one
  // of the root's two empty links. For stored "a" and searched 129 the bytes compared are 65 and
  // 97, so the search goes right.
  for (const Case& c : cases) {
    write(header("1") + name_record(0, c.stored, 0));
    open();
    NameSearchResult r = tree.find(c.searched, c.skip, kStatement);
    std::string what = "[" + c.stored + "] [" + c.searched + "] skip " + std::to_string(c.skip);
    EXPECT_FALSE(r.damaged) << what;
    if (c.outcome == kEqual) {
      EXPECT_EQ(r.found_record, 2) << what;
    } else {
      EXPECT_EQ(r.found_record, 0) << what;
      EXPECT_EQ(r.parent_record, 2) << what;
      EXPECT_EQ(r.parent_side, c.outcome == kLeft ? Side::kLeft : Side::kRight) << what;
    }
    file.close(kStatement);
  }
}

// Finding G takes three steps: below M to record 3, above D to record 5, equal there. H takes the
// same path and ends at the empty right link of G, which makes record 5 the parent.
TEST_F(NameTreeTest, SearchFollowsLinksAndStopsAtTheFirstEqualRecord) {
  // 2 M (left 3, right 4); 3 D (right 5); 4 T; 5 G; 6 " m", right of T.
  write(header("5") + name_record(2, "M", 3) + name_record(0, "D", 4) + name_record(0, "T", 5) +
        name_record(0, "G", 0) + name_record(0, " m", 0));
  open();
  EXPECT_EQ(tree.find("g", false, kStatement).found_record, 5);
  EXPECT_EQ(tree.find("T", false, kStatement).found_record, 4);
  NameSearchResult h = tree.find("H", false, kStatement);
  EXPECT_EQ(h.found_record, 0);
  EXPECT_EQ(h.parent_record, 5);
  EXPECT_EQ(h.parent_side, Side::kRight);
  // A is below M and below D, and the left link of record 3 is empty.
  NameSearchResult a = tree.find("A", false, kStatement);
  EXPECT_EQ(a.parent_record, 3);
  EXPECT_EQ(a.parent_side, Side::kLeft);
  // " m" sits where its blank put it; with blanks skipped the search for M
  // stops at the root and never looks further.
  EXPECT_EQ(tree.find("m", true, kStatement).found_record, 2);
  // With its blank kept, " M" is lower than M and D, so the search ends on the left of record 3
  // and never comes to " m" at record 6, below T.
  EXPECT_EQ(tree.find(" M", false, kStatement).found_record, 0);
}

// The third content is a header and seven more bytes, too few for a record, so it counts as a
// header alone. No parent together with no damage is the result that tells an insertion to make
// the root.
TEST_F(NameTreeTest, EmptyFileAndHeaderAloneHoldNoWords) {
  for (const std::string& contents : {std::string(), header("0"), header("0") + "partial"}) {
    write(contents);
    open();
    NameSearchResult r = tree.find("Clark", false, kStatement);
    EXPECT_EQ(r.found_record, 0);
    EXPECT_EQ(r.parent_record, 0);
    EXPECT_FALSE(r.damaged);
    EXPECT_EQ(tree.word_count(kStatement), 0);
    file.close(kStatement);
    EXPECT_EQ(bytes(), contents) << "a search writes nothing";
  }
}

// Each searched word is picked so that its path runs into the fault. In the loop of two, P is
// above M and below T: link 2 leads from M to record 3 and link 1 from T back to record 2, until
// the search has gone on longer than the file has records.
TEST_F(NameTreeTest, DamagedTreesEndTheSearchAndSaySo) {
  struct Case {
    const char* what;
    std::string contents;
    const char* searched;
  } cases[] = {
      {"link beyond the end", header("2") + name_record(0, "M", 9) + name_record(0, "T", 0), "Z"},
      {"link to the partial last record",
       header("2") + name_record(0, "M", 3) + name_record(0, "T", 0) + "TAIL", "Z"},
      {"link 32768", header("2") + name_record(0x8000, "M", 0) + name_record(0, "T", 0), "A"},
      {"link 65535", header("2") + name_record(0xFFFF, "M", 0) + name_record(0, "T", 0), "A"},
      {"root linked to itself", header("1") + name_record(0, "M", 1), "Z"},
      {"loop of two", header("2") + name_record(0, "M", 2) + name_record(1, "T", 0), "P"},
  };
  for (const Case& c : cases) {
    write(c.contents);
    open();
    NameSearchResult r = tree.find(c.searched, false, kStatement);
    EXPECT_TRUE(r.damaged) << c.what;
    EXPECT_EQ(r.found_record, 0) << c.what;
    // The parent is withheld as well, so a damaged result names no place where a word could be
    // linked.
    EXPECT_EQ(r.parent_record, 0) << c.what;
    // The damaged result is handed on as it is: the insertion has to refuse it, and the comparison
    // of the bytes below shows that it wrote nothing.
    EXPECT_THROW(tree.insert(c.searched, r, kStatement), Failure) << c.what;
    file.close(kStatement);
    EXPECT_EQ(bytes(), c.contents) << c.what;
  }
}

TEST_F(NameTreeTest, WellFormedWalksTheWholeTreeNotOnlySearchPaths) {
  // M's left branch holds A; what A links to is met by no search that goes
  // right of M. Record 4, when there is one, is a word no link reaches.
  auto file_with = [](unsigned m_right, unsigned a_right) {
    // M is record 2 and A record 3, which is name number 2. In this file of three records, link 2
    // from A is a loop and link 3 leads to record 4, one past the end.
    return header("2") + name_record(2, "M", m_right) + name_record(0, "A", a_right);
  };
  struct Case {
    const char* what;
    std::string contents;
    bool well_formed;
  } cases[] = {
      {"empty file", "", true},
      {"header alone", header("0"), true},
      {"sound tree", file_with(0, 0), true},
      {"an unreached word with a link past the end", file_with(0, 0) + name_record(0, "Q", 300),
       true},
      {"A linked to itself", file_with(0, 2), false},
      {"both links of M into A", file_with(2, 0), false},
      {"a link to the record after the last", file_with(0, 3), false},
      {"a link far past the end", file_with(0, 300), false},
      {"a link above 32767", file_with(0, 0x8000), false},
      {"a link to the partial last record", file_with(0, 3) + "TAIL", false},
  };
  for (const Case& c : cases) {
    write(c.contents);
    open();
    // With both links of M into A, a search for Z goes from M to A and ends at A's empty right
    // link. It passes A once, so only the walk of both branches notices that A is shared.
    EXPECT_EQ(tree.well_formed(kStatement), c.well_formed) << c.what;
    // Each is damage that a search for Z does not meet.
    EXPECT_FALSE(tree.find("Z", false, kStatement).damaged) << c.what;
    file.close(kStatement);
    EXPECT_EQ(bytes(), c.contents) << c.what;
  }
}

// A file of `count` records: the header with `digits`, a root and fillers.
// Record 2 is "Clark" with right link 39, record 40 "Clarin"; the others are
// words nothing links to.
std::string hundred_word_file(int count, std::string_view digits) {
  // Link 39 is record 40. A file of fewer than 40 records leaves that link pointing past the end,
  // which only a search that goes right at the root would meet.
  std::string contents = header(digits);
  for (int r = 2; r <= count; ++r) {
    if (r == 2) {
      contents += name_record(0, "Clark", 39);
    } else if (r == 40) {
      contents += name_record(0, "Clarin", 0);
    } else {
      contents += name_record(0, "W" + std::to_string(r), 0);
    }
  }
  return contents;
}

// The three cases cover a right link, a left link and the empty word. From 99 to 100 the count
// also grows by a digit, over a byte that held 0xEE.
TEST_F(NameTreeTest, InsertWritesExactlyTheParentLinkTheNewRecordAndTheHeaderDigits) {
  struct Case {
    const char* what;
    std::string contents;
    std::string word;
    long parent;
    Side side;
    long new_record;
    int link_position;  // 1-based in the parent
    std::string link;
    std::string header_digits;  // header bytes from position 2 on
  } cases[] = {
      {"clarke, 101 records", hundred_word_file(101, "100"), "clarke", 40, Side::kRight, 102, 20,
       std::string("\x65\x00", 2), "101"},
      {"left child, 99 to 100", hundred_word_file(100, "99"), " De la Rue", 2, Side::kLeft, 101, 1,
       std::string("\x64\x00", 2), "100"},
      {"empty word", hundred_word_file(3, "2"), "", 2, Side::kLeft, 4, 1,
       std::string("\x03\x00", 2), "3"},
  };
  for (const Case& c : cases) {
    write(c.contents);
    open();
    // "clarke" goes right at Clark and right again at Clarin, so its parent is record 40. The
    // empty word goes left at the root and does not meet link 39, which leads nowhere in a file of
    // three records.
    NameSearchResult where = tree.find(c.word, false, kStatement);
    ASSERT_EQ(where.found_record, 0) << c.what;
    ASSERT_EQ(where.parent_record, c.parent) << c.what;
    ASSERT_EQ(where.parent_side, c.side) << c.what;
    EXPECT_EQ(tree.insert(c.word, where, kStatement), c.new_record) << c.what;
    // Searching for the normalised form shows that the new record is reached by links and that the
    // spelling does not matter.
    EXPECT_EQ(tree.find(normalised_name(c.word), false, kStatement).found_record, c.new_record)
        << c.what;
    file.close(kStatement);

    // The expected image is the old file with only the permitted changes made to it.
    std::string expected = c.contents;
    // Records and positions count from 1, offsets from 0: the right link of record 40 begins at 39
    // * 21 + 20 - 1 = 838. The link is one less than the new record, so record 102 is stored as
    // 101, or 0x65 0x00.
    expected.replace((c.parent - 1) * kNameLength + c.link_position - 1, 2, c.link);
    expected.replace(1, c.header_digits.size(), c.header_digits);
    // The word is stored as given, not normalised, between two empty links.
    expected += std::string(2, '\0') + c.word + std::string(kNameTextLength - c.word.size(), '\0') +
                std::string(2, '\0');
    EXPECT_EQ(bytes(), expected) << c.what;
  }
}

TEST_F(NameTreeTest, TwoInsertionsInARowAndTheSecondBelowTheFirst) {
  write(header("1") + name_record(0, "A", 0));
  open();
  // The inner search runs before the insertion, as its result is an argument. B becomes record 3,
  // so A's right link gets 2.
  EXPECT_EQ(tree.insert("B", tree.find("B", false, kStatement), kStatement), 3);
  // This search has to see the record just added, or C would be placed below A and overwrite the
  // link to B.
  NameSearchResult c = tree.find("C", false, kStatement);
  EXPECT_EQ(c.parent_record, 3);
  EXPECT_EQ(c.parent_side, Side::kRight);
  EXPECT_EQ(tree.insert("C", c, kStatement), 4);
  file.close(kStatement);
  EXPECT_EQ(bytes(),
            header("3") + name_record(0, "A", 2) + name_record(0, "B", 3) + name_record(0, "C", 0));
}

// The Nth write of an insertion fails, for N = 1, 2, ... until none does:
// whatever was written, every link leads to a record that is there, the tree
// is not damaged, and a record already appended is the new word, unlinked.
TEST_F(NameTreeTest, AnInterruptedInsertNeverLinksToAMissingRecord) {
  const std::string before = header("1") + name_record(0, "M", 0);
  const std::string record = name_record(0, "Z", 0);
  const std::string linked = header("1") + name_record(0, "M", 2);
  const std::string after[] = {
      before,                                         // the new record failed: nothing changed
      before + record,                                // the link failed: an unreferenced word
      linked + record,                                // the header failed: its count is stale
      header("2") + name_record(0, "M", 2) + record,  // all three writes done
  };
  FaultyFileSystem faulty(fs);
  // An insertion makes three writes, so rounds 1 to 3 each lose one of them. In round 4 the fault
  // is never reached and the loop ends.
  for (long nth = 1;; ++nth) {
    write(before);
    tree.open(faulty, dir.data_directory(), kNameFileName, 1960);
    faulty.fail(FileOperation::kWrite, code::kDiskFull, nth);
    try {
      tree.insert("Z", tree.find("Z", false, kStatement), kStatement);
    } catch (const Failure& failure) {
      EXPECT_EQ(failure.code(), code::kDiskFull);
      EXPECT_EQ(failure.statement(), kStatement);
    }
    // Z can be found once the second write, the parent's link, has been done. That is the case
    // when the third write fails, and when none does.
    NameSearchResult z = tree.find("Z", false, kStatement);
    EXPECT_FALSE(z.damaged) << "write " << nth;
    EXPECT_EQ(z.found_record, nth >= 3 ? 3 : 0) << "write " << nth;
    file.close(kStatement);
    // Keeps the index into after[] within its four entries, and ends the loop should the fault go
    // on firing.
    ASSERT_LE(nth, 4);
    EXPECT_EQ(bytes(), after[nth - 1]) << "write " << nth;
    if (faulty.faults_fired() == 0) break;
  }
}

// The five bytes of junk follow three whole records, so the new word becomes record 4 and starts
// where they start. It covers them completely, and the file ends on a record boundary at 4 * 21 =
// 84 bytes.
TEST_F(NameTreeTest, InsertAfterATrailingPartialRecordReplacesIt) {
  std::string contents = header("2") + name_record(0, "M", 0) + name_record(0, "X", 0) + "junk!";
  write(contents);
  open();
  NameSearchResult where = tree.find("A", false, kStatement);
  EXPECT_EQ(tree.insert("A", where, kStatement), 4);
  EXPECT_EQ(tree.find("a", false, kStatement).found_record, 4);
  file.close(kStatement);
  EXPECT_EQ(bytes(),
            header("3") + name_record(3, "M", 0) + name_record(0, "X", 0) + name_record(0, "A", 0));
}

TEST_F(NameTreeTest, InsertIntoAnEmptyFileMakesTheRoot) {
  // The NUL and the "1" are separate literals because "\01" would be read as one octal escape. An
  // existing header keeps its other bytes, while an empty file or one shorter than a record gets a
  // new header of NULs with the count in it.
  struct Case {
    std::string contents;
    std::string expected_header;
  } cases[] = {
      {"", std::string("\0"
                       "1",
                       2) +
               std::string(19, '\0')},
      {header("0"), header("1")},
      {"short", std::string("\0"
                            "1",
                            2) +
                    std::string(19, '\0')},
  };
  for (const Case& c : cases) {
    write(c.contents);
    open();
    NameSearchResult where = tree.find("Clark", false, kStatement);
    EXPECT_EQ(tree.insert("Clark", where, kStatement), 2);
    EXPECT_EQ(tree.find("CLARK", false, kStatement).found_record, 2);
    file.close(kStatement);
    EXPECT_EQ(bytes(), c.expected_header + name_record(0, "Clark", 0)) << c.contents;
  }
}

TEST_F(NameTreeTest, AFileOf32767WordsIsFullAndInsertWritesNothing) {
  // All zero: every record an empty word, the root without links.
  write("");
  // Growing a file this way fills it with zeros. 32768 records are the header and 32767 words, the
  // highest name number a link may hold.
  std::filesystem::resize_file(dir.file(kNameFileName), 32768u * kNameLength);
  open();
  EXPECT_EQ(tree.word_count(kStatement), 32767);
  EXPECT_TRUE(tree.full(kStatement));
  // The empty root is lower than any other word, so the search ends at its right link. The place
  // is free, and only the size of the file stands against the insertion.
  NameSearchResult where = tree.find("Clark", false, kStatement);
  ASSERT_EQ(where.parent_record, 2);
  EXPECT_EQ(tree.insert("Clark", where, kStatement), 0);
  file.close(kStatement);
  EXPECT_EQ(bytes(), std::string(32768u * kNameLength, '\0'));

  // One word fewer: the last name number, 32767, is still free.
  std::filesystem::resize_file(dir.file(kNameFileName), 32767u * kNameLength);
  open();
  EXPECT_FALSE(tree.full(kStatement));
  // The new word is record 32768 and so name number 32767, the last one. The file is full from
  // then on.
  EXPECT_EQ(tree.insert("Clark", tree.find("Clark", false, kStatement), kStatement), 32768);
  EXPECT_TRUE(tree.full(kStatement));
  EXPECT_EQ(tree.find("clark", false, kStatement).found_record, 32768);
  file.close(kStatement);
  std::string after = bytes();
  EXPECT_EQ(after.substr(1, 5), "32767");
  // Right link of the root, which is the second record of the file: offset 21 + 20 - 1 = 40. 32767
  // is stored as 0xFF 0x7F.
  EXPECT_EQ(after.substr(kNameLength + kRightLink - 1, 2), link_bytes(32767));
}

TEST_F(NameTreeTest, InsertRefusesImpossibleArgumentsBeforeWriting) {
  std::string contents = header("2") + name_record(0, "M", 0) + name_record(0, "X", 0);
  write(contents);
  open();
  NameSearchResult found = tree.find("M", false, kStatement);
  // The file has three records, so record 4 is the first one outside it.
  NameSearchResult outside{.parent_record = 4};
  // No parent is right only for a file without words. Taken here, it would put a second root over
  // record 2.
  NameSearchResult none{};
  struct Case {
    const char* what;
    std::string word;
    NameSearchResult where;
  } cases[] = {
      {"17 bytes", "ABCDEFGHIJKLMNOPQ", tree.find("ABCDEFGHIJKLMNOPQ", false, kStatement)},
      {"word found", "M", found},
      {"parent past the end", "Z", outside},
      {"no parent in a tree with words", "Z", none},
  };
  for (const Case& c : cases) {
    try {
      // The statement differs from the one the searches above used, so the failure is known to
      // carry the insertion's own.
      tree.insert(c.word, c.where, 4560);
      ADD_FAILURE() << c.what << ": no failure";
    } catch (const Failure& failure) {
      EXPECT_EQ(failure.code(), code::kIllegalFunctionCall) << c.what;
      EXPECT_EQ(failure.statement(), 4560) << c.what;
    }
  }
  file.close(kStatement);
  EXPECT_EQ(bytes(), contents);
}

// The leading blank is kept, as dropping it is an option of the search alone. Without a NUL the
// text is the whole field, and with one the bytes after it are left out.
TEST_F(NameTreeTest, TextOfGivesTheStoredBytes) {
  write(header("3") + name_record(0, " Clark", 0) + name_record(0, "ABCDEFGHIJKLMNOPQ", 0) +
        name_record(0, std::string("AB\0CD", 5), 0));
  open();
  EXPECT_EQ(tree.text_of(2, kStatement), " Clark");
  EXPECT_EQ(tree.text_of(3, kStatement), "ABCDEFGHIJKLMNOPQ");
  EXPECT_EQ(tree.text_of(4, kStatement), "AB");
  EXPECT_EQ(tree.text_of(9, kStatement), "");  // beyond the end
}

// The file stays open across the second write, so a record count or a root record remembered from
// the first search would make the second one miss Z.
TEST_F(NameTreeTest, NothingIsCachedBetweenCalls) {
  write(header("1") + name_record(0, "M", 0));
  open();
  EXPECT_EQ(tree.find("Z", false, kStatement).found_record, 0);
  // Another writer adds Z behind the tree's back; the next search sees it.
  write(header("2") + name_record(0, "M", 2) + name_record(0, "Z", 0));
  EXPECT_EQ(tree.find("Z", false, kStatement).found_record, 3);
  EXPECT_EQ(tree.text_of(3, kStatement), "Z");
}

}  // namespace
}  // namespace plaxel
