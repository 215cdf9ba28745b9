/*
 * Keeps each file as a shared string in a map under a normalized key, and answers file system
 * calls from that map. Paths go through key_of before any lookup, so different spellings of a path
 * meet at one entry; access settings and the names as first made sit in two more maps under the
 * same keys. An open MemoryFile shares the string with the map, so changes made through either
 * side show in the other, and the bytes outlive the map entry while a file is open.
 */
#include "testing/memory_file_system.h"

#include <algorithm>
#include <cstring>

#include "platform/failure.h"
#include "platform/name_case.h"

namespace plaxel {

namespace {

class MemoryFile : public File {
 public:
  explicit MemoryFile(std::shared_ptr<std::string> bytes) : bytes_(std::move(bytes)) {}

  int size(std::uint64_t* length) override {
    *length = bytes_->size();
    return 0;
  }

  int read_at(std::uint64_t offset, void* data, std::size_t count, std::size_t* done) override {
    *done = 0;
    // Reading at or past the end succeeds with 0 bytes. Returning here also keeps the subtraction
    // below from wrapping round: with 5 bytes, offset 3 and count 10, it gives 2.
    if (offset >= bytes_->size()) return 0;
    *done = std::min<std::uint64_t>(count, bytes_->size() - offset);
    std::memcpy(data, bytes_->data() + offset, *done);
    return 0;
  }

  int write_at(std::uint64_t offset, const void* data, std::size_t count) override {
    // A write past the end leaves a gap of zero bytes, as on a disk.
    if (offset + count > bytes_->size()) bytes_->resize(offset + count, '\0');
    std::memcpy(bytes_->data() + offset, data, count);
    return 0;
  }

  int sync() override { return 0; }

  int truncate(std::uint64_t length) override {
    // Only ever shortens: resize with a larger length would pad the file with zeros.
    if (length < bytes_->size()) bytes_->resize(length);
    return 0;
  }

 private:
  std::shared_ptr<std::string> bytes_;
};

}  // namespace

std::string MemoryFileSystem::last_name(const std::string& path) {
  const std::size_t separator = path.find_last_of("/\\");
  return separator == std::string::npos ? path : path.substr(separator + 1);
}

std::string MemoryFileSystem::key_of(const std::string& path) {
  std::string key;
  for (char c : path) {
    if (c == '/' || c == '\\') {
      // Skips a separator that follows another, so "/1//2" and "/1\2" both become "/1/2". A single
      // one at the end is kept.
      if (!key.empty() && key.back() == '/') continue;
      key.push_back('/');
    } else {
      key.push_back(c);
    }
  }
  return fold_case(key);
}

MemoryFileSystem::Access MemoryFileSystem::access_of(const std::string& key) const {
  auto it = access_.find(key);
  // A path with no entry has full access, which is why set_access erases the entry for kReadWrite
  // rather than storing it.
  return it == access_.end() ? Access::kReadWrite : it->second;
}

void MemoryFileSystem::set_access(const std::string& path, Access access) {
  if (access == Access::kReadWrite) {
    access_.erase(key_of(path));
  } else {
    access_[key_of(path)] = access;
  }
}

// Looks at the access alone, never at whether the file exists, and creates nothing.
int MemoryFileSystem::check_writable(const std::string& path) {
  switch (access_of(key_of(path))) {
    case Access::kReadWrite:
      return 0;
    case Access::kReadOnly:
      return code::kPathFileAccess;
    case Access::kNotAFile:
      break;
  }
  return code::kFileNotFound;
}

void MemoryFileSystem::set_contents(const std::string& path, std::string bytes) {
  // The lookup adds an empty pointer for a new path; the branch below fills it at once, so no null
  // pointer stays in the map.
  auto& file = files_[key_of(path)];
  if (file) {
    *file = std::move(bytes);  // files open on it see the new bytes
  } else {
    file = std::make_shared<std::string>(std::move(bytes));
    names_[key_of(path)] = last_name(path);
  }
}

std::string MemoryFileSystem::contents(const std::string& path) const {
  auto it = files_.find(key_of(path));
  return it == files_.end() ? std::string() : *it->second;
}

bool MemoryFileSystem::exists(const std::string& path) const {
  return files_.count(key_of(path)) != 0;
}

int MemoryFileSystem::open(const std::string& path, OpenMode mode, std::unique_ptr<File>* file) {
  const std::string key = key_of(path);
  const Access access = access_of(key);
  // Access is tested before the file is looked up, so a restricted path fails the same way whether
  // or not a file is there.
  if (access == Access::kNotAFile) return code::kFileNotFound;
  const bool writing = mode == OpenMode::kReadWrite;
  if (writing && access == Access::kReadOnly) return code::kPathFileAccess;
  auto it = files_.find(key);
  if (it == files_.end()) {
    if (!writing) return code::kFileNotFound;
    // Only a missing file is created; an existing one keeps its bytes when opened for writing.
    it = files_.emplace(key, std::make_shared<std::string>()).first;
    names_[key] = last_name(path);
  }
  *file = std::make_unique<MemoryFile>(it->second);
  return 0;
}

int MemoryFileSystem::create_directories(const std::string&) { return 0; }

int MemoryFileSystem::canonical_path(const std::string& path, std::string* canonical) {
  std::string key = key_of(path);
  // The size test keeps a lone "/" from becoming an empty path.
  if (key.size() > 1 && key.back() == '/') key.pop_back();
  // Puts the name as first made over the tail of the key, leaving the directories folded. This
  // relies on folding keeping the length of the name.
  if (auto it = names_.find(key); it != names_.end())
    key.replace(key.size() - it->second.size(), it->second.size(), it->second);
  *canonical = key;
  return 0;
}

int MemoryFileSystem::list_directory(const std::string& path, std::vector<std::string>* names) {
  std::string prefix = key_of(path);
  // The closing slash keeps "/1" from also matching files under "/12/".
  if (prefix.empty() || prefix.back() != '/') prefix.push_back('/');
  names->clear();
  for (const auto& [key, file] : files_) {
    if (!key.starts_with(prefix)) continue;
    // Takes the part up to the next slash: prefix "/1/" and key "/1/22/3" give 5 - 3 = 2
    // characters, "22". With no further slash, find returns npos and substr stops at the end of
    // the key.
    const std::string name =
        key.substr(prefix.size(), key.find('/', prefix.size()) - prefix.size());
    // The map is sorted, so keys inside one folder are neighbours, and comparing with the last
    // name added is enough to list that folder once.
    if (!name.empty() && (names->empty() || names->back() != name)) names->push_back(name);
  }
  return 0;
}

int MemoryFileSystem::remove_file(const std::string& path) {
  const std::string key = key_of(path);
  if (access_of(key) == Access::kReadOnly) return code::kPathFileAccess;
  // Drops the map's share of the bytes; a file still open on them goes on working.
  return files_.erase(key) == 0 ? code::kFileNotFound : 0;
}

}  // namespace plaxel
