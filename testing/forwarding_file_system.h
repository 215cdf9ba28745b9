// ForwardingFileSystem and ForwardingFile: a file system and a file that
// pass every call on to another one, for test doubles that watch or change a
// few calls and leave the rest alone (override those; the others forward).
#ifndef PLAXEL_TESTING_FORWARDING_FILE_SYSTEM_H_
#define PLAXEL_TESTING_FORWARDING_FILE_SYSTEM_H_

#include <memory>
#include <string>
#include <vector>

#include "platform/file_system.h"

namespace plaxel {

// Owns the wrapped file and closes over it for its whole life. A double derived from this reaches
// the wrapped file by calling the ForwardingFile version of a method, since base_ is private.
class ForwardingFile : public File {
 public:
  explicit ForwardingFile(std::unique_ptr<File> base) : base_(std::move(base)) {}

  int size(std::uint64_t* length) override { return base_->size(length); }
  int read_at(std::uint64_t offset, void* data, std::size_t count, std::size_t* done) override {
    return base_->read_at(offset, data, count, done);
  }
  int write_at(std::uint64_t offset, const void* data, std::size_t count) override {
    return base_->write_at(offset, data, count);
  }
  // Goes to the wrapped file's own overwrite_at, not through this object's write_at. A double that
  // overrides write_at alone therefore does not see overwrites or appends; to watch every write it
  // must override all three.
  int overwrite_at(std::uint64_t offset, const void* data, std::size_t count, const void* before,
                   std::size_t before_count) override {
    return base_->overwrite_at(offset, data, count, before, before_count);
  }
  int append_at(std::uint64_t offset, const void* data, std::size_t count) override {
    return base_->append_at(offset, data, count);
  }
  int sync() override { return base_->sync(); }
  int truncate(std::uint64_t length) override { return base_->truncate(length); }
  int reserve(std::uint64_t end) override { return base_->reserve(end); }

 private:
  std::unique_ptr<File> base_;
};

// Holds only a reference, so the wrapped file system must outlive this one.
class ForwardingFileSystem : public FileSystem {
 public:
  explicit ForwardingFileSystem(FileSystem& base) : base_(base) {}

  // Hands back the wrapped file system's file as it is. A double that wants to watch calls on
  // files must override both open and open_exact and wrap the result, for example in a class
  // derived from ForwardingFile.
  int open(const std::string& path, OpenMode mode, std::unique_ptr<File>* file) override {
    return base_.open(path, mode, file);
  }
  int check_writable(const std::string& path) override { return base_.check_writable(path); }
  int create_directories(const std::string& path) override {
    return base_.create_directories(path);
  }
  int canonical_path(const std::string& path, std::string* canonical) override {
    return base_.canonical_path(path, canonical);
  }
  int open_exact(const std::string& path, OpenMode mode, std::unique_ptr<File>* file) override {
    return base_.open_exact(path, mode, file);
  }
  int list_directory(const std::string& path, std::vector<std::string>* names) override {
    return base_.list_directory(path, names);
  }
  int remove_file(const std::string& path) override { return base_.remove_file(path); }
  bool read_only_disk(const std::string& path) override { return base_.read_only_disk(path); }

 protected:
  // Gives derived classes the wrapped file system, for calls that should skip their own overrides.
  FileSystem& base() { return base_; }

 private:
  FileSystem& base_;
};

}  // namespace plaxel

#endif  // PLAXEL_TESTING_FORWARDING_FILE_SYSTEM_H_
