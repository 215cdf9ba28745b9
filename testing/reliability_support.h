// Helpers shared by the reliability tests: the keys of whole requests and the
// screen as text (typed_requests.h), copies of databases on disk, a child
// process that runs part of a test and reports back, and one that tells
// when its pass starts, to be killed.
//
// Tests run the flow in a child when it may be killed, when it must run under
// another user or a resource limit, or in a mount namespace of its own; the
// child ends with _exit and never returns into the test framework.
#ifndef PLAXEL_TESTING_RELIABILITY_SUPPORT_H_
#define PLAXEL_TESTING_RELIABILITY_SUPPORT_H_

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "console/console_screen.h"
#include "database/database_snapshot.h"
#include "database/record_layout.h"
#include "platform/posix_file_system.h"
#include "testing/forwarding_file_system.h"
#include "testing/scripted_backend.h"
#include "testing/typed_requests.h"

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

// Writes "s" to `fd` at the first write to INDIV2.DAT: the first record the
// pass puts back, since name resolution writes only NAME2.DAT.
class PassStartSignal : public ForwardingFileSystem {
 public:
  PassStartSignal(FileSystem& base, int fd) : ForwardingFileSystem(base), fd_(fd) {}

  int open(const std::string& path, OpenMode mode, std::unique_ptr<File>* file) override {
    std::unique_ptr<File> opened;
    if (int code = base().open(path, mode, &opened)) return code;
    if (path.find(kIndividualFileName) == std::string::npos) {
      *file = std::move(opened);
    } else {
      *file = std::make_unique<Watched>(std::move(opened), *this);
    }
    return 0;
  }

 private:
  class Watched : public ForwardingFile {
   public:
    Watched(std::unique_ptr<File> base, PassStartSignal& owner)
        : ForwardingFile(std::move(base)), owner_(owner) {}
    int overwrite_at(std::uint64_t offset, const void* data, std::size_t count, const void* before,
                     std::size_t before_count) override {
      owner_.started();
      return ForwardingFile::overwrite_at(offset, data, count, before, before_count);
    }
    int write_at(std::uint64_t offset, const void* data, std::size_t count) override {
      owner_.started();
      return ForwardingFile::write_at(offset, data, count);
    }

   private:
    PassStartSignal& owner_;
  };

  void started() {
    if (told_) return;
    (void)!::write(fd_, "s", 1);
    told_ = true;
  }

  int fd_;
  bool told_ = false;
};

// A child that tells the test how far it got, a byte at a time through a
// pipe: "s" when a repair's pass starts (PassStartSignal), "e" when its
// work ends. The test kills it at a moment of its choosing, or lets it end.
struct SignallingChild {
  pid_t pid = -1;
  int ready_fd = -1;
};

// Forks a child that runs `work`, given the pipe's write end, then writes
// "e" and exits with what `work` returned (3 on an exception).
inline SignallingChild start_signalling_child(const std::function<int(int fd)>& work) {
  int fds[2];
  if (::pipe(fds) != 0) return {};
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[0]);
    int status = 3;
    try {
      status = work(fds[1]);
      (void)!::write(fds[1], "e", 1);
    } catch (...) {
      status = 3;
    }
    ::_exit(status);
  }
  ::close(fds[1]);
  return {pid, fds[0]};
}

// Blocks until the child tells `what`; false when it ended first.
inline bool wait_for(const SignallingChild& child, char what) {
  char byte;
  ssize_t n;
  do {
    n = ::read(child.ready_fd, &byte, 1);
  } while (n < 0 && errno == EINTR);
  return n == 1 && byte == what;
}

// Closes the pipe and reaps the child once it ends; gives its wait status.
inline int reap(SignallingChild& child) {
  ::close(child.ready_fd);
  int status = 0;
  while (::waitpid(child.pid, &status, 0) < 0 && errno == EINTR) {
  }
  return status;
}

// Kills the child after `delay` (unless it ended first) and reaps it;
// gives its wait status, WIFEXITED when it ended by itself.
inline int kill_after(SignallingChild& child, std::chrono::microseconds delay) {
  std::this_thread::sleep_for(delay);
  ::kill(child.pid, SIGKILL);
  return reap(child);
}

// True for the wait status of a child that ran to its end.
inline bool ran_to_its_end(int status) { return WIFEXITED(status) && WEXITSTATUS(status) == 0; }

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
