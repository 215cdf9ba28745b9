/*
 * Checks that a dry run answers like a real file system while the files under it stay as they
 * were. The tests lay a DryRunFileSystem over an in-memory one, write through it, then read back
 * through new opens and look at the store below. The random test is the broad one: it plays the
 * same operations on a second, really written store and compares the two after each step. The
 * others pin down missing files, refused opens, the write right of one open, and how much memory a
 * mostly unchanged pass costs.
 */
#include "tools/plaxel_db/dry_run_file_system.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "database/record_file.h"
#include "platform/failure.h"
#include "testing/faulty_file_system.h"
#include "testing/memory_file_system.h"

namespace plaxel {
namespace {

// A failed open is recorded but does not stop the test, so the pointer that comes back may be
// null.
std::unique_ptr<File> open_or_fail(FileSystem& fs, const std::string& path, OpenMode mode) {
  std::unique_ptr<File> file;
  EXPECT_EQ(fs.open(path, mode, &file), 0) << path;
  return file;
}

// Asks for the size first and then demands exactly that many bytes from one read, so a size that
// disagrees with the readable bytes fails here. An empty file must give a read of 0 bytes without
// an error.
std::string read_all(File& file) {
  std::uint64_t length = 0;
  EXPECT_EQ(file.size(&length), 0);
  std::string bytes(length, '\0');
  std::size_t done = 0;
  EXPECT_EQ(file.read_at(0, bytes.data(), bytes.size(), &done), 0);
  EXPECT_EQ(done, length);
  return bytes;
}

// Every write and cut lands in memory, reads of any open see it, and the file
// below keeps its bytes; the model is a second copy written for real.
TEST(DryRunFileSystemTest, RandomWritesReadBackAsOnTheDiskWhileTheDiskKeepsItsBytes) {
  // The fixed seed makes each run draw the same sequence, so a failing round number can be run
  // again.
  std::mt19937 rng(99);
  for (int round = 0; round < 40; ++round) {
    SCOPED_TRACE(round);
    std::string original(rng() % 3000, '\0');
    for (char& c : original) c = static_cast<char>(rng());
    MemoryFileSystem below, model;
    below.set_contents("D/F.DAT", original);
    model.set_contents("D/F.DAT", original);
    // Kept only by the dry run: the rest of the test reads through its file
    // system alone.
    DryRunFileSystem dry(below, OpenMode::kReadOnly);
    std::unique_ptr<File> a = open_or_fail(dry, "D\\F.DAT", OpenMode::kReadWrite);
    std::unique_ptr<File> m = open_or_fail(model, "D/F.DAT", OpenMode::kReadWrite);
    for (int op = 0; op < 30; ++op) {
      std::uint64_t length = 0;
      ASSERT_EQ(m->size(&length), 0);
      // Offsets run from 0 to length + 699, so some writes start past the end; the gap they leave
      // must read the same in both stores.
      const std::uint64_t offset = rng() % (length + 700);
      std::string bytes(1 + rng() % 1200, '\0');
      for (char& c : bytes) c = static_cast<char>(rng());
      if (rng() % 6 == 0) {
        // A cut, after which the bytes below it must not show through.
        const std::uint64_t cut = rng() % (length + 1);
        // The cut is at most the current length, so it never makes the file grow.
        ASSERT_EQ(a->truncate(cut), 0);
        ASSERT_EQ(m->truncate(cut), 0);
        // Empty bytes mark the step as already done on the model, which skips the write further
        // down.
        bytes.clear();
      } else if (rng() % 2) {
        ASSERT_EQ(a->write_at(offset, bytes.data(), bytes.size()), 0);
      } else {
        // A write of what is there already, as a pass writes an unchanged
        // record back, is told so.
        std::string before(bytes.size(), '\0');
        std::size_t got = 0;
        // Near or past the end this read comes back short, or with 0 bytes; only the `got` bytes
        // really read are later passed on as the old content.
        ASSERT_EQ(a->read_at(offset, before.data(), before.size(), &got), 0);
        // Half the time the first `got` bytes are put back as they were while the rest stays
        // random. With got = 100 of 300, the first 100 are unchanged and the other 200 still
        // lengthen the file.
        if (rng() % 2) bytes = before.substr(0, got) + bytes.substr(got);
        ASSERT_EQ(a->overwrite_at(offset, bytes.data(), bytes.size(), before.data(), got), 0);
      }
      if (!bytes.empty()) {
        ASSERT_EQ(m->write_at(offset, bytes.data(), bytes.size()), 0);
      }
      // A second open, in the other letter case, sees the same bytes.
      std::unique_ptr<File> b = open_or_fail(dry, "d/f.dat", OpenMode::kReadOnly);
      ASSERT_EQ(read_all(*b), read_all(*m));
      // `length` was taken before this step, so after a cut or near the old end the read can start
      // beyond the file, where both must report the same count.
      const std::uint64_t from = rng() % (length + 100);
      // The two fills differ, so a read that claims bytes it never filled shows up as a mismatch.
      std::string part(rng() % 900, 'x'), expected(part.size(), 'y');
      std::size_t got_a = 0, got_m = 0;
      ASSERT_EQ(a->read_at(from, part.data(), part.size(), &got_a), 0);
      ASSERT_EQ(m->read_at(from, expected.data(), expected.size(), &got_m), 0);
      ASSERT_EQ(got_a, got_m);
      ASSERT_EQ(part.substr(0, got_a), expected.substr(0, got_m));
    }
    EXPECT_EQ(a->sync(), 0);
    EXPECT_EQ(below.contents("D/F.DAT"), original);
  }
}

TEST(DryRunFileSystemTest, AMissingFileIsMadeInMemoryOnlyAndOnlyForWriting) {
  MemoryFileSystem below;
  DryRunFileSystem dry(below, OpenMode::kReadOnly);
  std::unique_ptr<File> file;
  EXPECT_EQ(dry.open("D/MARR2.DAT", OpenMode::kReadOnly, &file), code::kFileNotFound);
  // A refused open must leave the caller's pointer null.
  EXPECT_EQ(file, nullptr);

  std::unique_ptr<File> made = open_or_fail(dry, "D/marr2.dat", OpenMode::kReadWrite);
  EXPECT_EQ(read_all(*made), "");
  // Writing at 3 in an empty file leaves bytes 0 to 2 unwritten; they must read as zeros.
  ASSERT_EQ(made->write_at(3, "ab", 2), 0);
  std::unique_ptr<File> again = open_or_fail(dry, "D/MARR2.DAT", OpenMode::kReadOnly);
  // The length 5 is given because the text starts with zero bytes, where a plain C string would
  // end.
  EXPECT_EQ(read_all(*again), std::string("\0\0\0ab", 5));
  EXPECT_FALSE(below.exists("D/MARR2.DAT"));
}

TEST(DryRunFileSystemTest, RefusalsBelowAreTheDryRunsAndAFileOpenedForReadingIsNotWritten) {
  MemoryFileSystem memory;
  memory.set_contents("D/INDIV2.DAT", "abc");
  FaultyFileSystem below(memory);
  below.fail(FileOperation::kOpen, code::kPermissionDenied, 1);
  DryRunFileSystem dry(below, OpenMode::kReadOnly);
  std::unique_ptr<File> file;
  EXPECT_EQ(dry.open("D/INDIV2.DAT", OpenMode::kReadWrite, &file), code::kPermissionDenied);
  // Once open, the file below is kept: no second open reaches it.
  ASSERT_EQ(dry.open("D/INDIV2.DAT", OpenMode::kReadWrite, &file), 0);
  const long opens = below.calls(FileOperation::kOpen);
  std::unique_ptr<File> reader = open_or_fail(dry, "D/INDIV2.DAT", OpenMode::kReadOnly);
  EXPECT_EQ(below.calls(FileOperation::kOpen), opens);
  // Both opens share one file, yet the right to write belongs to each open: this one was opened
  // for reading only.
  EXPECT_EQ(reader->write_at(0, "x", 1), code::kBadFileNumber);
  EXPECT_EQ(read_all(*reader), "abc");
}

TEST(DryRunFileSystemTest, APassThatChangesOneRecordHoldsOnlyThatRecordsPages) {
  constexpr int kLength = 92;
  constexpr long kRecords = 2000;
  MemoryFileSystem below;
  std::string bytes(static_cast<std::size_t>(kLength * kRecords), '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7);
  below.set_contents("D/INDIV2.DAT", bytes);
  DryRunFileSystem dry(below, OpenMode::kReadOnly);
  RecordFile file;
  file.open(dry, "D/INDIV2.DAT", kLength, 0);
  // Each record is read and put back, as a real pass does, but only record 1000 differs from what
  // was there.
  for (long n = 2; n <= kRecords; ++n) {
    file.get(n, 0);
    if (n == 1000) file.write_int16(16, 4242, 0);
    file.put(n, 0);
  }
  file.close(0);
  // Record 1000 covers bytes 999 * 92 = 91908 to 91999, which lie within the 512 bytes from 91648
  // to 92159, so a single page is held.
  EXPECT_EQ(dry.held_bytes(), 512u);
  EXPECT_EQ(below.contents("D/INDIV2.DAT"), bytes);
  RecordFile reread;
  reread.open(dry, "D/INDIV2.DAT", kLength, 0);
  reread.get(1000, 0);
  EXPECT_EQ(reread.read_int16(16, 0), 4242);
}

}  // namespace
}  // namespace plaxel
