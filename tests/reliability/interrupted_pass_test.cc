// A repair killed at random moments of its pass leaves every record either
// as it was or as the repair makes it, in pass order, and the name file
// whole.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <iostream>
#include <string>

#include "database/database_check.h"
#include "database/record_layout.h"
#include "flow/program_flow.h"
#include "platform/posix_file_system.h"
#include "testing/change_audit.h"
#include "testing/reliability_support.h"
#include "testing/scoped_temp_dir.h"
#include "testing/scripted_backend.h"
#include "testing/test_random.h"
#include "tools/plaxel_sample/sample_database.h"

namespace plaxel {
namespace {

using Clock = std::chrono::steady_clock;
using namespace reliability;

// The repair under test: USA moved from level 3 to level 4 under a new word,
// which name resolution adds to NAME2.DAT before the pass.
void type_repair(ScriptedBackend& keys, const std::string& directory) {
  type_start(keys, directory);
  type_move(keys, 3, 4, {{"USA", "United States"}});
  keys.press(" ");  // at the notice that no undo log is kept
  keys.press("q");  // at the completion prompt
}

// Forks a child that runs the whole program on `directory` with the
// repair's keys; its status is 0 when the program ran to its end.
SignallingChild start_repair(const std::string& directory) {
  return start_signalling_child([&](int fd) {
    ScriptedBackend keys;
    ConsoleScreen console(keys);
    type_repair(keys, directory);
    PosixFileSystem posix;
    PassStartSignal files(posix, fd);
    Session session(console, files);
    run_program(session);
    return keys.script_done() ? 0 : 2;
  });
}

TEST(InterruptedPassTest, EveryRecordIsAsBeforeOrAsRepairedWhereverTheKillLands) {
  constexpr int kTrials = 24;
  constexpr std::uint32_t kSeed = 20240611;

  ScopedTempDir base;
  LargeOptions options;
  // Large enough that a kill lands in the pass, small enough for a quick
  // test; fewer words than the most, so that the new one fits.
  options.individuals = 30000;
  options.marriages = 12000;
  options.words = 5000;
  PosixFileSystem posix;
  write_large_database(posix, base.path(), options);
  const DatabaseSnapshot before = snapshot_of(base.path());
  ASSERT_TRUE(check_database(before).sound());

  // The repair run to its end shows what it makes of each record, and how
  // long its pass takes.
  ScopedTempDir reference;
  copy_database(base.path(), reference.path());
  SignallingChild run = start_repair(reference.data_directory());
  ASSERT_TRUE(wait_for(run, 's'));
  const Clock::time_point pass_start = Clock::now();
  ASSERT_TRUE(wait_for(run, 'e'));
  const auto pass_time =
      std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - pass_start);
  const int status = reap(run);
  ASSERT_TRUE(ran_to_its_end(status)) << status;
  const DatabaseSnapshot repaired = snapshot_of(reference.path());
  ASSERT_TRUE(check_database(repaired).sound());
  ASSERT_EQ(repaired.names.record_count(), before.names.record_count() + 1);

  TestRandom random(kSeed);
  // Some kills are meant to come after the pass, which must then be whole.
  long longest_delay_us = pass_time.count() * 11 / 10;
  int mid_pass = 0, finished = 0;
  long records_changed = 0;
  for (int trial = 1; trial <= kTrials; ++trial) {
    ScopedTempDir copy;
    copy_database(base.path(), copy.path());
    const long delay = random.between(0, longest_delay_us);
    SignallingChild child = start_repair(copy.data_directory());
    ASSERT_TRUE(wait_for(child, 's')) << "trial " << trial;
    if (WIFEXITED(kill_after(child, std::chrono::microseconds(delay)))) {
      ++finished;
      // The pass took less than the reference run, which a busy machine may
      // have slowed: later kills come sooner.
      longest_delay_us = std::max(delay, 1000L);
    }

    const DatabaseSnapshot seen = snapshot_of(copy.path());
    const AuditReport audit = audit_interrupted_repair(before, repaired, seen);
    EXPECT_TRUE(audit.clean()) << "trial " << trial << " (seed " << kSeed << "), killed " << delay
                               << " us into the pass:\n"
                               << audit.summary();
    if (audit.repaired > 0 && audit.pending > 0) ++mid_pass;
    records_changed = audit.repaired + audit.pending;
  }
  std::cout << "[ summary  ] " << kTrials << " kills over a pass of " << pass_time.count() / 1000
            << " ms (" << records_changed << " records to change): " << mid_pass << " mid-pass, "
            << finished << " after the program ended\n";
  // Most kills must land inside the pass, or the test proves little.
  EXPECT_GE(mid_pass, kTrials / 2);
}

}  // namespace
}  // namespace plaxel
