#include "platform/posix_file_system.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "platform/failure.h"
#include "testing/scoped_temp_dir.h"

namespace plaxel {
namespace {

// The DOS form of a host path: every slash a backslash.
std::string dos(std::string path) {
  for (char& c : path)
    if (c == '/') c = '\\';
  return path;
}

class PosixFileSystemTest : public ::testing::Test {
 protected:
  int open(const std::string& path, OpenMode mode) { return fs.open(path, mode, &file); }

  ScopedTempDir dir;
  PosixFileSystem fs;
  std::unique_ptr<File> file;
};

TEST_F(PosixFileSystemTest, BackslashesSeparateAndEachComponentMatchesWithoutCase) {
  std::filesystem::create_directory(dir.file("Paf"));
  dir.write("Paf/MARR2.DAT", "married");

  ASSERT_EQ(open(dos(dir.path()) + "\\pAF\\marr2.dat", OpenMode::kReadWrite), 0);
  ASSERT_EQ(file->write_at(0, "M", 1), 0);
  file.reset();
  EXPECT_EQ(dir.read("Paf/MARR2.DAT"), "Married");

  // A missing file is created under the name as given, in the matched folder.
  ASSERT_EQ(open(dos(dir.path()) + "\\PAF\\name2.dat", OpenMode::kReadWrite), 0);
  file.reset();
  EXPECT_TRUE(dir.exists("Paf/name2.dat"));
  EXPECT_FALSE(dir.exists("PAF"));
}

// The program opens its files under upper-case names in some steps and
// lower-case ones in others; where the directory holds the name in more than
// one letter case, every form must still reach one and the same file.
TEST_F(PosixFileSystemTest, EveryLetterCaseOfAFileNameReachesTheSameFile) {
  dir.write("name2.dat", "lower");
  dir.write("NAME2.DAT", "upper");
  dir.write("Name2.Dat", "mixed");
  for (const char* name : {"NAME2.DAT", "name2.dat", "Name2.Dat", "nAME2.dat"}) {
    ASSERT_EQ(open(dir.data_directory() + name, OpenMode::kReadOnly), 0) << name;
    char bytes[5];
    std::size_t done = 0;
    ASSERT_EQ(file->read_at(0, bytes, 5, &done), 0) << name;
    EXPECT_EQ(std::string(bytes, done), "upper") << name;
  }
}

TEST_F(PosixFileSystemTest, OpenFailuresHaveTheirCodes) {
  std::filesystem::create_directory(dir.file("SUB"));
  dir.write("PLAIN.DAT", "");
  struct Case {
    std::string path;
    OpenMode mode;
    int code;
  } cases[] = {
      {"INDIV2.DAT", OpenMode::kReadOnly, code::kFileNotFound},
      {"NOWHERE\\INDIV2.DAT", OpenMode::kReadOnly, code::kPathNotFound},
      {"NOWHERE\\INDIV2.DAT", OpenMode::kReadWrite, code::kPathNotFound},
      {"PLAIN.DAT\\INDIV2.DAT", OpenMode::kReadOnly, code::kPathNotFound},
      {"SUB", OpenMode::kReadOnly, code::kPathFileAccess},
      {"sub", OpenMode::kReadWrite, code::kPathFileAccess},
  };
  for (const Case& c : cases) {
    file.reset();
    EXPECT_EQ(open(dir.data_directory() + c.path, c.mode), c.code) << c.path;
    EXPECT_EQ(file, nullptr) << c.path;
  }
  EXPECT_FALSE(dir.exists("NOWHERE"));
  EXPECT_FALSE(dir.exists("INDIV2.DAT"));  // a read-only open creates nothing
}

TEST_F(PosixFileSystemTest, SecondReadWriteOpenIsRefusedUntilTheFirstCloses) {
  std::string path = dir.data_directory() + "INDIV2.DAT";
  ASSERT_EQ(open(path, OpenMode::kReadWrite), 0);
  std::unique_ptr<File> second;
  EXPECT_EQ(fs.open(dir.data_directory() + "indiv2.dat", OpenMode::kReadWrite, &second),
            code::kPermissionDenied);
  // Reading alone takes no lock, so the existence test still passes.
  EXPECT_EQ(fs.open(path, OpenMode::kReadOnly, &second), 0);
  second.reset();
  file.reset();
  EXPECT_EQ(fs.open(path, OpenMode::kReadWrite, &second), 0);
}

TEST_F(PosixFileSystemTest, ReadAtTheEndDeliversFewerBytesAndWritesExtend) {
  dir.write("F.DAT", "abcdef");
  ASSERT_EQ(open(dir.data_directory() + "F.DAT", OpenMode::kReadWrite), 0);
  char bytes[8] = {};
  std::size_t done = 99;
  ASSERT_EQ(file->read_at(4, bytes, 8, &done), 0);
  EXPECT_EQ(std::string(bytes, done), "ef");
  ASSERT_EQ(file->read_at(40, bytes, 8, &done), 0);
  EXPECT_EQ(done, 0u);

  ASSERT_EQ(file->write_at(6, "gh", 2), 0);
  std::uint64_t length = 0;
  ASSERT_EQ(file->size(&length), 0);
  EXPECT_EQ(length, 8u);
  EXPECT_EQ(file->sync(), 0);
  file.reset();
  EXPECT_EQ(dir.read("F.DAT"), "abcdefgh");
}

// A file-size limit makes the kernel take the part of a write below it and
// refuse the rest, as a disk that fills up in the middle of a write does.
TEST_F(PosixFileSystemTest, AWriteRefusedPartWayIsTakenBackWholly) {
  struct Case {
    const char* name;
    rlim_t limit;  // bytes the file may reach
    std::uint64_t offset;
    const char* bytes;
    int code;
    const char* after;
  } cases[] = {
      {"in place, across the limit", 6, 2, "abcdef", code::kDiskFull, "0123456789"},
      {"appending, across the limit", 12, 8, "abcdef", code::kDiskFull, "0123456789"},
      {"appending, at the limit", 10, 10, "abc", code::kDiskFull, "0123456789"},
      {"below the limit", 12, 9, "ab", 0, "012345678ab"},
  };
  for (const Case& c : cases) {
    dir.write("F.DAT", "0123456789");
    pid_t pid = ::fork();
    if (pid == 0) {
      // The limit must come back as EFBIG, not as the signal that ends the
      // process by default.
      ::signal(SIGXFSZ, SIG_IGN);
      struct rlimit limit = {c.limit, c.limit};
      if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(90);
      std::unique_ptr<File> f;
      if (fs.open(dir.data_directory() + "F.DAT", OpenMode::kReadWrite, &f) != 0) ::_exit(91);
      ::_exit(f->write_at(c.offset, c.bytes, std::strlen(c.bytes)));
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status)) << c.name;
    EXPECT_EQ(WEXITSTATUS(status), c.code) << c.name;
    EXPECT_EQ(dir.read("F.DAT"), c.after) << c.name;
  }
}

TEST_F(PosixFileSystemTest, ErrnoValuesBecomeFailureCodes) {
  std::string existing_dir = dir.path() + "/F.DAT";
  std::string missing_dir = dir.path() + "/NOWHERE/F.DAT";
  struct Case {
    int error;
    std::string path;
    bool opening;
    int code;
  } cases[] = {
      {ENOENT, existing_dir, true, code::kFileNotFound},
      {ENOENT, missing_dir, true, code::kPathNotFound},
      {ENOENT, existing_dir, false, code::kDeviceIo},  // a file that vanished mid-read
      {ENOTDIR, existing_dir, true, code::kPathNotFound},
      {EACCES, existing_dir, true, code::kPathFileAccess},
      {EPERM, existing_dir, false, code::kPathFileAccess},
      {EROFS, existing_dir, false, code::kPathFileAccess},
      {EISDIR, existing_dir, true, code::kPathFileAccess},
      {EWOULDBLOCK, existing_dir, true, code::kPermissionDenied},
      {ETXTBSY, existing_dir, true, code::kPermissionDenied},
      {ENOSPC, existing_dir, false, code::kDiskFull},
      {EDQUOT, existing_dir, false, code::kDiskFull},
      {EFBIG, existing_dir, false, code::kDiskFull},
      {EIO, existing_dir, false, code::kDeviceIo},
      {EMFILE, existing_dir, true, code::kTooManyFiles},
      {ENFILE, existing_dir, true, code::kTooManyFiles},
      {ENAMETOOLONG, existing_dir, true, code::kBadFileName},
      {ENOMEM, existing_dir, false, code::kOutOfMemory},
      {EXDEV, existing_dir, false, code::kDeviceIo},  // anything else
  };
  for (const Case& c : cases)
    EXPECT_EQ(failure_code_for(c.error, c.path, c.opening), c.code)
        << "errno " << c.error << " opening " << c.opening;
}

}  // namespace
}  // namespace plaxel
