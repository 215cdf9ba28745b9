// EndSignals on POSIX: sigaction, restarting the calls a signal cuts short.
#include <signal.h>

#include <iterator>

#include "platform/end_signals.h"

namespace plaxel {

namespace {

constexpr int kEndSignals[] = {SIGINT, SIGTERM, SIGHUP};
// Shared by the whole process, so one EndSignals at a time: a second would save note_signal as the
// handler from before.
struct sigaction g_before[std::size(kEndSignals)];
volatile sig_atomic_t g_caught = 0;

void note_signal(int signal_number) {
  // Runs inside a signal handler, so it touches nothing but a volatile sig_atomic_t.
  if (g_caught == 0) g_caught = signal_number;
}

}  // namespace

EndSignals::EndSignals() {
  // Cleared before the handlers go in; afterwards it could wipe out a signal just caught.
  g_caught = 0;
  struct sigaction action {};
  action.sa_handler = note_signal;
  action.sa_flags = SA_RESTART;
  sigemptyset(&action.sa_mask);
  for (std::size_t i = 0; i < std::size(kEndSignals); ++i) {
    ::sigaction(kEndSignals[i], nullptr, &g_before[i]);
    if (g_before[i].sa_handler != SIG_IGN) ::sigaction(kEndSignals[i], &action, nullptr);
  }
}

EndSignals::~EndSignals() {
  for (std::size_t i = 0; i < std::size(kEndSignals); ++i)
    ::sigaction(kEndSignals[i], &g_before[i], nullptr);
}

int EndSignals::caught() const { return g_caught; }

}  // namespace plaxel
