// The question on Windows, where the terminal is the console: the question
// is written to CONOUT$ and the key read from CONIN$ (both the console even
// when standard input and output are redirected), and the keys are those of
// plaxel's console.
#include "platform/terminal_question.h"

#define WIN32_LEAN_AND_MEAN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <atomic>
#include <csignal>

#include "platform/failure.h"
#include "platform/win32_console.h"
#include "platform/win32_text.h"

namespace plaxel {

namespace {

// The control event that ends the wait (as a signal number), and the event
// that wakes it.
std::atomic<int> g_signal{0};
HANDLE g_wake = nullptr;

BOOL WINAPI on_control_event(DWORD control_type) {
  const int signal_number = signal_for_control_event(control_type);
  int none = 0;
  g_signal.compare_exchange_strong(none, signal_number != 0 ? signal_number : SIGINT);
  SetEvent(g_wake);
  return TRUE;
}

// While a question waits: the console's input without echo and line
// editing, Ctrl+C a key, and the control events caught, so that one ends
// the wait instead of the program. Everything is put back on every way out.
class QuestionWait {
 public:
  explicit QuestionWait(HANDLE input) : input_(input) {
    if (g_wake == nullptr) g_wake = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    g_signal = 0;
    moded_ = GetConsoleMode(input, &saved_) != 0;
    // Keys typed ahead are answers too: nothing is flushed.
    if (moded_) SetConsoleMode(input, ENABLE_EXTENDED_FLAGS | (saved_ & ENABLE_QUICK_EDIT_MODE));
    SetConsoleCtrlHandler(on_control_event, TRUE);
  }
  ~QuestionWait() {
    SetConsoleCtrlHandler(on_control_event, FALSE);
    if (moded_) SetConsoleMode(input_, saved_);
  }
  QuestionWait(const QuestionWait&) = delete;
  QuestionWait& operator=(const QuestionWait&) = delete;

  // The next key typed, as plaxel's console gives it; a control event,
  // Ctrl+C or the end of the console ends the program instead. Kept out of
  // line: inlined, it makes GCC 12 warn falsely of overlapping copies.
  [[gnu::noinline]] std::string next_key() {
    for (;;) {
      if (int signal_number = g_signal.load()) throw Failure::end_request(signal_number);
      HANDLE waits[2] = {input_, g_wake};
      if (WaitForMultipleObjects(2, waits, FALSE, INFINITE) == WAIT_FAILED)
        throw Failure::end_request(kHangUp);
      DWORD available = 0;
      if (!GetNumberOfConsoleInputEvents(input_, &available)) throw Failure::end_request(kHangUp);
      if (available == 0) continue;
      INPUT_RECORD record;
      DWORD got = 0;
      if (!ReadConsoleInputW(input_, &record, 1, &got)) throw Failure::end_request(kHangUp);
      if (got == 0 || record.EventType != KEY_EVENT) continue;
      const KEY_EVENT_RECORD& k = record.Event.KeyEvent;
      ConsoleKeyEvent event;
      event.key_down = k.bKeyDown != 0;
      event.virtual_key = k.wVirtualKeyCode;
      event.scan_code = k.wVirtualScanCode;
      event.character = static_cast<char16_t>(k.uChar.UnicodeChar);
      event.control_state = k.dwControlKeyState;
      bool refused = false;
      std::string key = translate_console_key(event, &refused);
      if (key == "\x03") throw Failure::end_request(SIGINT);
      if (!key.empty()) return key;
    }
  }

 private:
  // The number SIGHUP has on Linux, for a console that is gone.
  static constexpr int kHangUp = 1;

  HANDLE input_;
  DWORD saved_ = 0;
  bool moded_ = false;
};

void write_all(const std::string& utf8) {
  HANDLE output =
      CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                  nullptr, OPEN_EXISTING, 0, nullptr);
  if (output == INVALID_HANDLE_VALUE) throw Failure::end_request(1);
  std::wstring text;
  utf8_to_utf16(utf8, &text);
  DWORD written = 0;
  const bool ok =
      WriteConsoleW(output, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) != 0;
  CloseHandle(output);
  if (!ok) throw Failure::end_request(1);
}

// A question that owns the console input it asks on.
class ConsoleQuestion : public TerminalQuestion {
 public:
  explicit ConsoleQuestion(int fd) : TerminalQuestion(fd), fd_(fd) {}
  ~ConsoleQuestion() override { _close(fd_); }  // closes the handle too

 private:
  int fd_;
};

}  // namespace

bool TerminalQuestion::ask(const std::string& question) {
  QuestionWait wait(reinterpret_cast<HANDLE>(_get_osfhandle(fd_)));
  write_all(question);
  for (;;) {
    const std::string key = wait.next_key();
    if (key == "y" || key == "Y" || key == "n" || key == "N") {
      const bool yes = key == "y" || key == "Y";
      write_all(yes ? "y\n" : "n\n");
      return yes;
    }
  }
}

std::unique_ptr<TerminalQuestion> TerminalQuestion::open(std::string* why) {
  HANDLE input =
      CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                  nullptr, OPEN_EXISTING, 0, nullptr);
  const int fd = input == INVALID_HANDLE_VALUE
                     ? -1
                     : _open_osfhandle(reinterpret_cast<intptr_t>(input), _O_RDONLY);
  if (fd < 0) {
    if (input != INVALID_HANDLE_VALUE) CloseHandle(input);
    *why = "cannot open the console (CONIN$)";
    return nullptr;
  }
  return std::make_unique<ConsoleQuestion>(fd);
}

}  // namespace plaxel
