// A database file that may not be written gives the missing-files recovery
// naming the directory as soon as the database is opened, before any repair
// can write a byte, and every file stays as it was.
#include <grp.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <sstream>
#include <string>

#include "database/database_snapshot.h"
#include "database/record_layout.h"
#include "flow/program_flow.h"
#include "platform/posix_file_system.h"
#include "testing/reliability_support.h"
#include "testing/scoped_temp_dir.h"
#include "testing/scripted_backend.h"
#include "tools/plaxel_db/database_tool.h"
#include "tools/plaxel_sample/sample_database.h"

namespace plaxel {
namespace {

using namespace reliability;

constexpr uid_t kNobody = 65534;
constexpr int kSkip = 77;

using Keys = std::function<void(ScriptedBackend&)>;

// Runs the program over `directory` with `keys` after the directory prompt,
// then "q" (at the completion prompt or at the recovery), and returns the
// screen.
std::string run_flow(const std::string& directory, const Keys& keys) {
  ScriptedBackend backend;
  ConsoleScreen console(backend);
  type_start(backend, directory);
  keys(backend);
  backend.press("q");
  PosixFileSystem posix;
  Session session(console, posix);
  run_program(session);
  return screen_text(console);
}

// Runs `body` in a child that can no longer write what its mode bits forbid:
// a root process drops to the unprivileged user first. Status kSkip when
// that cannot be had.
ChildOutcome run_unprivileged(const std::string& directory,
                              const std::function<int(int report_fd)>& body) {
  return run_in_child([&](int report_fd) {
    if (::geteuid() == 0) {
      if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)
        return kSkip;
    }
    // The folders above the database must let the user through.
    if (::access(directory.c_str(), R_OK | X_OK) != 0) return kSkip;
    return body(report_fd);
  });
}

const Keys kNone = [](ScriptedBackend&) {};

TEST(FileAccessTest, AFileThatCannotBeWrittenGivesTheRecoveryBeforeAnyByteChanges) {
  ScopedTempDir sample;
  PosixFileSystem posix;
  write_sample_database(posix, sample.path());

  struct Case {
    const char* name;
    const char* read_only;  // a file, or nullptr for the folder
    const char* missing;    // a file the folder does not hold, or nullptr
  } cases[] = {
      // MARR2.DAT is the last file a pass writes: once it was refused only
      // after every individual had been rewritten.
      {"MARR2.DAT read-only", kMarriageFileName, nullptr},
      {"NAME2.DAT read-only", kNameFileName, nullptr},
      {"INDIV2.DAT read-only", kIndividualFileName, nullptr},
      // A missing file must be creatable.
      {"read-only folder without MARR2.DAT", nullptr, kMarriageFileName},
      {"read-only folder without NAME2.DAT", nullptr, kNameFileName},
  };
  for (const Case& c : cases) {
    ScopedTempDir copy;
    copy_database(sample.path(), copy.path());
    if (c.missing) std::filesystem::remove(copy.file(c.missing));
    std::map<std::string, std::string> was;
    for (const char* name : {kIndividualFileName, kMarriageFileName, kNameFileName}) {
      if (copy.exists(name)) was[name] = copy.read(name);
    }
    for (const char* name : {kIndividualFileName, kMarriageFileName, kNameFileName}) {
      ::chmod(copy.file(name).c_str(),
              c.read_only && std::string(name) == c.read_only ? 0444 : 0666);
    }
    ::chmod(copy.path().c_str(), c.read_only ? 0755 : 0555);
    ChildOutcome child = run_unprivileged(copy.path(), [&](int report_fd) {
      report_text(report_fd, run_flow(copy.data_directory(), kNone));
      return 0;
    });
    if (child.exited && child.status == kSkip)
      GTEST_SKIP() << "cannot drop to an unprivileged user";
    ASSERT_TRUE(child.exited && child.status == 0) << c.name << ": " << child.status << "\n"
                                                   << child.report;
    EXPECT_TRUE(shows_row(child.report, "PAF data files not found in " + copy.data_directory()))
        << c.name << "\n"
        << child.report;
    EXPECT_FALSE(shows_row(child.report, "UNKNOWN INTERNAL ERROR--Program Terminated")) << c.name;

    // The recovery comes at once: the menu is never shown.
    EXPECT_FALSE(shows_row(child.report, "            Would you like to:")) << c.name;
    ::chmod(copy.path().c_str(), 0755);
    for (const char* name : {kIndividualFileName, kMarriageFileName, kNameFileName}) {
      if (was.count(name)) {
        EXPECT_EQ(copy.read(name), was[name]) << c.name << ": " << name << " changed";
      } else {
        EXPECT_FALSE(copy.exists(name)) << c.name << ": " << name << " was created";
      }
    }
  }
}

// A state folder that takes no writes is named with the true reason: a disk
// mounted read-only is not a matter of permissions, and neither is "access
// denied" of a full disk. Nothing of the database changes.
TEST(FileAccessTest, AStateFolderThatTakesNoWritesIsToldWithItsTrueReason) {
  ScopedTempDir sample;
  PosixFileSystem posix;
  write_sample_database(posix, sample.path());
  auto move = [&](const std::string& state, int report_fd) {
    std::ostringstream out, err;
    PosixFileSystem files;
    const int status =
        run_database_tool({"move", sample.path(), "3,4", "USA,USA"}, files, out, err, state);
    report_text(report_fd, std::to_string(status) + "\n" + err.str());
    return 0;
  };
  const std::string before = sample.read(kIndividualFileName);

  // Read-only: a tmpfs of its own, mounted read-only, in a mount namespace.
  ScopedTempDir mounted;
  ChildOutcome read_only = run_in_child([&](int report_fd) {
    if (::unshare(CLONE_NEWNS) != 0) return kSkip;
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return kSkip;
    if (::mount("plaxel-test", mounted.path().c_str(), "tmpfs", MS_RDONLY, "size=65536") != 0)
      return kSkip;
    return move(mounted.path(), report_fd);
  });
  if (read_only.exited && read_only.status == kSkip) {
    std::cout << "[ skipped  ] no read-only tmpfs can be mounted here\n";
  } else {
    ASSERT_TRUE(read_only.exited && read_only.status == 0) << read_only.report;
    EXPECT_EQ(read_only.report.substr(0, 2), "2\n") << read_only.report;
    EXPECT_NE(read_only.report.find(mounted.path() + ": cannot be made: the disk is read-only"),
              std::string::npos)
        << read_only.report;
  }

  // Permissions: a folder its user may not write in.
  ScopedTempDir locked;
  ::chmod(sample.path().c_str(), 0777);
  for (const char* name : {kIndividualFileName, kMarriageFileName, kNameFileName})
    ::chmod(sample.file(name).c_str(), 0666);
  ::chmod(locked.path().c_str(), 0555);
  ChildOutcome refused = run_unprivileged(
      locked.path(), [&](int report_fd) { return move(locked.path() + "/state", report_fd); });
  ::chmod(locked.path().c_str(), 0755);
  if (refused.exited && refused.status == kSkip)
    GTEST_SKIP() << "cannot drop to an unprivileged user";
  ASSERT_TRUE(refused.exited && refused.status == 0) << refused.report;
  EXPECT_EQ(refused.report.substr(0, 2), "2\n") << refused.report;
  EXPECT_NE(refused.report.find("cannot be made: access denied (permissions)"), std::string::npos)
      << refused.report;
  EXPECT_EQ(sample.read(kIndividualFileName), before);
}

}  // namespace
}  // namespace plaxel
