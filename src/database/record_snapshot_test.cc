#include "database/record_snapshot.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/failure.h"
#include "platform/native_file_system.h"
#include "testing/faulty_file_system.h"
#include "testing/scoped_temp_dir.h"

namespace plaxel {
namespace {

constexpr int kStatement = 7000;

TEST(RecordSnapshotTest, CountsWholeRecordsAndReadsLittleEndianValues) {
  ScopedTempDir dir;
  // Three 4-byte records and two bytes more.
  dir.write("F.DAT", std::string("\x01\x02\x03\x04"
                                 "AB\0C"
                                 "\x2c\x01\xff\xff"
                                 "xy",
                                 14));
  NativeFileSystem fs;
  RecordSnapshot file = RecordSnapshot::read(fs, dir.file("F.DAT"), 4, kStatement);

  EXPECT_EQ(file.byte_length(), 14u);
  EXPECT_EQ(file.record_count(), 3);
  EXPECT_EQ(file.trailing_bytes(), 2);
  EXPECT_TRUE(file.has_record(3));
  EXPECT_FALSE(file.has_record(4));  // the partial record is no record
  EXPECT_FALSE(file.has_record(0));
  EXPECT_EQ(file.uint16_at(1, 1), 0x0201u);
  EXPECT_EQ(file.uint16_at(3, 1), 300u);
  EXPECT_EQ(file.uint16_at(3, 3), 65535u);           // unsigned, never -1
  EXPECT_EQ(file.text_at(2, 1, 4), "AB");            // up to the first NUL
  EXPECT_EQ(file.text_at(1, 2, 3), "\x02\x03\x04");  // no NUL: the whole width
}

TEST(RecordSnapshotTest, BytesBeyondTheEndReadAsZero) {
  RecordSnapshot file(4, {1, 2, 3, 4, 5, 6});
  EXPECT_EQ(file.byte_at(2, 2), 6);
  EXPECT_EQ(file.byte_at(2, 3), 0);     // past the file's end, inside the record
  EXPECT_EQ(file.uint16_at(2, 2), 6u);  // half in, half out
  EXPECT_EQ(file.uint16_at(9, 1), 0u);
  EXPECT_EQ(file.byte_at(1, 5), 0);  // past the record's end: not record 2's byte
  EXPECT_EQ(file.text_at(7, 1, 4), "");
}

TEST(RecordSnapshotTest, FailuresCarryTheFileSystemsCodeAndTheStatement) {
  ScopedTempDir dir;
  std::filesystem::create_directory(dir.file("SUB"));
  dir.write("F.DAT", "abcd");
  NativeFileSystem posix;
  FaultyFileSystem faulty(posix);
  faulty.fail(FileOperation::kRead, code::kDeviceIo, 1);
  struct Case {
    std::string path;
    FileSystem* fs;
    int code;
  };
  const Case cases[] = {
      {dir.file("NOPE/F.DAT"), &posix, code::kPathNotFound},
      {dir.file("MISSING.DAT"), &posix, code::kFileNotFound},
      {dir.file("SUB"), &posix, code::kPathFileAccess},  // a directory is no file
      {dir.file("F.DAT"), &faulty, code::kDeviceIo},
  };
  for (const Case& c : cases) {
    try {
      RecordSnapshot::read(*c.fs, c.path, 4, kStatement);
      ADD_FAILURE() << c.path << " was read";
    } catch (const Failure& failure) {
      EXPECT_EQ(failure.code(), c.code) << c.path;
      EXPECT_EQ(failure.statement(), kStatement) << c.path;
    }
  }
  EXPECT_FALSE(dir.exists("MISSING.DAT"));  // nothing is created
}

}  // namespace
}  // namespace plaxel
