// The real terminal: a ConsoleBackend on wide-character ncurses.
//
// Keys arrive raw and without echo; Enter gives 13, Backspace 8, a lone Esc 27
// promptly, extended keys character 0 and the PC scan code. Bytes 128 to 255
// are shown as their code page 437 characters and typed characters are stored
// as their code page 437 byte (refused with a beep when there is none).
// Waiting for a key sleeps. A terminal smaller than 80x25 shows a notice until
// it is large enough. SIGTERM and SIGHUP end the program through ProgramEnd at
// the next key wait or frame.
#ifndef PLAXEL_PLATFORM_CURSES_TERMINAL_H_
#define PLAXEL_PLATFORM_CURSES_TERMINAL_H_

#include <string>

#include "platform/console_backend.h"

namespace plaxel {

// The key text for what wget_wch() delivered: `result` is its return value
// (OK or KEY_CODE_YES), `ch` the character or key code. Empty when the key
// means nothing to this program. Sets *refused for a character that code page
// 437 cannot hold.
std::string translate_key(int result, unsigned ch, bool* refused);

class CursesTerminal : public ConsoleBackend {
 public:
  // Takes over the terminal. Call only when standard input and output are a
  // terminal.
  CursesTerminal();
  // Restores the terminal and prints the last frame on it as plain text, so
  // that it stays visible above the shell prompt.
  ~CursesTerminal() override;

  CursesTerminal(const CursesTerminal&) = delete;
  CursesTerminal& operator=(const CursesTerminal&) = delete;

  std::string read_key(int timeout_ms) override;
  void present(const ScreenImage& image) override;
  void beep() override;
  void tone(int hertz, int ticks) override;

 private:
  void draw();
  void check_signals();

  ScreenImage frame_{};
  bool have_frame_ = false;
};

}  // namespace plaxel

#endif  // PLAXEL_PLATFORM_CURSES_TERMINAL_H_
