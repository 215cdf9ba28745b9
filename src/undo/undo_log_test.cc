#include "undo/undo_log.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/failure.h"
#include "testing/faulty_file_system.h"
#include "testing/memory_file_system.h"
#include "undo/undo_log_format.h"

namespace plaxel {
namespace {

constexpr int kLength = 8;
constexpr int kStatement = 3840;
constexpr char kLog[] = "STATE/repair-000001.log";
constexpr char kData[] = "C:\\PAF\\indiv2.dat";

std::vector<std::uint8_t> bytes_of(const std::string& text) {
  return std::vector<std::uint8_t>(text.begin(), text.end());
}

UndoHeader header() { return UndoHeader{1718100000, "/home/a/paf", "plaxel", "move 3,4 USA,USA"}; }

// `payload` framed as an item, with its length and CRC.
std::string framed(const std::string& payload) {
  std::string item(kUndoItemHeader, '\0');
  const std::uint32_t crc = undo_crc32(bytes_of(payload));
  for (int i = 0; i < 4; ++i) {
    item[i] = static_cast<char>(payload.size() >> (8 * i));
    item[4 + i] = static_cast<char>(crc >> (8 * i));
  }
  return item + payload;
}

// A header as the logs of `version` 1 and 2 write it: texts of u16 length.
std::string old_header(int version) {
  std::string payload = "H";
  payload.push_back(static_cast<char>(version));
  for (int i = 0; i < 8; ++i) payload.push_back(static_cast<char>(header().time >> (8 * i)));
  for (const std::string& text : {header().database, header().program, header().request}) {
    payload.push_back(static_cast<char>(text.size() & 0xFF));
    payload.push_back(static_cast<char>(text.size() >> 8));
    payload += text;
  }
  return framed(payload);
}

// The items every log starts with: its header and the undo's slot, empty.
std::string log_start() { return encode_undo_header(header()) + encode_undo_slot(UndoSlot{}); }

// A logged write must give back both records from either, and know the
// record it wrote.
void expect_logs(const LoggedWrite& w, const std::string& before, const std::string& after,
                 const std::string& name) {
  EXPECT_EQ(w.length, after.size()) << name;
  EXPECT_EQ(w.past_end, before.size() < after.size()) << name;
  EXPECT_TRUE(w.wrote(after)) << name;
  EXPECT_TRUE(w.found(before)) << name;
  EXPECT_EQ(w.written_over(before), after) << name;
  EXPECT_EQ(w.found_under(after), before) << name;
  EXPECT_FALSE(w.wrote(before)) << name;
}

class UndoLogTest : public ::testing::Test {
 protected:
  // A writer on a new log, listening to `data`, opened on kData.
  void start(FileSystem& fs) {
    std::unique_ptr<File> file;
    ASSERT_EQ(fs.open(kLog, OpenMode::kReadWrite, &file), 0);
    writer = std::make_unique<UndoLogWriter>(std::move(file), header());
    data.set_listener(writer.get());
    data.open(fs, kData, kLength, kStatement);
  }
  void put(long record, const std::string& bytes) {
    data.write_bytes(1, bytes, kStatement);
    data.put(record, kStatement);
  }
  UndoLogContents contents() const { return parse_undo_log(bytes_of(memory.contents(kLog))); }

  MemoryFileSystem memory;
  std::unique_ptr<UndoLogWriter> writer;
  RecordFile data;
};

TEST_F(UndoLogTest, OnlyChangedRecordsAreLoggedWithWhatTheyHeldAndWhatReplacedIt) {
  memory.set_contents(kData, "headerXXrecord2Arecord3Aend");  // 3 records and 3 bytes
  start(memory);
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
    expect_logs(log.writes[i], expected[i].before, expected[i].after, std::to_string(i));
    EXPECT_EQ(log.writes[i].old_length, expected[i].old_length) << i;
  }
  EXPECT_EQ(writer->writes(), 3);
  // The slot counts what the repair wrote.
  EXPECT_TRUE(log.slot.complete);
  EXPECT_EQ(log.slot.writes, 3);
}

TEST_F(UndoLogTest, ARepairThatChangesNothingLeavesNoLog) {
  memory.set_contents(kData, "headerXXrecord2A");
  start(memory);
  data.get(2, kStatement);
  data.put(2, kStatement);
  writer->complete();
  writer->complete();  // once only
  EXPECT_EQ(memory.contents(kLog), "");
  EXPECT_FALSE(contents().holds_repair());
}

// A request has no length limit of its own: a move of thousands of pairs,
// a line of a list of any length.
TEST_F(UndoLogTest, ARequestOfAnyLengthIsLoggedWhole) {
  for (std::size_t length :
       {std::size_t{65535}, std::size_t{65536}, std::size_t{300000}, std::size_t{3000000}}) {
    memory.set_contents(kLog, "");
    memory.set_contents(kData, "headerXXrecord2A");
    std::unique_ptr<File> file;
    ASSERT_EQ(memory.open(kLog, OpenMode::kReadWrite, &file), 0);
    UndoHeader long_header = header();
    long_header.request = "move 3,4 " + std::string(length - 9, 'x');
    writer = std::make_unique<UndoLogWriter>(std::move(file), long_header);
    data.set_listener(writer.get());
    data.open(memory, kData, kLength, kStatement);
    data.get(2, kStatement);
    put(2, "changed2");
    writer->complete();
    data.close(kStatement);
    const UndoLogContents log = contents();
    EXPECT_FALSE(log.damaged) << length << " " << log.damage;
    EXPECT_TRUE(log.complete) << length;
    EXPECT_EQ(log.header.request.size(), length);
    EXPECT_EQ(log.header.request, long_header.request);
    EXPECT_EQ(log.writes.size(), 1u) << length;
  }
}

// A kill can leave the log ending anywhere, also inside an item: every item
// written whole is read, and nothing of the one cut short.
TEST(UndoLogParseTest, ALogCutAnywhereKeepsEveryWholeItemAndNothingMore) {
  const std::vector<std::uint8_t> a = bytes_of("12345678"), b = bytes_of("abcdefgh");
  std::vector<std::string> items = {encode_undo_header(header()), encode_undo_slot(UndoSlot{}),
                                    encode_undo_write("INDIV2.DAT", 2, 0, a, b),
                                    encode_undo_write("NAME2.DAT", 9, 168, {}, a),
                                    encode_undo_mark(kUndoComplete)};
  std::string whole;
  std::vector<std::size_t> ends;
  for (const std::string& item : items) ends.push_back((whole += item).size());
  for (std::size_t cut = 0; cut <= whole.size(); ++cut) {
    const UndoLogContents log = parse_undo_log(bytes_of(whole.substr(0, cut)));
    std::size_t items_whole = 0;
    while (items_whole < ends.size() && ends[items_whole] <= cut) ++items_whole;
    EXPECT_FALSE(log.damaged) << cut;
    EXPECT_EQ(log.whole_length, items_whole == 0 ? 0 : ends[items_whole - 1]) << cut;
    EXPECT_EQ(log.has_header, items_whole >= 1) << cut;
    EXPECT_EQ(log.slot_offset, items_whole >= 2 ? ends[0] : 0) << cut;
    EXPECT_EQ(log.writes.size(), std::clamp<std::size_t>(items_whole, 2, 4) - 2) << cut;
    EXPECT_EQ(log.complete, items_whole == 5) << cut;
  }
  // A byte changed inside an item that others follow is damage, not a
  // kill: the log is read up to it and no further.
  std::string flipped = whole;
  flipped[ends[2] + 20] ^= 0x01;
  const UndoLogContents log = parse_undo_log(bytes_of(flipped));
  EXPECT_EQ(log.writes.size(), 1u);
  EXPECT_EQ(log.whole_length, ends[2]);
  EXPECT_TRUE(log.damaged);
  EXPECT_EQ(log.damaged_at, ends[2]);
  EXPECT_FALSE(log.complete);
  // Only the start of a first append: no repair at all.
  EXPECT_FALSE(
      parse_undo_log(bytes_of(whole.substr(0, 30) + std::string(64, '\0'))).holds_repair());
}

TEST(UndoLogParseTest, ItemsWhereNoneCanStandMakeTheLogDamaged) {
  const std::vector<std::uint8_t> a = bytes_of("12345678"), b = bytes_of("abcdefgh");
  const std::string h = encode_undo_header(header());
  const std::string slot = encode_undo_slot(UndoSlot{});
  const std::string w = encode_undo_write("INDIV2.DAT", 2, 0, a, b);
  const std::string c = encode_undo_mark(kUndoComplete);
  // The slot as an undo leaves it: what it counts must be there.
  auto with_slot = [&](std::uint8_t state, long writes, const std::string& rest) {
    return h + encode_undo_slot(UndoSlot{state, writes}) + rest;
  };
  // The slot as the repair's end leaves it, counting `writes`.
  auto completed = [&](long writes, const std::string& rest) {
    return h + encode_undo_slot(UndoSlot{kUndoSlotNone, 0, true, writes}) + rest;
  };
  struct Case {
    const char* name;
    std::string bytes;
    bool damaged;
  } cases[] = {
      {"sound, complete", h + slot + w + c, false},
      {"sound, complete and counted", completed(2, w + w + c), false},
      {"complete, a write fewer than counted", completed(3, w + w + c), true},
      {"complete, a write more than counted", completed(1, w + w + c), true},
      {"complete, its end cut off", completed(2, w + w), true},
      {"complete, its last write cut short", completed(2, w + w.substr(0, 20)), true},
      {"an item changed, others after it", h + slot + w + w.substr(0, 30) + "?" + w.substr(31) + w,
       true},
      {"a header changed", h.substr(0, 20) + "?" + h.substr(21) + slot + w, true},
      {"a repair cut short in its last write, then room",
       h + slot + w + w.substr(0, 25) + std::string(4096, '\0'), false},
      {"room after a whole log", h + slot + w + c + std::string(300, '\0'), false},
      {"sound, undone", with_slot(kUndoSlotDone, 1, w + c), false},
      {"an interrupted repair, its undo begun", with_slot(kUndoSlotBegun, 1, w + w), false},
      {"a write before the header", w + h, true},
      {"a write before the slot", h + w + slot, true},
      {"two headers", h + h, true},
      {"two slots", h + slot + slot, true},
      {"a write after the completion", h + slot + c + w, true},
      {"an unknown kind", h + slot + encode_undo_mark('Z'), true},
      {"an undo of more writes than there are", with_slot(kUndoSlotBegun, 2, w), true},
      {"an undo that counts writes and never began", with_slot(kUndoSlotNone, 1, w), true},
      {"an unknown state of the undo", with_slot(kUndoSlotDone + 1, 0, w), true},
      {"the first version's marks in a log with a slot",
       h + slot + w + encode_undo_begun(1) + encode_undo_mark(kUndoDone), true},
      {"a record number 0", h + slot + encode_undo_write("INDIV2.DAT", 0, 0, a, b), true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(parse_undo_log(bytes_of(c.bytes)).damaged, c.damaged) << c.name;
  // An item that cannot stand leaves the log as the items before it made it.
  const UndoLogContents cut = parse_undo_log(bytes_of(framed(h.substr(kUndoItemHeader) + "x")));
  EXPECT_TRUE(cut.damaged);
  EXPECT_FALSE(cut.has_header);
  EXPECT_EQ(cut.header.request, "");
  const UndoLogContents undone = parse_undo_log(bytes_of(with_slot(kUndoSlotDone, 1, w + c)));
  EXPECT_TRUE(undone.undo_begun && undone.undone);
  EXPECT_EQ(undone.undo_writes, 1);
  EXPECT_EQ(undone.slot_offset, h.size());
}

// The append is the write ahead: when it is refused (a full disk), the
// record is not written, the log keeps only its whole items, and the
// failure carries the log's statement.
TEST_F(UndoLogTest, ARefusedAppendKeepsTheRecordFromTheFileAndTheLogWhole) {
  memory.set_contents(kData, "headerXXrecord2Arecord3A");
  FaultyFileSystem faulty(memory);
  start(faulty);
  put(2, "changed2");
  const std::string log_before = memory.contents(kLog);
  faulty.fail(FileOperation::kWrite, code::kDiskFull, 1, false, "repair-");
  try {
    put(3, "changed3");
    ADD_FAILURE() << "the append was not refused";
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.code(), code::kDiskFull);
    EXPECT_EQ(failure.statement(), stmt::kUndoLogAppend);
  }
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
  EXPECT_EQ(contents().writes.size(), 1u);
  // Their files refer back to `faulty`: let them go before it does.
  data.abandon();
  writer.reset();
}

// Records are logged as the runs that differ, old and new, and the CRC of
// the record written: every kind of change must read back as written, and
// a byte changed outside the runs must not pass for the record written.
TEST(UndoLogParseTest, EveryRecordWrittenReadsBackByteForByte) {
  auto with = [](std::string bytes, std::initializer_list<std::pair<std::size_t, char>> changes) {
    for (auto [at, c] : changes) bytes[at] = c;
    return bytes;
  };
  const std::string record(92, 'r');
  std::string sparse(20000, 's');
  for (std::size_t i = 0; i < sparse.size(); i += 7) sparse[i] = 'S';  // thousands of runs
  struct Case {
    const char* name;
    std::string file, before, after;
    std::uint64_t old_length;
    std::size_t most_bytes;  // the item's length at most, 0: no bound
  } cases[] = {
      // Frame, kind, file, record, lengths, CRC, run count, one run of two.
      {"one level", "INDIV2.DAT", record, with(record, {{19, 'a'}, {20, 'b'}}), 0,
       8 + 1 + 1 + 4 + 4 + 4 + 1 + 4 + 2 * 2},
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
    if (c.most_bytes != 0) {
      EXPECT_LE(item.size(), c.most_bytes) << c.name;
    }
    const UndoLogContents log = parse_undo_log(bytes_of(log_start() + item));
    ASSERT_FALSE(log.damaged) << c.name;
    ASSERT_EQ(log.writes.size(), 1u) << c.name;
    const LoggedWrite& w = log.writes[0];
    EXPECT_EQ(w.file, c.file) << c.name;
    EXPECT_EQ(w.record, 7) << c.name;
    EXPECT_EQ(w.old_length, c.old_length) << c.name;
    expect_logs(w, c.before, c.after, c.name);
    // The same from the write made in memory, as older logs are read.
    expect_logs(logged_write(c.file, 7, c.old_length, bytes_of(c.before), bytes_of(c.after)),
                c.before, c.after, std::string(c.name) + " in memory");
    // A byte that no run covers, changed: not what was written, nor what
    // was found.
    if (c.before.size() < c.after.size()) continue;
    std::size_t outside = 0;
    while (outside < c.after.size() && c.after[outside] != c.before[outside]) ++outside;
    if (outside == c.after.size()) continue;  // every byte changed
    EXPECT_FALSE(w.wrote(with(c.after, {{outside, '?'}}))) << c.name;
    EXPECT_FALSE(w.found(with(c.before, {{outside, '?'}}))) << c.name;
  }
}

// Logs written before the runs kept their old bytes held the record whole;
// they are still read, and give the same writes.
TEST(UndoLogParseTest, ALogOfTheFirstVersionIsReadAsItWasWritten) {
  std::string payload = old_header(kUndoLogFirstVersion).substr(kUndoItemHeader);
  // INDIV2.DAT record 2 (8 bytes) whole, and one run "ab" at 3; NAME2.DAT
  // record 9 appended at 168 (8 bytes), one run of all of it.
  const std::string write1 = std::string("W\x01\x02\0\0\0\x08\0\x08\0", 10) + "12345678" +
                             std::string("\x01\x03\0\x02\0", 5) + "ab";
  const std::string write2 = std::string("W\x03\x09\0\0\0\x08\0\0\0", 10) +
                             std::string("\xa8\0\0\0\0\0\0\0", 8) +
                             std::string("\x01\0\0\x08\0", 5) + "newword!";
  const std::string v1 = framed(payload) + framed(write1) + framed(write2);
  const UndoLogContents log = parse_undo_log(bytes_of(
      v1 + encode_undo_mark(kUndoComplete) + encode_undo_begun(2) + encode_undo_mark(kUndoDone)));
  EXPECT_FALSE(log.damaged);
  EXPECT_TRUE(log.complete);
  EXPECT_EQ(log.slot_offset, 0u);
  EXPECT_TRUE(log.undo_begun && log.undone);
  EXPECT_EQ(log.undo_writes, 2);
  EXPECT_EQ(log.header.request, header().request);
  ASSERT_EQ(log.writes.size(), 2u);
  EXPECT_EQ(log.writes[0].file, "INDIV2.DAT");
  EXPECT_EQ(log.writes[0].record, 2);
  expect_logs(log.writes[0], "12345678", "123ab678", "first version, a record");
  EXPECT_EQ(log.writes[1].file, "NAME2.DAT");
  EXPECT_EQ(log.writes[1].record, 9);
  EXPECT_EQ(log.writes[1].old_length, 168u);
  expect_logs(log.writes[1], "", "newword!", "first version, an append");
  // Its undo's marks stand only where they can.
  EXPECT_TRUE(parse_undo_log(bytes_of(v1 + encode_undo_begun(3))).damaged);
  EXPECT_TRUE(parse_undo_log(bytes_of(v1 + encode_undo_mark(kUndoDone))).damaged);
  EXPECT_TRUE(parse_undo_log(bytes_of(v1 + encode_undo_begun(1) + framed(write1))).damaged);
  EXPECT_TRUE(parse_undo_log(bytes_of(v1 + encode_undo_slot(UndoSlot{}))).damaged);
  // A version that is not known is not guessed at.
  payload[1] = static_cast<char>(kUndoLogVersion + 1);
  EXPECT_TRUE(parse_undo_log(bytes_of(framed(payload))).damaged);
}

TEST(UndoLogParseTest, ALogOfTheSecondVersionIsReadAsItWasWritten) {
  const std::vector<std::uint8_t> a = bytes_of("12345678"), b = bytes_of("abcdefgh");
  const std::string h = old_header(kUndoLogSecondVersion);
  const std::string slot = encode_undo_slot(UndoSlot{kUndoSlotDone, 1}, kUndoLogSecondVersion);
  EXPECT_EQ(slot.size(), 14u);
  const UndoLogContents log = parse_undo_log(
      bytes_of(h + slot + encode_undo_write("INDIV2.DAT", 2, 0, a, b) + encode_undo_mark('C')));
  EXPECT_FALSE(log.damaged) << log.damage;
  EXPECT_EQ(log.version, kUndoLogSecondVersion);
  EXPECT_EQ(log.header.request, header().request);
  EXPECT_EQ(log.header.absent_files, 0);
  EXPECT_TRUE(log.complete && log.undone);
  EXPECT_FALSE(log.slot.complete);
  ASSERT_EQ(log.writes.size(), 1u);
  expect_logs(log.writes[0], "12345678", "abcdefgh", "second version");
  // A slot of the third version does not fit a log of the second.
  EXPECT_TRUE(parse_undo_log(bytes_of(h + encode_undo_slot(UndoSlot{}))).damaged);
}

TEST(UndoCrcTest, TheCrcOfZipAndPng) {
  // The check value of the CRC-32 catalogue, and lengths around the eight
  // bytes taken per step.
  const std::vector<std::uint8_t> check = bytes_of("123456789");
  EXPECT_EQ(undo_crc32(check), 0xCBF43926u);
  EXPECT_EQ(undo_crc32({}), 0u);
  EXPECT_EQ(undo_crc32(bytes_of("a")), 0xE8B7BE43u);
  EXPECT_EQ(undo_crc32(bytes_of("The quick brown fox jumps over the lazy dog")), 0x414FA339u);
}

TEST(LoggedFileNameTest, TheLastNameInUpperCase) {
  EXPECT_EQ(logged_file_name("C:\\PAF\\indiv2.dat"), "INDIV2.DAT");
  EXPECT_EQ(logged_file_name("/home/a/paf\\Name2.Dat"), "NAME2.DAT");
  EXPECT_EQ(logged_file_name("marr2.dat"), "MARR2.DAT");
}

}  // namespace
}  // namespace plaxel
