#include "platform/posix_file_system.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <linux/magic.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <vector>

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

constexpr int kCannotDrop = 77;  // no failure code
constexpr uid_t kNobody = 65534;

// Runs `body` in a child process and returns what it returned (0 to 255), or
// minus the signal that ended it: an open that waits is ended after a few
// seconds by SIGALRM. With `unprivileged`, a root process first becomes the
// unprivileged user, so that mode bits hold for it; kCannotDrop when it
// cannot, or when `directory` would then be out of its reach.
int in_child(const std::function<int()>& body, bool unprivileged = false,
             const std::string& directory = "/") {
  pid_t pid = ::fork();
  if (pid == 0) {
    ::alarm(5);
    if (unprivileged && ::geteuid() == 0 &&
        (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0))
      ::_exit(kCannotDrop);
    if (::access(directory.c_str(), X_OK) != 0) ::_exit(kCannotDrop);
    ::_exit(body());
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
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

TEST_F(PosixFileSystemTest, SharedReadsGoTogetherAndNoneWhileTheFileIsHeldForWriting) {
  const std::string path = dir.data_directory() + "NAME2.DAT";
  dir.write("NAME2.DAT", "words");
  auto try_open = [&](OpenMode mode) {
    std::unique_ptr<File> f;
    return fs.open(path, mode, &f);
  };

  ASSERT_EQ(open(path, OpenMode::kReadWrite), 0);
  EXPECT_EQ(try_open(OpenMode::kReadShared), code::kPermissionDenied);
  EXPECT_EQ(try_open(OpenMode::kReadOnly), 0);
  file.reset();

  std::unique_ptr<File> reader, second_reader;
  ASSERT_EQ(fs.open(path, OpenMode::kReadShared, &reader), 0);
  ASSERT_EQ(fs.open(dir.data_directory() + "name2.dat", OpenMode::kReadShared, &second_reader), 0);
  EXPECT_EQ(try_open(OpenMode::kReadWrite), code::kPermissionDenied);
  EXPECT_EQ(try_open(OpenMode::kReadOnly), 0);
  char bytes[5];
  std::size_t done = 0;
  ASSERT_EQ(second_reader->read_at(0, bytes, 5, &done), 0);
  EXPECT_EQ(std::string(bytes, done), "words");
  reader.reset();
  EXPECT_EQ(try_open(OpenMode::kReadWrite), code::kPermissionDenied);  // one reader still
  second_reader.reset();
  EXPECT_EQ(try_open(OpenMode::kReadWrite), 0);
}

// A FIFO, a device or a socket under a database file's name must not hold
// the program in open() where no key or signal reaches it; each open runs in
// a child that an alarm ends, so a wait fails the case instead of the run.
TEST_F(PosixFileSystemTest, OnlyRegularFilesOpenAndNothingElseIsWaitedOn) {
  dir.write("REAL.DAT", "real");
  std::filesystem::create_directory(dir.file("SUB"));
  ASSERT_EQ(::mkfifo(dir.file("FIFO.DAT").c_str(), 0666), 0);
  ASSERT_EQ(::symlink(dir.file("REAL.DAT").c_str(), dir.file("LINK.DAT").c_str()), 0);
  ASSERT_EQ(::symlink("/dev/null", dir.file("DEVICE.DAT").c_str()), 0);
  ASSERT_EQ(::symlink(dir.file("GONE.DAT").c_str(), dir.file("DANGLING.DAT").c_str()), 0);
  int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(listener, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string socket_path = dir.file("SOCKET.DAT");
  ASSERT_LT(socket_path.size(), sizeof address.sun_path);
  std::strcpy(address.sun_path, socket_path.c_str());
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);

  struct Case {
    const char* name;
    int code;
  } cases[] = {
      {"REAL.DAT", 0},
      {"link.dat", 0},  // a link to a regular file is that file
      {"FIFO.DAT", code::kFileNotFound},
      {"DEVICE.DAT", code::kFileNotFound},
      {"SOCKET.DAT", code::kFileNotFound},
      {"DANGLING.DAT", code::kFileNotFound},
      {"SUB", code::kPathFileAccess},
  };
  for (OpenMode mode : {OpenMode::kReadOnly, OpenMode::kReadShared, OpenMode::kReadWrite}) {
    for (const Case& c : cases) {
      int result = in_child([&] {
        int code = open(dir.data_directory() + c.name, mode);
        if (code != 0) return code;
        char bytes[8];
        std::size_t done = 0;
        return file->read_at(0, bytes, 8, &done) == 0 && std::string(bytes, done) == "real" ? 0
                                                                                            : 99;
      });
      EXPECT_EQ(result, c.code) << c.name << " mode " << static_cast<int>(mode);
    }
  }
  ::close(listener);
  EXPECT_FALSE(dir.exists("GONE.DAT"));  // nothing is created through the link
  EXPECT_EQ(dir.read("REAL.DAT"), "real");
}

// check_writable against what an open for reading and writing then does, as
// an unprivileged user (root writes where the mode bits say no). Each case
// has a directory of its own with the given mode.
TEST_F(PosixFileSystemTest, CheckWritableAnswersWhatAReadWriteOpenMeetsAndChangesNothing) {
  ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
  using Setup = std::function<void(const std::string& folder)>;
  auto file_with_mode = [](const char* name, mode_t mode) -> Setup {
    return [=](const std::string& folder) {
      const std::string path = folder + "/" + name;
      std::ofstream(path) << "bytes";
      ::chmod(path.c_str(), mode);
    };
  };
  const Setup nothing = [](const std::string&) {};
  struct Case {
    const char* name;
    mode_t folder_mode;
    Setup setup;
    const char* path;  // inside the case's folder
    int code;
  } cases[] = {
      {"writable file", 0755, file_with_mode("MARR2.DAT", 0666), "MARR2.DAT", 0},
      {"writable file, folder read-only", 0555, file_with_mode("MARR2.DAT", 0666), "MARR2.DAT", 0},
      {"read-only file", 0777, file_with_mode("MARR2.DAT", 0444), "MARR2.DAT",
       code::kPathFileAccess},
      {"read-only file named in another case", 0777, file_with_mode("marr2.dat", 0444), "MARR2.DAT",
       code::kPathFileAccess},
      {"write-only file", 0777, file_with_mode("NAME2.DAT", 0222), "NAME2.DAT",
       code::kPathFileAccess},
      {"directory in the file's place", 0777,
       [](const std::string& folder) { ::mkdir((folder + "/MARR2.DAT").c_str(), 0777); },
       "MARR2.DAT", code::kPathFileAccess},
      {"link to a writable file", 0755,
       [](const std::string& folder) {
         std::ofstream(folder + "/REAL.DAT") << "bytes";
         ::chmod((folder + "/REAL.DAT").c_str(), 0666);
         ::symlink("REAL.DAT", (folder + "/MARR2.DAT").c_str());
       },
       "MARR2.DAT", 0},
      {"dangling link", 0777,
       [](const std::string& folder) { ::symlink("GONE.DAT", (folder + "/MARR2.DAT").c_str()); },
       "MARR2.DAT", code::kFileNotFound},
      {"FIFO", 0777,
       [](const std::string& folder) { ::mkfifo((folder + "/INDIV2.DAT").c_str(), 0666); },
       "INDIV2.DAT", code::kFileNotFound},
      {"missing file, writable folder", 0777, nothing, "NAME2.DAT", 0},
      {"missing file, read-only folder", 0555, nothing, "NAME2.DAT", code::kPathFileAccess},
      {"missing file, folder not searchable", 0666, nothing, "NAME2.DAT", code::kPathFileAccess},
      {"missing folder", 0777, nothing, "NOWHERE\\NAME2.DAT", code::kPathNotFound},
      {"file in a folder's place", 0777, file_with_mode("PLAIN", 0666), "PLAIN\\NAME2.DAT",
       code::kPathNotFound},
  };
  int n = 0;
  for (const Case& c : cases) {
    const std::string folder = dir.file("case" + std::to_string(++n));
    ASSERT_EQ(::mkdir(folder.c_str(), 0777), 0);
    c.setup(folder);
    ASSERT_EQ(::chmod(folder.c_str(), c.folder_mode), 0);
    const std::string path = dos(folder) + "\\" + c.path;
    auto entries = [&] {
      ::chmod(folder.c_str(), 0755);
      std::vector<std::string> names;
      for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
      std::sort(names.begin(), names.end());
      ::chmod(folder.c_str(), c.folder_mode);
      return names;
    };
    const std::vector<std::string> before = entries();

    int checked = in_child([&] { return fs.check_writable(path); }, true, dir.path());
    if (checked == kCannotDrop) GTEST_SKIP() << "cannot run as an unprivileged user";
    EXPECT_EQ(checked, c.code) << c.name;
    EXPECT_EQ(entries(), before) << c.name << ": check_writable created something";
    int opened = in_child([&] { return open(path, OpenMode::kReadWrite); }, true, dir.path());
    EXPECT_EQ(opened, c.code) << c.name << ": open";
  }
  for (int i = 1; i <= n; ++i) ::chmod(dir.file("case" + std::to_string(i)).c_str(), 0755);
}

// A database in a folder whose name holds letters beyond ASCII: the path
// comes as UTF-8, and the accented letters match in either case, as the
// plain ones do.
TEST_F(PosixFileSystemTest, UtfEightNamesMatchWithoutRegardToTheCaseOfAccentedLetters) {
  std::filesystem::create_directory(dir.file("Généalogie"));
  dir.write("Généalogie/INDIV2.DAT", "people");
  dir.write("Généalogie/Été.DAT", "summer");
  struct Case {
    const char* path;
    const char* bytes;  // nullptr: not reached
  } cases[] = {
      {"Généalogie\\INDIV2.DAT", "people"},
      {"généalogie\\indiv2.dat", "people"},
      {"GÉNÉALOGIE\\INDIV2.DAT", "people"},
      {"gÉnÉaLoGiE\\été.dat", "summer"},
      {"GÉNÉALOGIE\\ÉTÉ.DAT", "summer"},
      {"Genealogie\\INDIV2.DAT", nullptr},  // e and é are other letters
      {"Généalogie\\Ete.DAT", nullptr},
  };
  for (const Case& c : cases) {
    file.reset();
    int code = open(dir.data_directory() + c.path, OpenMode::kReadOnly);
    if (c.bytes == nullptr) {
      EXPECT_NE(code, 0) << c.path;
      continue;
    }
    ASSERT_EQ(code, 0) << c.path;
    char bytes[8];
    std::size_t done = 0;
    ASSERT_EQ(file->read_at(0, bytes, 8, &done), 0);
    EXPECT_EQ(std::string(bytes, done), c.bytes) << c.path;
    EXPECT_EQ(fs.check_writable(dir.data_directory() + c.path), 0) << c.path;
  }
  // A new file goes into the folder that is there, under the name as given.
  ASSERT_EQ(open(dir.data_directory() + "GÉNÉALOGIE\\NAME2.DAT", OpenMode::kReadWrite), 0);
  EXPECT_TRUE(dir.exists("Généalogie/NAME2.DAT"));
  EXPECT_EQ(resolve_path(dir.path() + "/GÉNÉALOGIE/name2.dat"),
            dir.path() + "/Généalogie/NAME2.DAT");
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

// A child's status when the refusal cannot be made on this system (no mount
// namespace, no program that may run from the folder); no failure code.
constexpr int kNotHere = 78;

// In a child: a private mount namespace in which `directory` is a fresh
// tmpfs of `bytes`; nothing mounted reaches the test's own namespace, and
// the mount goes with the child.
bool mount_tmpfs(const std::string& directory, std::size_t bytes) {
  if (::unshare(CLONE_NEWNS) != 0) return false;
  if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return false;
  const std::string options = "size=" + std::to_string(bytes);
  return ::mount("plaxel-test", directory.c_str(), "tmpfs", 0, options.c_str()) == 0;
}

// Writes 4 KiB blocks to a new file in `directory` until its file system is
// full.
void fill_up(const std::string& directory) {
  std::ofstream filler(directory + "/FILLER", std::ios::binary);
  const std::string block(4096, 'f');
  while (filler.write(block.data(), static_cast<std::streamsize>(block.size()))) filler.flush();
}

// The refusals of the system that no other test here meets, each made real
// in a child (with a resource limit or a mount of its own where it needs
// one): the code the file system gives for it, and the file as it was.
TEST_F(PosixFileSystemTest, RefusalsOfTheSystemHaveTheirFailureCodes) {
  const std::string base = dir.data_directory();
  const std::string long_name(300, 'N');
  dir.write("F.DAT", "0123456789");
  ScopedTempDir mount_point;
  auto opened = [this](const std::string& path, OpenMode mode) { return open(path, mode); };
  struct Case {
    const char* name;
    std::function<int()> run;  // in the child
    int code;
  };
  const Case cases[] = {
      {"a name longer than the system takes, for reading",
       [&] { return opened(base + long_name, OpenMode::kReadOnly); }, code::kBadFileName},
      {"a name longer than the system takes, for writing",
       [&] { return opened(base + long_name, OpenMode::kReadWrite); }, code::kBadFileName},
      {"no descriptor left to the process",
       [&] {
         // Once before the limit: the sanitizers' runtime, where it is built
         // in, then knows the call and needs no descriptor of its own.
         if (opened(base + "F.DAT", OpenMode::kReadOnly) != 0) return kNotHere;
         // The limit is the lowest free descriptor: none is left for the open.
         int free_fd = ::open("/dev/null", O_RDONLY);
         ::close(free_fd);
         struct rlimit limit = {static_cast<rlim_t>(free_fd), static_cast<rlim_t>(free_fd)};
         if (free_fd < 0 || ::setrlimit(RLIMIT_NOFILE, &limit) != 0) return kNotHere;
         return opened(base + "F.DAT", OpenMode::kReadOnly);
       },
       code::kTooManyFiles},
      {"a program running from the file, opened for writing",
       [&] {
         const std::string program = dir.file("RUNNING");
         std::error_code error;
         std::filesystem::copy_file("/bin/sleep", program, error);
         if (error || ::chmod(program.c_str(), 0755) != 0) return kNotHere;
         // The pipe closes unread when the exec has taken the file; a byte on
         // it says that the exec failed.
         int started[2];
         if (::pipe2(started, O_CLOEXEC) != 0) return kNotHere;
         pid_t pid = ::fork();
         if (pid == 0) {
           ::execl(program.c_str(), "sleep", "60", static_cast<char*>(nullptr));
           (void)!::write(started[1], "x", 1);
           ::_exit(1);
         }
         ::close(started[1]);
         char byte;
         ssize_t n;
         while ((n = ::read(started[0], &byte, 1)) < 0 && errno == EINTR) {
         }
         if (n != 0) return kNotHere;  // no program may run from this folder
         int code = opened(base + "RUNNING", OpenMode::kReadWrite);
         ::kill(pid, SIGKILL);
         ::waitpid(pid, nullptr, 0);
         return code;
       },
       code::kPermissionDenied},
      {"a full disk, for a write that needs room",
       [&] {
         if (!mount_tmpfs(mount_point.path(), 64 * 1024)) return kNotHere;
         mount_point.write("F.DAT", "0123456789");
         fill_up(mount_point.path());
         int code = opened(mount_point.data_directory() + "F.DAT", OpenMode::kReadWrite);
         if (code == 0) code = file->write_at(10, std::string(8192, 'x').data(), 8192);
         return mount_point.read("F.DAT") == "0123456789" ? code : 99;
       },
       code::kDiskFull},
      {"a read-only file system, for writing",
       [&] {
         if (!mount_tmpfs(mount_point.path(), 64 * 1024)) return kNotHere;
         mount_point.write("F.DAT", "0123456789");
         if (::mount(nullptr, mount_point.path().c_str(), nullptr, MS_REMOUNT | MS_RDONLY,
                     nullptr) != 0)
           return kNotHere;
         if (opened(mount_point.data_directory() + "F.DAT", OpenMode::kReadOnly) != 0)
           return 99;  // reading is still allowed
         return opened(mount_point.data_directory() + "F.DAT", OpenMode::kReadWrite);
       },
       code::kPathFileAccess},
  };
  for (const Case& c : cases) {
    const int status = in_child(c.run);
    if (status == kNotHere) {
      std::cout << "[ not here ] " << c.name << ": cannot be made on this system\n";
      continue;
    }
    EXPECT_EQ(status, c.code) << c.name;
  }
}

TEST_F(PosixFileSystemTest, TruncateCutsTheFileAndNeverLengthensIt) {
  dir.write("F.DAT", "0123456789");
  ASSERT_EQ(open(dir.data_directory() + "F.DAT", OpenMode::kReadWrite), 0);
  ASSERT_EQ(file->truncate(4), 0);
  EXPECT_EQ(dir.read("F.DAT"), "0123");
  ASSERT_EQ(file->truncate(40), 0);
  EXPECT_EQ(dir.read("F.DAT"), "0123");
  ASSERT_EQ(file->truncate(0), 0);
  EXPECT_EQ(dir.read("F.DAT"), "");
}

// Appends as a log makes them: each at once in the file for every reader,
// with room reserved after them until a sync or the end of the File, and
// left whole by a program that ends without closing anything.
TEST_F(PosixFileSystemTest, AppendsReadBackAtOnceAndTheRoomAfterThemIsCutBack) {
  dir.write("LOG", "head");
  ASSERT_EQ(open(dir.data_directory() + "LOG", OpenMode::kReadWrite), 0);
  std::string expected = "head";
  for (int i = 0; i < 3000; ++i) {
    const std::string piece = "item " + std::to_string(i) + ";";
    ASSERT_EQ(file->append_at(expected.size(), piece.data(), piece.size()), 0) << i;
    expected += piece;
  }
  // Another reader sees every append, then nothing but zero bytes: the room
  // reserved after them, where appends are mapped (ext4, XFS, tmpfs).
  const std::string seen = dir.read("LOG");
  struct statfs where;
  ASSERT_EQ(::statfs(dir.path().c_str(), &where), 0);
  const auto type = static_cast<unsigned long>(where.f_type);
  if (type == EXT4_SUPER_MAGIC || type == XFS_SUPER_MAGIC || type == TMPFS_MAGIC) {
    ASSERT_GT(seen.size(), expected.size()) << "no room was reserved";
  } else {
    ASSERT_GE(seen.size(), expected.size());
    std::cout << "[ appends are not mapped on this file system ]\n";
  }
  EXPECT_EQ(seen.substr(0, expected.size()), expected);
  EXPECT_EQ(seen.find_first_not_of('\0', expected.size()), std::string::npos);
  ASSERT_EQ(file->sync(), 0);
  EXPECT_EQ(dir.read("LOG"), expected);
  ASSERT_EQ(file->append_at(expected.size(), "more", 4), 0);
  file.reset();
  EXPECT_EQ(dir.read("LOG"), expected + "more");

  // A program that ends without a word leaves its appends and the room.
  pid_t pid = ::fork();
  if (pid == 0) {
    std::unique_ptr<File> f;
    if (fs.open(dir.data_directory() + "LOG", OpenMode::kReadWrite, &f) != 0) ::_exit(91);
    if (f->append_at(expected.size() + 4, "last", 4) != 0) ::_exit(92);
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  const std::string left = dir.read("LOG");
  EXPECT_EQ(left.substr(0, expected.size() + 8), expected + "morelast");
  EXPECT_EQ(left.find_first_not_of('\0', expected.size() + 8), std::string::npos);
}

// Under a file-size limit no room can be reserved: appends are written one
// by one, and only the one that crosses the limit is refused, leaving
// nothing of itself.
TEST_F(PosixFileSystemTest, AnAppendPastAFileSizeLimitIsRefusedWhole) {
  dir.write("LOG", "");
  pid_t pid = ::fork();
  if (pid == 0) {
    ::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit = {100, 100};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(90);
    std::unique_ptr<File> f;
    if (fs.open(dir.data_directory() + "LOG", OpenMode::kReadWrite, &f) != 0) ::_exit(91);
    const std::string piece(30, 'p');
    for (std::uint64_t at = 0; at < 90; at += 30) {
      if (f->append_at(at, piece.data(), piece.size()) != 0) ::_exit(92);
    }
    ::_exit(f->append_at(90, piece.data(), piece.size()));
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), code::kDiskFull);
  EXPECT_EQ(dir.read("LOG"), std::string(90, 'p'));
}

TEST_F(PosixFileSystemTest, CreateDirectoriesMakesWhatIsMissingForItsOwnerAlone) {
  const std::string deep = dir.path() + "/state/plaxel/db";
  ASSERT_EQ(fs.create_directories(deep), 0);
  for (const std::string& made : {dir.path() + "/state", deep}) {
    struct stat st;
    ASSERT_EQ(::stat(made.c_str(), &st), 0) << made;
    EXPECT_TRUE(S_ISDIR(st.st_mode)) << made;
    EXPECT_EQ(st.st_mode & 0777, 0700u) << made;
  }
  // What is there already is kept as it is.
  ::chmod(deep.c_str(), 0755);
  EXPECT_EQ(fs.create_directories(deep + "/"), 0);
  struct stat st;
  ASSERT_EQ(::stat(deep.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0755u);

  dir.write("PLAIN", "");
  ASSERT_EQ(::symlink("nowhere", dir.file("dangling").c_str()), 0);
  EXPECT_EQ(fs.create_directories(dir.file("PLAIN")), code::kPathNotFound);
  EXPECT_EQ(fs.create_directories(dir.file("PLAIN") + "/below"), code::kPathNotFound);
  EXPECT_EQ(fs.create_directories(dir.file("dangling")), code::kPathNotFound);
}

TEST_F(PosixFileSystemTest, EveryPathToADirectoryHasTheSameCanonicalPath) {
  std::filesystem::create_directories(dir.file("Family/Tree"));
  ASSERT_EQ(::symlink("Family/Tree", dir.file("link").c_str()), 0);
  const std::string expected = std::filesystem::canonical(dir.file("Family/Tree")).string();
  for (const std::string& path : {dir.file("Family/Tree"), dir.data_directory() + "FAMILY\\tree\\",
                                  dir.file("link"), dir.file("Family/./Tree/../Tree")}) {
    std::string canonical;
    ASSERT_EQ(fs.canonical_path(path, &canonical), 0) << path;
    EXPECT_EQ(canonical, expected) << path;
  }
  std::string canonical = "untouched";
  EXPECT_EQ(fs.canonical_path(dir.file("missing"), &canonical), code::kFileNotFound);
  EXPECT_EQ(fs.canonical_path(dir.file("gone/below"), &canonical), code::kPathNotFound);
  EXPECT_EQ(canonical, "untouched");
}

}  // namespace
}  // namespace plaxel
