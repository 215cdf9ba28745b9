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

long now_ms() {
  return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                               std::chrono::steady_clock::now().time_since_epoch())
                               .count());
}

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
  std::string shortcoming = terminal_shortcoming(nullptr);
  if (!shortcoming.empty()) throw TerminalUnavailable(shortcoming);
  // Looked at before ncurses puts its own handler there.
  struct sigaction stop {};
  sigaction(SIGTSTP, nullptr, &stop);
  can_suspend_ = stop.sa_handler != SIG_IGN;
  if (newterm(nullptr, stdout, stdin) == nullptr) {
    throw TerminalUnavailable("cannot drive this terminal type; check TERM");
  }
  raw();
  noecho();
  nonl();
  keypad(stdscr, TRUE);
  meta(stdscr, TRUE);
  set_escdelay(static_cast<int>(KeyDecoder::kEscDelayMs));
  // Frames are small and whole; looking for typed keys while drawing one
  // only costs system calls.
  typeahead(-1);
  wait_until_large_enough();
}

CursesTerminal::~CursesTerminal() {
  endwin();
  if (have_frame_ && !notice_shown_) {
    std::string text = frame_as_text(frame_);
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
  }
}

void CursesTerminal::wait_until_large_enough() {
  if (!too_small()) return;
  draw();
  while (too_small()) {
    int error = 0;
    if (take_input(kSignalLookMs, KeyTaker::kStart, &error) == ERR && error != EINTR &&
        input_hung_up()) {
      g_end_signal = SIGHUP;
    }
    // The first key wait or frame ends the program, as the signal asks.
    if (g_end_signal != 0) return;
  }
}

void CursesTerminal::check_signals() {
  if (g_end_signal != 0 && !ending_) end(g_end_signal);
}

void CursesTerminal::end(int signal_number) {
  ending_ = true;
  throw Failure::end_request(signal_number);
}

bool CursesTerminal::too_small() const {
  int height = 0;
  int width = 0;
  getmaxyx(stdscr, height, width);
  return height < kScreenRows || width < kScreenColumns;
}

int CursesTerminal::wait_limit(int wait_ms) const {
  if (!decoder_.waiting()) return wait_ms;
  return static_cast<int>(wait_within(wait_ms, decoder_.deadline_ms(), now_ms()));
}

int CursesTerminal::take_input(int wait_ms, KeyTaker taker, int* error) {
  wtimeout(stdscr, wait_limit(wait_ms));
  errno = 0;
  int input = wgetch(stdscr);
  *error = errno;
  if (input == ERR) {
    decoder_.tick(now_ms());
  } else if (input == KEY_RESIZE) {
    // What was typed before belongs with what the terminal showed then.
    decoder_.finish();
    take_keys(taker);
    werase(stdscr);
    draw();
  } else {
    decoder_.feed(input, now_ms());
  }
  take_keys(taker);
  return input;
}

void CursesTerminal::take_keys(KeyTaker taker) {
  DecodedKey key;
  while (decoder_.take(&key)) {
    switch (intake_.take(taker, notice_shown_, ending_, std::move(key.text), key.refused)) {
      case KeyAction::kQueue:
      case KeyAction::kDrop:
        break;
      case KeyAction::kBeep:
        ::beep();
        break;
      case KeyAction::kSuspend:
        suspend();
        break;
      case KeyAction::kRefuseStart:
        endwin();
        throw TerminalUnavailable("the terminal is smaller than 80 columns and 25 rows");
      case KeyAction::kEndAsInterrupt:
        end(SIGINT);
    }
  }
}

std::string CursesTerminal::read_key(int timeout_ms) {
  check_signals();
  intake_.begin_key_wait();
  const KeyWaitDeadline deadline(timeout_ms, now_ms());
  for (;;) {
    std::string key;
    if (intake_.next(notice_shown_, &key)) return key;
    int error = 0;
    int input = take_input(static_cast<int>(deadline.wait_ms(kSignalLookMs, now_ms())),
                           KeyTaker::kKeyWait, &error);
    check_signals();
    // Keys the notice holds back wait for it to go: the time limit and the
    // hang-up still count meanwhile, or the wait would spin.
    if (intake_.has_keys() && !notice_shown_) continue;
    if (deadline.passed(now_ms())) return {};
    if (input == ERR && error != EINTR && input_hung_up()) end(SIGHUP);
  }
}

void CursesTerminal::present(const ScreenImage& image) {
  // The banner presents the same frame four times a second: cells already
  // on the terminal are not handed to ncurses again (a resize redraws all).
  bool same_cells = have_frame_ && image.cells == frame_.cells;
  frame_ = image;
  have_frame_ = true;
  check_signals();
  if (same_cells && !notice_shown_ && !too_small()) {
    place_cursor();
    wrefresh(stdscr);
  } else {
    draw();
  }
  const KeyTaker taker = intake_.begin_frame();
  int error = 0;
  while (take_input(0, taker, &error) != ERR) {
  }
  if (intake_.typed_ahead_interrupts(taker, ending_)) end(SIGINT);
}

void CursesTerminal::suspend() {
  if (!can_suspend_) return;
  endwin();
  // Stops the whole job, as the terminal driver does for Ctrl+Z in its own
  // modes, so that a shell or a script that runs the program stops with it.
  struct sigaction stop {};
  stop.sa_handler = SIG_DFL;
  sigemptyset(&stop.sa_mask);
  struct sigaction before {};
  sigaction(SIGTSTP, &stop, &before);
  sigset_t only_stop{};
  sigemptyset(&only_stop);
  sigaddset(&only_stop, SIGTSTP);
  sigset_t mask_before{};
  sigprocmask(SIG_UNBLOCK, &only_stop, &mask_before);
  kill(0, SIGTSTP);
  // Continued: the terminal is taken back and every cell drawn again.
  sigprocmask(SIG_SETMASK, &mask_before, nullptr);
  sigaction(SIGTSTP, &before, nullptr);
  clearok(curscr, TRUE);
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
    notice_shown_ = true;
    return;
  }
  notice_shown_ = false;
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
