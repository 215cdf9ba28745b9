// EndSignals: Ctrl+C and the termination signals noted, while one lives,
// instead of ending the program at once, so that a long run of writes can
// stop between two of them and say what it did.
//
// On POSIX they are SIGINT, SIGTERM and SIGHUP; one that the program was
// started with ignored (nohup, a background job) stays ignored. On Windows
// they are the console's control events (Ctrl+C, Ctrl+Break, the window
// closed, logoff, shutdown), told as the signal numbers of
// signal_for_control_event (win32_console.h), Ctrl+C as SIGINT; the system
// ends the program soon after the last three all the same. One lives at a
// time.
#ifndef PLAXEL_PLATFORM_END_SIGNALS_H_
#define PLAXEL_PLATFORM_END_SIGNALS_H_

namespace plaxel {

class EndSignals {
 public:
  // Catches them from now on; forgets any caught before.
  EndSignals();
  // Lets them end the program again, as they did before.
  ~EndSignals();
  EndSignals(const EndSignals&) = delete;
  EndSignals& operator=(const EndSignals&) = delete;

  // The number of the first signal caught since, or 0. A handler of its own
  // installed for a while (a question that waits for a key) takes the
  // signals meanwhile.
  int caught() const;
};

}  // namespace plaxel

#endif  // PLAXEL_PLATFORM_END_SIGNALS_H_
