// FaultyFileSystem: a FileSystem for tests that forwards to another one and
// makes a chosen operation fail.
//
// One fault is armed at a time: the Nth matching call (N = 1, 2, ...) of the
// chosen operation returns the chosen failure code instead of reaching the
// wrapped file system, and, when the fault is persistent, so does every later
// matching call. A call matches when it is of the chosen operation and, if a
// path part was given, the path it was opened with contains that text without
// regard to letter case. A failed call changes nothing in the wrapped file.
//
// Calls are counted per operation (every path), so a test can ask how many of
// them a run made. The usual loop arms "fail call N" for N = 1, 2, ... and
// runs the code under test until no fault fires.
//
// The files it opens refer back to it: it must outlive them.
#ifndef PLAXEL_TESTING_FAULTY_FILE_SYSTEM_H_
#define PLAXEL_TESTING_FAULTY_FILE_SYSTEM_H_

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "platform/file_system.h"

namespace plaxel {

// kCheckWritable, kCreateDirectories, kCanonicalPath, kListDirectory and
// kRemoveFile are the file system's calls of those names, matched by the
// path given; the others are opens (open and open_exact) and the calls on
// the files opened.
enum class FileOperation {
  kOpen,
  kSize,
  kRead,
  kWrite,
  kSync,
  kCheckWritable,
  kTruncate,
  kCreateDirectories,
  kCanonicalPath,
  kReserve,
  kListDirectory,
  kRemoveFile,
  kCount,  // not an operation: how many there are
};

class FaultyFileSystem : public FileSystem {
 public:
  explicit FaultyFileSystem(FileSystem& base) : base_(base) {}

  // Arms the fault: the `nth` matching call of `operation` from now on fails
  // with `failure_code`; with `persistent`, every matching call after it too.
  // An empty `path_part` matches every path. Replaces any fault armed before.
  void fail(FileOperation operation, int failure_code, long nth, bool persistent = false,
            std::string path_part = {});
  // Disarms the fault; the counters stay.
  void disarm() { armed_ = false; }

  // How many times the armed fault has fired since it was armed.
  long faults_fired() const { return fired_; }
  // Calls of `operation` made through this file system so far, failed ones
  // included.
  long calls(FileOperation operation) const { return calls_[index(operation)]; }
  void reset_counts() { calls_.fill(0); }

  int open(const std::string& path, OpenMode mode, std::unique_ptr<File>* file) override;
  int check_writable(const std::string& path) override;
  int create_directories(const std::string& path) override;
  int canonical_path(const std::string& path, std::string* canonical) override;
  int open_exact(const std::string& path, OpenMode mode, std::unique_ptr<File>* file) override;
  int list_directory(const std::string& path, std::vector<std::string>* names) override;
  int remove_file(const std::string& path) override;
  bool read_only_disk(const std::string& path) override { return base_.read_only_disk(path); }

  // For the files it opened: counts the call and returns the failure code when
  // the fault fires for it, 0 when the call is to go ahead.
  int enter(FileOperation operation, const std::string& path);

 private:
  static std::size_t index(FileOperation operation) { return static_cast<std::size_t>(operation); }

  FileSystem& base_;
  std::array<long, static_cast<std::size_t>(FileOperation::kCount)> calls_{};
  bool armed_ = false;
  FileOperation operation_ = FileOperation::kOpen;
  int code_ = 0;
  long countdown_ = 0;  // matching calls still to pass before the fault fires
  bool persistent_ = false;
  std::string path_part_;  // upper case
  long fired_ = 0;
};

}  // namespace plaxel

#endif  // PLAXEL_TESTING_FAULTY_FILE_SYSTEM_H_
