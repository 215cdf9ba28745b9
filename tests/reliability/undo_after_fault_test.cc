// A move over a large database (100,000 individuals), stopped at random
// moments by SIGKILL or by a refused write (a full disk under the database
// or under the log), and then undone with plaxel-db undo: the files come
// back byte for byte every time. A state folder without room for the log
// is found before the first write. Some of the undos are
// killed too, and the next one finishes them.
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <iostream>
#include <random>
#include <sstream>
#include <string>

#include "database/record_layout.h"
#include "flow/program_flow.h"
#include "move/move_pass.h"
#include "platform/failure.h"
#include "platform/posix_file_system.h"
#include "testing/faulty_file_system.h"
#include "testing/reliability_support.h"
#include "testing/scoped_temp_dir.h"
#include "testing/scripted_backend.h"
#include "tools/plaxel_db/database_tool.h"
#include "tools/plaxel_sample/sample_database.h"
#include "undo/undo_log.h"

namespace plaxel {
namespace {

using Clock = std::chrono::steady_clock;
using Files = std::array<std::string, 3>;
using namespace reliability;

constexpr const char* kNames[3] = {kIndividualFileName, kMarriageFileName, kNameFileName};
constexpr char kFatalRow[] = "UNKNOWN INTERNAL ERROR--Program Terminated";

Files files_of(const ScopedTempDir& dir) {
  return {dir.read(kNames[0]), dir.read(kNames[1]), dir.read(kNames[2])};
}

// The large database, written once for every test here: the generator's
// default 100,000 individuals and 40,000 marriages, with room in the name
// file for the word the move adds.
class LargeDatabase {
 public:
  static const LargeDatabase& get() {
    static const LargeDatabase db;
    return db;
  }
  void copy_to(const ScopedTempDir& to) const { copy_database(dir_.path(), to.path()); }
  const Files& files() const { return files_; }

 private:
  LargeDatabase() {
    PosixFileSystem posix;
    LargeOptions options;
    options.words = 32000;
    write_large_database(posix, dir_.path(), options);
    files_ = files_of(dir_);
  }
  ScopedTempDir dir_;
  Files files_;
};

// USA from level 3 to level 4 as a new word: a word added to NAME2.DAT, then
// about one place in ten changed.
// With `notice`, a key after the notice that no undo log can be kept.
void type_repair(ScriptedBackend& keys, const std::string& directory, bool notice = false) {
  type_start(keys, directory);
  type_move(keys, 3, 4, {{"USA", "United States"}});
  if (notice) keys.press(" ");
  keys.press("q");
}

std::string run_repair(FileSystem& fs, const std::string& directory, const std::string& state,
                       bool notice = false) {
  ScriptedBackend keys;
  ConsoleScreen console(keys);
  type_repair(keys, directory, notice);
  Session session(console, fs);
  session.state_directory = state;
  run_program(session);
  return screen_text(console);
}

struct Outcome {
  int status;
  std::string out, err;
};

Outcome db_tool(const std::string& command, const ScopedTempDir& dir, const std::string& state) {
  PosixFileSystem posix;
  std::ostringstream out, err;
  const int status = run_database_tool({command, dir.path()}, posix, out, err, state);
  return {status, out.str(), err.str()};
}

// The state of the one repair history lists: its last field.
std::string repair_state(const ScopedTempDir& dir, const std::string& state) {
  std::string listed = db_tool("history", dir, state).out;
  if (!listed.empty() && listed.back() == '\n') listed.pop_back();
  return listed.substr(listed.find_last_of('\t') + 1);
}

SignallingChild start_repair(const ScopedTempDir& dir, const std::string& state) {
  return start_signalling_child([&](int fd) {
    PosixFileSystem posix;
    PassStartSignal files(posix, fd);
    run_repair(files, dir.data_directory(), state);
    return 0;
  });
}

SignallingChild start_undo(const ScopedTempDir& dir, const std::string& state) {
  return start_signalling_child([&](int) {
    db_tool("undo", dir, state);
    return 0;
  });
}

TEST(UndoAfterFaultTest, AMoveKilledAnywhereIsUndoneToTheOriginalBytes) {
  constexpr int kTrials = 20;
  constexpr std::uint32_t kSeed = 20240612;
  const LargeDatabase& large = LargeDatabase::get();

  // The repair and its undo run to their ends show how long each takes.
  ScopedTempDir reference, reference_state;
  large.copy_to(reference);
  SignallingChild run = start_repair(reference, reference_state.path());
  ASSERT_TRUE(wait_for(run, 's'));
  const Clock::time_point pass_start = Clock::now();
  ASSERT_TRUE(wait_for(run, 'e'));
  const auto pass_time =
      std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - pass_start);
  ASSERT_TRUE(ran_to_its_end(reap(run)));
  const Files repaired = files_of(reference);
  ASSERT_NE(repaired, large.files());
  const Clock::time_point undo_start = Clock::now();
  const Outcome reference_undo = db_tool("undo", reference, reference_state.path());
  const auto undo_time =
      std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - undo_start);
  ASSERT_EQ(reference_undo.status, 0) << reference_undo.err;
  ASSERT_TRUE(files_of(reference) == large.files());

  std::mt19937 random(kSeed);
  long longest_pass_delay = pass_time.count() * 11 / 10;
  const long longest_undo_delay = undo_time.count() * 12 / 10;
  int mid_pass = 0, undos_killed_mid_way = 0;
  for (int trial = 1; trial <= kTrials; ++trial) {
    ScopedTempDir copy, state;
    large.copy_to(copy);
    const long delay = std::uniform_int_distribution<long>(0, longest_pass_delay)(random);
    SignallingChild child = start_repair(copy, state.path());
    ASSERT_TRUE(wait_for(child, 's')) << "trial " << trial;
    if (WIFEXITED(kill_after(child, std::chrono::microseconds(delay)))) {
      // A busy machine slowed the reference run: later kills come sooner.
      longest_pass_delay = std::max(delay, 1000L);
    }
    const std::string where = "trial " + std::to_string(trial) + " (seed " + std::to_string(kSeed) +
                              "), killed " + std::to_string(delay) + " us into the pass";
    const Files killed = files_of(copy);
    if (repair_state(copy, state.path()) == "interrupted" && killed != large.files() &&
        killed != repaired)
      ++mid_pass;

    if (trial % 2 == 0) {
      const long undo_delay = std::uniform_int_distribution<long>(0, longest_undo_delay)(random);
      SignallingChild undo = start_undo(copy, state.path());
      kill_after(undo, std::chrono::microseconds(undo_delay));
      if (repair_state(copy, state.path()) == "undo interrupted") ++undos_killed_mid_way;
    }
    const Outcome undone = db_tool("undo", copy, state.path());
    // A killed undo that had already ended leaves nothing to do.
    EXPECT_TRUE(undone.status == 0 ||
                (undone.status == 1 && undone.err.find("is undone") != std::string::npos))
        << where << ": " << undone.err;
    ASSERT_TRUE(files_of(copy) == large.files()) << where << ": not the original bytes";
    EXPECT_EQ(repair_state(copy, state.path()), "undone") << where;
  }
  std::cout << "[ summary  ] " << kTrials << " kills over a pass of " << pass_time.count() / 1000
            << " ms: " << mid_pass << " mid-pass; " << undos_killed_mid_way << " of " << kTrials / 2
            << " undos killed half-way (undo " << undo_time.count() / 1000
            << " ms); every one undone to the original bytes\n";
  EXPECT_GE(mid_pass, kTrials / 2);
}

// Runs `body` in a child with a mount namespace of its own in which
// `directory` is a fresh tmpfs of `bytes`; status 77 when that cannot be
// had.
ChildOutcome run_with_tmpfs(const std::string& directory, std::size_t bytes,
                            const std::function<int(int)>& body) {
  return run_in_child([&](int report_fd) {
    if (::unshare(CLONE_NEWNS) != 0) return 77;
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return 77;
    const std::string options = "size=" + std::to_string(bytes);
    if (::mount("plaxel-test", directory.c_str(), "tmpfs", 0, options.c_str()) != 0) return 77;
    return body(report_fd);
  });
}

TEST(UndoAfterFaultTest, AMoveStoppedByARefusedWriteIsUndoneToTheOriginalBytes) {
  constexpr std::uint32_t kSeed = 20240613;
  const LargeDatabase& large = LargeDatabase::get();
  std::mt19937 random(kSeed);
  const std::uint64_t names_end = large.files()[2].size() + kNameLength;
  const std::uint64_t individuals_end = large.files()[0].size();
  const std::string log_row =
      " " + std::to_string(code::kDiskFull) + "  " + std::to_string(stmt::kUndoLogAppend);
  const std::string record_row =
      " " + std::to_string(code::kDiskFull) + "  " + std::to_string(stmt::kMoveWriteRecord);
  int runs = 0;

  auto undo_and_compare = [&](const ScopedTempDir& copy, const std::string& state,
                              const std::string& where) {
    EXPECT_EQ(repair_state(copy, state), "interrupted") << where;
    EXPECT_NE(files_of(copy), large.files()) << where << ": the pass wrote nothing";
    const Outcome undone = db_tool("undo", copy, state);
    EXPECT_EQ(undone.status, 0) << where << ": " << undone.err;
    EXPECT_TRUE(files_of(copy) == large.files()) << where << ": not the original bytes";
    ++runs;
  };

  // A file-size limit below the room the log needs: the repair is told
  // before its first write that it goes without a log, and its pass is cut
  // off where a record's write meets the limit. Nothing is recorded, so
  // nothing claims it can be undone.
  for (int i = 0; i < 2; ++i) {
    const std::uint64_t limit =
        std::uniform_int_distribution<std::uint64_t>(names_end, individuals_end)(random);
    ScopedTempDir copy, state;
    large.copy_to(copy);
    ChildOutcome child = run_in_child([&](int report_fd) {
      ::signal(SIGXFSZ, SIG_IGN);
      struct rlimit rl = {limit, limit};
      if (::setrlimit(RLIMIT_FSIZE, &rl) != 0) return 77;
      PosixFileSystem posix;
      report_text(report_fd, run_repair(posix, copy.data_directory(), state.path(), true));
      return 0;
    });
    const std::string where = "file-size limit " + std::to_string(limit);
    ASSERT_TRUE(child.exited && child.status == 0) << where << ": " << child.status;
    ASSERT_TRUE(shows_row(child.report, kFatalRow) && shows_row(child.report, record_row))
        << where << "\n"
        << child.report;
    EXPECT_EQ(db_tool("history", copy, state.path()).out,
              "No repairs are recorded for " + copy.path() + ".\n")
        << where;
  }

  // A disk that fills up under a record file, or under the log, at a random
  // write: refused with code 61 where it lands.
  struct Target {
    const char* path_part;
    long most;  // writes it takes
    const std::string& row;
  } targets[] = {{kIndividualFileName, 99999, record_row},
                 {kMarriageFileName, 39999, record_row},
                 {"repair-", 10000, log_row}};
  for (const Target& target : targets) {
    for (int i = 0; i < 3; ++i) {
      const long nth = std::uniform_int_distribution<long>(2, target.most)(random);
      ScopedTempDir copy, state;
      large.copy_to(copy);
      PosixFileSystem posix;
      FaultyFileSystem faulty(posix);
      faulty.fail(FileOperation::kWrite, code::kDiskFull, nth, false, target.path_part);
      const std::string screen = run_repair(faulty, copy.data_directory(), state.path());
      const std::string where =
          std::string("disk full at write ") + std::to_string(nth) + " to " + target.path_part;
      ASSERT_EQ(faulty.faults_fired(), 1) << where;
      ASSERT_TRUE(shows_row(screen, kFatalRow) && shows_row(screen, target.row)) << where << "\n"
                                                                                 << screen;
      undo_and_compare(copy, state.path(), where);
    }
  }

  // A real full disk under the state folder: it is found before the first
  // write, and the repair runs without a log instead of stopping half-way.
  // The log would live only in the child's own mount, so the child lists.
  {
    ScopedTempDir copy, state;
    large.copy_to(copy);
    ChildOutcome child = run_with_tmpfs(state.path(), 256 * 1024, [&](int report_fd) {
      PosixFileSystem posix;
      report_text(report_fd, run_repair(posix, copy.data_directory(), state.path(), true));
      report_text(report_fd, db_tool("history", copy, state.path()).out);
      return 0;
    });
    if (child.exited && child.status == 77) {
      std::cout << "[ skipped  ] no tmpfs can be mounted here for the full state folder\n";
    } else {
      EXPECT_TRUE(child.exited && child.status == 0) << child.status << "\n" << child.report;
      EXPECT_FALSE(shows_row(child.report, kFatalRow)) << child.report;
      EXPECT_TRUE(shows_row(child.report,
                            "              All Done.  Do you want to <R>un again or <Q>uit ?"))
          << child.report;
      EXPECT_NE(child.report.find("No repairs are recorded for"), std::string::npos)
          << child.report;

      EXPECT_NE(files_of(copy), large.files()) << "full state folder: the repair did not run";
    }
  }
  std::cout << "[ summary  ] " << runs << " moves stopped by a refused write, each undone\n";
}

}  // namespace
}  // namespace plaxel
