// The real console on Windows: a ConsoleBackend on the Win32 console API.
//
// Keys come from the console's input queue as key events and are given the
// same text as the terminal gives them on Linux: Enter 13, Backspace 8, Esc
// 27, Ctrl+letters 1 to 26, extended keys character 0 and the PC code
// (pc_keys.h), typed characters their code page 437 byte (refused with a beep
// when there is none), a letter followed by a combining mark the accented
// letter. Ctrl+C, which the console may deliver as a control event instead
// of a key, is the key 3 either way, and acts as on Linux: a key at a key
// wait, the end of the program (as SIGINT) when typed while frames are shown
// without a key wait (a pass). Ctrl+Z is an ordinary control key.
//
// The frame is written whole into the console's screen buffer, 80x25 at the
// top left of the window the program started in, with the console's own
// colours; what the window showed before moves up into the buffer's history
// first. A window smaller than 80x25 shows a one-line notice instead until
// it is large enough: at the start the constructor waits there (Ctrl+C then
// refuses the start); later, keys typed meanwhile are dropped and Ctrl+C ends
// the program. Waiting for a key sleeps on the input handle.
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
#include <optional>
#include <string>
#include <thread>

#include "platform/console_backend.h"
#include "platform/key_intake.h"

namespace plaxel {

// One key event of the console's input queue (KEY_EVENT_RECORD), as far as
// the program reads it.
struct ConsoleKeyEvent {
  bool key_down = true;
  unsigned short virtual_key = 0;  // VK_...
  unsigned short scan_code = 0;
  char16_t character = 0;           // a UTF-16 unit, or 0 for a key without one
  unsigned long control_state = 0;  // ..._PRESSED flags
};

// The key text for a key event, as translate_key gives it on Linux for the
// same key: empty when the event means nothing to this program (a key let
// go, a modifier alone, a dead key). *refused is set to true for a character
// that code page 437 cannot hold as a byte from 128 up, and to false
// otherwise. Keys that the PC keyboard or Linux has no code for (Alt with a
// key, Ctrl or Alt with a function key, the console's unknown keys) give
// pc_key::kUnknown.
std::string translate_console_key(const ConsoleKeyEvent& event, bool* refused);

// Key events to keys: each as translate_console_key has it, except that a
// letter followed by a combining mark (as an input method or a paste may send
// "e" and U+0301) is the accented letter of code page 437 when it has one. A
// letter that a mark may follow is kept back until the next key shows, or
// kMarkDelayMs have passed.
class ConsoleKeyDecoder {
 public:
  static constexpr long kMarkDelayMs = 25;

  struct Key {
    std::string text;
    bool refused = false;  // a character that gets the short beep
  };

  // Takes one key event that arrived at `now_ms` (any clock that only moves
  // forward).
  void feed(const ConsoleKeyEvent& event, long long now_ms);
  // Lets a kept letter go once kMarkDelayMs have passed since it came.
  void tick(long long now_ms);
  // Lets a kept letter go now: for when what comes next must not join it.
  void finish();
  // True while a letter is kept back: wait for input at most until
  // deadline_ms(), then tick.
  bool waiting() const { return letter_.has_value(); }
  long long deadline_ms() const { return letter_ms_ + kMarkDelayMs; }
  // Moves the oldest key to *key; false when there is none.
  bool take(Key* key);

 private:
  std::optional<char32_t> letter_;
  std::string letter_text_;
  long long letter_ms_ = 0;
  std::deque<Key> keys_;
};

// The signal number (as on Linux) that a console control event (CTRL_..._EVENT)
// ends the program with, as in the table above; 0 for Ctrl+C, which is a key.
int signal_for_control_event(unsigned long control_type);

class Win32Console : public ConsoleBackend {
 public:
  // Takes over the console of standard input and output, only once per
  // process. Throws TerminalUnavailable, having changed nothing, when either
  // is not a console, and, having given the console back, for Ctrl+C at the
  // size notice.
  Win32Console();
  // Restores the console's modes and leaves the last frame in the window
  // with the cursor on the row below it, so that what follows comes after.
  ~Win32Console() override;

  Win32Console(const Win32Console&) = delete;
  Win32Console& operator=(const Win32Console&) = delete;

  std::string read_key(int timeout_ms) override;
  // Keeps the frame and draws it, then takes in what has been typed without
  // waiting; throws as read_key, and Failure::end_request(SIGINT) for a
  // Ctrl+C when this frame follows another with no key wait between.
  void present(const ScreenImage& image) override;
  // A short tone (800 Hz, one tick), as tone plays it. (The console's own
  // bell, a BEL written to it, is lost in some consoles, wine's among them.)
  void beep() override;
  // The PC speaker's tone through Beep, on a thread of its own so that the
  // screen does not wait for it; one sound waits for the one before.
  void tone(int hertz, int ticks) override;

 private:
  // Reads every event queued now and hands the keys they make to the intake.
  void take_input(KeyTaker taker);
  // Does what the intake says for one key.
  void take_key(ConsoleKeyDecoder::Key key, KeyTaker taker);
  // Waits for input at most `wait_ms`, less while the decoder keeps a letter;
  // false when the console is gone.
  bool wait_for_input(long long wait_ms);
  void wait_until_large_enough();
  void restore();
  void check_end();
  [[noreturn]] void end(int signal_number);
  void draw();
  bool too_small() const;
  bool window_changed() const;
  void place_cursor();
  void leave_last_frame();
  void sound(int hertz, int ticks);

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
  bool notice_shown_ = false;
  bool ending_ = false;
  bool restored_ = false;
  ConsoleKeyDecoder decoder_;
  // Ctrl+Z is an ordinary control key here.
  KeyIntake intake_{/*ctrl_z_suspends=*/false};
  std::thread sound_;
};

}  // namespace plaxel

#endif  // PLAXEL_PLATFORM_WIN32_CONSOLE_H_
