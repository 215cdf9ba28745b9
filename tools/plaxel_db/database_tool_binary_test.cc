// The plaxel-db program as a user runs it: the built binary (from the build
// directory), its standard output and error, and its exit status.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/file_system.h"
#include "platform/posix_file_system.h"
#include "testing/scoped_temp_dir.h"

namespace plaxel {
namespace {

struct ToolRun {
  int status;
  std::string out;
  std::string err;
};

std::string quoted(const std::string& text) {
  std::string q = "'";
  for (char c : text) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

std::string tool_path(const std::string& name) {
  return std::string(PLAXEL_TOOLS_DIR) + "/" + name;
}

// Runs the program `name` of the build directory with `args`.
ToolRun run_tool(const ScopedTempDir& scratch, const std::string& name, const std::string& args) {
  std::string command = quoted(tool_path(name)) + " " + args + " >" + quoted(scratch.file("out")) +
                        " 2>" + quoted(scratch.file("err")) + " </dev/null";
  int raw = std::system(command.c_str());
  int status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return {status, scratch.read("out"), scratch.read("err")};
}

// Runs plaxel-db with `args`, its standard output a pipe whose reading end
// is closed before it starts (a reader that has gone), SIGPIPE ignored or as
// the system has it, and standard error into `err_path`. Returns the wait
// status.
int run_into_closed_pipe(const std::vector<std::string>& args, const std::string& err_path,
                         bool ignore_sigpipe) {
  int fds[2];
  if (::pipe(fds) != 0) return -1;
  ::close(fds[0]);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(fds[1], STDOUT_FILENO);
    const int err = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(err, STDERR_FILENO);
    ::signal(SIGPIPE, ignore_sigpipe ? SIG_IGN : SIG_DFL);
    const std::string program = tool_path("plaxel-db");
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  ::close(fds[1]);
  int status = -1;
  ::waitpid(pid, &status, 0);
  return status;
}

class PlaxelDbProgramTest : public ::testing::Test {
 protected:
  // A build of the unit tests alone (as under the sanitizers) has no programs
  // to run.
  void SetUp() override {
    if (!built("plaxel-db")) GTEST_SKIP() << tool_path("plaxel-db") << " is not built";
    // The programs started here keep their repairs' undo logs in the
    // scratch folder, not in the state folder of whoever runs the tests.
    if (const char* was = std::getenv("PLAXEL_STATE_DIR")) state_before_ = was;
    ::setenv("PLAXEL_STATE_DIR", scratch_.file("state").c_str(), 1);
  }
  void TearDown() override {
    if (state_before_) {
      ::setenv("PLAXEL_STATE_DIR", state_before_->c_str(), 1);
    } else {
      ::unsetenv("PLAXEL_STATE_DIR");
    }
  }
  static bool built(const std::string& name) {
    return ::access(tool_path(name).c_str(), X_OK) == 0;
  }
  ToolRun db(const std::string& args) { return run_tool(scratch_, "plaxel-db", args); }
  ScopedTempDir scratch_;
  ScopedTempDir data_;
  std::optional<std::string> state_before_;
};

TEST_F(PlaxelDbProgramTest, HelpAndMistakesAndUnreadableDirectories) {
  ToolRun help = db("--help");
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out.rfind("usage: plaxel-db places [--all] DIR\n", 0), 0u) << help.out;

  ToolRun wrong = db("places");
  EXPECT_EQ(wrong.status, 2);
  EXPECT_EQ(wrong.out, "");
  EXPECT_EQ(wrong.err, "plaxel-db: places takes one directory (try plaxel-db --help)\n");

  ToolRun missing = db("check " + quoted(data_.file("gone")));
  EXPECT_EQ(missing.status, 2);
  EXPECT_EQ(missing.out, "");
  EXPECT_EQ(missing.err, "plaxel-db: " + data_.file("gone") + ": no such directory\n");
}

TEST_F(PlaxelDbProgramTest, TheSampleDatabaseIsSoundAndListsItsPlaces) {
  if (!built("plaxel-sample")) GTEST_SKIP() << tool_path("plaxel-sample") << " is not built";
  ToolRun made = run_tool(scratch_, "plaxel-sample", quoted(data_.file("sample")));
  ASSERT_EQ(made.status, 0) << made.err;
  const std::string dir = quoted(data_.file("sample"));

  ToolRun check = db("check " + dir);
  EXPECT_EQ(check.status, 0) << check.out;
  EXPECT_EQ(check.out.rfind("sound: ", 0), 0u) << check.out;
  EXPECT_EQ(check.err, "");

  ToolRun places = db("places " + dir);
  EXPECT_EQ(places.status, 0) << places.err;
  std::istringstream lines(places.out);
  std::string line;
  int count = 0;
  while (std::getline(lines, line)) {
    ++count;
    int tabs = 0;
    for (char c : line) tabs += c == '\t';
    ASSERT_EQ(tabs, 6) << line;
    ASSERT_TRUE(line[0] == 'I' || line[0] == 'M') << line;
    ASSERT_EQ(line.find("<name number "), std::string::npos) << "a level with no word: " << line;
  }
  EXPECT_GT(count, 100);

  // A copy compared with itself shows no change.
  ToolRun same = db("diff " + dir + " " + dir);
  EXPECT_EQ(same.status, 0);
  EXPECT_NE(same.out.find("; 0 in all\n"), std::string::npos) << same.out;
}

// A repair in another program holds NAME2.DAT for writing: plaxel-db does
// not read the database until it is let go, while a reader beside it does
// not stop it.
TEST_F(PlaxelDbProgramTest, ADatabaseInTheMiddleOfARepairIsNotRead) {
  if (!built("plaxel-sample")) GTEST_SKIP() << tool_path("plaxel-sample") << " is not built";
  ASSERT_EQ(run_tool(scratch_, "plaxel-sample", quoted(data_.file("sample"))).status, 0);
  const std::string dir = data_.file("sample");
  PosixFileSystem fs;
  {
    std::unique_ptr<File> repair;
    ASSERT_EQ(fs.open(dir + "/NAME2.DAT", OpenMode::kReadWrite, &repair), 0);
    for (const char* command : {"check ", "places "}) {
      ToolRun held = db(std::string(command) + quoted(dir));
      EXPECT_EQ(held.status, 2) << command;
      EXPECT_EQ(held.out, "") << command;
      EXPECT_EQ(held.err, "plaxel-db: " + dir + " is being repaired by another program\n")
          << command;
    }
  }
  std::unique_ptr<File> reader;
  ASSERT_EQ(fs.open(dir + "/NAME2.DAT", OpenMode::kReadShared, &reader), 0);
  ToolRun check = db("check " + quoted(dir));
  EXPECT_EQ(check.status, 0) << check.out << check.err;
}

// Output that cannot be written is told in one line with its reason, not
// taken for a file that could not be read; a reader that has gone away (a
// closed pipe) ends the program quietly.
TEST_F(PlaxelDbProgramTest, OutputThatCannotBeWrittenIsToldButAClosedPipeIsNot) {
  if (!built("plaxel-sample")) GTEST_SKIP() << tool_path("plaxel-sample") << " is not built";
  // Places enough to fill a pipe many times over.
  ToolRun made = run_tool(scratch_, "plaxel-sample",
                          "--large " + quoted(data_.file("large")) +
                              " --individuals 5000 --marriages 2000 --words 2000");
  ASSERT_EQ(made.status, 0) << made.err;
  const std::string dir = data_.file("large");

  if (::access("/dev/full", W_OK) == 0) {
    for (const char* command : {"places ", "check ", "--help "}) {
      std::string args = std::string(command) + (command[0] == '-' ? "" : quoted(dir));
      std::string line = quoted(tool_path("plaxel-db")) + " " + args + " >/dev/full 2>" +
                         quoted(scratch_.file("err"));
      int raw = std::system(line.c_str());
      ASSERT_TRUE(WIFEXITED(raw)) << command;
      EXPECT_EQ(WEXITSTATUS(raw), 2) << command;
      EXPECT_EQ(scratch_.read("err"),
                "plaxel-db: cannot write the output: No space left on device\n")
          << command;
    }
  }

  // The closed pipe, as `| head -1` leaves it: killed by SIGPIPE as any
  // program is, or, where SIGPIPE is ignored, status 2; silent either way.
  int killed = run_into_closed_pipe({"places", dir}, scratch_.file("err"), false);
  EXPECT_TRUE(WIFSIGNALED(killed) && WTERMSIG(killed) == SIGPIPE) << killed;
  EXPECT_EQ(scratch_.read("err"), "");
  int ignored = run_into_closed_pipe({"places", dir}, scratch_.file("err"), true);
  ASSERT_TRUE(WIFEXITED(ignored)) << ignored;
  EXPECT_EQ(WEXITSTATUS(ignored), 2);
  EXPECT_EQ(scratch_.read("err"), "");

  // And through the shell.
  std::string piped =
      "bash -c " + quoted(quoted(tool_path("plaxel-db")) + " places " + quoted(dir) + " 2>" +
                          quoted(scratch_.file("err")) + " | head -1 >" +
                          quoted(scratch_.file("out")) + "; exit ${PIPESTATUS[0]}");
  int raw = std::system(piped.c_str());
  ASSERT_TRUE(WIFEXITED(raw));
  EXPECT_EQ(WEXITSTATUS(raw), 128 + SIGPIPE);
  EXPECT_EQ(scratch_.read("err"), "");
  std::string out = scratch_.read("out");
  EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
}

// A repair from the command line: a dry run, then the same for real, whose
// lines diff then shows.
TEST_F(PlaxelDbProgramTest, ARepairPrintsWhatItChangesAndADryRunChangesNothing) {
  if (!built("plaxel-sample")) GTEST_SKIP() << tool_path("plaxel-sample") << " is not built";
  ASSERT_EQ(run_tool(scratch_, "plaxel-sample", quoted(data_.file("sample"))).status, 0);
  ASSERT_EQ(run_tool(scratch_, "plaxel-sample", quoted(data_.file("copy"))).status, 0);
  const std::string dir = quoted(data_.file("sample"));
  const std::string request = " 3,4 'USA,United States' 'Berkshsire,Berkshire'";
  ToolRun dry = db("move " + dir + request + " --dry-run");
  EXPECT_EQ(dry.status, 0) << dry.err;
  EXPECT_EQ(db("diff " + quoted(data_.file("copy")) + " " + dir).out.find("; 0 in all\n") !=
                std::string::npos,
            true);
  EXPECT_NE(dry.out.find("\"United States\" (would be added)\n"), std::string::npos) << dry.out;

  ToolRun real = db("move " + dir + request);
  EXPECT_EQ(real.status, 0) << real.err;
  EXPECT_NE(real.out.find("Words added to NAME2.DAT: 1\n"), std::string::npos) << real.out;
  EXPECT_NE(real.out.find("; 57 in all\n"), std::string::npos) << real.out;
  ToolRun diff = db("diff " + quoted(data_.file("copy")) + " " + dir);
  EXPECT_NE(diff.out.find("Other changes outside the place levels: 0\n"), std::string::npos);
  EXPECT_NE(diff.out.find("; 57 in all\n"), std::string::npos) << diff.out;
}

// A script's empty "$DB" is not the database the shell stands in; a
// directory whose name starts with a dash is reached after "--".
TEST_F(PlaxelDbProgramTest, AnEmptyDirectoryIsRefusedAndOneWithADashFollowsTwoDashes) {
  if (!built("plaxel-sample")) GTEST_SKIP() << tool_path("plaxel-sample") << " is not built";
  ASSERT_EQ(run_tool(scratch_, "plaxel-sample", quoted(data_.file("-db"))).status, 0);
  ASSERT_EQ(run_tool(scratch_, "plaxel-sample", quoted(data_.file("copy"))).status, 0);
  const std::string cd_db = "cd " + quoted(data_.file("-db")) + " && ";
  const std::string cd_data = "cd " + quoted(data_.path()) + " && ";
  auto shell = [&](const std::string& line) {
    const std::string command = "bash -c " + quoted(line) + " >" + quoted(scratch_.file("out")) +
                                " 2>" + quoted(scratch_.file("err")) + " </dev/null";
    const int raw = std::system(command.c_str());
    return ToolRun{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, scratch_.read("out"),
                   scratch_.read("err")};
  };
  const std::string program = quoted(tool_path("plaxel-db"));
  ToolRun empty = shell(cd_db + "DB=; " + program + " move \"$DB\" 3,4 USA,USA");
  EXPECT_EQ(empty.status, 2);
  EXPECT_EQ(empty.out, "");
  EXPECT_EQ(empty.err,
            "plaxel-db: the directory is an empty name; give . for the current directory (try "
            "plaxel-db --help)\n");
  ToolRun same = db("diff " + quoted(data_.file("copy")) + " " + quoted(data_.file("-db")));
  EXPECT_NE(same.out.find("; 0 in all\n"), std::string::npos) << same.out;

  ToolRun moved = shell(cd_data + program + " move -- -db 3,4 USA,USA");
  EXPECT_EQ(moved.status, 0) << moved.err;
  EXPECT_NE(moved.out.find(" in all\n"), std::string::npos) << moved.out;
  ToolRun history = shell(cd_data + program + " history -- -db");
  EXPECT_NE(history.out.find("\tmove 3,4 USA,USA\t"), std::string::npos) << history.out;
  ToolRun undone = shell(cd_data + program + " undo -- -db");
  EXPECT_EQ(undone.status, 0) << undone.err;
  ToolRun back = db("diff " + quoted(data_.file("copy")) + " " + quoted(data_.file("-db")));
  EXPECT_NE(back.out.find("; 0 in all\n"), std::string::npos) << back.out;
}

// --policy ask through the real program: the questions on its controlling
// terminal (a pseudo-terminal here), one key each; without a terminal the
// request is refused before anything is written.
TEST_F(PlaxelDbProgramTest, TheCountyQueryIsAskedOnTheControllingTerminal) {
  if (!built("plaxel-sample")) GTEST_SKIP() << tool_path("plaxel-sample") << " is not built";
  ASSERT_EQ(run_tool(scratch_, "plaxel-sample", quoted(data_.file("sample"))).status, 0);
  const std::string dir = data_.file("sample");
  const std::string request =
      "county " + quoted(dir) + " Boston Suffolk Massachusetts --level 2 --policy ask";
  // setsid: a session of its own, with no controlling terminal.
  std::string line = "setsid -w " + quoted(tool_path("plaxel-db")) + " " + request + " >" +
                     quoted(scratch_.file("out")) + " 2>" + quoted(scratch_.file("err")) +
                     " </dev/null";
  int raw = std::system(line.c_str());
  ASSERT_TRUE(WIFEXITED(raw));
  EXPECT_EQ(WEXITSTATUS(raw), 1);
  EXPECT_EQ(scratch_.read("out"), "");
  EXPECT_EQ(scratch_.read("err").rfind("plaxel-db: --policy ask needs a terminal to ask on: ", 0),
            0u)
      << scratch_.read("err");

  // The sample has three Boston places whose county is Middlesex: yes, no,
  // and Ctrl+C, which ends the program at the third.
  int terminal = -1;
  const pid_t pid = ::forkpty(&terminal, nullptr, nullptr, nullptr);
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    const int out = ::open(scratch_.file("out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(out, STDOUT_FILENO);
    const std::string program = tool_path("plaxel-db");
    std::vector<std::string> args = {program,         "county",  dir, "Boston",   "Suffolk",
                                     "Massachusetts", "--level", "2", "--policy", "ask"};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  std::string shown;
  const char* answers[] = {"y", "n", "\x03"};
  for (long asked = 1; asked <= 3; ++asked) {
    while (std::count(shown.begin(), shown.end(), '?') < asked) {
      pollfd ready{terminal, POLLIN, 0};
      ASSERT_GT(::poll(&ready, 1, 10000), 0) << shown;
      char buffer[512];
      const ssize_t n = ::read(terminal, buffer, sizeof buffer);
      ASSERT_GT(n, 0) << shown;
      shown.append(buffer, static_cast<std::size_t>(n));
    }
    ASSERT_EQ(::write(terminal, answers[asked - 1], 1), 1);
  }
  // What it writes until it ends: its standard error is the terminal too.
  for (;;) {
    pollfd ready{terminal, POLLIN, 0};
    if (::poll(&ready, 1, 10000) <= 0) break;
    char buffer[512];
    const ssize_t n = ::read(terminal, buffer, sizeof buffer);
    if (n <= 0) break;
    shown.append(buffer, static_cast<std::size_t>(n));
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  ::close(terminal);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 128 + SIGINT);
  EXPECT_NE(shown.find(": Place is now Boston, Middlesex, Massachusetts\r\n"
                       "Do you want to replace Middlesex with Suffolk ?  [Y/N] y\r\n"),
            std::string::npos)
      << shown;
  // The file as the directory holds it (the county pass opens it in lower
  // case), what the repair did until then, and how to take it back.
  EXPECT_NE(shown.find("plaxel-db: interrupted at " + dir +
                       "/MARR2.DAT, record 91; the repair stopped there: the records before it "
                       "are repaired, the rest are not\r\n"
                       "plaxel-db: plaxel-db undo " +
                       dir + " takes back what this repair changed\r\n"),
            std::string::npos)
      << shown;
  const std::string report = scratch_.read("out");
  EXPECT_NE(report.find("\nI 90 DEAT  Boston, Middlesex, Massachusetts, USA -> Boston, Suffolk, "
                        "Massachusetts, USA  [16 28 34 62 -> 16 41 34 62]\n"),
            std::string::npos)
      << report;
  EXPECT_EQ(report.find("I 227 "), std::string::npos) << report;
  EXPECT_TRUE(
      report.ends_with("Words added to NAME2.DAT: 0\n"
                       "Changed places: BIRT 3, CHR 0, DEAT 2, BURI 2, MARR 4; 11 in all\n"))
      << report;
  // The first answer was carried out, the second was not.
  ToolRun places = db("places " + quoted(dir));
  EXPECT_NE(places.out.find("I\t90\tDEAT\tBoston\tSuffolk\tMassachusetts"), std::string::npos);
  EXPECT_NE(places.out.find("I\t227\tCHR\tBoston\tMiddlesex\tMassachusetts"), std::string::npos);
  // And the undo named takes it back.
  ASSERT_EQ(run_tool(scratch_, "plaxel-sample", quoted(data_.file("copy"))).status, 0);
  ToolRun undone = db("undo " + quoted(dir));
  EXPECT_EQ(undone.status, 0) << undone.err;
  ToolRun diff = db("diff " + quoted(data_.file("copy")) + " " + quoted(dir));
  EXPECT_NE(diff.out.find("Other changes outside the place levels: 0\n"
                          "Changed places: BIRT 0, CHR 0, DEAT 0, BURI 0, MARR 0; 0 in all\n"),
            std::string::npos)
      << diff.out;
}

}  // namespace
}  // namespace plaxel
