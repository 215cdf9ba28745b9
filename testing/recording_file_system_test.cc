#include "testing/recording_file_system.h"

#include <gtest/gtest.h>

#include <string>

#include "database/record_file.h"
#include "platform/failure.h"
#include "platform/posix_file_system.h"
#include "testing/faulty_file_system.h"
#include "testing/scoped_temp_dir.h"

namespace plaxel {
namespace {

TEST(RecordingFileSystemTest, LogsEachSuccessfulCallWithItsFileAndOffset) {
  ScopedTempDir dir;
  dir.write("A.DAT", std::string(30, 'a'));
  PosixFileSystem posix;
  FaultyFileSystem faulty(posix);
  RecordingFileSystem fs(faulty);
  RecordFile file;

  file.open(fs, dir.file("A.DAT"), 10, 1);
  file.get(3, 1);
  file.put(2, 1);
  file.close(1);  // flushes what was written
  file.open(fs, dir.file("B.DAT"), 5, 1);
  file.get(1, 1);
  file.open(fs, dir.file("A.DAT"), 10, 1);
  faulty.fail(FileOperation::kRead, code::kDeviceIo, 1);
  EXPECT_THROW(file.get(1, 1), Failure);
  file.close(1);

  ASSERT_EQ(fs.paths().size(), 2u);
  EXPECT_EQ(fs.paths()[0], dir.file("A.DAT"));
  EXPECT_EQ(fs.paths()[1], dir.file("B.DAT"));
  ASSERT_EQ(fs.events().size(), 4u);
  const auto& e = fs.events();
  EXPECT_TRUE(e[0].kind == IoKind::kRead && e[0].file == 0 && e[0].offset == 20 &&
              e[0].count == 10);
  EXPECT_TRUE(e[1].kind == IoKind::kWrite && e[1].file == 0 && e[1].offset == 10);
  EXPECT_TRUE(e[2].kind == IoKind::kSync && e[2].file == 0);
  EXPECT_TRUE(e[3].kind == IoKind::kRead && e[3].file == 1 && e[3].offset == 0 && e[3].count == 5);
  EXPECT_EQ(fs.count(IoKind::kRead), 2);
  EXPECT_EQ(fs.count(IoKind::kWrite), 1);
  EXPECT_EQ(fs.count(IoKind::kSync), 1);

  // A check reaches the wrapped file system and logs nothing.
  faulty.fail(FileOperation::kCheckWritable, code::kPathFileAccess, 1);
  EXPECT_EQ(fs.check_writable(dir.file("A.DAT")), code::kPathFileAccess);
  EXPECT_EQ(faulty.calls(FileOperation::kCheckWritable), 1);
  EXPECT_EQ(fs.events().size(), 4u);
}

}  // namespace
}  // namespace plaxel
