#include "platform/curses_terminal.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cwchar>

#include "platform/cp437.h"
#include "platform/terminal_description.h"

#define NCURSES_WIDECHAR 1
#define NCURSES_NOMACROS 1
#include <ncursesw/curses.h>

namespace plaxel {

namespace {

// Long enough for a terminal's escape sequences to arrive whole, short enough
// that a lone Esc feels immediate.
constexpr int kEscDelayMs = 25;
// A signal that lands between the flag test and the start of a wait does not
// cut that wait short, so waits without a limit wake this often to look.
constexpr int kSignalLookMs = 1000;

volatile std::sig_atomic_t g_end_signal = 0;

void note_end_signal(int signo) { g_end_signal = signo; }

// Installed before ncurses starts, so that it leaves these signals alone; no
// SA_RESTART, so a wait in progress is cut short.
void install_signal_handlers() {
  struct sigaction action {};
  action.sa_handler = note_end_signal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;
  sigset_t ending{};
  sigemptyset(&ending);
  for (int signo : {SIGTERM, SIGHUP, SIGINT}) {
    sigaction(signo, &action, nullptr);
    sigaddset(&ending, signo);
  }
  // A mask inherited from the parent must not keep them away.
  sigprocmask(SIG_UNBLOCK, &ending, nullptr);
}

std::string extended(int scan_code) { return std::string{'\0', static_cast<char>(scan_code)}; }

// True when standard input has hung up, so no key can come any more.
bool input_hung_up() {
  pollfd fd{STDIN_FILENO, POLLIN, 0};
  return poll(&fd, 1, 0) > 0 && (fd.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
}

// The character to draw for a CP437 byte: its Unicode glyph, or "?" when the
// locale cannot encode it.
wchar_t glyph_for(unsigned char byte) {
  wchar_t glyph = static_cast<wchar_t>(cp437_to_unicode(byte));
  if (glyph < 128) return glyph;
  char buffer[MB_LEN_MAX];
  std::mbstate_t state{};
  if (std::wcrtomb(buffer, glyph, &state) == static_cast<std::size_t>(-1)) return L'?';
  return glyph;
}

}  // namespace

std::string translate_key(int result, unsigned ch, bool* refused) {
  *refused = false;
  if (result == KEY_CODE_YES) {
    switch (ch) {
      case KEY_BACKSPACE:
        return "\b";
      case KEY_ENTER:
        return "\r";
      case KEY_UP:
        return extended(72);
      case KEY_DOWN:
        return extended(80);
      case KEY_LEFT:
        return extended(75);
      case KEY_RIGHT:
        return extended(77);
      case KEY_HOME:
      case KEY_A1:
        return extended(71);
      case KEY_END:
      case KEY_C1:
        return extended(79);
      case KEY_PPAGE:
      case KEY_A3:
        return extended(73);
      case KEY_NPAGE:
      case KEY_C3:
        return extended(81);
      case KEY_B2:
        return extended(76);
      case KEY_IC:
        return extended(82);
      case KEY_DC:
        return extended(83);
      case KEY_BTAB:
        return extended(15);
      default:
        break;
    }
    // F1 to F10, then F11 and F12; terminals report Shift+F1 to Shift+F12 as
    // F13 to F24.
    if (ch >= static_cast<unsigned>(KEY_F(1)) && ch <= static_cast<unsigned>(KEY_F(24))) {
      int n = static_cast<int>(ch) - KEY_F(0);
      if (n <= 10) return extended(58 + n);
      if (n <= 12) return extended(133 + n - 11);
      if (n <= 22) return extended(84 + n - 13);
      return extended(135 + n - 23);
    }
    return {};
  }
  if (result != OK) return {};
  if (ch == 127 || ch == 8) return "\b";
  if (ch == 0) return extended(3);  // Ctrl+@, as the PC keyboard gives it
  if (ch < 128) return std::string(1, static_cast<char>(ch));
  std::optional<unsigned char> byte = unicode_to_cp437(static_cast<char32_t>(ch));
  if (!byte || *byte < 128) {
    *refused = true;
    return {};
  }
  return std::string(1, static_cast<char>(*byte));
}

std::string frame_as_text(const ScreenImage& image) {
  std::string text;
  std::size_t kept = 0;  // length of text up to the last row that is not empty
  for (const auto& cells : image.cells) {
    std::string row =
        cp437_to_utf8(std::string_view(reinterpret_cast<const char*>(cells.data()), cells.size()));
    row.erase(row.find_last_not_of(' ') + 1);
    text += row;
    text += '\n';
    if (!row.empty()) kept = text.size();
  }
  text.resize(kept);
  return text;
}

CursesTerminal::CursesTerminal() {
  install_signal_handlers();
  std::setlocale(LC_ALL, "");
  // Asked first on its own: a failing newterm() leaks what it set up.
  if (!has_terminal_description(nullptr) || newterm(nullptr, stdout, stdin) == nullptr) {
    throw TerminalUnavailable("cannot drive this terminal type; check TERM");
  }
  raw();
  noecho();
  nonl();
  keypad(stdscr, TRUE);
  meta(stdscr, TRUE);
  set_escdelay(kEscDelayMs);
  // Frames are small and whole; looking for typed keys while drawing one
  // only costs system calls.
  typeahead(-1);
}

CursesTerminal::~CursesTerminal() {
  endwin();
  if (have_frame_) {
    std::string text = frame_as_text(frame_);
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
  }
}

void CursesTerminal::check_signals() {
  if (g_end_signal != 0 && !ending_) {
    ending_ = true;
    throw Failure::end_request(g_end_signal);
  }
}

bool CursesTerminal::too_small() const {
  int height = 0;
  int width = 0;
  getmaxyx(stdscr, height, width);
  return height < kScreenRows || width < kScreenColumns;
}

std::string CursesTerminal::read_key(int timeout_ms) {
  using Clock = std::chrono::steady_clock;
  check_signals();
  const bool unlimited = timeout_ms < 0;
  const Clock::time_point deadline =
      Clock::now() + std::chrono::milliseconds(std::max(timeout_ms, 0));
  for (;;) {
    if (!held_.empty() && !too_small()) {
      std::string k = std::move(held_.front());
      held_.pop_front();
      return k;
    }
    int wait_ms = kSignalLookMs;
    if (!unlimited) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
      wait_ms = static_cast<int>(std::clamp<long long>(left.count(), 0, kSignalLookMs));
    }
    wtimeout(stdscr, wait_ms);
    wint_t ch = 0;
    errno = 0;
    int result = wget_wch(stdscr, &ch);
    int wait_error = errno;
    check_signals();
    if (result == ERR) {
      if (!unlimited && Clock::now() >= deadline) return {};
      if (wait_error != EINTR && input_hung_up()) {
        ending_ = true;
        throw Failure::end_request(SIGHUP);
      }
      continue;
    }
    if (result == KEY_CODE_YES && ch == static_cast<wint_t>(KEY_RESIZE)) {
      werase(stdscr);
      draw();
      continue;
    }
    bool refused = false;
    std::string k = translate_key(result, ch, &refused);
    if (refused) {
      ::beep();
      continue;
    }
    if (k.empty()) continue;
    if (too_small()) {
      held_.push_back(std::move(k));
      continue;
    }
    return k;
  }
}

void CursesTerminal::present(const ScreenImage& image) {
  // The banner presents the same frame four times a second: cells already
  // on the terminal are not handed to ncurses again (a resize redraws all).
  bool same_cells = have_frame_ && image.cells == frame_.cells;
  frame_ = image;
  have_frame_ = true;
  check_signals();
  if (same_cells && !too_small()) {
    place_cursor();
    wrefresh(stdscr);
    return;
  }
  draw();
}

void CursesTerminal::draw() {
  if (too_small()) {
    int height = 0;
    int width = 0;
    getmaxyx(stdscr, height, width);
    (void)height;
    werase(stdscr);
    mvwaddnstr(stdscr, 0, 0, kTooSmallNotice, width);
    wrefresh(stdscr);
    return;
  }
  if (have_frame_) {
    for (int r = 0; r < kScreenRows; ++r) {
      cchar_t cells[kScreenColumns];
      for (int c = 0; c < kScreenColumns; ++c) {
        wchar_t text[2] = {glyph_for(frame_.cells[r][c]), L'\0'};
        setcchar(&cells[c], text, A_NORMAL, 0, nullptr);
      }
      mvwadd_wchnstr(stdscr, r, 0, cells, kScreenColumns);
    }
    place_cursor();
  }
  wrefresh(stdscr);
}

void CursesTerminal::place_cursor() {
  int column = std::min(frame_.cursor_column, kScreenColumns);
  wmove(stdscr, frame_.cursor_row - 1, column - 1);
}

void CursesTerminal::beep() { ::beep(); }

void CursesTerminal::tone(int, int) { ::beep(); }

}  // namespace plaxel
