/*
 * Serves opens, reads and writes from strings in a map keyed by the lower-cased path. Each opened
 * file refers to its string, so files opened on one path share their bytes, and the map keeps
 * entries in place as others are added.
 */
#include "bench/memory_file_system.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "flow/failure.h"

namespace plaxel::bench {

namespace {

class MemoryFile : public File {
 public:
  explicit MemoryFile(std::string& bytes) : bytes_(bytes) {}

  int size(std::uint64_t* length) override {
    *length = bytes_.size();
    return 0;
  }

  int read_at(std::uint64_t offset, void* data, std::size_t count, std::size_t* done) override {
    *done = offset >= bytes_.size() ? 0 : std::min<std::uint64_t>(count, bytes_.size() - offset);
    // The source is held to the end of the bytes, so an offset beyond it copies nothing from a
    // valid address.
    std::memcpy(data, bytes_.data() + std::min<std::uint64_t>(offset, bytes_.size()), *done);
    return 0;
  }

  int write_at(std::uint64_t offset, const void* data, std::size_t count) override {
    // A gap is filled with zeros: 5 bytes written at offset 20 of a 10-byte file make it 25 long.
    if (bytes_.size() < offset + count) bytes_.resize(offset + count);
    std::memcpy(bytes_.data() + offset, data, count);
    return 0;
  }

  int sync() override { return 0; }

 private:
  std::string& bytes_;
};

std::string folded(std::string path) {
  for (char& c : path) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return path;
}

}  // namespace

std::string& MemoryFileSystem::bytes(const std::string& path) { return files_[folded(path)]; }

int MemoryFileSystem::open(const std::string& path, OpenMode mode, std::unique_ptr<File>* file) {
  auto found = files_.find(folded(path));
  if (found == files_.end()) {
    if (mode == OpenMode::kReadOnly) return code::kFileNotFound;
    found = files_.emplace(folded(path), std::string()).first;
  }
  *file = std::make_unique<MemoryFile>(found->second);
  return 0;
}

}  // namespace plaxel::bench
