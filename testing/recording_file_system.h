// RecordingFileSystem: a FileSystem that forwards every call to another one
// and logs it: each open with its path and mode, each check_writable with
// its path (create_directories, canonical_path, list_directory, remove_file
// and read_only_disk are forwarded unlogged),
// and every call made on the files it opened (size, read_at, write_at,
// overwrite_at, append_at, sync, truncate, reserve) and each file's closing, with the
// offset, the byte count and what the wrapped file system returned.
//
// A test can also be told of each call as it is made, before it reaches the
// wrapped file system: to look at the screen at that moment, to count, to
// signal another process, or to throw, which keeps the call from the wrapped
// file system and out of the log. Faults are FaultyFileSystem's job: wrap
// one in the other, the recorder outside, to see the failed calls with their
// codes.
//
// The benchmarks run a pass or a search through it once, outside the timed
// runs, to learn exactly which I/O the program does. The files it opens
// refer back to it: it must outlive them.
#ifndef PLAXEL_TESTING_RECORDING_FILE_SYSTEM_H_
#define PLAXEL_TESTING_RECORDING_FILE_SYSTEM_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_system.h"

namespace plaxel {

enum class IoKind {
  kOpen,
  kCheckWritable,
  kSize,
  kRead,
  kWrite,
  kOverwrite,
  kAppend,  // File::append_at, as a log appends
  kSync,
  kTruncate,  // offset: the length asked for
  kReserve,   // File::reserve; offset: the end asked for
  kClose,
};

struct IoEvent {
  IoKind kind;
  int file;                             // index into RecordingFileSystem::paths()
  OpenMode mode = OpenMode::kReadOnly;  // of an open
  std::uint64_t offset = 0;             // of a read or a write
  std::size_t count = 0;                // bytes to read or write
  int result = 0;                       // what the call returned
};

class RecordingFileSystem : public FileSystem {
 public:
  // Called with each call before it is made, its result not yet known.
  using Callback = std::function<void(const IoEvent&)>;

  explicit RecordingFileSystem(FileSystem& base) : base_(base) {}

  int open(const std::string& path, OpenMode mode, std::unique_ptr<File>* file) override;
  int check_writable(const std::string& path) override;
  int create_directories(const std::string& path) override {
    return base_.create_directories(path);
  }
  int canonical_path(const std::string& path, std::string* canonical) override {
    return base_.canonical_path(path, canonical);
  }
  // Logged as an open.
  int open_exact(const std::string& path, OpenMode mode, std::unique_ptr<File>* file) override;
  int list_directory(const std::string& path, std::vector<std::string>* names) override {
    return base_.list_directory(path, names);
  }
  int remove_file(const std::string& path) override { return base_.remove_file(path); }
  bool read_only_disk(const std::string& path) override { return base_.read_only_disk(path); }

  // Replaces the callback; an empty one is no callback. It must not throw
  // for a close, which happens in a destructor.
  void set_callback(Callback callback) { callback_ = std::move(callback); }

  // Every call that reached the wrapped file system, oldest first, failed
  // ones included.
  const std::vector<IoEvent>& events() const { return events_; }
  // The path of each file opened or asked for, in order of first asking; a
  // path asked for again keeps its index.
  const std::vector<std::string>& paths() const { return paths_; }
  const std::string& path_of(const IoEvent& event) const;
  // Whether `event` is on the file named `name`: the last component of its
  // path (after a slash or a backslash), letter case aside.
  bool is_on(const IoEvent& event, std::string_view name) const;
  void clear() { events_.clear(); }

  // How many calls of `kind` were logged.
  long count(IoKind kind) const;
  // The calls logged on the file named `name` (as is_on), in order, as
  // words: "check open(rw) size read@92 overwrite@92 sync close", the mode of
  // an open r, rs (shared) or rw; a failed call ends in "!" and its code
  // ("write@92!61").
  std::string calls_on(std::string_view name) const;

  // For the files it opened: tells the callback of `event`, then logs it,
  // and returns its place in the log for finish().
  std::size_t begin(const IoEvent& event);
  // Stores the result of the call logged at `at`.
  void finish(std::size_t at, int result);

 private:
  int index_of(const std::string& path);
  int open_logged(const std::string& path, OpenMode mode, bool exact, std::unique_ptr<File>* file);

  FileSystem& base_;
  Callback callback_;
  std::vector<IoEvent> events_;
  std::vector<std::string> paths_;
};

}  // namespace plaxel

#endif  // PLAXEL_TESTING_RECORDING_FILE_SYSTEM_H_
