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

namespace plaxel {

namespace {

// Windows has no such signals; the numbers are Linux's, so that an end asked
// from outside gives the same exit status on both systems.
constexpr int kHangUpSignal = 1;
constexpr int kInterruptSignal = 2;
constexpr int kTerminateSignal = 15;

// Waits without a limit wake this often to see whether the window changed
// size: the console reports a change of the window alone by no event.
constexpr DWORD kSizeLookMs = 250;
// How long the control handler holds Windows off after the window was closed
// or the session ends: long enough for the way out, short of the five
// seconds after which Windows ends the process anyway.
constexpr DWORD kEndGraceMs = 4000;
// The PC clock's ticks per second, in which tones are timed.
constexpr double kTicksPerSecond = 18.2;

// What the control handler (on a thread Windows starts for it) hands to the
// program. There is one console per process, so these are the process's.
std::atomic<int> g_ctrl_c_count{0};
std::atomic<int> g_end_signal{0};
HANDLE g_wake = nullptr;  // set by the handler, so that a key wait ends at once
HANDLE g_done = nullptr;  // set once the console is given back

BOOL WINAPI on_control_event(DWORD control_type) {
  int signal = signal_for_control_event(control_type);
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

std::string extended(int code) { return std::string{'\0', static_cast<char>(code)}; }

bool pressed(const ConsoleKeyEvent& e, unsigned long flags) { return (e.control_state & flags) != 0; }

// The extended code of F1 to F12 with the modifiers held, as the PC keyboard
// gives them (Shift+F1 84, Ctrl+F1 94, Alt+F1 104; F11 133, Shift+F11 135,
// Ctrl+F11 137, Alt+F11 139).
int function_key_code(int n, const ConsoleKeyEvent& e) {
  const bool alt = pressed(e, LEFT_ALT_PRESSED | RIGHT_ALT_PRESSED);
  const bool ctrl = pressed(e, LEFT_CTRL_PRESSED | RIGHT_CTRL_PRESSED);
  const bool shift = pressed(e, SHIFT_PRESSED);
  const int modifier = alt ? 3 : ctrl ? 2 : shift ? 1 : 0;
  if (n <= 10) return (modifier == 0 ? 58 : 73 + 10 * modifier) + n;
  return 133 + 2 * modifier + (n - 11);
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
      return pressed(e, SHIFT_PRESSED) ? extended(15) : "\t";
    case VK_UP:
      return extended(72);
    case VK_DOWN:
      return extended(80);
    case VK_LEFT:
      return extended(75);
    case VK_RIGHT:
      return extended(77);
    case VK_HOME:
      return extended(71);
    case VK_END:
      return extended(79);
    case VK_PRIOR:
      return extended(73);
    case VK_NEXT:
      return extended(81);
    case VK_CLEAR:  // the keypad's 5 without Num Lock
      return extended(76);
    case VK_INSERT:
      return extended(82);
    case VK_DELETE:
      return extended(83);
    default:
      break;
  }
  if (vk >= VK_F1 && vk <= VK_F12) return extended(function_key_code(static_cast<int>(vk - VK_F1) + 1, e));
  // F13 to F24 as Linux names them: Shift+F1 to Shift+F12.
  if (vk >= VK_F13 && vk <= VK_F22) return extended(84 + static_cast<int>(vk - VK_F13));
  if (vk >= VK_F23 && vk <= VK_F24) return extended(135 + static_cast<int>(vk - VK_F23));

  const char16_t ch = e.character;
  const bool ctrl = pressed(e, LEFT_CTRL_PRESSED | RIGHT_CTRL_PRESSED);
  const bool alt = pressed(e, LEFT_ALT_PRESSED | RIGHT_ALT_PRESSED);
  if (ch == 0) {
    if (ctrl && vk == '2') return extended(3);  // Ctrl+@, as the PC keyboard gives it
    if (is_character_key(vk)) return {};       // a dead key, or a key of no meaning with Ctrl
    return extended(kUnknownExtendedKey);
  }
  // Alt with a character key; Ctrl and Alt together (AltGr) type characters.
  if (alt && !ctrl) return extended(e.scan_code != 0 ? e.scan_code : kUnknownExtendedKey);
  // A character beyond the 16-bit range comes as two halves, and no such
  // character is in code page 437: the first half is refused, the second
  // ignored, so the key gives one beep.
  if (ch >= 0xD800 && ch <= 0xDBFF) {
    *refused = true;
    return {};
  }
  if (ch >= 0xDC00 && ch <= 0xDFFF) return {};
  if (ch == 127) return "\b";
  if (ch < 128) return std::string(1, static_cast<char>(ch));
  std::optional<unsigned char> byte = unicode_to_cp437(ch);
  if (!byte || *byte < 128) {
    *refused = true;
    return {};
  }
  return std::string(1, static_cast<char>(*byte));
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
  SetConsoleMode(input_, ENABLE_EXTENDED_FLAGS | ENABLE_WINDOW_INPUT |
                             (in_mode & ENABLE_QUICK_EDIT_MODE));
  // The bell and the line ends below need the output processed.
  SetConsoleMode(output_, out_mode | ENABLE_PROCESSED_OUTPUT);

  // What the window showed moves up into the buffer's history, so the frame
  // starts on a clean window and the text before it stays readable above.
  const int height = info.srWindow.Bottom - info.srWindow.Top + 1;
  const int lines = std::max(0, info.srWindow.Bottom - info.dwCursorPosition.Y) + height;
  if (info.dwCursorPosition.X != 0 || info.dwCursorPosition.Y != info.srWindow.Top) {
    std::wstring line_ends(static_cast<std::size_t>(lines), L'\n');
    DWORD written = 0;
    WriteConsoleW(output_, line_ends.data(), static_cast<DWORD>(line_ends.size()), &written,
                  nullptr);
    GetConsoleScreenBufferInfo(output_, &info);
  }
  origin_column_ = info.srWindow.Left;
  origin_row_ = info.srWindow.Top;
}

Win32Console::~Win32Console() {
  if (tone_.joinable()) tone_.join();
  leave_last_frame();
  SetConsoleMode(input_, input_mode_);
  SetConsoleMode(output_, output_mode_);
  SetConsoleCtrlHandler(on_control_event, FALSE);
  // A handler waiting for the way out lets Windows go on now.
  SetEvent(g_done);
}

void Win32Console::leave_last_frame() {
  if (!have_frame_) return;
  if (too_small()) {
    // The window shows the notice: the frame goes below it as text, as on a
    // terminal, trailing blanks and empty rows left out.
    std::wstring text;
    std::size_t kept = 0;
    for (const auto& cells : frame_.cells) {
      std::wstring row;
      for (unsigned char c : cells) row.push_back(static_cast<wchar_t>(cp437_to_unicode(c)));
      row.erase(row.find_last_not_of(L' ') + 1);
      text += L"\n" + row;
      if (!row.empty()) kept = text.size();
    }
    text.resize(kept);
    text += L"\n";
    DWORD written = 0;
    WriteConsoleW(output_, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    return;
  }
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
  SetConsoleCursorPosition(output_, COORD{origin_column_, static_cast<SHORT>(origin_row_ + last - 1)});
  DWORD written = 0;
  WriteConsoleW(output_, L"\n", 1, &written, nullptr);
}

void Win32Console::check_end() {
  int signal = g_end_signal.load();
  if (signal != 0 && !ending_) {
    ending_ = true;
    throw Failure::end_request(signal);
  }
}

bool Win32Console::too_small() {
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!GetConsoleScreenBufferInfo(output_, &info)) return false;
  const int width = info.srWindow.Right - info.srWindow.Left + 1;
  const int height = info.srWindow.Bottom - info.srWindow.Top + 1;
  return width < kScreenColumns || height < kScreenRows ||
         info.dwSize.X < origin_column_ + kScreenColumns ||
         info.dwSize.Y < origin_row_ + kScreenRows;
}

void Win32Console::read_queued_events() {
  DWORD available = 0;
  if (!GetNumberOfConsoleInputEvents(input_, &available) || available == 0) return;
  std::vector<INPUT_RECORD> records(std::min<DWORD>(available, 128));
  DWORD got = 0;
  if (!ReadConsoleInputW(input_, records.data(), static_cast<DWORD>(records.size()), &got)) return;
  for (DWORD i = 0; i < got; ++i) {
    const INPUT_RECORD& record = records[i];
    if (record.EventType != KEY_EVENT) continue;
    const KEY_EVENT_RECORD& k = record.Event.KeyEvent;
    ConsoleKeyEvent event;
    event.key_down = k.bKeyDown != 0;
    event.virtual_key = k.wVirtualKeyCode;
    event.scan_code = k.wVirtualScanCode;
    event.character = static_cast<char16_t>(k.uChar.UnicodeChar);
    event.control_state = k.dwControlKeyState;
    bool refused = false;
    std::string key = translate_console_key(event, &refused);
    if (refused) {
      beep();
      continue;
    }
    if (key.empty()) continue;
    // A key held down comes as one event with a count.
    for (WORD n = 0; n < std::max<WORD>(k.wRepeatCount, 1); ++n) keys_.push_back(key);
  }
}

std::string Win32Console::read_key(int timeout_ms) {
  using Clock = std::chrono::steady_clock;
  check_end();
  const bool unlimited = timeout_ms < 0;
  const Clock::time_point deadline =
      Clock::now() + std::chrono::milliseconds(std::max(timeout_ms, 0));
  for (;;) {
    read_queued_events();
    // Ctrl+C where the console reports it as a control event: the keys typed
    // before it are in the queue already and come first.
    for (int n = g_ctrl_c_count.exchange(0); n > 0; --n) keys_.push_back("\x03");
    const bool small = too_small();
    if (small) {
      // The screen cannot be seen: a key now would act unseen. Ctrl+C ends
      // the program; any other key is dropped.
      bool ctrl_c = std::find(keys_.begin(), keys_.end(), "\x03") != keys_.end();
      keys_.clear();
      if (ctrl_c && !ending_) {
        ending_ = true;
        throw Failure::end_request(kInterruptSignal);
      }
    }
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (GetConsoleScreenBufferInfo(output_, &info)) {
      const int width = info.srWindow.Right - info.srWindow.Left + 1;
      const int height = info.srWindow.Bottom - info.srWindow.Top + 1;
      if (width != drawn_width_ || height != drawn_height_) draw();
    }
    if (!keys_.empty()) {
      std::string key = std::move(keys_.front());
      keys_.pop_front();
      return key;
    }
    DWORD wait_ms = kSizeLookMs;
    if (!unlimited) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
      if (left.count() <= 0) return {};
      wait_ms = static_cast<DWORD>(std::min<long long>(left.count(), kSizeLookMs));
    }
    HANDLE waits[2] = {input_, g_wake};
    DWORD woke = WaitForMultipleObjects(2, waits, FALSE, wait_ms);
    check_end();
    if (woke == WAIT_FAILED && !ending_) {
      // The console is gone: no key can come any more.
      ending_ = true;
      throw Failure::end_request(kHangUpSignal);
    }
  }
}

void Win32Console::present(const ScreenImage& image) {
  // The banner presents the same frame four times a second: cells already
  // in the buffer are not written again.
  const bool same_cells = have_frame_ && image.cells == frame_.cells;
  frame_ = image;
  have_frame_ = true;
  check_end();
  if (same_cells && !too_small()) {
    place_cursor();
    return;
  }
  draw();
}

void Win32Console::draw() {
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!GetConsoleScreenBufferInfo(output_, &info)) return;
  drawn_width_ = info.srWindow.Right - info.srWindow.Left + 1;
  drawn_height_ = info.srWindow.Bottom - info.srWindow.Top + 1;
  if (too_small()) {
    // The window as it is now: blank, the notice on its first row, cut to
    // its width.
    const COORD top_left{info.srWindow.Left, info.srWindow.Top};
    DWORD written = 0;
    const DWORD cells = static_cast<DWORD>(drawn_width_) * static_cast<DWORD>(drawn_height_);
    for (SHORT r = info.srWindow.Top; r <= info.srWindow.Bottom; ++r) {
      FillConsoleOutputCharacterW(output_, L' ', static_cast<DWORD>(drawn_width_),
                                  COORD{info.srWindow.Left, r}, &written);
      FillConsoleOutputAttribute(output_, attributes_, static_cast<DWORD>(drawn_width_),
                                 COORD{info.srWindow.Left, r}, &written);
    }
    (void)cells;
    std::wstring notice(kTooSmallNotice, kTooSmallNotice + sizeof kTooSmallNotice - 1);
    notice.resize(std::min<std::size_t>(notice.size(), static_cast<std::size_t>(drawn_width_)));
    WriteConsoleOutputCharacterW(output_, notice.data(), static_cast<DWORD>(notice.size()),
                                 top_left, &written);
    SetConsoleCursorPosition(
        output_, COORD{static_cast<SHORT>(info.srWindow.Left + notice.size()), info.srWindow.Top});
    return;
  }
  if (!have_frame_) return;
  CHAR_INFO cells[kScreenRows * kScreenColumns];
  for (int r = 0; r < kScreenRows; ++r) {
    for (int c = 0; c < kScreenColumns; ++c) {
      CHAR_INFO& cell = cells[r * kScreenColumns + c];
      cell.Char.UnicodeChar = static_cast<WCHAR>(cp437_to_unicode(frame_.cells[r][c]));
      cell.Attributes = attributes_;
    }
  }
  SMALL_RECT area{origin_column_, origin_row_, static_cast<SHORT>(origin_column_ + kScreenColumns - 1),
                  static_cast<SHORT>(origin_row_ + kScreenRows - 1)};
  WriteConsoleOutputW(output_, cells, COORD{kScreenColumns, kScreenRows}, COORD{0, 0}, &area);
  place_cursor();
}

void Win32Console::place_cursor() {
  const int column = std::min(frame_.cursor_column, kScreenColumns);
  SetConsoleCursorPosition(output_, COORD{static_cast<SHORT>(origin_column_ + column - 1),
                                          static_cast<SHORT>(origin_row_ + frame_.cursor_row - 1)});
}

void Win32Console::beep() {
  DWORD written = 0;
  WriteConsoleW(output_, L"\a", 1, &written, nullptr);
}

void Win32Console::tone(int hertz, int ticks) {
  if (tone_.joinable()) tone_.join();  // one tone after the other
  const auto ms = static_cast<DWORD>(std::lround(ticks * 1000 / kTicksPerSecond));
  tone_ = std::thread([hertz, ms] { Beep(static_cast<DWORD>(hertz), ms); });
}

}  // namespace plaxel
