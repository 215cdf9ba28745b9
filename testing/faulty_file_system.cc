/*
 * Puts one gate, enter, in front of a wrapped file system and the files opened through it. A
 * successful open returns a FaultyFile holding the base file, the path as given and a reference to
 * the file system, so calls on paths and calls on open files share one armed fault and one set of
 * counters. Each call defined here passes the gate first: a non-zero code goes straight back to
 * the caller without reaching the base, and 0 lets the base give the result.
 */
#include "testing/faulty_file_system.h"

#include <algorithm>
#include <cctype>

namespace plaxel {

namespace {

std::string upper(std::string text) {
  // The lambda takes unsigned char because toupper is undefined for negative values other than
  // EOF, which a plain char above 127 may become.
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return text;
}

class FaultyFile : public File {
 public:
  FaultyFile(FaultyFileSystem& owner, std::unique_ptr<File> base, std::string path)
      : owner_(owner), base_(std::move(base)), path_(std::move(path)) {}

  int size(std::uint64_t* length) override {
    if (int code = owner_.enter(FileOperation::kSize, path_)) return code;
    return base_->size(length);
  }

  int read_at(std::uint64_t offset, void* data, std::size_t count, std::size_t* done) override {
    // On a fault the count is set to 0 as well, so a caller that looks at it sees no bytes read;
    // the buffer is left as it was.
    if (int code = owner_.enter(FileOperation::kRead, path_)) {
      *done = 0;
      return code;
    }
    return base_->read_at(offset, data, count, done);
  }

  int write_at(std::uint64_t offset, const void* data, std::size_t count) override {
    if (int code = owner_.enter(FileOperation::kWrite, path_)) return code;
    return base_->write_at(offset, data, count);
  }

  int overwrite_at(std::uint64_t offset, const void* data, std::size_t count, const void* before,
                   std::size_t before_count) override {
    // Counts as kWrite, as write_at and append_at do, so a fault on "write N" counts all three
    // kinds together.
    if (int code = owner_.enter(FileOperation::kWrite, path_)) return code;
    return base_->overwrite_at(offset, data, count, before, before_count);
  }

  int append_at(std::uint64_t offset, const void* data, std::size_t count) override {
    if (int code = owner_.enter(FileOperation::kWrite, path_)) return code;
    return base_->append_at(offset, data, count);
  }

  int sync() override {
    if (int code = owner_.enter(FileOperation::kSync, path_)) return code;
    return base_->sync();
  }

  int truncate(std::uint64_t length) override {
    if (int code = owner_.enter(FileOperation::kTruncate, path_)) return code;
    return base_->truncate(length);
  }

  int reserve(std::uint64_t end) override {
    if (int code = owner_.enter(FileOperation::kReserve, path_)) return code;
    return base_->reserve(end);
  }

 private:
  FaultyFileSystem& owner_;
  std::unique_ptr<File> base_;
  std::string path_;
};

}  // namespace

void FaultyFileSystem::fail(FileOperation operation, int failure_code, long nth, bool persistent,
                            std::string path_part) {
  armed_ = true;
  operation_ = operation;
  code_ = failure_code;
  // The number of matching calls to let through: nth = 3 gives 2, so two pass and the third fails.
  // With nth = 1 the next matching call fails.
  countdown_ = nth - 1;
  persistent_ = persistent;
  path_part_ = upper(std::move(path_part));
  // Only the fired count starts again here; the per-operation call counts run on until
  // reset_counts.
  fired_ = 0;
}

int FaultyFileSystem::enter(FileOperation operation, const std::string& path) {
  // Counted before any test for a match, so calls that no fault concerns, and calls that fail, are
  // in the totals too.
  ++calls_[index(operation)];
  if (!armed_ || operation != operation_) return 0;
  // A call on another path returns before the countdown is touched, so only matching paths use it
  // up.
  if (!path_part_.empty() && upper(path).find(path_part_) == std::string::npos) return 0;
  if (countdown_ > 0) {
    --countdown_;
    return 0;
  }
  ++fired_;
  // A fault that is not persistent disarms itself on firing. A persistent one stays armed with the
  // countdown at 0, so later matches come straight here.
  if (!persistent_) armed_ = false;
  return code_;
}

int FaultyFileSystem::open(const std::string& path, OpenMode mode, std::unique_ptr<File>* file) {
  // Checked before the base is asked, so a failed open creates no file and leaves the caller's
  // pointer alone.
  if (int code = enter(FileOperation::kOpen, path)) return code;
  std::unique_ptr<File> base;
  if (int code = base_.open(path, mode, &base)) return code;
  *file = std::make_unique<FaultyFile>(*this, std::move(base), path);
  return 0;
}

int FaultyFileSystem::open_exact(const std::string& path, OpenMode mode,
                                 std::unique_ptr<File>* file) {
  if (int code = enter(FileOperation::kOpen, path)) return code;
  std::unique_ptr<File> base;
  if (int code = base_.open_exact(path, mode, &base)) return code;
  *file = std::make_unique<FaultyFile>(*this, std::move(base), path);
  return 0;
}

int FaultyFileSystem::list_directory(const std::string& path, std::vector<std::string>* names) {
  if (int code = enter(FileOperation::kListDirectory, path)) return code;
  return base_.list_directory(path, names);
}

int FaultyFileSystem::remove_file(const std::string& path) {
  if (int code = enter(FileOperation::kRemoveFile, path)) return code;
  return base_.remove_file(path);
}

int FaultyFileSystem::check_writable(const std::string& path) {
  if (int code = enter(FileOperation::kCheckWritable, path)) return code;
  return base_.check_writable(path);
}

int FaultyFileSystem::create_directories(const std::string& path) {
  if (int code = enter(FileOperation::kCreateDirectories, path)) return code;
  return base_.create_directories(path);
}

int FaultyFileSystem::canonical_path(const std::string& path, std::string* canonical) {
  if (int code = enter(FileOperation::kCanonicalPath, path)) return code;
  return base_.canonical_path(path, canonical);
}

}  // namespace plaxel
