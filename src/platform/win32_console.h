// The real console on Windows: a ConsoleBackend on the Win32 console API.
//
// Keys come from the console's input queue as key events and are given the
// same text as the terminal gives them on Linux: Enter 13, Backspace 8, Esc
// 27, Ctrl+letters 1 to 26, extended keys character 0 and the PC scan code,
// typed characters their code page 437 byte (refused with a beep when there
// is none). Ctrl+C, which the console may deliver as a control event instead
// of a key, is the key 3 either way. The frame is written whole into the
// console's screen buffer, 80x25 at the top left of the window the program
// started in, with the console's own colours. A window smaller than 80x25
// shows a one-line notice instead until it is large enough. Waiting for a key
// sleeps on the input handle.
//
// The console's other control events end the program through
// Failure::end_request at the next key wait or frame, with the number the
// matching signal has on Linux, so that the exit status is the same:
//   Ctrl+Break              2 (SIGINT): an interruption from the keyboard
//                           that no line input takes
//   the window closed       1 (SIGHUP): the terminal gone
//   log-off, shut-down     15 (SIGTERM): the system ends the program
// Windows ends a process whose window was closed, or whose session ends,
// once the control handler returns; the handler gives the program a few
// seconds to get to the end of its way out first.
#ifndef PLAXEL_PLATFORM_WIN32_CONSOLE_H_
#define PLAXEL_PLATFORM_WIN32_CONSOLE_H_

#include <deque>
#include <string>
#include <thread>

#include "platform/console_backend.h"

namespace plaxel {

// One key event of the console's input queue (KEY_EVENT_RECORD), as far as
// the program reads it.
struct ConsoleKeyEvent {
  bool key_down = true;
  unsigned short virtual_key = 0;  // VK_...
  unsigned short scan_code = 0;
  char16_t character = 0;          // a UTF-16 unit, or 0 for a key without one
  unsigned long control_state = 0;  // ..._PRESSED flags
};

// The key text for a key event, as translate_key gives it on Linux for the
// same key: empty when the event means nothing to this program (a key let
// go, a modifier alone, a dead key). *refused is set to true for a character
// that code page 437 cannot hold as a byte from 128 up, and to false
// otherwise. Alt with a key that has no meaning of its own gives character 0
// and the key's scan code, as the PC keyboard gives Alt+letter; keys that
// Linux has no name for (the console's unknown keys among them) give
// character 0 and kUnknownExtendedKey.
std::string translate_console_key(const ConsoleKeyEvent& event, bool* refused);

// The extended code of a key that has no code of its own; no answer of any
// prompt is an extended key, so this one is ignored or taken as "any key"
// like every other.
inline constexpr int kUnknownExtendedKey = 0xFF;

// The signal number (as on Linux) that a console control event (CTRL_..._EVENT)
// ends the program with, as in the table above; 0 for Ctrl+C, which is a key.
int signal_for_control_event(unsigned long control_type);

class Win32Console : public ConsoleBackend {
 public:
  // Takes over the console of standard input and output; throws
  // TerminalUnavailable when either is not a console. Only once per process.
  Win32Console();
  // Restores the console's modes and leaves the last frame in the window
  // with the cursor on the row below it, so that what follows comes after.
  ~Win32Console() override;

  Win32Console(const Win32Console&) = delete;
  Win32Console& operator=(const Win32Console&) = delete;

  std::string read_key(int timeout_ms) override;
  // Keeps the frame and draws it; throws as read_key, after keeping the frame.
  void present(const ScreenImage& image) override;
  // The console's bell.
  void beep() override;
  // The PC speaker's tone through Beep, on a thread of its own so that the
  // screen does not wait for it.
  void tone(int hertz, int ticks) override;

 private:
  void check_end();
  void read_queued_events();
  void draw();
  bool too_small();
  void place_cursor();
  void leave_last_frame();

  void* input_;   // HANDLE
  void* output_;  // HANDLE
  unsigned long input_mode_ = 0;
  unsigned long output_mode_ = 0;
  unsigned short attributes_ = 0;
  // The buffer cell where the frame's top left stands.
  short origin_column_ = 0;
  short origin_row_ = 0;
  // The window's size when the frame or the notice was last drawn.
  int drawn_width_ = 0;
  int drawn_height_ = 0;

  ScreenImage frame_{};
  bool have_frame_ = false;
  bool ending_ = false;
  // Keys read from the queue and not yet delivered, oldest first.
  std::deque<std::string> keys_;
  std::thread tone_;
};

}  // namespace plaxel

#endif  // PLAXEL_PLATFORM_WIN32_CONSOLE_H_
