// The real terminal: a ConsoleBackend on wide-character ncurses.
//
// Keys arrive raw and without echo, decoded by KeyDecoder: Enter gives 13,
// Backspace 8, Ctrl+C 3, a lone Esc 27 promptly, extended keys character 0
// and the PC code, any escape sequence the terminal does not name one
// unknown key. Bytes are shown as their code page 437 characters and typed
// characters are stored as their code page 437 byte (refused with a beep when
// there is none). Waiting for a key sleeps.
//
// Ctrl+Z suspends the program as the terminal driver would (the terminal
// restored, the whole job stopped); on return the screen is drawn again. It
// is never a key. Ctrl+C is a key at a key wait; typed while frames are shown
// without a key wait (a pass) it ends the program as SIGINT does.
//
// A terminal smaller than 80x25 shows a notice instead of the frame until it
// is large enough; keys typed meanwhile are dropped, and Ctrl+C ends the
// program. SIGTERM, SIGHUP and SIGINT end the program through
// Failure::end_request at the next key wait or frame, as does a terminal that
// hangs up (as SIGHUP).
#ifndef PLAXEL_PLATFORM_CURSES_TERMINAL_H_
#define PLAXEL_PLATFORM_CURSES_TERMINAL_H_

#include <string>

#include "platform/console_backend.h"
#include "platform/key_decoder.h"
#include "platform/key_intake.h"

namespace plaxel {

// The frame as plain UTF-8 text: one line per row ending in a newline,
// trailing blanks of each row trimmed and trailing empty rows dropped.
std::string frame_as_text(const ScreenImage& image);

class CursesTerminal : public ConsoleBackend {
 public:
  // Takes over the terminal. Call only when standard input and output are a
  // terminal, and only once. Throws TerminalUnavailable, having changed
  // nothing, for a terminal type that cannot be driven (see
  // terminal_shortcoming). A terminal smaller than 80x25 gets the notice, and
  // the constructor waits until it is large enough; Ctrl+C there throws
  // TerminalUnavailable after giving the terminal back. A termination signal
  // there ends the wait, and the first key wait or frame then throws.
  CursesTerminal();
  // Restores the terminal and prints the last frame on it as plain text, so
  // that it stays visible above the shell prompt (not when the notice was
  // showing instead).
  ~CursesTerminal() override;

  CursesTerminal(const CursesTerminal&) = delete;
  CursesTerminal& operator=(const CursesTerminal&) = delete;

  // Throws Failure::end_request once a termination signal has arrived, the
  // terminal has hung up, or (as SIGINT) Ctrl+C is typed at the notice.
  std::string read_key(int timeout_ms) override;
  // Keeps the frame and draws it, then takes in what has been typed, without
  // waiting: keys stay queued for read_key in the order typed, Ctrl+Z
  // suspends. Throws as read_key does. Throws Failure::end_request(SIGINT)
  // for a Ctrl+C when this frame follows another with no key wait between,
  // as in a pass, where nothing reads keys; at the first frame after a key
  // wait Ctrl+C is queued as a key, so that line input typed ahead still
  // answers it with "*Break*".
  void present(const ScreenImage& image) override;
  void beep() override;
  // The terminal has no speaker: the bell stands in for the tone.
  void tone(int hertz, int ticks) override;

 private:
  // The next input from ncurses within `wait_ms` (ERR when none; *error is
  // errno then), with the decoder fed or ticked and its keys taken.
  int take_input(int wait_ms, KeyTaker taker, int* error);
  // Hands the decoder's keys to the intake and does what it says.
  void take_keys(KeyTaker taker);
  // How long a wait for input may last so that a key the decoder keeps back
  // comes out in time.
  int wait_limit(int wait_ms) const;
  void wait_until_large_enough();
  void suspend();
  void draw();
  void place_cursor();
  bool too_small() const;
  void check_signals();
  [[noreturn]] void end(int signal_number);

  ScreenImage frame_{};
  bool have_frame_ = false;
  // Whether the terminal shows the size notice instead of the frame.
  bool notice_shown_ = false;
  // Whether Ctrl+Z may stop the program: not when it was started with
  // SIGTSTP ignored, by a parent that would never continue it.
  bool can_suspend_ = true;
  // Set once the end request has been thrown, so the final frame and the
  // restore in main and the destructor are not interrupted again.
  bool ending_ = false;
  KeyDecoder decoder_;
  // Ctrl+Z is never a key here: it suspends.
  KeyIntake intake_{/*ctrl_z_suspends=*/true};
};

}  // namespace plaxel

#endif  // PLAXEL_PLATFORM_CURSES_TERMINAL_H_
