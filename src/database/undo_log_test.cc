/*
 * Checks the undo log in both directions: records put through a RecordFile reach an UndoLogWriter
 * listening to it, and the log bytes that result are read back with parse_undo_log. The fixture's
 * tests run that whole path on an in-memory file system, one of them with faults injected. The
 * parse tests leave the writer out and join encoded items by hand, so that they can cut, flip and
 * misorder them. Two small tests at the end pin the checksum and the form of the logged file name
 * by themselves.
 */
#include "database/undo_log.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "database/undo_log_format.h"
#include "platform/failure.h"
#include "testing/faulty_file_system.h"
#include "testing/memory_file_system.h"

namespace plaxel {
namespace {

// The record texts in these tests are 8 characters long to match, so record n starts at byte (n -
// 1) * 8 of the data file.
constexpr int kLength = 8;
constexpr int kStatement = 3840;
// Holds "repair-", which the fault test uses to aim at the log; kData must not contain it.
constexpr char kLog[] = "STATE/repair-000001.log";
constexpr char kData[] = "C:\\PAF\\indiv2.dat";

// Goes by the string's length, so NUL bytes are kept, and a char of 0x80 or more becomes 128 to
// 255.
std::vector<std::uint8_t> bytes_of(const std::string& text) {
  return std::vector<std::uint8_t>(text.begin(), text.end());
}

// Gives the same values on each call, so a test can encode it again and compare the log's bytes
// exactly.
UndoHeader header() { return UndoHeader{1718100000, "/home/a/paf", "plaxel", "move 3,4 USA,USA"}; }

class UndoLogTest : public ::testing::Test {
 protected:
  // A writer on a new log, listening to `data`, opened on kData.
  void start(FileSystem& fs) {
    // The ASSERT returns from start() alone: after a refused open the test body still goes on,
    // with no writer set.
    std::unique_ptr<File> file;
    ASSERT_EQ(fs.open(kLog, OpenMode::kReadWrite, &file), 0);
    writer = std::make_unique<UndoLogWriter>(std::move(file), header());
    // Listening begins before the data file is opened, so no put can come ahead of the listener.
    data.set_listener(writer.get());
    data.open(fs, kData, kLength, kStatement);
  }
  // Replaces the record from its first byte; with 8 characters nothing of an earlier get is left
  // in it.
  void put(long record, const std::string& bytes) {
    data.write_bytes(1, bytes, kStatement);
    data.put(record, kStatement);
  }
  // Reads `memory` directly, also when start() was given the faulty file system around it, so
  // injected faults never touch the check.
  UndoLogContents contents() const { return parse_undo_log(bytes_of(memory.contents(kLog))); }

  // Members are destroyed from the last up: `data` goes before the writer it points to, and both
  // before the file system their files came from.
  MemoryFileSystem memory;
  std::unique_ptr<UndoLogWriter> writer;
  RecordFile data;
};

TEST_F(UndoLogTest, OnlyChangedRecordsAreLoggedWithWhatTheyHeldAndWhatReplacedIt) {
  memory.set_contents(kData, "headerXXrecord2Arecord3Aend");  // 3 records and 3 bytes
  start(memory);
  // The get fills the record with what the file holds, so the put that follows writes the same
  // bytes back.
  data.get(2, kStatement);
  data.put(2, kStatement);  // unchanged: nothing logged, not even the header
  EXPECT_EQ(memory.contents(kLog), "");
  data.get(3, kStatement);
  put(3, "changed3");
  put(4, "appendd4");  // over the three trailing bytes
  put(5, "appendd5");  // past the end
  writer->complete();
  data.close(kStatement);

  const UndoLogContents log = contents();
  EXPECT_TRUE(log.has_header);
  EXPECT_FALSE(log.damaged);
  EXPECT_TRUE(log.complete);
  EXPECT_FALSE(log.undo_begun);
  EXPECT_EQ(log.whole_length, memory.contents(kLog).size());
  EXPECT_EQ(log.header.time, header().time);
  EXPECT_EQ(log.header.database, header().database);
  EXPECT_EQ(log.header.program, "plaxel");
  EXPECT_EQ(log.header.request, "move 3,4 USA,USA");
  // A record held whole has old_length 0. Record 4 starts at byte 24 and finds only "end", so the
  // file was 24 + 3 = 27 bytes long; writing it makes 32, the length that record 5 is appended at.
  struct Expected {
    long record;
    std::string before, after;
    std::uint64_t old_length;
  } expected[] = {
      {3, "record3A", "changed3", 0},
      {4, "end", "appendd4", 27},
      {5, "", "appendd5", 32},
  };
  ASSERT_EQ(log.writes.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(log.writes[i].file, "INDIV2.DAT") << i;
    EXPECT_EQ(log.writes[i].record, expected[i].record) << i;
    EXPECT_EQ(log.writes[i].before, expected[i].before) << i;
    EXPECT_EQ(log.writes[i].after, expected[i].after) << i;
    EXPECT_EQ(log.writes[i].old_length, expected[i].old_length) << i;
  }
  // Counts the logged writes, so the unchanged put of record 2 is not among them.
  EXPECT_EQ(writer->writes(), 3);
}

// With no write before it, complete() has to put the header down itself, or the mark would stand
// in a log without one.
TEST_F(UndoLogTest, ARepairThatChangesNothingIsAHeaderAndItsCompletion) {
  memory.set_contents(kData, "headerXXrecord2A");
  start(memory);
  writer->complete();
  writer->complete();  // once only
  const UndoLogContents log = contents();
  EXPECT_TRUE(log.has_header);
  EXPECT_TRUE(log.complete);
  EXPECT_TRUE(log.writes.empty());
  EXPECT_EQ(memory.contents(kLog), encode_undo_header(header()) + encode_undo_mark(kUndoComplete));
}

// A kill can leave the log ending anywhere, also inside an item: every item
// written whole is read, and nothing of the one cut short.
TEST(UndoLogParseTest, ALogCutAnywhereKeepsEveryWholeItemAndNothingMore) {
  const std::vector<std::uint8_t> a = bytes_of("12345678"), b = bytes_of("abcdefgh");
  std::vector<std::string> items = {
      encode_undo_header(header()), encode_undo_write("INDIV2.DAT", 2, 0, a, b),
      encode_undo_write("NAME2.DAT", 9, 168, {}, a), encode_undo_mark(kUndoComplete)};
  std::string whole;
  std::vector<std::size_t> ends;
  // Each entry is the offset just past an item, so a cut at exactly that offset still keeps the
  // item whole.
  for (const std::string& item : items) ends.push_back((whole += item).size());
  for (std::size_t cut = 0; cut <= whole.size(); ++cut) {
    const UndoLogContents log = parse_undo_log(bytes_of(whole.substr(0, cut)));
    // Works out from the offsets alone how many items survive the cut, independently of the parser
    // under test.
    std::size_t items_whole = 0;
    while (items_whole < ends.size() && ends[items_whole] <= cut) ++items_whole;
    EXPECT_FALSE(log.damaged) << cut;
    EXPECT_EQ(log.whole_length, items_whole == 0 ? 0 : ends[items_whole - 1]) << cut;
    EXPECT_EQ(log.has_header, items_whole >= 1) << cut;
    // The header is not a write, and neither is the completion: 2, 3 and 4 whole items give 1, 2
    // and 2 writes.
    EXPECT_EQ(log.writes.size(), items_whole >= 2 ? items_whole - 1 - (items_whole == 4) : 0)
        << cut;
    EXPECT_EQ(log.complete, items_whole == 4) << cut;
  }
  // A byte changed inside an item ends the log before that item.
  std::string flipped = whole;
  // Twenty bytes into the third item is past its 8 bytes of length and CRC, so the payload changes
  // and the CRC no longer matches. The intact completion behind it must not be read either.
  flipped[ends[1] + 20] ^= 0x01;
  const UndoLogContents log = parse_undo_log(bytes_of(flipped));
  EXPECT_EQ(log.writes.size(), 1u);
  EXPECT_EQ(log.whole_length, ends[1]);
  EXPECT_FALSE(log.complete);
}

// Every item here is whole with a matching CRC, so only its kind, place or content can be at
// fault. That is what sets `damaged` apart from a log merely cut short, which the test above
// expects to be undamaged.
TEST(UndoLogParseTest, ItemsWhereNoneCanStandMakeTheLogDamaged) {
  const std::vector<std::uint8_t> a = bytes_of("12345678");
  const std::string h = encode_undo_header(header());
  const std::string w = encode_undo_write("INDIV2.DAT", 2, 0, a, a);
  const std::string c = encode_undo_mark(kUndoComplete);
  const std::string begun = encode_undo_begun(1);
  const std::string done = encode_undo_mark(kUndoDone);
  struct Case {
    const char* name;
    std::string bytes;
    bool damaged;
  } cases[] = {
      {"sound, undone", h + w + c + begun + done, false},
      {"an interrupted repair undone", h + w + begun + done, false},
      {"a write before the header", w + h, true},
      {"two headers", h + h, true},
      {"a write after the completion", h + c + w, true},
      {"a write after the undo began", h + w + begun + w, true},
      {"an undo ended that never began", h + c + done, true},
      {"an unknown kind", h + encode_undo_mark('Z'), true},
      {"an undo of more writes than there are", h + w + encode_undo_begun(2), true},
      {"an undo begun without its count", h + w + encode_undo_mark(kUndoBegun), true},
      {"a record number 0", h + encode_undo_write("INDIV2.DAT", 0, 0, a, a), true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(parse_undo_log(bytes_of(c.bytes)).damaged, c.damaged) << c.name;
}

// The append is the write ahead: when it is refused (a full disk), the
// record is not written, the log keeps only its whole items, and the
// failure carries the log's statement.
TEST_F(UndoLogTest, ARefusedAppendKeepsTheRecordFromTheFileAndTheLogWhole) {
  memory.set_contents(kData, "headerXXrecord2Arecord3A");
  FaultyFileSystem faulty(memory);
  start(faulty);
  // Goes through before the fault is set, so the log has a whole item that the refused append must
  // leave alone.
  put(2, "changed2");
  const std::string log_before = memory.contents(kLog);
  faulty.fail(FileOperation::kWrite, code::kDiskFull, 1, false, "repair-");
  try {
    put(3, "changed3");
    // Reached only if nothing was thrown; without it a put that succeeds would skip the checks in
    // the handler and pass.
    ADD_FAILURE() << "the append was not refused";
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.code(), code::kDiskFull);
    EXPECT_EQ(failure.statement(), stmt::kUndoLogAppend);
  }
  // Record 3 still holds its old bytes, which shows that the append comes before the data write
  // and stops it.
  EXPECT_EQ(memory.contents(kData), "headerXXchanged2record3A");
  EXPECT_EQ(memory.contents(kLog), log_before);

  faulty.fail(FileOperation::kSync, code::kDeviceIo, 1, false, "repair-");
  try {
    writer->complete();
    ADD_FAILURE() << "the sync was not refused";
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.code(), code::kDeviceIo);
    EXPECT_EQ(failure.statement(), stmt::kUndoLogSync);
  }
  // Only the writes are counted: whether the completion mark reached the log before the failed
  // sync is left open.
  EXPECT_EQ(contents().writes.size(), 1u);
  // Their files refer back to `faulty`: let them go before it does.
  data.abandon();
  // `faulty` is local to the test while the writer and `data` belong to the fixture and would
  // outlive it. The writer goes second because `data` was given a plain pointer to it.
  writer.reset();
}

// Records are logged with their old bytes whole and their new ones as the
// runs that differ: every kind of change must read back as written.
TEST(UndoLogParseTest, EveryRecordWrittenReadsBackByteForByte) {
  // Takes the text by value, so the shared `record` stays as it was for the next case.
  auto with = [](std::string bytes, std::initializer_list<std::pair<std::size_t, char>> changes) {
    for (auto [at, c] : changes) bytes[at] = c;
    return bytes;
  };
  const std::string record(92, 'r');
  std::string sparse(20000, 's');
  // Changes bytes 0, 7, 14 up to 19999, which is 2858 separate places. An item holds at most
  // kUndoMaxRuns (255) runs, so some runs must also cover unchanged bytes and still read back
  // exactly.
  for (std::size_t i = 0; i < sparse.size(); i += 7) sparse[i] = 'S';  // thousands of runs
  struct Case {
    const char* name;
    // An empty `before` is an append, and a short one a file that ended inside the record: 4204 is
    // 4200 plus the 4 bytes of "tail". OTHER.DAT and BIG.DAT have no file code, so their names
    // must travel in the item.
    std::string file, before, after;
    std::uint64_t old_length;
    std::size_t most_bytes;  // the item's length at most, 0: no bound
  } cases[] = {
      {"one level", "INDIV2.DAT", record, with(record, {{19, 'a'}, {20, 'b'}}), 0,
       8 + 12 + 92 + 1 + 6},
      {"two levels apart", "INDIV2.DAT", record, with(record, {{2, 'x'}, {80, 'y'}}), 0, 0},
      {"runs close together", "MARR2.DAT", record, with(record, {{10, 'x'}, {13, 'y'}, {40, 'z'}}),
       0, 0},
      {"every byte", "NAME2.DAT", record, std::string(92, 'n'), 0, 0},
      {"an append", "NAME2.DAT", "", std::string("\0\0word\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0", 21),
       4200, 0},
      {"over a partial record", "NAME2.DAT", "tail", std::string(21, 'w'), 4204, 0},
      {"another file", "OTHER.DAT", record, with(record, {{0, 'o'}}), 0, 0},
      {"more runs than an item holds", "BIG.DAT", std::string(20000, 's'), sparse, 0, 0},
  };
  for (const Case& c : cases) {
    const std::string item =
        encode_undo_write(c.file, 7, c.old_length, bytes_of(c.before), bytes_of(c.after));
    // The one bound is 8 + 12 + 92 + 1 + 6 = 119 bytes, too few for both 92-byte versions of the
    // record, so an encoder that stored them whole would fail.
    if (c.most_bytes != 0) {
      EXPECT_LE(item.size(), c.most_bytes) << c.name;
    }
    const UndoLogContents log = parse_undo_log(bytes_of(encode_undo_header(header()) + item));
    ASSERT_FALSE(log.damaged) << c.name;
    ASSERT_EQ(log.writes.size(), 1u) << c.name;
    EXPECT_EQ(log.writes[0].file, c.file) << c.name;
    EXPECT_EQ(log.writes[0].record, 7) << c.name;
    EXPECT_EQ(log.writes[0].before, c.before) << c.name;
    EXPECT_EQ(log.writes[0].after, c.after) << c.name;
    EXPECT_EQ(log.writes[0].old_length, c.old_length) << c.name;
  }
}

TEST(UndoCrcTest, TheCrcOfZipAndPng) {
  // The check value of the CRC-32 catalogue, and lengths around the eight
  // bytes taken per step.
  const std::vector<std::uint8_t> check = bytes_of("123456789");
  // Nine bytes are one step of eight and one left over; the 43 of the last text are five steps and
  // three left over.
  EXPECT_EQ(undo_crc32(check), 0xCBF43926u);
  EXPECT_EQ(undo_crc32({}), 0u);
  EXPECT_EQ(undo_crc32(bytes_of("a")), 0xE8B7BE43u);
  EXPECT_EQ(undo_crc32(bytes_of("The quick brown fox jumps over the lazy dog")), 0x414FA339u);
}

// Either slash ends the directory part, even mixed in one path, and a name without any is taken
// whole.
TEST(LoggedFileNameTest, TheLastNameInUpperCase) {
  EXPECT_EQ(logged_file_name("C:\\PAF\\indiv2.dat"), "INDIV2.DAT");
  EXPECT_EQ(logged_file_name("/home/a/paf\\Name2.Dat"), "NAME2.DAT");
  EXPECT_EQ(logged_file_name("marr2.dat"), "MARR2.DAT");
}

}  // namespace
}  // namespace plaxel
