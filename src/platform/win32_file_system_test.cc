#include "platform/win32_file_system.h"

#include <gtest/gtest.h>

#define WIN32_LEAN_AND_MEAN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "platform/failure.h"
#include "platform/win32_text.h"
#include "testing/scoped_temp_dir.h"

namespace plaxel {
namespace {

class Win32FileSystemTest : public ::testing::Test {
 protected:
  int open(const std::string& path, OpenMode mode) { return fs.open(path, mode, &file); }
  // The whole file through a second open, as another program reads it.
  std::string read_all(const std::string& path) {
    std::unique_ptr<File> reader;
    if (fs.open(path, OpenMode::kReadOnly, &reader) != 0) return "<cannot open>";
    char bytes[64];
    std::size_t done = 0;
    if (reader->read_at(0, bytes, sizeof bytes, &done) != 0) return "<cannot read>";
    return std::string(bytes, done);
  }

  ScopedTempDir dir;
  Win32FileSystem fs;
  std::unique_ptr<File> file;
};

TEST_F(Win32FileSystemTest, DriveLettersBackslashesAndAnyLetterCaseReachTheFile) {
  std::filesystem::create_directory(dir.file("Paf"));
  dir.write("Paf/MARR2.DAT", "married");
  // The temporary folder is a drive-letter path (C:\...), as users type.
  ASSERT_EQ(dir.path().substr(1, 2), ":\\");

  ASSERT_EQ(open(dir.data_directory() + "pAF\\marr2.dat", OpenMode::kReadWrite), 0);
  ASSERT_EQ(file->write_at(0, "M", 1), 0);
  file.reset();
  EXPECT_EQ(dir.read("Paf/MARR2.DAT"), "Married");
  EXPECT_EQ(read_all(dir.path() + "/PAF/Marr2.Dat"), "Married");  // slashes too

  // A missing file is created under the name as given; reading creates nothing.
  EXPECT_EQ(open(dir.data_directory() + "PAF\\NAME2.DAT", OpenMode::kReadOnly),
            code::kFileNotFound);
  EXPECT_EQ(open(dir.data_directory() + "PAF\\NAME2.DAT", OpenMode::kReadShared),
            code::kFileNotFound);
  EXPECT_FALSE(dir.exists("Paf/NAME2.DAT"));
  ASSERT_EQ(open(dir.data_directory() + "PAF\\Name2.dat", OpenMode::kReadWrite), 0);
  file.reset();
  EXPECT_EQ(std::filesystem::directory_iterator(dir.file("Paf"))->path().filename().string() + "," +
                std::next(std::filesystem::directory_iterator(dir.file("Paf")))
                    ->path()
                    .filename()
                    .string(),
            "MARR2.DAT,Name2.dat");
}

// Paths reach the file system as UTF-8 and Windows as UTF-16: an accented
// directory is the directory of that name, not one of its bytes read in
// some code page.
TEST_F(Win32FileSystemTest, AccentedNamesAreUtf8TextAndReachWindowsAsSuch) {
  const std::wstring accented = L"G\u00e9n\u00e9alogie";
  ASSERT_TRUE(CreateDirectoryW((std::filesystem::path(dir.path()) / accented).c_str(), nullptr));
  const std::string utf8 =
      "G\xC3\xA9n\xC3\xA9"
      "alogie";
  ASSERT_EQ(open(dir.data_directory() + utf8 + "\\INDIV2.DAT", OpenMode::kReadWrite), 0);
  ASSERT_EQ(file->write_at(0, "x", 1), 0);
  file.reset();
  EXPECT_TRUE(
      std::filesystem::exists(std::filesystem::path(dir.path()) / accented / L"INDIV2.DAT"));
  std::wstring back;
  ASSERT_TRUE(utf8_to_utf16(utf8, &back));
  EXPECT_EQ(back, accented);
  EXPECT_EQ(utf16_to_utf8(accented), utf8);
  // Bytes that are no UTF-8 name no file.
  EXPECT_EQ(open(dir.data_directory() + "G\x82n\x82"
                                        "alogie\\INDIV2.DAT",
                 OpenMode::kReadWrite),
            code::kBadFileName);
  EXPECT_EQ(fs.check_writable(dir.data_directory() + "\xFF.DAT"), code::kBadFileName);
}

TEST_F(Win32FileSystemTest, OpenFailuresHaveTheirCodesAndCreateNothing) {
  std::filesystem::create_directory(dir.file("SUB"));
  dir.write("PLAIN.DAT", "");
  dir.write("FIXED.DAT", "read-only");
  std::wstring fixed = std::filesystem::path(dir.file("FIXED.DAT")).wstring();
  ASSERT_TRUE(SetFileAttributesW(fixed.c_str(), FILE_ATTRIBUTE_READONLY));
  struct Case {
    std::string path;
    OpenMode mode;
    int code;
  } cases[] = {
      {"INDIV2.DAT", OpenMode::kReadOnly, code::kFileNotFound},
      {"NOWHERE\\INDIV2.DAT", OpenMode::kReadOnly, code::kPathNotFound},
      {"NOWHERE\\INDIV2.DAT", OpenMode::kReadShared, code::kPathNotFound},
      {"NOWHERE\\INDIV2.DAT", OpenMode::kReadWrite, code::kPathNotFound},
      {"PLAIN.DAT\\INDIV2.DAT", OpenMode::kReadOnly, code::kPathNotFound},
      {"PLAIN.DAT\\INDIV2.DAT", OpenMode::kReadWrite, code::kPathNotFound},
      {"SUB", OpenMode::kReadOnly, code::kPathFileAccess},
      {"sub", OpenMode::kReadWrite, code::kPathFileAccess},
      {"FIXED.DAT", OpenMode::kReadWrite, code::kPathFileAccess},
  };
  for (const Case& c : cases) {
    file.reset();
    EXPECT_EQ(open(dir.data_directory() + c.path, c.mode), c.code) << c.path;
    EXPECT_EQ(file, nullptr) << c.path;
  }
  // A device name opens the device, which is no database file.
  EXPECT_EQ(open("NUL", OpenMode::kReadOnly), code::kFileNotFound);
  EXPECT_EQ(open(dir.data_directory() + "NUL", OpenMode::kReadWrite), code::kFileNotFound);
  EXPECT_FALSE(dir.exists("NOWHERE"));
  EXPECT_FALSE(dir.exists("INDIV2.DAT"));
  // Reading a read-only file is fine.
  EXPECT_EQ(read_all(dir.data_directory() + "FIXED.DAT"), "read-only");
  SetFileAttributesW(fixed.c_str(), FILE_ATTRIBUTE_NORMAL);  // so the folder can go
}

// The locks keep other holders of a lock out, as flock does on Linux, and
// nobody else: the locked byte lies beyond the end of the file, so another
// program still reads (and could write) every byte of it.
TEST_F(Win32FileSystemTest, LocksRefuseOtherLockHoldersButNoReader) {
  dir.write("INDIV2.DAT", "individuals");
  const std::string path = dir.data_directory() + "INDIV2.DAT";
  const std::string other_case = dir.data_directory() + "indiv2.dat";
  std::unique_ptr<File> second;

  ASSERT_EQ(open(path, OpenMode::kReadWrite), 0);
  // No byte the file could ever hold is locked (wine, unlike Windows, lets a
  // locked byte be read, so this is asked of the locks themselves).
  HANDLE other =
      CreateFileW(std::filesystem::path(dir.file("INDIV2.DAT")).c_str(), GENERIC_READ,
                  FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(other, INVALID_HANDLE_VALUE);
  OVERLAPPED from_zero{};
  EXPECT_TRUE(LockFileEx(other, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 0,
                         0x40000000, &from_zero));  // 4 EiB
  CloseHandle(other);
  EXPECT_EQ(fs.open(other_case, OpenMode::kReadWrite, &second), code::kPermissionDenied);
  EXPECT_EQ(fs.open(other_case, OpenMode::kReadShared, &second), code::kPermissionDenied);
  EXPECT_EQ(second, nullptr);
  EXPECT_EQ(read_all(path), "individuals");
  ASSERT_EQ(file->write_at(0, "I", 1), 0);
  EXPECT_EQ(read_all(path), "Individuals");
  file.reset();

  // Shared locks go together and keep the exclusive one out.
  ASSERT_EQ(open(path, OpenMode::kReadShared), 0);
  ASSERT_EQ(fs.open(other_case, OpenMode::kReadShared, &second), 0);
  std::unique_ptr<File> third;
  EXPECT_EQ(fs.open(path, OpenMode::kReadWrite, &third), code::kPermissionDenied);
  EXPECT_EQ(third, nullptr);
  file.reset();
  EXPECT_EQ(fs.open(path, OpenMode::kReadWrite, &third), code::kPermissionDenied);
  second.reset();
  EXPECT_EQ(fs.open(path, OpenMode::kReadWrite, &third), 0);
}

TEST_F(Win32FileSystemTest, ReadAtTheEndDeliversFewerBytesAndWritesExtend) {
  dir.write("F.DAT", "abcdef");
  ASSERT_EQ(open(dir.data_directory() + "F.DAT", OpenMode::kReadWrite), 0);
  char bytes[8] = {};
  std::size_t done = 99;
  ASSERT_EQ(file->read_at(4, bytes, 8, &done), 0);
  EXPECT_EQ(std::string(bytes, done), "ef");
  ASSERT_EQ(file->read_at(40, bytes, 8, &done), 0);
  EXPECT_EQ(done, 0u);

  ASSERT_EQ(file->write_at(6, "gh", 2), 0);
  ASSERT_EQ(file->overwrite_at(0, "AB", 2, "ab", 2), 0);
  std::uint64_t length = 0;
  ASSERT_EQ(file->size(&length), 0);
  EXPECT_EQ(length, 8u);
  EXPECT_EQ(file->sync(), 0);
  file.reset();
  EXPECT_EQ(dir.read("F.DAT"), "ABcdefgh");

  // A file opened for reading has nothing to flush.
  ASSERT_EQ(open(dir.data_directory() + "F.DAT", OpenMode::kReadOnly), 0);
  EXPECT_EQ(file->sync(), 0);
}

// ctest runs this one under a file-size limit of PLAXEL_FILE_SIZE_LIMIT
// bytes (ulimit -f, with SIGXFSZ ignored; see CMakeLists.txt). wine then
// takes the part of a write below the limit and refuses the rest, as a disk
// that fills up in the middle of a write does.
TEST_F(Win32FileSystemTest, AWriteRefusedPartWayIsTakenBackWholly) {
  const char* limit_text = std::getenv("PLAXEL_FILE_SIZE_LIMIT");
  if (limit_text == nullptr) GTEST_SKIP() << "runs under a file-size limit only";
  const std::uint64_t limit = std::stoull(limit_text);
  const std::string original(limit - 10, 'o');
  struct Case {
    const char* name;
    std::uint64_t offset;
    const char* bytes;
    bool refused;
    std::string after;
  } cases[] = {
      {"in place, across the limit", limit - 14, "abcdefghijklmnop", true, original},
      {"appending, across the limit", limit - 10, "abcdefghijklmnop", true, original},
      {"appending, at the limit", limit, "abc", true, original},
      {"below the limit", limit - 10, "ab", false, original + "ab"},
  };
  for (const Case& c : cases) {
    dir.write("F.DAT", original);
    ASSERT_EQ(open(dir.data_directory() + "F.DAT", OpenMode::kReadWrite), 0) << c.name;
    const int code = file->write_at(c.offset, c.bytes, std::strlen(c.bytes));
    file.reset();
    if (c.refused) {
      // Windows says ERROR_DISK_FULL; wine reports the limit as a device
      // failure.
      EXPECT_TRUE(code == code::kDiskFull || code == code::kDeviceIo) << c.name << ": " << code;
    } else {
      EXPECT_EQ(code, 0) << c.name;
    }
    EXPECT_EQ(dir.read("F.DAT"), c.after) << c.name;
  }
}

// A directory can be typed up to the line's 255 characters, and the file's
// name comes after it: beyond Windows' ordinary limit of 260.
TEST_F(Win32FileSystemTest, PathsBeyondTheOrdinaryLengthLimitReachTheirFiles) {
  std::wstring deep = L"\\\\?\\" + std::filesystem::path(dir.path()).wstring();
  std::string typed = dir.path();
  while (typed.size() < 250) {
    deep += L"\\" + std::wstring(40, L'd');
    typed += "\\" + std::string(40, 'd');
    ASSERT_TRUE(CreateDirectoryW(deep.c_str(), nullptr));
  }
  const std::string path = typed + "\\INDIV2.DAT";
  ASSERT_GT(path.size(), static_cast<std::size_t>(MAX_PATH));
  EXPECT_EQ(fs.check_writable(path), 0);
  ASSERT_EQ(open(path, OpenMode::kReadWrite), 0);
  ASSERT_EQ(file->write_at(0, "deep", 4), 0);
  file.reset();
  EXPECT_EQ(read_all(path), "deep");
  EXPECT_EQ(fs.check_writable(path), 0);
  // The folder is removed with prefixed names, which std::filesystem lacks here.
  ASSERT_TRUE(DeleteFileW((deep + L"\\INDIV2.DAT").c_str()));
  while (deep.size() > 4 + std::filesystem::path(dir.path()).wstring().size()) {
    RemoveDirectoryW(deep.c_str());
    deep.resize(deep.find_last_of(L'\\'));
  }
}

TEST(Win32HostPathTest, PathsBeyondTheLimitAreMadeAbsoluteAndPrefixed) {
  const std::wstring folder(60, L'f');
  const std::wstring deep = L"C:\\" + folder + L"\\" + folder + L"\\" + folder + L"\\" + folder;
  struct Case {
    std::wstring path;
    std::wstring host;
  } cases[] = {
      {L"C:\\PAF\\DATA\\INDIV2.DAT", L"C:\\PAF\\DATA\\INDIV2.DAT"},  // as typed
      {L"paf/indiv2.dat", L"paf/indiv2.dat"},
      {deep + L"\\INDIV2.DAT", L"\\\\?\\" + deep + L"\\INDIV2.DAT"},
      {deep + L"/./x/../INDIV2.DAT", L"\\\\?\\" + deep + L"\\INDIV2.DAT"},
      {L"\\\\server\\share\\" + folder + L"\\" + folder + L"\\" + folder + L"\\" + folder,
       L"\\\\?\\UNC\\server\\share\\" + folder + L"\\" + folder + L"\\" + folder + L"\\" + folder},
      {L"\\\\?\\" + deep, L"\\\\?\\" + deep},  // prefixed already
  };
  for (const Case& c : cases) EXPECT_EQ(win32_host_path(c.path), c.host) << utf16_to_utf8(c.path);
}

TEST_F(Win32FileSystemTest, CheckWritableAnswersAsOpenWouldAndChangesNothing) {
  std::filesystem::create_directory(dir.file("SUB"));
  dir.write("PLAIN.DAT", "plain");
  dir.write("FIXED.DAT", "read-only");
  std::wstring fixed = std::filesystem::path(dir.file("FIXED.DAT")).wstring();
  ASSERT_TRUE(SetFileAttributesW(fixed.c_str(), FILE_ATTRIBUTE_READONLY));
  const auto written_before = std::filesystem::last_write_time(dir.file("PLAIN.DAT"));
  struct Case {
    std::string name;
    int code;
  } cases[] = {
      {"PLAIN.DAT", 0},
      {"plain.dat", 0},
      {"MISSING.DAT", 0},  // its folder takes new files
      {"FIXED.DAT", code::kPathFileAccess},
      {"SUB", code::kPathFileAccess},
      {"NOWHERE\\F.DAT", code::kPathNotFound},
      {"PLAIN.DAT\\F.DAT", code::kPathNotFound},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(fs.check_writable(dir.data_directory() + c.name), c.code) << c.name;
    EXPECT_EQ(fs.check_writable(dir.data_directory() + c.name), c.code) << c.name << ", again";
  }
  EXPECT_FALSE(dir.exists("MISSING.DAT"));
  EXPECT_FALSE(dir.exists("NOWHERE"));
  EXPECT_EQ(dir.read("PLAIN.DAT"), "plain");
  EXPECT_TRUE(std::filesystem::last_write_time(dir.file("PLAIN.DAT")) == written_before);
  // The check takes no lock and looks at none: open answers for the locks.
  ASSERT_EQ(open(dir.data_directory() + "PLAIN.DAT", OpenMode::kReadWrite), 0);
  EXPECT_EQ(fs.check_writable(dir.data_directory() + "PLAIN.DAT"), 0);
  std::unique_ptr<File> second;
  EXPECT_EQ(fs.open(dir.data_directory() + "PLAIN.DAT", OpenMode::kReadWrite, &second),
            code::kPermissionDenied);
  SetFileAttributesW(fixed.c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST_F(Win32FileSystemTest, TruncateCutsTheFileAndNeverLengthensIt) {
  dir.write("F.DAT", "0123456789");
  ASSERT_EQ(open(dir.data_directory() + "F.DAT", OpenMode::kReadWrite), 0);
  ASSERT_EQ(file->truncate(4), 0);
  EXPECT_EQ(read_all(dir.file("F.DAT")), "0123");
  ASSERT_EQ(file->truncate(40), 0);
  EXPECT_EQ(read_all(dir.file("F.DAT")), "0123");
  // A file opened for reading only is not cut.
  std::unique_ptr<File> reader;
  ASSERT_EQ(fs.open(dir.file("F.DAT"), OpenMode::kReadOnly, &reader), 0);
  EXPECT_NE(reader->truncate(1), 0);
  EXPECT_EQ(read_all(dir.file("F.DAT")), "0123");
}

TEST_F(Win32FileSystemTest, CreateDirectoriesMakesWhatIsMissingAndKeepsWhatIsThere) {
  const std::string deep = dir.data_directory() + "state\\plaxel\\db";
  ASSERT_EQ(fs.create_directories(deep), 0);
  EXPECT_TRUE(std::filesystem::is_directory(dir.file("state/plaxel/db")));
  dir.write("state/plaxel/db/kept", "kept");
  EXPECT_EQ(fs.create_directories(deep + "\\"), 0);
  EXPECT_EQ(dir.read("state/plaxel/db/kept"), "kept");
  EXPECT_EQ(fs.create_directories(dir.file("state/plaxel/db/kept")), code::kPathNotFound);
  EXPECT_EQ(fs.create_directories(dir.file("state/plaxel/db/kept/below")), code::kPathNotFound);
}

TEST_F(Win32FileSystemTest, EveryPathToADirectoryHasTheSameCanonicalPath) {
  std::filesystem::create_directories(dir.file("Family/Tree"));
  std::string expected;
  ASSERT_EQ(fs.canonical_path(dir.file("Family/Tree"), &expected), 0);
  EXPECT_EQ(expected.substr(1, 2), ":\\");
  EXPECT_NE(expected.back(), '\\');
  EXPECT_EQ(expected.substr(expected.size() - 12), "\\Family\\Tree");
  for (const std::string& path : {dir.data_directory() + "FAMILY\\tree\\",
                                  dir.file("Family/./Tree/../Tree"), dir.file("family/TREE")}) {
    std::string canonical;
    ASSERT_EQ(fs.canonical_path(path, &canonical), 0) << path;
    EXPECT_EQ(canonical, expected) << path;
  }
  std::string canonical = "untouched";
  EXPECT_EQ(fs.canonical_path(dir.file("missing"), &canonical), code::kFileNotFound);
  EXPECT_EQ(fs.canonical_path(dir.file("gone/below"), &canonical), code::kPathNotFound);
  EXPECT_EQ(canonical, "untouched");
}

TEST(Win32FailureCodeTest, WindowsErrorsBecomeFailureCodes) {
  struct Case {
    DWORD error;
    bool opening;
    int code;
  } cases[] = {
      {ERROR_FILE_NOT_FOUND, true, code::kFileNotFound},
      {ERROR_FILE_NOT_FOUND, false, code::kDeviceIo},  // a file that vanished mid-read
      {ERROR_PATH_NOT_FOUND, true, code::kPathNotFound},
      {ERROR_INVALID_DRIVE, true, code::kPathNotFound},
      {ERROR_NOT_READY, true, code::kPathNotFound},  // a drive without its disk
      {ERROR_INVALID_NAME, true, code::kPathNotFound},
      {ERROR_BAD_NETPATH, true, code::kPathNotFound},
      {ERROR_BAD_NET_NAME, true, code::kPathNotFound},
      {ERROR_NOT_READY, false, code::kDeviceIo},
      {ERROR_ACCESS_DENIED, true, code::kPathFileAccess},
      {ERROR_WRITE_PROTECT, false, code::kPathFileAccess},
      {ERROR_NETWORK_ACCESS_DENIED, true, code::kPathFileAccess},
      {ERROR_LOCK_VIOLATION, true, code::kPermissionDenied},
      {ERROR_SHARING_VIOLATION, true, code::kPermissionDenied},
      {ERROR_DISK_FULL, false, code::kDiskFull},
      {ERROR_HANDLE_DISK_FULL, false, code::kDiskFull},
      {1295, false, code::kDiskFull},  // ERROR_DISK_QUOTA_EXCEEDED
      {ERROR_FILE_TOO_LARGE, false, code::kDiskFull},
      {ERROR_TOO_MANY_OPEN_FILES, true, code::kTooManyFiles},
      {ERROR_FILENAME_EXCED_RANGE, true, code::kBadFileName},
      {ERROR_NOT_ENOUGH_MEMORY, false, code::kOutOfMemory},
      {ERROR_OUTOFMEMORY, false, code::kOutOfMemory},
      {ERROR_CRC, false, code::kDeviceIo},  // anything else
  };
  for (const Case& c : cases)
    EXPECT_EQ(failure_code_for_win32_error(c.error, c.opening), c.code)
        << "error " << c.error << " opening " << c.opening;
}

}  // namespace
}  // namespace plaxel
