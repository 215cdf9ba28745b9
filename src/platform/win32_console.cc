#include "platform/win32_console.h"

#define WIN32_LEAN_AND_MEAN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <vector>

#include "platform/cp437.h"
#include "platform/pc_keys.h"

namespace plaxel {

namespace {

using pc_key::extended;

// Windows has no such signals; the numbers are Linux's, so that an end asked
// from outside gives the same exit status on both systems.
constexpr int kHangUpSignal = 1;
constexpr int kInterruptSignal = 2;
constexpr int kTerminateSignal = 15;

// Waits without a limit wake this often to see whether the window changed
// size: the console reports a change of the window alone by no event.
constexpr long long kSizeLookMs = 250;
// How long the control handler holds Windows off after the window was closed
// or the session ends: long enough for the way out, short of the five
// seconds after which Windows ends the process anyway.
constexpr DWORD kEndGraceMs = 4000;
// The PC clock's ticks per second, in which tones are timed.
constexpr double kTicksPerSecond = 18.2;
// The short beep of a refused key: the PC's BEEP, made short.
constexpr int kBeepHertz = 800;
constexpr int kBeepTicks = 1;
// More are read in further rounds.
constexpr DWORD kEventsPerRead = 64;

const std::string kCtrlC = "\x03";

// What the control handler (on a thread Windows starts for it) hands to the
// program. There is one console per process, so these are the process's.
std::atomic<int> g_ctrl_c_count{0};
std::atomic<int> g_end_signal{0};
HANDLE g_wake = nullptr;  // set by the handler, so that a key wait ends at once
HANDLE g_done = nullptr;  // set once the console is given back

BOOL WINAPI on_control_event(DWORD control_type) {
  const int signal = signal_for_control_event(control_type);
  if (signal == 0) {
    g_ctrl_c_count.fetch_add(1);
    SetEvent(g_wake);
    return TRUE;
  }
  int none = 0;
  g_end_signal.compare_exchange_strong(none, signal);
  SetEvent(g_wake);
  // Ctrl+Break lets the program go on to its own end; after the others
  // Windows ends the process as soon as this returns.
  if (control_type != CTRL_BREAK_EVENT) WaitForSingleObject(g_done, kEndGraceMs);
  return TRUE;
}

long long now_ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

bool pressed(const ConsoleKeyEvent& e, unsigned long flags) {
  return (e.control_state & flags) != 0;
}

// True for keys that are only ever part of another key or of nothing: the
// modifiers and lock keys, and the keys the system keeps for itself.
bool is_no_key(unsigned vk) {
  switch (vk) {
    case VK_SHIFT:
    case VK_CONTROL:
    case VK_MENU:
    case VK_LSHIFT:
    case VK_RSHIFT:
    case VK_LCONTROL:
    case VK_RCONTROL:
    case VK_LMENU:
    case VK_RMENU:
    case VK_CAPITAL:
    case VK_NUMLOCK:
    case VK_SCROLL:
    case VK_LWIN:
    case VK_RWIN:
    case VK_APPS:
    case VK_PAUSE:
    case VK_CANCEL:  // Ctrl+Break, which arrives as a control event
    case VK_SNAPSHOT:
    case VK_PROCESSKEY:
      return true;
    default:
      // Browser, volume, media and launch keys.
      return vk >= VK_BROWSER_BACK && vk <= VK_LAUNCH_APP2;
  }
}

// True for the keys that type characters (letters, digits, punctuation): such
// a key without a character is a dead key waiting for the next one.
bool is_character_key(unsigned vk) {
  return (vk >= '0' && vk <= '9') || (vk >= 'A' && vk <= 'Z') || vk == VK_SPACE ||
         (vk >= VK_OEM_1 && vk <= VK_OEM_3) || (vk >= VK_OEM_4 && vk <= VK_OEM_8) ||
         vk == VK_OEM_102 || (vk >= VK_NUMPAD0 && vk <= VK_DIVIDE && vk != VK_SEPARATOR);
}

// F1 to F24 (`n`), as Linux names them: terminals report Shift+F1 to
// Shift+F12 as F13 to F24. With Ctrl or Alt the PC keyboard has codes of its
// own that no terminal reports, so they are unknown keys, as on Linux.
std::string function_key(int n, const ConsoleKeyEvent& e) {
  if (pressed(e, LEFT_CTRL_PRESSED | RIGHT_CTRL_PRESSED | LEFT_ALT_PRESSED | RIGHT_ALT_PRESSED))
    return extended(pc_key::kUnknown);
  if (n <= 12 && pressed(e, SHIFT_PRESSED)) n += 12;
  if (n <= 10) return extended(pc_key::kF1 + n - 1);
  if (n <= 12) return extended(pc_key::kF11 + n - 11);
  if (n <= 22) return extended(pc_key::kShiftF1 + n - 13);
  return extended(pc_key::kShiftF11 + n - 23);
}

}  // namespace

std::string translate_console_key(const ConsoleKeyEvent& e, bool* refused) {
  *refused = false;
  if (!e.key_down) return {};
  const unsigned vk = e.virtual_key;
  if (is_no_key(vk)) return {};
  switch (vk) {
    // Esc, Enter and Backspace by their key: the console does not always
    // give them their character (wine gives Esc none).
    case VK_ESCAPE:
      return "\x1b";
    case VK_RETURN:
      return "\r";
    case VK_BACK:
      return "\b";
    case VK_TAB:
      return pressed(e, SHIFT_PRESSED) ? extended(pc_key::kShiftTab) : "\t";
    case VK_UP:
      return extended(pc_key::kUp);
    case VK_DOWN:
      return extended(pc_key::kDown);
    case VK_LEFT:
      return extended(pc_key::kLeft);
    case VK_RIGHT:
      return extended(pc_key::kRight);
    case VK_HOME:
      return extended(pc_key::kHome);
    case VK_END:
      return extended(pc_key::kEnd);
    case VK_PRIOR:
      return extended(pc_key::kPageUp);
    case VK_NEXT:
      return extended(pc_key::kPageDown);
    case VK_CLEAR:  // the keypad's 5 without Num Lock
      return extended(pc_key::kCenter);
    case VK_INSERT:
      return extended(pc_key::kInsert);
    case VK_DELETE:
      return extended(pc_key::kDelete);
    default:
      break;
  }
  if (vk >= VK_F1 && vk <= VK_F24) return function_key(static_cast<int>(vk - VK_F1) + 1, e);

  const char16_t ch = e.character;
  const bool ctrl = pressed(e, LEFT_CTRL_PRESSED | RIGHT_CTRL_PRESSED);
  const bool alt = pressed(e, LEFT_ALT_PRESSED | RIGHT_ALT_PRESSED);
  if (ch == 0) {
    if (ctrl && vk == '2') return extended(pc_key::kCtrlAt);
    if (is_character_key(vk)) return {};  // a dead key, or Ctrl with a key of no control code
    return extended(pc_key::kUnknown);
  }
  // Alt with a key is one key, never Esc and text; Ctrl and Alt together
  // (AltGr) type characters.
  if (alt && !ctrl) return extended(pc_key::kUnknown);
  // A character beyond the 16-bit range comes as two halves, and no such
  // character is in code page 437: the first half is refused, the second
  // ignored, so the key gives one beep.
  if (ch >= 0xD800 && ch <= 0xDBFF) {
    *refused = true;
    return {};
  }
  if (ch >= 0xDC00 && ch <= 0xDFFF) return {};
  if (ch == 127 || ch == 8) return "\b";
  if (ch < 128) return std::string(1, static_cast<char>(ch));
  std::optional<unsigned char> byte = unicode_to_cp437(ch);
  if (!byte || *byte < 128) {
    *refused = true;
    return {};
  }
  return std::string(1, static_cast<char>(*byte));
}

void ConsoleKeyDecoder::feed(const ConsoleKeyEvent& event, long long now_ms) {
  tick(now_ms);
  if (!event.key_down) return;
  const char32_t ch = event.character;
  const bool mark = ch >= 0x300 && ch <= 0x36F;
  if (letter_ && mark) {
    if (std::optional<unsigned char> byte = cp437_compose(*letter_, ch)) {
      keys_.push_back({std::string(1, static_cast<char>(*byte))});
      letter_.reset();
      return;
    }
  }
  bool refused = false;
  std::string text = translate_console_key(event, &refused);
  if (!refused && text.empty()) return;  // nothing that parts a letter from its mark
  finish();
  if (refused) {
    keys_.push_back({{}, true});
    return;
  }
  // A letter typed as itself, not an extended key made with Alt.
  if (text.size() == 1 && cp437_takes_mark(ch)) {
    letter_ = ch;
    letter_text_ = std::move(text);
    letter_ms_ = now_ms;
    return;
  }
  keys_.push_back({std::move(text)});
}

void ConsoleKeyDecoder::tick(long long now_ms) {
  if (letter_ && now_ms - letter_ms_ >= kMarkDelayMs) finish();
}

void ConsoleKeyDecoder::finish() {
  if (!letter_) return;
  keys_.push_back({std::move(letter_text_)});
  letter_.reset();
}

bool ConsoleKeyDecoder::take(Key* key) {
  if (keys_.empty()) return false;
  *key = std::move(keys_.front());
  keys_.pop_front();
  return true;
}

int signal_for_control_event(unsigned long control_type) {
  switch (control_type) {
    case CTRL_C_EVENT:
      return 0;
    case CTRL_BREAK_EVENT:
      return kInterruptSignal;
    case CTRL_CLOSE_EVENT:
      return kHangUpSignal;
    default:  // CTRL_LOGOFF_EVENT, CTRL_SHUTDOWN_EVENT
      return kTerminateSignal;
  }
}

Win32Console::Win32Console() {
  input_ = GetStdHandle(STD_INPUT_HANDLE);
  output_ = GetStdHandle(STD_OUTPUT_HANDLE);
  DWORD in_mode = 0;
  DWORD out_mode = 0;
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!GetConsoleMode(input_, &in_mode) || !GetConsoleMode(output_, &out_mode) ||
      !GetConsoleScreenBufferInfo(output_, &info)) {
    throw TerminalUnavailable(
        "needs a console (standard input and output must be a console window)");
  }
  input_mode_ = in_mode;
  output_mode_ = out_mode;
  attributes_ = info.wAttributes;

  g_wake = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  g_done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  SetConsoleCtrlHandler(on_control_event, TRUE);
  // Keys one by one, unechoed, Ctrl+C among them; size changes reported; the
  // user's choice of mouse selection kept.
  SetConsoleMode(input_,
                 ENABLE_EXTENDED_FLAGS | ENABLE_WINDOW_INPUT | (in_mode & ENABLE_QUICK_EDIT_MODE));
  // The line ends need the output processed.
  SetConsoleMode(output_, out_mode | ENABLE_PROCESSED_OUTPUT);

  // What the window showed moves up into the buffer's history, so the frame
  // starts on a clean window and the text before it stays readable above.
  if (info.dwCursorPosition.X != 0 || info.dwCursorPosition.Y != info.srWindow.Top) {
    const int height = info.srWindow.Bottom - info.srWindow.Top + 1;
    const int lines = std::max(0, info.srWindow.Bottom - info.dwCursorPosition.Y) + height;
    std::wstring line_ends(static_cast<std::size_t>(lines), L'\n');
    DWORD written = 0;
    WriteConsoleW(output_, line_ends.data(), static_cast<DWORD>(line_ends.size()), &written,
                  nullptr);
    GetConsoleScreenBufferInfo(output_, &info);
  }
  origin_column_ = info.srWindow.Left;
  origin_row_ = info.srWindow.Top;
  wait_until_large_enough();
}

Win32Console::~Win32Console() {
  if (sound_.joinable()) sound_.join();
  leave_last_frame();
  restore();
}

void Win32Console::restore() {
  if (restored_) return;
  restored_ = true;
  SetConsoleMode(input_, input_mode_);
  SetConsoleMode(output_, output_mode_);
  SetConsoleCtrlHandler(on_control_event, FALSE);
  // A handler waiting for the way out lets Windows go on now.
  SetEvent(g_done);
}

void Win32Console::wait_until_large_enough() {
  // Until the first frame the frame's place follows the window, which may
  // move in the buffer as it grows.
  auto follow_window = [this] {
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (!GetConsoleScreenBufferInfo(output_, &info)) return;
    origin_column_ = info.srWindow.Left;
    origin_row_ = info.srWindow.Top;
  };
  if (!too_small()) return;
  draw();
  for (follow_window(); too_small(); follow_window()) {
    if (!wait_for_input(kSizeLookMs)) g_end_signal = kHangUpSignal;
    // The first key wait or frame ends the program, as the event asks.
    if (g_end_signal != 0) return;
    take_input(KeyTaker::kStart);
    if (window_changed()) draw();
  }
  draw();  // the frame's area blank until the first frame
}

void Win32Console::leave_last_frame() {
  DWORD written = 0;
  if (notice_shown_) {
    // The notice stays; what follows starts on the row below it.
    WriteConsoleW(output_, L"\n", 1, &written, nullptr);
    return;
  }
  if (!have_frame_) return;
  // The cursor goes to the start of the row below the last row that holds
  // anything; a line end there scrolls the buffer when that row is its last.
  int last = 0;  // rows 1..last hold something
  for (int r = kScreenRows; r >= 1 && last == 0; --r) {
    const auto& cells = frame_.cells[r - 1];
    if (std::any_of(cells.begin(), cells.end(), [](unsigned char c) { return c != ' ' && c != 0; }))
      last = r;
  }
  if (last == 0) {
    SetConsoleCursorPosition(output_, COORD{origin_column_, origin_row_});
    return;
  }
  SetConsoleCursorPosition(output_,
                           COORD{origin_column_, static_cast<SHORT>(origin_row_ + last - 1)});
  WriteConsoleW(output_, L"\n", 1, &written, nullptr);
}

void Win32Console::check_end() {
  if (g_end_signal != 0 && !ending_) end(g_end_signal);
}

void Win32Console::end(int signal_number) {
  ending_ = true;
  throw Failure::end_request(signal_number);
}

bool Win32Console::too_small() const {
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!GetConsoleScreenBufferInfo(output_, &info)) return false;
  const int width = info.srWindow.Right - info.srWindow.Left + 1;
  const int height = info.srWindow.Bottom - info.srWindow.Top + 1;
  return width < kScreenColumns || height < kScreenRows ||
         info.dwSize.X < origin_column_ + kScreenColumns ||
         info.dwSize.Y < origin_row_ + kScreenRows;
}

bool Win32Console::window_changed() const {
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!GetConsoleScreenBufferInfo(output_, &info)) return false;
  return info.srWindow.Right - info.srWindow.Left + 1 != drawn_width_ ||
         info.srWindow.Bottom - info.srWindow.Top + 1 != drawn_height_;
}

bool Win32Console::wait_for_input(long long wait_ms) {
  if (decoder_.waiting()) wait_ms = wait_within(wait_ms, decoder_.deadline_ms(), now_ms());
  HANDLE waits[2] = {input_, g_wake};
  return WaitForMultipleObjects(2, waits, FALSE, static_cast<DWORD>(wait_ms)) != WAIT_FAILED;
}

void Win32Console::take_input(KeyTaker taker) {
  // Ctrl+C where the console reports it as a control event: the console
  // queues the keys typed before it first, so they are all in the queue
  // once it is counted, and counted first they come first. (Read first, a
  // Ctrl+C counted just after the queue was emptied went ahead of keys that
  // came in between.)
  const int ctrl_c = g_ctrl_c_count.exchange(0);
  INPUT_RECORD records[kEventsPerRead];
  DWORD available = 0;
  while (GetNumberOfConsoleInputEvents(input_, &available) && available > 0) {
    DWORD got = 0;
    if (!ReadConsoleInputW(input_, records, std::min(available, kEventsPerRead), &got) || got == 0)
      break;
    const long long now = now_ms();
    for (DWORD i = 0; i < got; ++i) {
      if (records[i].EventType != KEY_EVENT) continue;
      const KEY_EVENT_RECORD& k = records[i].Event.KeyEvent;
      ConsoleKeyEvent event;
      event.key_down = k.bKeyDown != 0;
      event.virtual_key = k.wVirtualKeyCode;
      event.scan_code = k.wVirtualScanCode;
      event.character = static_cast<char16_t>(k.uChar.UnicodeChar);
      event.control_state = k.dwControlKeyState;
      // A key held down comes as one event with a count.
      for (WORD n = 0; n < std::max<WORD>(k.wRepeatCount, 1); ++n) decoder_.feed(event, now);
    }
  }
  if (ctrl_c > 0) decoder_.finish();
  decoder_.tick(now_ms());
  ConsoleKeyDecoder::Key key;
  while (decoder_.take(&key)) take_key(std::move(key), taker);
  for (int n = 0; n < ctrl_c; ++n) take_key({kCtrlC}, taker);
}

void Win32Console::take_key(ConsoleKeyDecoder::Key key, KeyTaker taker) {
  switch (intake_.take(taker, notice_shown_, ending_, std::move(key.text), key.refused)) {
    case KeyAction::kQueue:
    case KeyAction::kDrop:
    case KeyAction::kSuspend:  // never: Ctrl+Z is a key here
      return;
    case KeyAction::kBeep:
      beep();
      return;
    case KeyAction::kRefuseStart:
      leave_last_frame();  // what is said next goes below the notice
      restore();
      throw TerminalUnavailable("the console window is smaller than 80 columns and 25 rows");
    case KeyAction::kEndAsInterrupt:
      end(kInterruptSignal);
  }
}

std::string Win32Console::read_key(int timeout_ms) {
  check_end();
  intake_.begin_key_wait();
  const KeyWaitDeadline deadline(timeout_ms, now_ms());
  for (;;) {
    take_input(KeyTaker::kKeyWait);
    std::string key;
    if (intake_.next(notice_shown_, &key)) return key;
    if (window_changed()) draw();
    if (deadline.passed(now_ms())) return {};
    // A console that is gone gives no key any more.
    if (!wait_for_input(deadline.wait_ms(kSizeLookMs, now_ms())) && !ending_) end(kHangUpSignal);
    check_end();
  }
}

void Win32Console::present(const ScreenImage& image) {
  // The banner presents the same frame four times a second: cells already
  // in the buffer are not written again.
  const bool same_cells = have_frame_ && image.cells == frame_.cells;
  frame_ = image;
  have_frame_ = true;
  check_end();
  if (same_cells && !notice_shown_ && !too_small()) {
    place_cursor();
  } else {
    draw();
  }
  const KeyTaker taker = intake_.begin_frame();
  take_input(taker);
  if (intake_.typed_ahead_interrupts(taker, ending_)) end(kInterruptSignal);
}

void Win32Console::draw() {
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!GetConsoleScreenBufferInfo(output_, &info)) return;
  drawn_width_ = info.srWindow.Right - info.srWindow.Left + 1;
  drawn_height_ = info.srWindow.Bottom - info.srWindow.Top + 1;
  DWORD written = 0;
  if (too_small()) {
    // The window as it is now: blank, the notice on its first row, cut to
    // its width.
    for (SHORT r = info.srWindow.Top; r <= info.srWindow.Bottom; ++r) {
      const COORD row_start{info.srWindow.Left, r};
      FillConsoleOutputCharacterW(output_, L' ', static_cast<DWORD>(drawn_width_), row_start,
                                  &written);
      FillConsoleOutputAttribute(output_, attributes_, static_cast<DWORD>(drawn_width_), row_start,
                                 &written);
    }
    std::wstring notice(kTooSmallNotice, kTooSmallNotice + sizeof kTooSmallNotice - 1);
    notice.resize(std::min<std::size_t>(notice.size(), static_cast<std::size_t>(drawn_width_)));
    const COORD top_left{info.srWindow.Left, info.srWindow.Top};
    WriteConsoleOutputCharacterW(output_, notice.data(), static_cast<DWORD>(notice.size()),
                                 top_left, &written);
    SetConsoleCursorPosition(output_,
                             COORD{static_cast<SHORT>(top_left.X + notice.size()), top_left.Y});
    notice_shown_ = true;
    return;
  }
  notice_shown_ = false;
  std::vector<CHAR_INFO> cells(kScreenRows * kScreenColumns);
  for (int r = 0; r < kScreenRows; ++r) {
    for (int c = 0; c < kScreenColumns; ++c) {
      CHAR_INFO& cell = cells[static_cast<std::size_t>(r * kScreenColumns + c)];
      const unsigned char byte = have_frame_ ? frame_.cells[r][c] : ' ';
      cell.Char.UnicodeChar = static_cast<WCHAR>(cp437_to_unicode(byte));
      cell.Attributes = attributes_;
    }
  }
  SMALL_RECT area{origin_column_, origin_row_,
                  static_cast<SHORT>(origin_column_ + kScreenColumns - 1),
                  static_cast<SHORT>(origin_row_ + kScreenRows - 1)};
  WriteConsoleOutputW(output_, cells.data(), COORD{kScreenColumns, kScreenRows}, COORD{0, 0},
                      &area);
  if (have_frame_) place_cursor();
}

void Win32Console::place_cursor() {
  const int column = std::min(frame_.cursor_column, kScreenColumns);
  SetConsoleCursorPosition(output_, COORD{static_cast<SHORT>(origin_column_ + column - 1),
                                          static_cast<SHORT>(origin_row_ + frame_.cursor_row - 1)});
}

void Win32Console::beep() { sound(kBeepHertz, kBeepTicks); }

void Win32Console::tone(int hertz, int ticks) { sound(hertz, ticks); }

void Win32Console::sound(int hertz, int ticks) {
  if (sound_.joinable()) sound_.join();  // one sound after the other
  const auto ms = static_cast<DWORD>(std::lround(ticks * 1000 / kTicksPerSecond));
  sound_ = std::thread([hertz, ms] { Beep(static_cast<DWORD>(hertz), ms); });
}

}  // namespace plaxel
