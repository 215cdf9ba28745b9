// Helpers shared by the reliability tests: the keys of whole requests and the
// screen as text (typed_requests.h), copies of databases on disk, and a child
// process that runs part of a test and reports back.
//
// Tests run the flow in a child when it may be killed, when it must run under
// another user or a resource limit, or in a mount namespace of its own; the
// child ends with _exit and never returns into the test framework.
#ifndef PLAXEL_TESTING_RELIABILITY_SUPPORT_H_
#define PLAXEL_TESTING_RELIABILITY_SUPPORT_H_

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <exception>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "console/console_screen.h"
#include "platform/posix_file_system.h"
#include "testing/scripted_backend.h"
#include "testing/typed_requests.h"
#include "tools/plaxel_db/database_snapshot.h"

namespace plaxel::reliability {

inline void copy_database(const std::string& from, const std::string& to) {
  for (const char* name : {"INDIV2.DAT", "MARR2.DAT", "NAME2.DAT"}) {
    std::filesystem::copy_file(from + "/" + name, to + "/" + name,
                               std::filesystem::copy_options::overwrite_existing);
  }
}

inline DatabaseSnapshot snapshot_of(const std::string& directory) {
  PosixFileSystem posix;
  return read_database(posix, directory);
}

struct ChildOutcome {
  bool exited = false;  // ended by _exit, not by a signal
  int status = -1;      // the exit status, or the signal that ended it
  std::string report;   // everything the child wrote to its report pipe
};

// Runs `body` in a child process and returns what became of it. `body` gets
// the write end of the report pipe and returns the exit status; an exception
// out of it is reported and gives status 99.
inline ChildOutcome run_in_child(const std::function<int(int report_fd)>& body) {
  int pipe_fds[2];
  if (::pipe(pipe_fds) != 0) return {};
  pid_t pid = ::fork();
  if (pid == 0) {
    ::close(pipe_fds[0]);
    int status = 99;
    try {
      status = body(pipe_fds[1]);
    } catch (const std::exception& e) {
      std::string text = std::string("child: exception: ") + e.what() + "\n";
      (void)!::write(pipe_fds[1], text.data(), text.size());
    } catch (...) {
      (void)!::write(pipe_fds[1], "child: unknown exception\n", 25);
    }
    ::_exit(status);
  }
  ::close(pipe_fds[1]);
  ChildOutcome outcome;
  char buffer[4096];
  for (;;) {
    ssize_t n = ::read(pipe_fds[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    outcome.report.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(pipe_fds[0]);
  int wait_status = 0;
  while (::waitpid(pid, &wait_status, 0) < 0 && errno == EINTR) {
  }
  outcome.exited = WIFEXITED(wait_status);
  outcome.status = outcome.exited ? WEXITSTATUS(wait_status) : WTERMSIG(wait_status);
  return outcome;
}

// Writes all of `text` to `fd`, for a child's report.
inline void report_text(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    done += static_cast<std::size_t>(n);
  }
}

}  // namespace plaxel::reliability

#endif  // PLAXEL_TESTING_RELIABILITY_SUPPORT_H_
