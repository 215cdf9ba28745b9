#include <gtest/gtest.h>
#include <signal.h>

#include "platform/end_signals.h"

namespace plaxel {
namespace {

volatile sig_atomic_t g_heard = 0;
void hear(int signal_number) { g_heard = signal_number; }

// The handlers the test process had, put back at the end of each test.
class PosixEndSignalsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (std::size_t i = 0; i < 3; ++i) ::sigaction(kSignals[i], nullptr, &saved_[i]);
  }
  void TearDown() override {
    for (std::size_t i = 0; i < 3; ++i) ::sigaction(kSignals[i], &saved_[i], nullptr);
  }
  static constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
  struct sigaction saved_[3]{};
};

// Each signal is noted instead of ending the program, the first one kept;
// once the object is gone the handler from before hears them again.
TEST_F(PosixEndSignalsTest, SignalsAreNotedWhileItLivesAndHandledAsBeforeAfter) {
  for (int first : kSignals) {
    ::signal(SIGINT, hear);
    ::signal(SIGTERM, hear);
    ::signal(SIGHUP, hear);
    {
      EndSignals ends;
      EXPECT_EQ(ends.caught(), 0);
      ::raise(first);
      EXPECT_EQ(ends.caught(), first);
      ::raise(first == SIGINT ? SIGTERM : SIGINT);
      EXPECT_EQ(ends.caught(), first);
      EXPECT_EQ(g_heard, 0);
    }
    ::raise(first);
    EXPECT_EQ(g_heard, first);
    g_heard = 0;
    // A new one forgets what the last one caught.
    EndSignals again;
    EXPECT_EQ(again.caught(), 0);
  }
}

// A signal the program was started with ignored, as nohup leaves SIGHUP,
// stays ignored.
TEST_F(PosixEndSignalsTest, AnIgnoredSignalStaysIgnored) {
  ::signal(SIGHUP, SIG_IGN);
  {
    EndSignals ends;
    ::raise(SIGHUP);
    EXPECT_EQ(ends.caught(), 0);
  }
  struct sigaction now {};
  ::sigaction(SIGHUP, nullptr, &now);
  EXPECT_EQ(now.sa_handler, SIG_IGN);
}

}  // namespace
}  // namespace plaxel
