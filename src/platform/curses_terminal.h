// The real terminal: a ConsoleBackend on wide-character ncurses.
//
// Keys arrive raw and without echo; Enter gives 13, Backspace 8, Ctrl+C 3, a
// lone Esc 27 promptly, extended keys character 0 and the PC scan code. Bytes
// are shown as their code page 437 characters and typed characters are stored
// as their code page 437 byte (refused with a beep when there is none).
// Waiting for a key sleeps. A terminal smaller than 80x25 shows a notice until
// it is large enough; keys typed meanwhile wait until then. SIGTERM, SIGHUP
// and SIGINT end the program through Failure::end_request at the next key
// wait or frame, as does a terminal that hangs up (as SIGHUP).
#ifndef PLAXEL_PLATFORM_CURSES_TERMINAL_H_
#define PLAXEL_PLATFORM_CURSES_TERMINAL_H_

#include <deque>
#include <stdexcept>
#include <string>

#include "platform/console_backend.h"

namespace plaxel {

// The key text for what wget_wch() delivered: `result` is its return value
// (OK or KEY_CODE_YES), `ch` the character or key code. Empty when the key
// means nothing to this program. *refused is set to true for a typed
// character that code page 437 cannot hold as a byte from 128 up (the glyphs
// of bytes below 32 and of 127 are keys of their own, so typing them is
// refused too), and to false otherwise.
std::string translate_key(int result, unsigned ch, bool* refused);

// The frame as plain UTF-8 text: one line per row ending in a newline,
// trailing blanks of each row trimmed and trailing empty rows dropped.
std::string frame_as_text(const ScreenImage& image);

// The one line shown instead of the frame while the terminal is too small.
inline constexpr char kTooSmallNotice[] =
    "plaxel needs a terminal of at least 80 columns and 25 rows";

// Thrown by the constructor when the terminal cannot be driven (unknown
// terminal type); nothing has been changed on it then.
class TerminalUnavailable : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class CursesTerminal : public ConsoleBackend {
 public:
  // Takes over the terminal. Call only when standard input and output are a
  // terminal, and only once.
  CursesTerminal();
  // Restores the terminal and prints the last frame on it as plain text, so
  // that it stays visible above the shell prompt.
  ~CursesTerminal() override;

  CursesTerminal(const CursesTerminal&) = delete;
  CursesTerminal& operator=(const CursesTerminal&) = delete;

  // Throws Failure::end_request once a termination signal has arrived or the
  // terminal has hung up.
  std::string read_key(int timeout_ms) override;
  // Keeps the frame and draws it; throws as read_key, after keeping the frame,
  // once a termination signal has arrived.
  void present(const ScreenImage& image) override;
  void beep() override;
  // The terminal has no speaker: the bell stands in for the tone.
  void tone(int hertz, int ticks) override;

 private:
  void draw();
  void place_cursor();
  bool too_small() const;
  void check_signals();

  ScreenImage frame_{};
  bool have_frame_ = false;
  // Set once the end request has been thrown for a signal, so the final frame and
  // the restore in main and the destructor are not interrupted again.
  bool ending_ = false;
  // Keys typed while the terminal is too small to show the frame.
  std::deque<std::string> held_;
};

}  // namespace plaxel

#endif  // PLAXEL_PLATFORM_CURSES_TERMINAL_H_
