// EndSignals on Windows: a console control handler, which the system calls
// on a thread of its own.
#define WIN32_LEAN_AND_MEAN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <atomic>
#include <csignal>

#include "platform/end_signals.h"
#include "platform/win32_console.h"

namespace plaxel {

namespace {

std::atomic<int> g_caught{0};

BOOL WINAPI on_control_event(DWORD control_type) {
  const int signal_number = signal_for_control_event(control_type);
  int none = 0;
  g_caught.compare_exchange_strong(none, signal_number != 0 ? signal_number : SIGINT);
  return TRUE;
}

}  // namespace

EndSignals::EndSignals() {
  g_caught = 0;
  SetConsoleCtrlHandler(on_control_event, TRUE);
}

EndSignals::~EndSignals() { SetConsoleCtrlHandler(on_control_event, FALSE); }

int EndSignals::caught() const { return g_caught.load(); }

}  // namespace plaxel
