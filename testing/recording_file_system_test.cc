/*
 * Checks the recorder's log and callback against real files in a temporary directory. Calls pass
 * from the recorder to a fault injector and on to the native file system, so a test can compare
 * the log with both the injected failures and the bytes on disk. One test drives a RecordFile and
 * checks the whole sequence of calls; the other uses File handles directly and stops a call from
 * the callback.
 */
#include "testing/recording_file_system.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "database/record_file.h"
#include "platform/failure.h"
#include "platform/native_file_system.h"
#include "testing/faulty_file_system.h"
#include "testing/scoped_temp_dir.h"

namespace plaxel {
namespace {

// The order of the members matters: each file system refers to the one declared before it, so it
// must be built later and destroyed earlier.
class RecordingFileSystemTest : public ::testing::Test {
 protected:
  ScopedTempDir dir;
  NativeFileSystem posix;
  FaultyFileSystem faulty{posix};
  RecordingFileSystem fs{faulty};
};

TEST_F(RecordingFileSystemTest, LogsEveryCallWithItsFileModeOffsetAndResult) {
  // Three records of 10 bytes. Record n starts at (n - 1) * 10, so record 3 is logged at offset 20
  // and record 2 at 10.
  dir.write("A.DAT", std::string(30, 'a'));
  RecordFile file;
  file.open(fs, dir.file("A.DAT"), 10, 1);
  file.record_count(1);
  file.get(3, 1);
  file.put(3, 1);  // what it replaces is known from the get
  file.put(2, 1);  // not read before
  file.close(1);   // flushes what was written
  std::unique_ptr<File> missing;
  EXPECT_EQ(fs.open(dir.file("b.dat"), OpenMode::kReadOnly, &missing), code::kFileNotFound);
  EXPECT_EQ(fs.open(dir.file("b.dat"), OpenMode::kReadShared, &missing), code::kFileNotFound);
  file.open(fs, dir.file("A.DAT"), 10, 1);
  // Set after the second open, so the read it fails is the one made by get(1), logged as
  // "read@0!57".
  faulty.fail(FileOperation::kRead, code::kDeviceIo, 1);
  EXPECT_THROW(file.get(1, 1), Failure);
  file.abandon();

  // Failed opens enter the path list too, while opening a path again adds nothing.
  ASSERT_EQ(fs.paths().size(), 2u);
  EXPECT_EQ(fs.paths()[0], dir.file("A.DAT"));
  EXPECT_EQ(fs.paths()[1], dir.file("b.dat"));
  EXPECT_EQ(fs.calls_on("a.dat"),
            "open(rw) size read@20 overwrite@20 write@10 sync close open(rw) read@0!57 close");
  EXPECT_EQ(fs.calls_on("B.DAT"), "open(r)!53 open(rs)!53");
  EXPECT_EQ(fs.calls_on("DAT"), "") << "only the whole last component names a file";

  const std::vector<IoEvent>& e = fs.events();
  // Seven calls from the first use of A.DAT, two failed opens of b.dat and three calls from the
  // second use. That puts the first failed open at index 7.
  ASSERT_EQ(e.size(), 12u);
  EXPECT_TRUE(e[0].kind == IoKind::kOpen && e[0].file == 0 && e[0].mode == OpenMode::kReadWrite);
  EXPECT_TRUE(e[2].kind == IoKind::kRead && e[2].offset == 20 && e[2].count == 10);
  EXPECT_TRUE(e[3].kind == IoKind::kOverwrite && e[3].offset == 20 && e[3].count == 10);
  EXPECT_TRUE(e[4].kind == IoKind::kWrite && e[4].offset == 10 && e[4].count == 10);
  EXPECT_TRUE(e[7].kind == IoKind::kOpen && e[7].file == 1 && e[7].mode == OpenMode::kReadOnly &&
              e[7].result == code::kFileNotFound);
  EXPECT_TRUE(fs.is_on(e[7], "B.dat"));
  // Failed calls count as well: two of the four opens and one of the two reads did not succeed.
  EXPECT_EQ(fs.count(IoKind::kOpen), 4);
  EXPECT_EQ(fs.count(IoKind::kRead), 2);
  EXPECT_EQ(fs.count(IoKind::kClose), 2);
  EXPECT_EQ(dir.read("A.DAT"), std::string(30, 'a')) << "every call reached the file";

  // A check reaches the wrapped file system and is logged with its answer.
  faulty.fail(FileOperation::kCheckWritable, code::kPathFileAccess, 1);
  EXPECT_EQ(fs.check_writable(dir.file("A.DAT")), code::kPathFileAccess);
  EXPECT_EQ(fs.check_writable(dir.file("c.dat")), 0);
  EXPECT_EQ(faulty.calls(FileOperation::kCheckWritable), 2);
  // The log of A.DAT still holds the earlier calls, so only the word after the last space is
  // compared.
  EXPECT_EQ(fs.calls_on("A.DAT").substr(fs.calls_on("A.DAT").rfind(' ') + 1), "check!75");
  EXPECT_EQ(fs.calls_on("C.DAT"), "check");
  EXPECT_EQ(fs.paths().size(), 3u);

  fs.clear();
  EXPECT_TRUE(fs.events().empty());
  // Clearing removes events but keeps paths, so the index held by a file still open remains valid.
  EXPECT_EQ(fs.paths().size(), 3u);
}

TEST_F(RecordingFileSystemTest, TheCallbackHearsEachCallBeforeItIsMadeAndMayStopIt) {
  dir.write("A.DAT", "0123456789");
  std::vector<std::string> seen;  // the file's bytes as each write is about to be made
  // Looks at the file through the directory helper, not through fs, so the look itself is neither
  // logged nor reported to the callback.
  fs.set_callback([&](const IoEvent& event) {
    if (event.kind == IoKind::kWrite || event.kind == IoKind::kOverwrite)
      seen.push_back(dir.read("A.DAT"));
    if (event.kind == IoKind::kSync) throw std::runtime_error("stopped");
  });
  std::unique_ptr<File> file;
  ASSERT_EQ(fs.open(dir.file("A.DAT"), OpenMode::kReadWrite, &file), 0);
  ASSERT_EQ(file->write_at(0, "ab", 2), 0);
  ASSERT_EQ(file->overwrite_at(2, "cd", 2, "23", 2), 0);
  EXPECT_THROW(file->sync(), std::runtime_error);
  // The callback refers to locals of this test, while fs outlives them, so it is removed before
  // they go.
  fs.set_callback(nullptr);
  file.reset();

  // The second entry already has "ab" but not yet "cd", which shows that the callback runs between
  // the two writes.
  EXPECT_EQ(seen, (std::vector<std::string>{"0123456789", "ab23456789"}));
  EXPECT_EQ(dir.read("A.DAT"), "abcd456789");
  EXPECT_EQ(fs.calls_on("A.DAT"), "open(rw) write@0 overwrite@2 close")
      << "the stopped sync never reached the file system";
  EXPECT_EQ(faulty.calls(FileOperation::kSync), 0);
}

}  // namespace
}  // namespace plaxel
