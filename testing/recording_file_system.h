// RecordingFileSystem: a FileSystem that forwards every call to another one
// and logs the reads, writes and flushes made through the files it opened
// (check_writable reads no byte and is forwarded unlogged).
//
// The benchmarks run a pass or a search through it once, outside the timed
// runs, to learn exactly which I/O the program does: that is what the floor
// repeats bare, and what shows that nothing is read or written twice. The
// files it opens refer back to it: it must outlive them.
#ifndef PLAXEL_BENCH_RECORDING_FILE_SYSTEM_H_
#define PLAXEL_BENCH_RECORDING_FILE_SYSTEM_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/file_system.h"

namespace plaxel {

enum class IoKind { kRead, kWrite, kSync };

struct IoEvent {
  IoKind kind;
  int file;  // index into RecordingFileSystem::paths()
  std::uint64_t offset = 0;
  std::size_t count = 0;
};

class RecordingFileSystem : public FileSystem {
 public:
  explicit RecordingFileSystem(FileSystem& base) : base_(base) {}

  int open(const std::string& path, OpenMode mode, std::unique_ptr<File>* file) override;
  int check_writable(const std::string& path) override { return base_.check_writable(path); }

  // Every read, write and sync that succeeded, oldest first.
  const std::vector<IoEvent>& events() const { return events_; }
  // The path of each file opened, in order of first opening; a path opened
  // again keeps its index.
  const std::vector<std::string>& paths() const { return paths_; }
  void clear() { events_.clear(); }

  // How many events of `kind` were logged.
  long count(IoKind kind) const;

  void log(const IoEvent& event) { events_.push_back(event); }

 private:
  FileSystem& base_;
  std::vector<IoEvent> events_;
  std::vector<std::string> paths_;
};

}  // namespace plaxel

#endif  // PLAXEL_BENCH_RECORDING_FILE_SYSTEM_H_
