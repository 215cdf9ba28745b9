// What the console model needs from a real screen and keyboard: keys, a way to
// show a whole frame, and sound.
#ifndef PLAXEL_PLATFORM_CONSOLE_BACKEND_H_
#define PLAXEL_PLATFORM_CONSOLE_BACKEND_H_

#include <array>
#include <stdexcept>
#include <string>

#include "platform/failure.h"

namespace plaxel {

inline constexpr int kScreenRows = 25;
inline constexpr int kScreenColumns = 80;

// One frame: 25 rows of 80 code page 437 bytes, and the cursor (1-based; the
// column is 81 in the pending-wrap state).
struct ScreenImage {
  std::array<std::array<unsigned char, kScreenColumns>, kScreenRows> cells;
  int cursor_row = 1;
  int cursor_column = 1;
};

// The one line a backend shows instead of the frame while the terminal or
// console window is too small for it.
inline constexpr char kTooSmallNotice[] =
    "plaxel needs a terminal of at least 80 columns and 25 rows";

// Thrown by a backend's constructor when the program cannot start on this
// terminal or console (one it cannot drive, no console at all, Ctrl+C at the
// size notice); what() says why. The terminal is as it was found then.
class TerminalUnavailable : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class ConsoleBackend {
 public:
  virtual ~ConsoleBackend() = default;

  // The next key typed, oldest first: one character for an ordinary key
  // (Enter 13, Esc 27, Backspace 8, other bytes as code page 437), or
  // character 0 and the PC code for an extended key (platform/pc_keys.h;
  // pc_key::kUnknown for a key without one). Waits at most
  // `timeout_ms` milliseconds (negative: no limit, sleeping, never spinning)
  // and returns the empty text when no key came. Throws
  // Failure::end_request when the program must end at once (a termination
  // signal, the terminal gone).
  virtual std::string read_key(int timeout_ms) = 0;

  // Shows the frame; may throw as read_key does.
  virtual void present(const ScreenImage& image) = 0;

  // A short beep, for a refused key.
  virtual void beep() = 0;

  // The speaker at `hertz` for `ticks` of the 18.2-per-second clock.
  virtual void tone(int hertz, int ticks) = 0;
};

}  // namespace plaxel

#endif  // PLAXEL_PLATFORM_CONSOLE_BACKEND_H_
