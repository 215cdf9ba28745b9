// A question answered y or n, asked on the terminal itself even when
// standard input and output are redirected: the controlling terminal
// (/dev/tty) on POSIX, the console (CONOUT$ and CONIN$) on Windows, where
// the keys are those of plaxel's console.
#ifndef PLAXEL_PLATFORM_TERMINAL_QUESTION_H_
#define PLAXEL_PLATFORM_TERMINAL_QUESTION_H_

#include <memory>
#include <string>

namespace plaxel {

class TerminalQuestion {
 public:
  // Opens the terminal, which stays open as long as the question lives;
  // null, with the reason in *why, when there is none to open.
  static std::unique_ptr<TerminalQuestion> open(std::string* why);

  // Asks on the terminal open as `fd` (on Windows a descriptor of the
  // console's input), kept open by the caller.
  explicit TerminalQuestion(int fd) : fd_(fd) {}
  virtual ~TerminalQuestion() = default;

  TerminalQuestion(const TerminalQuestion&) = delete;
  TerminalQuestion& operator=(const TerminalQuestion&) = delete;

  // Writes `question` (UTF-8), then reads keys with echo and line editing
  // off until one is y or n (either case); every other key is ignored. The
  // answer is echoed and the terminal left as it was; true for y. Ctrl+C
  // ends the program as SIGINT does (Failure::end_request); so do a terminal
  // that is gone (SIGHUP) and a termination signal that arrives while it
  // waits.
  bool ask(const std::string& question);

 private:
  int fd_;
};

}  // namespace plaxel

#endif  // PLAXEL_PLATFORM_TERMINAL_QUESTION_H_
