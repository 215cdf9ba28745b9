/*
 * Passes file calls to a wrapped file system and keeps a log of them that tests can query. Opens
 * go through open_logged, which hands back a RecordingFile around the real handle; that handle and
 * the file system write to the same log. A logged call runs begin(), then the wrapped call, then
 * finish(), so an event is in the log before its result is known. Events name their file by an
 * index into paths_, which stays valid because entries are only ever appended.
 */
#include "testing/recording_file_system.h"

#include <algorithm>

#include "platform/name_case.h"

namespace plaxel {

namespace {

// An open file whose calls are logged in its owner under the index its path got on opening. If
// begin() throws, the method ends before base_ is touched.
class RecordingFile : public File {
 public:
  RecordingFile(RecordingFileSystem& owner, int index, std::unique_ptr<File> base)
      : owner_(owner), index_(index), base_(std::move(base)) {}

  ~RecordingFile() override {
    std::size_t at = owner_.begin({IoKind::kClose, index_});
    // Closes the wrapped file between begin() and finish(). Left to the member's own destruction,
    // it would close only after the event was finished. A destructor returns no code, so the
    // result is logged as 0.
    base_.reset();
    owner_.finish(at, 0);
  }

  int size(std::uint64_t* length) override {
    std::size_t at = owner_.begin({IoKind::kSize, index_});
    int result = base_->size(length);
    owner_.finish(at, result);
    return result;
  }

  int read_at(std::uint64_t offset, void* data, std::size_t count, std::size_t* done) override {
    // The mode is just a filler here and in the methods below, needed to reach the offset in the
    // aggregate. The count is what was asked for, even if fewer bytes are read.
    std::size_t at = owner_.begin({IoKind::kRead, index_, OpenMode::kReadOnly, offset, count});
    int result = base_->read_at(offset, data, count, done);
    owner_.finish(at, result);
    return result;
  }

  int write_at(std::uint64_t offset, const void* data, std::size_t count) override {
    std::size_t at = owner_.begin({IoKind::kWrite, index_, OpenMode::kReadOnly, offset, count});
    int result = base_->write_at(offset, data, count);
    owner_.finish(at, result);
    return result;
  }

  int overwrite_at(std::uint64_t offset, const void* data, std::size_t count, const void* before,
                   std::size_t before_count) override {
    // The earlier bytes in `before` are passed on but not logged.
    std::size_t at = owner_.begin({IoKind::kOverwrite, index_, OpenMode::kReadOnly, offset, count});
    int result = base_->overwrite_at(offset, data, count, before, before_count);
    owner_.finish(at, result);
    return result;
  }

  int append_at(std::uint64_t offset, const void* data, std::size_t count) override {
    std::size_t at = owner_.begin({IoKind::kAppend, index_, OpenMode::kReadOnly, offset, count});
    int result = base_->append_at(offset, data, count);
    owner_.finish(at, result);
    return result;
  }

  int sync() override {
    std::size_t at = owner_.begin({IoKind::kSync, index_});
    int result = base_->sync();
    owner_.finish(at, result);
    return result;
  }

  int truncate(std::uint64_t length) override {
    // The requested length travels in the offset field, and the count stays 0.
    std::size_t at = owner_.begin({IoKind::kTruncate, index_, OpenMode::kReadOnly, length});
    int result = base_->truncate(length);
    owner_.finish(at, result);
    return result;
  }

  int reserve(std::uint64_t end) override {
    std::size_t at = owner_.begin({IoKind::kReserve, index_, OpenMode::kReadOnly, end});
    int result = base_->reserve(end);
    owner_.finish(at, result);
    return result;
  }

 private:
  RecordingFileSystem& owner_;
  int index_;
  std::unique_ptr<File> base_;
};

const char* word_of(IoKind kind) {
  switch (kind) {
    case IoKind::kOpen:
      return "open";
    case IoKind::kCheckWritable:
      return "check";
    case IoKind::kSize:
      return "size";
    case IoKind::kRead:
      return "read";
    case IoKind::kWrite:
      return "write";
    case IoKind::kOverwrite:
      return "overwrite";
    case IoKind::kAppend:
      return "append";
    case IoKind::kSync:
      return "sync";
    case IoKind::kTruncate:
      return "truncate";
    case IoKind::kReserve:
      return "reserve";
    case IoKind::kClose:
      return "close";
  }
  // Reached only by a value outside the enumeration, as the switch covers each kind.
  return "?";
}

const char* mode_of(OpenMode mode) {
  switch (mode) {
    case OpenMode::kReadOnly:
      return "(r)";
    case OpenMode::kReadShared:
      return "(rs)";
    case OpenMode::kReadWrite:
      return "(rw)";
  }
  return "(?)";
}

}  // namespace

int RecordingFileSystem::check_writable(const std::string& path) {
  // index_of runs before begin(), so the path is listed even if the callback then stops the call.
  std::size_t at = begin({IoKind::kCheckWritable, index_of(path)});
  int result = base_.check_writable(path);
  finish(at, result);
  return result;
}

int RecordingFileSystem::open(const std::string& path, OpenMode mode, std::unique_ptr<File>* file) {
  return open_logged(path, mode, false, file);
}

int RecordingFileSystem::open_exact(const std::string& path, OpenMode mode,
                                    std::unique_ptr<File>* file) {
  return open_logged(path, mode, true, file);
}

int RecordingFileSystem::open_logged(const std::string& path, OpenMode mode, bool exact,
                                     std::unique_ptr<File>* file) {
  const int index = index_of(path);
  std::size_t at = begin({IoKind::kOpen, index, mode});
  // A local handle keeps the caller's *file unchanged when the open fails. The failure is still
  // logged, because finish() runs before the result is tested.
  std::unique_ptr<File> opened;
  int result = exact ? base_.open_exact(path, mode, &opened) : base_.open(path, mode, &opened);
  finish(at, result);
  if (result != 0) return result;
  *file = std::make_unique<RecordingFile>(*this, index, std::move(opened));
  return 0;
}

// Compares spellings exactly, so "A.DAT" and "a.dat" get separate indexes. is_on() ignores case
// and still brings their events together.
int RecordingFileSystem::index_of(const std::string& path) {
  auto known = std::find(paths_.begin(), paths_.end(), path);
  if (known == paths_.end()) {
    paths_.push_back(path);
    return static_cast<int>(paths_.size()) - 1;
  }
  return static_cast<int>(known - paths_.begin());
}

// The callback goes first: if it throws, nothing is logged and the caller never reaches the
// wrapped call. The position is taken after the push, so calls logged by the callback itself do
// not shift it.
std::size_t RecordingFileSystem::begin(const IoEvent& event) {
  if (callback_) callback_(event);
  events_.push_back(event);
  return events_.size() - 1;
}

void RecordingFileSystem::finish(std::size_t at, int result) {
  // The position can lie past the end if the log was cleared while the call was under way; the
  // result is then dropped.
  if (at < events_.size()) events_[at].result = result;
}

const std::string& RecordingFileSystem::path_of(const IoEvent& event) const {
  return paths_.at(static_cast<std::size_t>(event.file));
}

bool RecordingFileSystem::is_on(const IoEvent& event, std::string_view name) const {
  const std::string& path = path_of(event);
  const std::size_t separator = path.find_last_of("\\/");
  // "C:\PAF/A.DAT" gives "A.DAT". A path without a separator is compared whole, and one that ends
  // in a separator has an empty name.
  const std::string last = separator == std::string::npos ? path : path.substr(separator + 1);
  return fold_case(last) == fold_case(name);
}

long RecordingFileSystem::count(IoKind kind) const {
  return static_cast<long>(std::count_if(events_.begin(), events_.end(),
                                         [kind](const IoEvent& e) { return e.kind == kind; }));
}

std::string RecordingFileSystem::calls_on(std::string_view name) const {
  std::string text;
  for (const IoEvent& e : events_) {
    if (!is_on(e, name)) continue;
    if (!text.empty()) text += ' ';
    text += word_of(e.kind);
    if (e.kind == IoKind::kOpen) text += mode_of(e.mode);
    // These kinds carry a position, length or end in the offset. A truncate to 5 that fails with
    // 57 reads "truncate@5!57".
    if (e.kind == IoKind::kRead || e.kind == IoKind::kWrite || e.kind == IoKind::kOverwrite ||
        e.kind == IoKind::kAppend || e.kind == IoKind::kTruncate || e.kind == IoKind::kReserve)
      text += "@" + std::to_string(e.offset);
    if (e.result != 0) text += "!" + std::to_string(e.result);
  }
  return text;
}

}  // namespace plaxel
