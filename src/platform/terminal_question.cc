#include "platform/terminal_question.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iterator>

#include "platform/failure.h"

namespace plaxel {

namespace {

constexpr int kEndSignals[] = {SIGINT, SIGTERM, SIGHUP};
volatile sig_atomic_t g_signal = 0;
void note_signal(int signal_number) { g_signal = signal_number; }

// While a question waits: the terminal without echo, line editing and
// signal keys, and the termination signals caught (and blocked but inside
// the wait), so that one ends the wait instead of the program with the
// terminal left raw. Everything is put back on every way out.
class QuestionWait {
 public:
  explicit QuestionWait(int fd) : fd_(fd) {
    raw_ = ::tcgetattr(fd, &saved_) == 0;
    if (raw_) {
      termios raw = saved_;
      raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO | ISIG));
      raw.c_cc[VMIN] = 1;
      raw.c_cc[VTIME] = 0;
      // Keys typed ahead are answers too: nothing is flushed.
      ::tcsetattr(fd, TCSANOW, &raw);
    }
    g_signal = 0;
    sigset_t block;
    sigemptyset(&block);
    struct sigaction action {};
    action.sa_handler = note_signal;
    sigemptyset(&action.sa_mask);
    for (std::size_t i = 0; i < std::size(kEndSignals); ++i) {
      sigaddset(&block, kEndSignals[i]);
      ::sigaction(kEndSignals[i], &action, &old_actions_[i]);
    }
    ::sigprocmask(SIG_BLOCK, &block, &old_mask_);
  }
  ~QuestionWait() {
    if (raw_) ::tcsetattr(fd_, TCSANOW, &saved_);
    for (std::size_t i = 0; i < std::size(kEndSignals); ++i)
      ::sigaction(kEndSignals[i], &old_actions_[i], nullptr);
    ::sigprocmask(SIG_SETMASK, &old_mask_, nullptr);
  }
  QuestionWait(const QuestionWait&) = delete;
  QuestionWait& operator=(const QuestionWait&) = delete;

  // The next byte typed; a signal, Ctrl+C or the end of the terminal ends
  // the program instead.
  unsigned char next_byte() {
    for (;;) {
      if (g_signal != 0) throw Failure::end_request(g_signal);
      pollfd ready{fd_, POLLIN, 0};
      // The signals get through only inside the wait, so none is missed
      // between the test above and the wait.
      if (::ppoll(&ready, 1, nullptr, &old_mask_) < 0) {
        if (errno == EINTR) continue;
        throw Failure::end_request(SIGHUP);
      }
      unsigned char byte = 0;
      const ssize_t n = ::read(fd_, &byte, 1);
      if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      if (n <= 0) throw Failure::end_request(SIGHUP);
      if (byte == 3) throw Failure::end_request(SIGINT);
      return byte;
    }
  }

 private:
  int fd_;
  bool raw_ = false;
  termios saved_{};
  struct sigaction old_actions_[std::size(kEndSignals)]{};
  sigset_t old_mask_{};
};

void write_all(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) throw Failure::end_request(SIGHUP);
    done += static_cast<std::size_t>(n);
  }
}

// A question that owns the terminal it asks on.
class ControllingTerminalQuestion : public TerminalQuestion {
 public:
  explicit ControllingTerminalQuestion(int fd) : TerminalQuestion(fd), fd_(fd) {}
  ~ControllingTerminalQuestion() override { ::close(fd_); }

 private:
  int fd_;
};

}  // namespace

bool TerminalQuestion::ask(const std::string& question) {
  QuestionWait wait(fd_);
  write_all(fd_, question);
  for (;;) {
    const unsigned char key = wait.next_byte();
    if (key == 'y' || key == 'Y' || key == 'n' || key == 'N') {
      const bool yes = key == 'y' || key == 'Y';
      write_all(fd_, yes ? "y\n" : "n\n");
      return yes;
    }
  }
}

std::unique_ptr<TerminalQuestion> TerminalQuestion::open(std::string* why) {
  const int fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    *why = std::string("cannot open /dev/tty (") + std::strerror(errno) + ")";
    return nullptr;
  }
  return std::make_unique<ControllingTerminalQuestion>(fd);
}

}  // namespace plaxel
