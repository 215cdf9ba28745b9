/*
 * Runs FaultyFileSystem over the native file system in a temporary directory, so that each test
 * can compare the codes returned with what is really on the disk. The tests arm a fault, make
 * calls that match it and calls that do not, and then check the codes, the counters and the files.
 * Each fail call replaces the fault before it, which lets one test go through several faults in
 * turn.
 */
#include "testing/faulty_file_system.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/failure.h"
#include "platform/native_file_system.h"
#include "testing/scoped_temp_dir.h"

namespace plaxel {
namespace {

class FaultyFileSystemTest : public ::testing::Test {
 protected:
  // Writes one byte to each of A.DAT and B.DAT `rounds` times, alternating,
  // and returns the codes of the writes in order.
  std::vector<int> write_rounds(int rounds) {
    // Both files close on return, so each round of cases opens them afresh; the bytes of earlier
    // cases stay, but the codes do not depend on them.
    std::unique_ptr<File> a, b;
    EXPECT_EQ(faulty.open(dir.data_directory() + "A.DAT", OpenMode::kReadWrite, &a), 0);
    EXPECT_EQ(faulty.open(dir.data_directory() + "B.DAT", OpenMode::kReadWrite, &b), 0);
    std::vector<int> codes;
    for (int i = 0; i < rounds; ++i) {
      codes.push_back(a->write_at(static_cast<std::uint64_t>(i), "a", 1));
      codes.push_back(b->write_at(static_cast<std::uint64_t>(i), "b", 1));
    }
    return codes;
  }

  // Members are built in this order and destroyed in reverse: faulty keeps a reference to posix,
  // so posix must come before it.
  ScopedTempDir dir;
  NativeFileSystem posix;
  FaultyFileSystem faulty{posix};
};

TEST_F(FaultyFileSystemTest, FailsTheNthMatchingCallOnceOrFromThenOn) {
  constexpr int k = code::kDiskFull;
  struct Case {
    long nth;
    bool persistent;
    const char* path_part;
    // Six writes come from three rounds. For nth = 2, persistent, on B.DAT, b1 uses up the
    // countdown, b2 and b3 fail, and the writes to A.DAT all pass, which gives two faults fired.
    std::vector<int> codes;  // a1 b1 a2 b2 a3 b3
    long fired;
  } cases[] = {
      {1, false, "", {k, 0, 0, 0, 0, 0}, 1},
      {3, false, "", {0, 0, k, 0, 0, 0}, 1},
      {2, true, "", {0, k, k, k, k, k}, 5},
      {2, false, "b.dat", {0, 0, 0, k, 0, 0}, 1},  // case does not matter
      {2, true, "B.DAT", {0, 0, 0, k, 0, k}, 2},
      {7, false, "", {0, 0, 0, 0, 0, 0}, 0},
  };
  for (const Case& c : cases) {
    // Arming again resets the fired count and drops a fault still waiting, such as one left by nth
    // = 7, which six writes never reach.
    faulty.fail(FileOperation::kWrite, k, c.nth, c.persistent, c.path_part);
    EXPECT_EQ(write_rounds(3), c.codes) << c.nth << " " << c.path_part;
    EXPECT_EQ(faulty.faults_fired(), c.fired) << c.nth << " " << c.path_part;
  }
}

TEST_F(FaultyFileSystemTest, FailedCallLeavesTheFileAloneAndOtherOperationsPass) {
  // Persistent, so an operation matched by mistake would fail as well; the open, size and sync
  // below must still succeed.
  faulty.fail(FileOperation::kWrite, code::kDeviceIo, 1, true);
  std::unique_ptr<File> f;
  ASSERT_EQ(faulty.open(dir.data_directory() + "A.DAT", OpenMode::kReadWrite, &f), 0);
  EXPECT_EQ(f->write_at(0, "xyz", 3), code::kDeviceIo);
  // Starts at 99 so that the 0 found below must have been stored by the size call, not left over.
  std::uint64_t length = 99;
  EXPECT_EQ(f->size(&length), 0);
  EXPECT_EQ(length, 0u);
  EXPECT_EQ(f->sync(), 0);
  EXPECT_EQ(faulty.calls(FileOperation::kOpen), 1);
  EXPECT_EQ(faulty.calls(FileOperation::kWrite), 1);
  EXPECT_EQ(faulty.calls(FileOperation::kSize), 1);
  EXPECT_EQ(faulty.calls(FileOperation::kSync), 1);
  // Nothing read the file, so this counter must still be 0 while the others moved.
  EXPECT_EQ(faulty.calls(FileOperation::kRead), 0);
}

TEST_F(FaultyFileSystemTest, CheckWritableFailsWhenChosenAndOtherwiseAsksTheWrappedFileSystem) {
  std::filesystem::create_directory(dir.file("MARR2.DAT"));  // the wrapped one says 75
  // The part "name2" matches NAME2.DAT whatever the case. The first check of it uses up the
  // countdown, the one on MARR2.DAT goes to the wrapped file system without counting towards it,
  // the next on NAME2.DAT fails, and the last passes because the fault fires once.
  faulty.fail(FileOperation::kCheckWritable, code::kPermissionDenied, 2, false, "name2");
  EXPECT_EQ(faulty.check_writable(dir.data_directory() + "NAME2.DAT"), 0);
  EXPECT_EQ(faulty.check_writable(dir.data_directory() + "MARR2.DAT"), code::kPathFileAccess);
  EXPECT_EQ(faulty.check_writable(dir.data_directory() + "NAME2.DAT"), code::kPermissionDenied);
  EXPECT_EQ(faulty.check_writable(dir.data_directory() + "NAME2.DAT"), 0);
  EXPECT_EQ(faulty.faults_fired(), 1);
  // All four checks count, whether or not their paths match; faults_fired counts just the one that
  // was made to fail.
  EXPECT_EQ(faulty.calls(FileOperation::kCheckWritable), 4);
  EXPECT_EQ(faulty.calls(FileOperation::kOpen), 0);
  // Asking whether a file can be written must not leave one behind.
  EXPECT_FALSE(dir.exists("NAME2.DAT"));
}

TEST_F(FaultyFileSystemTest, TruncationsDirectoriesAndCanonicalPathsFailByTheirPaths) {
  dir.write("A.DAT", "abc");
  std::unique_ptr<File> f;
  ASSERT_EQ(faulty.open(dir.data_directory() + "A.DAT", OpenMode::kReadWrite, &f), 0);
  faulty.fail(FileOperation::kTruncate, code::kDeviceIo, 1);
  EXPECT_EQ(f->truncate(1), code::kDeviceIo);
  EXPECT_EQ(dir.read("A.DAT"), "abc");

  faulty.fail(FileOperation::kCreateDirectories, code::kPathFileAccess, 1, false, "made");
  // This path does not contain "made", so it passes and leaves the countdown as it was; the next
  // call is then the first match.
  EXPECT_EQ(faulty.create_directories(dir.file("other")), 0);
  EXPECT_EQ(faulty.create_directories(dir.file("made")), code::kPathFileAccess);
  EXPECT_FALSE(dir.exists("made"));

  faulty.fail(FileOperation::kCanonicalPath, code::kDeviceIo, 2);
  std::string canonical;
  EXPECT_EQ(faulty.canonical_path(dir.path(), &canonical), 0);
  EXPECT_EQ(faulty.canonical_path(dir.path(), &canonical), code::kDeviceIo);
  EXPECT_EQ(faulty.calls(FileOperation::kCanonicalPath), 2);
}

TEST_F(FaultyFileSystemTest, FailedOpenCreatesNothing) {
  faulty.fail(FileOperation::kOpen, code::kPermissionDenied, 1);
  std::unique_ptr<File> f;
  EXPECT_EQ(faulty.open(dir.data_directory() + "A.DAT", OpenMode::kReadWrite, &f),
            code::kPermissionDenied);
  EXPECT_EQ(f, nullptr);
  EXPECT_FALSE(dir.exists("A.DAT"));
  // The fault has fired once and disarmed itself, so the same open now reaches the disk and
  // creates the file.
  EXPECT_EQ(faulty.open(dir.data_directory() + "A.DAT", OpenMode::kReadWrite, &f), 0);
  EXPECT_TRUE(dir.exists("A.DAT"));
}

}  // namespace
}  // namespace plaxel
