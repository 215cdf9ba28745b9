#include "platform/terminal_question.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <string>
#include <thread>

#include "platform/failure.h"

namespace plaxel {
namespace {

// Two lines, as the county query asks, and a character beyond ASCII.
constexpr char kQuestion[] =
    "MRIN 4: Place is now Boston, Middlesex, Massachusetts\n"
    "Do you want to replace Middlesex with Su\xc3\xbc"
    "folk ?  [Y/N] ";

// A pseudo-terminal as the controlling terminal would be.
class TerminalQuestionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(::openpty(&master_, &terminal_, nullptr, nullptr, nullptr), 0);
    // Keys are typed before the question begins: they must reach it as
    // typed, not be echoed or turned into signals by the line discipline.
    termios modes{};
    ::tcgetattr(terminal_, &modes);
    modes.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO | ISIG));
    ::tcsetattr(terminal_, TCSANOW, &modes);
    // A question that never returns ends the test program instead of
    // holding it.
    ::alarm(20);
  }
  void TearDown() override {
    ::alarm(0);
    ::close(master_);
    ::close(terminal_);
  }

  void type(const std::string& keys) {
    ASSERT_EQ(::write(master_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
  }
  // What the question wrote on the terminal so far.
  std::string shown() {
    std::string text;
    char buffer[512];
    while (::poll(std::array<pollfd, 1>{pollfd{master_, POLLIN, 0}}.data(), 1, 100) > 0) {
      const ssize_t n = ::read(master_, buffer, sizeof buffer);
      if (n <= 0) break;
      text.append(buffer, static_cast<std::size_t>(n));
    }
    return text;
  }
  tcflag_t local_modes() {
    termios now{};
    ::tcgetattr(terminal_, &now);
    return now.c_lflag;
  }

  int master_ = -1, terminal_ = -1;
};

TEST_F(TerminalQuestionTest, WritesTheQuestionAndTakesOnlyYOrN) {
  // Echo and line editing on, as a shell leaves a terminal.
  termios modes{};
  ::tcgetattr(terminal_, &modes);
  modes.c_lflag |= ICANON | ECHO;
  ::tcsetattr(terminal_, TCSANOW, &modes);
  const tcflag_t before = local_modes();
  TerminalQuestion question(terminal_);
  bool answer = false;
  std::thread asking([&] { answer = question.ask(kQuestion); });
  std::string asked;
  while (asked.find("[Y/N] ") == std::string::npos) asked += shown();
  // While it waits, keys are read one by one and not echoed; only y or n
  // answers.
  EXPECT_EQ(local_modes() & (ICANON | ECHO), 0u);
  type("x\r ");
  ::usleep(50 * 1000);
  type("Y");
  asking.join();
  EXPECT_TRUE(answer);
  EXPECT_EQ(asked + shown(),
            "MRIN 4: Place is now Boston, Middlesex, Massachusetts\r\n"
            "Do you want to replace Middlesex with Su\xc3\xbc"
            "folk ?  [Y/N] y\r\n");
  EXPECT_EQ(local_modes(), before);

  // Keys typed ahead are answers too (typed without echo, so that what the
  // terminal shows is the question's alone).
  modes.c_lflag &= static_cast<tcflag_t>(~ECHO);
  ::tcsetattr(terminal_, TCSANOW, &modes);
  type("n");
  EXPECT_FALSE(question.ask("RIN 9: Place is now Boston\nDo you want to replace it ?  [Y/N] "));
  EXPECT_EQ(shown().substr(0, 22), "RIN 9: Place is now Bo");
}

TEST_F(TerminalQuestionTest, CtrlCAndATerminationSignalEndTheProgramWithTheTerminalPutBack) {
  const tcflag_t before = local_modes();
  TerminalQuestion question(terminal_);
  type("q\x03");
  try {
    question.ask(kQuestion);
    ADD_FAILURE() << "Ctrl+C answered the question";
  } catch (const Failure& failure) {
    EXPECT_TRUE(failure.is_end_request());
    EXPECT_EQ(failure.signal_number(), SIGINT);
  }
  EXPECT_EQ(local_modes(), before);

  // SIGTERM from another process while the question waits.
  const pid_t me = ::getpid();
  const pid_t sender = ::fork();
  if (sender == 0) {
    ::usleep(200 * 1000);
    ::kill(me, SIGTERM);
    ::_exit(0);
  }
  try {
    question.ask(kQuestion);
    ADD_FAILURE() << "the question went on after SIGTERM";
  } catch (const Failure& failure) {
    EXPECT_TRUE(failure.is_end_request());
    EXPECT_EQ(failure.signal_number(), SIGTERM);
  }
  ::waitpid(sender, nullptr, 0);
  EXPECT_EQ(local_modes(), before);
  // The program's own handling of SIGTERM is back.
  struct sigaction now {};
  ::sigaction(SIGTERM, nullptr, &now);
  EXPECT_EQ(now.sa_handler, SIG_DFL);
}

TEST_F(TerminalQuestionTest, ATerminalThatGoesAwayEndsTheProgram) {
  TerminalQuestion question(terminal_);
  ::close(master_);
  master_ = ::open("/dev/null", O_RDONLY);
  try {
    question.ask(kQuestion);
    ADD_FAILURE() << "the question went on without its terminal";
  } catch (const Failure& failure) {
    EXPECT_TRUE(failure.is_end_request());
    EXPECT_EQ(failure.signal_number(), SIGHUP);
  }
}

}  // namespace
}  // namespace plaxel
