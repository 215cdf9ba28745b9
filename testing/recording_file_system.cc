#include "testing/recording_file_system.h"

#include <algorithm>

namespace plaxel {

namespace {

class RecordingFile : public File {
 public:
  RecordingFile(RecordingFileSystem& owner, int index, std::unique_ptr<File> base)
      : owner_(owner), index_(index), base_(std::move(base)) {}

  int size(std::uint64_t* length) override { return base_->size(length); }

  int read_at(std::uint64_t offset, void* data, std::size_t count, std::size_t* done) override {
    int result = base_->read_at(offset, data, count, done);
    if (result == 0) owner_.log({IoKind::kRead, index_, offset, count});
    return result;
  }

  int write_at(std::uint64_t offset, const void* data, std::size_t count) override {
    int result = base_->write_at(offset, data, count);
    if (result == 0) owner_.log({IoKind::kWrite, index_, offset, count});
    return result;
  }

  int overwrite_at(std::uint64_t offset, const void* data, std::size_t count, const void* before,
                   std::size_t before_count) override {
    int result = base_->overwrite_at(offset, data, count, before, before_count);
    if (result == 0) owner_.log({IoKind::kWrite, index_, offset, count});
    return result;
  }

  int sync() override {
    int result = base_->sync();
    if (result == 0) owner_.log({IoKind::kSync, index_});
    return result;
  }

 private:
  RecordingFileSystem& owner_;
  int index_;
  std::unique_ptr<File> base_;
};

}  // namespace

int RecordingFileSystem::open(const std::string& path, OpenMode mode, std::unique_ptr<File>* file) {
  std::unique_ptr<File> opened;
  int result = base_.open(path, mode, &opened);
  if (result != 0) return result;
  auto known = std::find(paths_.begin(), paths_.end(), path);
  int index = static_cast<int>(known - paths_.begin());
  if (known == paths_.end()) paths_.push_back(path);
  *file = std::make_unique<RecordingFile>(*this, index, std::move(opened));
  return 0;
}

long RecordingFileSystem::count(IoKind kind) const {
  return static_cast<long>(std::count_if(events_.begin(), events_.end(),
                                         [kind](const IoEvent& e) { return e.kind == kind; }));
}

}  // namespace plaxel
