/*
 * Exercises RecordFile on files in a temporary directory, through a file system wrapper that
 * counts calls and makes a chosen one fail. A typical test lays down known bytes, opens the file,
 * moves records through the buffer, closes and compares the whole file byte for byte. The failure
 * tests also check the code and statement number carried by the exception, and what the file holds
 * afterwards. A listener that keeps copies of what it is told shows what put reports before
 * writing, and that its exception stops the write.
 */
#include "database/record_file.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "platform/failure.h"
#include "platform/native_file_system.h"
#include "testing/faulty_file_system.h"
#include "testing/scoped_temp_dir.h"

namespace plaxel {
namespace {

constexpr int kLength = 92;
// The tests only compare this number with the one a Failure carries; steps that must be told apart
// pass another, such as 111 or 222.
constexpr int kStatement = 3080;

// `count` records of kLength bytes; every byte tells its record and offset.
std::string records(int count) {
  std::string bytes;
  // Record index 2 at offset 17 gets 2 * 16 + 1 + 1 = 34. With the five records used at most,
  // values run from 1 to 80, so a zero byte in a result never comes from here.
  for (int r = 0; r < count; ++r)
    for (int i = 0; i < kLength; ++i) bytes.push_back(static_cast<char>(r * 16 + i % 16 + 1));
  return bytes;
}

// The statement and code of the Failure `action` throws; {0, 0} when none.
std::pair<int, int> failure_of(const std::function<void()>& action) {
  // Only Failure is caught; an exception of another type goes on to the test itself.
  try {
    action();
  } catch (const Failure& failure) {
    return {failure.code(), failure.statement()};
  }
  return {0, 0};
}

// Member order matters: faulty refers to posix, and file is declared last so that it is destroyed
// first, closing its file while the file systems and the directory still exist.
class RecordFileTest : public ::testing::Test {
 protected:
  void open(const std::string& name = "INDIV2.DAT") {
    file.open(faulty, dir.data_directory() + name, kLength, kStatement);
  }

  ScopedTempDir dir;
  NativeFileSystem posix;
  FaultyFileSystem faulty{posix};
  RecordFile file;
};

TEST_F(RecordFileTest, RecordCountDropsATrailingPartialRecord) {
  // The lengths lie on both sides of a record's edge: 92 * 6 - 1 = 551 bytes are one short of six
  // records and count as 5.
  struct Case {
    std::size_t length;
    long count;
  } cases[] = {{0, 0}, {91, 0}, {92, 1}, {92 * 5, 5}, {92 * 5 + 10, 5}, {92 * 6 - 1, 5}};
  for (const Case& c : cases) {
    dir.write("INDIV2.DAT", std::string(c.length, 'x'));
    open();
    EXPECT_EQ(file.record_count(kStatement), c.count) << c.length;
    // Closed in each round, so that the next round replaces the file's contents while nothing
    // holds it open.
    file.close(kStatement);
  }
}

TEST_F(RecordFileTest, OpenCreatesAMissingFileEmpty) {
  open("MARR2.DAT");
  EXPECT_EQ(file.record_count(kStatement), 0);
  file.close(kStatement);
  EXPECT_EQ(dir.read("MARR2.DAT"), "");
}

TEST_F(RecordFileTest, ReadingBeyondTheEndGivesZerosAndLeavesTheFile) {
  std::string original = records(5) + "0123456789";  // 10 trailing bytes
  dir.write("INDIV2.DAT", original);
  open();
  // Record 2 has no zero byte, so anything of it left in the buffer would show in the comparison
  // below.
  file.get(2, kStatement);  // fill the buffer with something first
  // Record 7 would begin at byte 552 of a file of 470 bytes, so nothing at all is read.
  file.get(7, kStatement);
  EXPECT_EQ(file.read_bytes(1, kLength, kStatement), std::string(kLength, '\0'));

  // Record 6 begins at byte 460, which leaves exactly the ten digits to read.
  file.get(6, kStatement);  // partly in the file: the trailing bytes, then zeros
  EXPECT_EQ(file.read_bytes(1, kLength, kStatement),
            "0123456789" + std::string(kLength - 10, '\0'));
  file.close(kStatement);
  EXPECT_EQ(dir.read("INDIV2.DAT"), original);
  // Closing syncs only after a put, and reading past the end must not count as one.
  EXPECT_EQ(faulty.calls(FileOperation::kSync), 0);
}

TEST_F(RecordFileTest, GetAndPutRoundTripByteForByteAndOneLevelChangesTwoBytes) {
  std::string original = records(5);
  dir.write("INDIV2.DAT", original);
  open();
  for (long n = 1; n <= 5; ++n) {
    file.get(n, kStatement);
    // Skipping is off by default, so these puts really write the bytes back.
    file.put(n, kStatement);
  }
  file.get(3, kStatement);
  // Position 16 is offset 15 within the record, so the value lands on bytes 199 and 200 of the
  // file.
  file.write_int16(16, 300, kStatement);
  EXPECT_EQ(file.read_int16(16, kStatement), 300);
  file.put(3, kStatement);
  file.close(kStatement);

  std::string expected = original;
  expected[2 * kLength + 15] = 44;  // 300 = 44 + 1 * 256, low byte first
  expected[2 * kLength + 16] = 1;
  EXPECT_EQ(dir.read("INDIV2.DAT"), expected);
}

TEST_F(RecordFileTest, PutAtCountPlusOneAppends) {
  dir.write("INDIV2.DAT", records(2));
  open();
  file.get(2, kStatement);
  // The buffer belongs to no record: put stores whatever it holds under the number given, so this
  // appends a copy of record 2.
  file.put(3, kStatement);
  EXPECT_EQ(file.record_count(kStatement), 3);
  file.close(kStatement);
  std::string bytes = dir.read("INDIV2.DAT");
  EXPECT_EQ(bytes.substr(2 * kLength), bytes.substr(kLength, kLength));
}

TEST_F(RecordFileTest, SixteenBitValuesSignedAndUnsigned) {
  open();
  // 65535 and -1 give the same two bytes, as do 32768 and -32768; only the reading method decides
  // the sign.
  struct Case {
    long written;
    unsigned char low, high;
    int as_signed;
    unsigned as_unsigned;
  } cases[] = {
      {0, 0, 0, 0, 0},
      {300, 44, 1, 300, 300},
      {32767, 0xFF, 0x7F, 32767, 32767},
      {32768, 0x00, 0x80, -32768, 32768},
      {65535, 0xFF, 0xFF, -1, 65535},
      {-1, 0xFF, 0xFF, -1, 65535},
      {-32768, 0x00, 0x80, -32768, 32768},
  };
  for (const Case& c : cases) {
    // A fresh fill in each round makes a byte written outside the two expected ones stand out.
    // Only the buffer is used here, which open has already sized.
    file.write_bytes(1, std::string(kLength, '\x55'), kStatement);
    file.write_int16(40, c.written, kStatement);
    std::string bytes = file.read_bytes(1, kLength, kStatement);
    EXPECT_EQ(static_cast<unsigned char>(bytes[39]), c.low) << c.written;
    EXPECT_EQ(static_cast<unsigned char>(bytes[40]), c.high) << c.written;
    // Positions 40 and 41 are indexes 39 and 40; with the fill put back there, the whole buffer
    // must equal the fill again.
    bytes[39] = bytes[40] = '\x55';
    EXPECT_EQ(bytes, std::string(kLength, '\x55')) << "no other byte changes";
    EXPECT_EQ(file.read_int16(40, kStatement), c.as_signed) << c.written;
    EXPECT_EQ(file.read_uint16(40, kStatement), c.as_unsigned) << c.written;
  }
}

TEST_F(RecordFileTest, ImpossibleCallsFailWithTheirCodeAndTheCallersStatement) {
  // Never opened, so its record length is 0; the expected code shows that the open check comes
  // before the range check.
  RecordFile closed;
  open();
  // The bad values sit just past the limits: 4 bytes from position 90 would end at 93 of 92, and
  // 65536 and -32769 are one outside the accepted range. The top position would overflow a 32-bit
  // sum.
  struct Case {
    const char* what;
    std::function<void()> call;
    int code;
  } cases[] = {
      {"get closed", [&] { closed.get(2, 111); }, code::kBadFileNumber},
      {"put closed", [&] { closed.put(2, 111); }, code::kBadFileNumber},
      {"count closed", [&] { closed.record_count(111); }, code::kBadFileNumber},
      {"read closed", [&] { closed.read_int16(1, 111); }, code::kBadFileNumber},
      {"write closed", [&] { closed.write_int16(1, 0, 111); }, code::kBadFileNumber},
      {"flush closed", [&] { closed.flush(111); }, code::kBadFileNumber},
      {"get 0", [&] { file.get(0, 111); }, code::kBadRecordNumber},
      {"put -1", [&] { file.put(-1, 111); }, code::kBadRecordNumber},
      {"int16 at 0", [&] { file.read_int16(0, 111); }, code::kIllegalFunctionCall},
      {"int16 at 92", [&] { file.read_uint16(92, 111); }, code::kIllegalFunctionCall},
      {"write int16 at 92", [&] { file.write_int16(92, 1, 111); }, code::kIllegalFunctionCall},
      {"bytes count -1", [&] { file.read_bytes(1, -1, 111); }, code::kIllegalFunctionCall},
      {"bytes past end", [&] { file.read_bytes(90, 4, 111); }, code::kIllegalFunctionCall},
      {"write past end", [&] { file.write_bytes(91, "abc", 111); }, code::kIllegalFunctionCall},
      {"top position", [&] { file.read_bytes(2147483647, 2, 111); }, code::kIllegalFunctionCall},
      {"65536", [&] { file.write_int16(1, 65536, 111); }, code::kOverflow},
      {"-32769", [&] { file.write_int16(1, -32769, 111); }, code::kOverflow},
  };
  for (const Case& c : cases) EXPECT_EQ(failure_of(c.call), std::make_pair(c.code, 111)) << c.what;
  // The limits themselves are fine, and closing a closed file does nothing.
  EXPECT_EQ(failure_of([&] { file.read_uint16(91, 111); }), std::make_pair(0, 0));
  // An empty stretch is allowed, so a count of 0 fails nothing here.
  EXPECT_EQ(failure_of([&] { file.read_bytes(92, 0, 111); }), std::make_pair(0, 0));
  EXPECT_EQ(failure_of([&] { closed.close(111); }), std::make_pair(0, 0));
}

TEST_F(RecordFileTest, FileSystemFailuresCarryTheCallersStatement) {
  dir.write("INDIV2.DAT", records(3));
  struct Case {
    FileOperation operation;
    int code;
    std::function<void()> call;
  } cases[] = {
      {FileOperation::kOpen, code::kPermissionDenied, [&] { open(); }},
      {FileOperation::kSize, code::kDeviceIo, [&] { file.record_count(222); }},
      {FileOperation::kRead, code::kDeviceIo, [&] { file.get(2, 222); }},
      {FileOperation::kWrite, code::kDiskFull, [&] { file.put(4, 222); }},
      {FileOperation::kSync, code::kDiskFull, [&] { file.flush(222); }},
  };
  for (const Case& c : cases) {
    open();
    // Without a write before it, flush would return early and the armed sync fault would never
    // fire.
    file.put(2, kStatement);  // something for the sync to do
    // Armed after the put, so that the put's own write is not the one that fails.
    faulty.fail(c.operation, c.code, 1);
    auto [code, statement] = failure_of(c.call);
    EXPECT_EQ(code, c.code);
    // The open case goes through the fixture's helper, which passes kStatement and not 222.
    EXPECT_EQ(statement, c.operation == FileOperation::kOpen ? kStatement : 222);
    EXPECT_EQ(faulty.faults_fired(), 1);
    faulty.disarm();
    // After the failed flush the record still counts as unsynced, so this close syncs again; the
    // fault has to be disarmed by then.
    file.close(kStatement);
  }
  EXPECT_EQ(dir.read("INDIV2.DAT").size(), 3u * kLength) << "the failed append wrote nothing";
}

TEST_F(RecordFileTest, TheRealLockRefusesASecondOpenWithCode70) {
  open();
  RecordFile second;
  // The name differs only in letter case and must still lead to the same file; taken as another
  // name, it would be created and the open would succeed.
  EXPECT_EQ(
      failure_of([&] { second.open(posix, dir.data_directory() + "indiv2.dat", kLength, 720); }),
      std::make_pair(code::kPermissionDenied, 720));
  EXPECT_FALSE(second.is_open());
}

TEST_F(RecordFileTest, CloseSyncsOnceWhenWrittenAndNeverWhenOnlyRead) {
  dir.write("INDIV2.DAT", records(3));
  open();
  file.get(2, kStatement);
  file.record_count(kStatement);
  file.close(kStatement);
  EXPECT_EQ(faulty.calls(FileOperation::kSync), 0);

  open();
  file.get(2, kStatement);
  file.put(2, kStatement);
  file.put(3, kStatement);
  file.close(kStatement);
  // Two puts share the single sync made at close.
  EXPECT_EQ(faulty.calls(FileOperation::kSync), 1);
  file.close(kStatement);  // already closed: nothing more
  EXPECT_EQ(faulty.calls(FileOperation::kSync), 1);

  open();
  file.put(2, kStatement);
  file.flush(kStatement);
  file.close(kStatement);  // nothing written since the flush
  // One sync from the round before and one from the flush; the last close adds none.
  EXPECT_EQ(faulty.calls(FileOperation::kSync), 2);
}

TEST_F(RecordFileTest, AFailedSyncAtCloseIsAFailureAndStillReleasesTheFile) {
  open();
  file.put(2, kStatement);
  faulty.fail(FileOperation::kSync, code::kDeviceIo, 1);
  // The statement reported is the one given to close, not that of the put whose bytes could not be
  // synced.
  EXPECT_EQ(failure_of([&] { file.close(4200); }), std::make_pair(code::kDeviceIo, 4200));
  EXPECT_FALSE(file.is_open());
  EXPECT_EQ(failure_of([&] { open(); }), std::make_pair(0, 0)) << "the lock went with it";
}

// Rewrites records 2 to 5 with new bytes while the Nth write fails, for
// N = 1, 2, ... until no fault fires: every record is then either wholly old
// or wholly new, the failed one and those after it old.
TEST_F(RecordFileTest, AFailedWriteLeavesEveryRecordWholeInAFaultLoop) {
  const std::string old_bytes = records(5);
  std::string new_bytes = old_bytes;
  // Flipping with a nonzero mask changes each byte from record 2 on, so a record written only in
  // part would match neither the old nor the new bytes. Record 1 stays alike in both.
  for (std::size_t i = kLength; i < new_bytes.size(); ++i) new_bytes[i] ^= '\x5A';
  for (long nth = 1;; ++nth) {
    dir.write("INDIV2.DAT", old_bytes);
    open();
    faulty.fail(FileOperation::kWrite, code::kDiskFull, nth);
    int failed_record = 0;
    try {
      for (int n = 2; n <= 5; ++n) {
        // Set before the put, so after a throw it names the record whose write failed; 0 means
        // that all four passed.
        failed_record = n;
        file.write_bytes(1, new_bytes.substr((n - 1) * kLength, kLength), kStatement);
        file.put(n, kStatement);
      }
      failed_record = 0;
    } catch (const Failure& failure) {
      EXPECT_EQ(failure.code(), code::kDiskFull);
      EXPECT_EQ(failure.statement(), kStatement);
    }
    // Releases the file without throwing, whether or not a write failed, so that its bytes can be
    // read and the next round can start.
    file.abandon();
    std::string bytes = dir.read("INDIV2.DAT");
    // Stops the test on a wrong size, since the substr calls below rely on five full records.
    ASSERT_EQ(bytes.size(), old_bytes.size());
    for (int n = 1; n <= 5; ++n) {
      // With the third write failing, failed_record is 4: records 2 and 3 are new, while 1, 4 and
      // 5 are old.
      bool written = n >= 2 && (failed_record == 0 || n < failed_record);
      EXPECT_EQ(bytes.substr((n - 1) * kLength, kLength),
                (written ? new_bytes : old_bytes).substr((n - 1) * kLength, kLength))
          << "write " << nth << " failed, record " << n;
    }
    // The only way out of the loop: the fifth write never comes, so the fault armed for it stays
    // unfired.
    if (faulty.faults_fired() == 0) {
      EXPECT_EQ(nth, 5);  // four writes passed
      break;
    }
  }
}

// Notes what each write replaces; throws on the write whose number is
// `refuse` (1-based), so that it never reaches the file.
class NotingListener : public WriteListener {
 public:
  struct Seen {
    long record;
    std::string before, after;
    std::uint64_t old_length;
  };
  void before_write(const RecordFile&, long record, std::span<const std::uint8_t> before,
                    std::span<const std::uint8_t> after, std::uint64_t old_length) override {
    // The spans look into buffers that RecordFile reuses for later records, so their bytes are
    // copied.
    seen.push_back({record, std::string(before.begin(), before.end()),
                    std::string(after.begin(), after.end()), old_length});
    // Noted first and refused afterwards, so a refused write is in the list too. The size is at
    // least 1 here, so a refuse of 0 lets everything pass.
    if (static_cast<long>(seen.size()) == refuse) throw Failure(code::kDiskFull, 1);
  }
  std::vector<Seen> seen;
  long refuse = 0;
};

TEST_F(RecordFileTest, AListenerHearsWhatEachWriteReplacesBeforeItLands) {
  const std::string old = records(3) + "tail";  // a partial record after record 3
  dir.write("INDIV2.DAT", old);
  NotingListener listener;
  // Set before open, which keeps it. The fixture's file outlives this listener, but only put calls
  // it, so the closing at the end does not reach it.
  file.set_listener(&listener);
  open();
  file.get(2, kStatement);
  file.write_bytes(1, "changed", kStatement);
  file.put(2, kStatement);  // known from the get
  file.put(1, kStatement);  // not read before: read for the listener
  file.put(4, kStatement);  // over the partial record
  file.put(5, kStatement);  // an append
  file.close(kStatement);

  ASSERT_EQ(listener.seen.size(), 4u);
  std::string record2 = old.substr(kLength, kLength);
  EXPECT_EQ(listener.seen[0].record, 2);
  EXPECT_EQ(listener.seen[0].before, record2);
  EXPECT_EQ(listener.seen[0].after, "changed" + record2.substr(7));
  // A whole record was replaced, so the file's length is not looked up and 0 is passed.
  EXPECT_EQ(listener.seen[0].old_length, 0u);
  EXPECT_EQ(listener.seen[1].before, old.substr(0, kLength));
  EXPECT_EQ(listener.seen[2].before, "tail");
  // 3 * 92 + 4 = 280 bytes: the length before the partial record is filled up.
  EXPECT_EQ(listener.seen[2].old_length, old.size());
  EXPECT_EQ(listener.seen[3].before, "");
  // The put of record 4 made the file 368 bytes long, so record 5 starts right at its end and
  // replaces nothing.
  EXPECT_EQ(listener.seen[3].old_length, 4u * kLength);
}

TEST_F(RecordFileTest, AListenerThatThrowsKeepsTheWriteFromTheFile) {
  dir.write("INDIV2.DAT", records(3));
  NotingListener listener;
  listener.refuse = 1;
  file.set_listener(&listener);
  open();
  file.get(3, kStatement);
  file.write_bytes(1, "x", kStatement);
  // The listener's own Failure, with its statement 1, comes through put unchanged.
  EXPECT_EQ(failure_of([&] { file.put(3, kStatement); }), std::make_pair(code::kDiskFull, 1));
  file.close(kStatement);
  EXPECT_EQ(dir.read("INDIV2.DAT"), records(3));
}

// Skipping what is unchanged writes nothing for a record the get read and
// the put gives back as it was, and everything else as without it: a
// changed record, one not read first, a partial record, an append; the
// listener hears of every put.
TEST_F(RecordFileTest, UnchangedRecordsCanGoUnwrittenWithTheSameBytes) {
  const std::string old = records(4) + "tail";
  dir.write("INDIV2.DAT", old);
  NotingListener listener;
  file.set_listener(&listener);
  file.set_skip_unchanged(true);
  open();
  file.get(2, kStatement);
  file.put(2, kStatement);  // as read: not written
  file.get(3, kStatement);
  file.write_bytes(1, "x", kStatement);
  // The first byte goes back to its old value: put compares bytes at the time of writing and does
  // not care that the buffer was touched in between.
  file.write_bytes(1, old.substr(2 * kLength, 1), kStatement);
  file.put(3, kStatement);  // changed and changed back: not written
  const long unchanged_writes = faulty.calls(FileOperation::kWrite);
  file.get(4, kStatement);
  file.write_bytes(1, "changed", kStatement);
  file.put(4, kStatement);  // written
  // The buffer still holds the changed record 4, so record 1 becomes a copy of it. With a listener
  // set, put reads the old record 1 itself and finds it different.
  file.put(1, kStatement);  // not read first: written
  file.get(5, kStatement);
  file.put(5, kStatement);  // over the partial record: written
  file.close(kStatement);
  EXPECT_EQ(unchanged_writes, 0);
  // Records 4, 1 and 5; the listener's count below also includes the two puts that wrote nothing.
  EXPECT_EQ(faulty.calls(FileOperation::kWrite), 3);
  EXPECT_EQ(listener.seen.size(), 5u);
  std::string expected = old;
  expected.replace(3 * kLength, 7, "changed");
  // Record 4 must already carry its change at this point, because record 1 is copied from it.
  expected.replace(0, kLength, expected.substr(3 * kLength, kLength));  // the buffer, put at 1
  // The four bytes grow to a whole record, filled with the zeros that get put after them.
  expected.replace(4 * kLength, 4, std::string("tail") + std::string(kLength - 4, '\0'));
  EXPECT_EQ(dir.read("INDIV2.DAT"), expected);
}

}  // namespace
}  // namespace plaxel
