// A database file that may not be written gives the missing-files recovery
// naming the directory, at whatever step the file is opened, and the files
// stay as far as the repair got before it.
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "database/record_layout.h"
#include "flow/program_flow.h"
#include "platform/posix_file_system.h"
#include "testing/reliability_support.h"
#include "testing/scoped_temp_dir.h"
#include "testing/scripted_backend.h"
#include "tools/plaxel_db/database_snapshot.h"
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

const Keys kMove = [](ScriptedBackend& k) { type_move(k, 3, 4, {{"USA", "United States"}}); };
const Keys kCounty = [](ScriptedBackend& k) {
  type_county(k, "Boston", "Suffolk Co.", "Massachusetts", 2, 2);
};
const Keys kNone = [](ScriptedBackend&) {};

TEST(FileAccessTest, AReadOnlyFileGivesTheRecoveryAndLeavesTheFilesAsFarAsTheRepairGot) {
  ScopedTempDir sample;
  PosixFileSystem posix;
  write_sample_database(posix, sample.path());
  const DatabaseSnapshot before = snapshot_of(sample.path());

  enum State { kBefore, kAfter };
  struct Case {
    const char* name;
    const char* read_only;
    const Keys* keys;
    State individuals, marriages, names;  // what each file must be afterwards
  } cases[] = {
      // MARR2.DAT is opened once INDIV2.DAT is done.
      {"move, MARR2.DAT read-only", kMarriageFileName, &kMove, kAfter, kBefore, kAfter},
      {"county, MARR2.DAT read-only", kMarriageFileName, &kCounty, kAfter, kBefore, kAfter},
      // NAME2.DAT is opened before any word is looked up.
      {"move, NAME2.DAT read-only", kNameFileName, &kMove, kBefore, kBefore, kBefore},
      {"county, NAME2.DAT read-only", kNameFileName, &kCounty, kBefore, kBefore, kBefore},
      // INDIV2.DAT is opened right after the directory is accepted.
      {"INDIV2.DAT read-only", kIndividualFileName, &kNone, kBefore, kBefore, kBefore},
  };
  for (const Case& c : cases) {
    // The same repair where every file may be written.
    ScopedTempDir reference;
    copy_database(sample.path(), reference.path());
    if (c.keys != &kNone) run_flow(reference.data_directory(), *c.keys);
    const DatabaseSnapshot after = snapshot_of(reference.path());

    ScopedTempDir copy;
    copy_database(sample.path(), copy.path());
    ::chmod(copy.path().c_str(), 0755);
    for (const char* name : {kIndividualFileName, kMarriageFileName, kNameFileName}) {
      ::chmod(copy.file(name).c_str(), std::string(name) == c.read_only ? 0444 : 0666);
    }
    ChildOutcome child = run_unprivileged(copy.path(), [&](int report_fd) {
      report_text(report_fd, run_flow(copy.data_directory(), *c.keys));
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

    const DatabaseSnapshot seen = snapshot_of(copy.path());
    auto expect_file = [&](const char* file, const RecordSnapshot& now, State state,
                           const RecordSnapshot& was, const RecordSnapshot& made) {
      const RecordSnapshot& want = state == kBefore ? was : made;
      ASSERT_EQ(now.byte_length(), want.byte_length()) << c.name << ": " << file;
      for (long n = 1; n <= want.record_count(); ++n) {
        for (int p = 1; p <= want.record_length(); ++p) {
          ASSERT_EQ(now.byte_at(n, p), want.byte_at(n, p))
              << c.name << ": " << file << " record " << n << " byte " << p << " should be as "
              << (state == kBefore ? "before" : "repaired");
        }
      }
    };
    expect_file(kIndividualFileName, seen.individuals, c.individuals, before.individuals,
                after.individuals);
    expect_file(kMarriageFileName, seen.marriages, c.marriages, before.marriages, after.marriages);
    expect_file(kNameFileName, seen.names, c.names, before.names, after.names);
  }
}

}  // namespace
}  // namespace plaxel
