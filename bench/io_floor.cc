/*
 * Repeats the file traffic of a pass or a search with bare POSIX calls: records rewritten in
 * place, recorded events replayed, or blocks read at given offsets. The replay pairs each path
 * with one descriptor and one mapped end. Appends are copied through the mapping while reads and
 * writes go straight to the descriptor, and a sync first drops the mapping and trims the file.
 * Failed calls throw, and the owning objects then unmap and close what is held.
 */
#include "bench/io_floor.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <system_error>
#include <vector>

namespace plaxel::bench {

namespace {

[[noreturn]] void fail(const std::string& what, const std::string& path) {
  throw std::system_error(errno, std::generic_category(), what + " " + path);
}

// Closes the descriptor on every way out.
class Descriptor {
 public:
  // The mode 0644 counts only when the flags hold O_CREAT. When open fails the constructor throws,
  // so the destructor never runs on a negative descriptor.
  Descriptor(const std::string& path, int flags)
      : fd_(::open(path.c_str(), flags | O_CLOEXEC, 0644)) {
    if (fd_ < 0) fail("cannot open", path);
  }
  ~Descriptor() { ::close(fd_); }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

}  // namespace

long rewrite_records(const std::string& path, int record_length) {
  Descriptor file(path, O_RDWR);
  struct stat st;
  if (::fstat(file.get(), &st) != 0) fail("cannot measure", path);
  // Integer division drops a partial last record: 44 bytes at length 10 give 4 records, so the
  // loop rewrites those at offsets 10, 20 and 30 and 3 is returned.
  const long count = static_cast<long>(st.st_size / record_length);
  std::vector<unsigned char> buffer(static_cast<std::size_t>(record_length));
  for (long n = 2; n <= count; ++n) {
    const off_t offset = static_cast<off_t>(n - 1) * record_length;
    if (::pread(file.get(), buffer.data(), buffer.size(), offset) != record_length)
      fail("short read of", path);
    if (::pwrite(file.get(), buffer.data(), buffer.size(), offset) != record_length)
      fail("short write of", path);
  }
  if (count >= 2 && ::fsync(file.get()) != 0) fail("cannot flush", path);
  return count >= 2 ? count - 1 : 0;
}

namespace {

// Appends to the end of one file through a mapping, room taken ahead.
class MappedEnd {
 public:
  static constexpr std::size_t kRoom = 256 * 1024;

  // The descriptor is borrowed and must stay open until this object is gone, since the destructor
  // may still cut the file.
  MappedEnd(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
  // What is left over goes without a word: a destructor must not throw.
  ~MappedEnd() {
    if (map_ == nullptr) return;
    ::munmap(map_, kRoom);
    (void)::ftruncate(fd_, static_cast<off_t>(end_));
  }
  MappedEnd(const MappedEnd&) = delete;
  MappedEnd& operator=(const MappedEnd&) = delete;

  // Copies into the mapped room, taking a new one when the bytes would run past it. Appends must
  // move forward: an offset below start_ would wrap round in the unsigned subtraction.
  void append(std::uint64_t offset, const unsigned char* data, std::size_t count) {
    if (map_ == nullptr || offset + count > start_ + kRoom) {
      // As the program does: the full room goes to the disk in the
      // background, and the next is taken without cutting the file back.
      if (map_ != nullptr) {
        ::sync_file_range(fd_, static_cast<off_t>(start_), kRoom, SYNC_FILE_RANGE_WRITE);
        ::munmap(map_, kRoom);
        // Cleared before the calls below can throw, so that the destructor does not unmap the same
        // room twice.
        map_ = nullptr;
      }
      const auto page = static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
      // mmap needs an offset on a page boundary. With pages of 4096 bytes, offset 5000 gives
      // start_ 4096, and the data lands 904 bytes into the map.
      start_ = offset / page * page;
      // Mode 0 also lengthens the file, which the mapping relies on: touching a mapped page wholly
      // past the end of the file raises SIGBUS.
      if (::fallocate(fd_, 0, static_cast<off_t>(start_), kRoom) != 0)
        fail("cannot take room in", path_);
      void* map = ::mmap(nullptr, kRoom, PROT_READ | PROT_WRITE, MAP_SHARED, fd_,
                         static_cast<off_t>(start_));
      if (map == MAP_FAILED) fail("cannot map", path_);
      map_ = static_cast<unsigned char*>(map);
    }
    std::memcpy(map_ + (offset - start_), data, count);
    // Where the data really ends, short of the room taken; the file is later cut to this length.
    end_ = offset + count;
  }

  // As the program takes room for the whole log before its first append:
  // one fallocate from the file's end, a piece of room more.
  void reserve(std::uint64_t end) {
    struct stat st;
    if (::fstat(fd_, &st) != 0) fail("cannot measure", path_);
    const auto length = static_cast<std::uint64_t>(st.st_size);
    // With an empty file and an end of 1000, this asks for 1000 + 262144 = 263144 bytes. A file
    // already that long is left as it is.
    end += kRoom;
    if (end <= length) return;
    if (::fallocate(fd_, 0, static_cast<off_t>(length), static_cast<off_t>(end - length)) != 0)
      fail("cannot take room in", path_);
    reserved_ = true;
  }

  void cut_back() {
    if (reserved_) {
      reserved_ = false;
      if (map_ == nullptr && ::ftruncate(fd_, static_cast<off_t>(end_)) != 0)
        fail("cannot cut back", path_);
    }
    if (map_ == nullptr) return;
    ::munmap(map_, kRoom);
    // Forgotten before the cut, which may throw; the next append then maps afresh.
    map_ = nullptr;
    if (::ftruncate(fd_, static_cast<off_t>(end_)) != 0) fail("cannot cut back", path_);
  }

 private:
  int fd_;
  std::string path_;
  unsigned char* map_ = nullptr;
  std::uint64_t start_ = 0;
  std::uint64_t end_ = 0;
  bool reserved_ = false;
};

}  // namespace

std::uint64_t replay_events(const std::vector<std::string>& paths,
                            std::span<const IoEvent> events) {
  // Declared before the mapped ends and so destroyed after them: their destructors still need the
  // descriptors open.
  std::vector<std::unique_ptr<Descriptor>> files;
  std::vector<std::unique_ptr<MappedEnd>> ends;
  for (const std::string& path : paths) {
    files.push_back(std::make_unique<Descriptor>(path, O_RDWR | O_CREAT));
    ends.push_back(std::make_unique<MappedEnd>(files.back()->get(), path));
  }
  std::size_t longest = 0;
  for (const IoEvent& e : events) longest = std::max(longest, e.count);
  std::vector<unsigned char> buffer(longest);
  std::uint64_t total = 0;
  for (const IoEvent& e : events) {
    if (e.result != 0) continue;
    // A file index outside the paths throws std::out_of_range here, which covers the unchecked
    // lookups with the same index below.
    const int fd = files.at(static_cast<std::size_t>(e.file))->get();
    const std::string& path = paths[static_cast<std::size_t>(e.file)];
    const auto offset = static_cast<off_t>(e.offset);
    switch (e.kind) {
      case IoKind::kRead: {
        const ssize_t n = ::pread(fd, buffer.data(), e.count, offset);
        if (n < 0) fail("cannot read", path);
        // A read that meets the end of the file counts just the bytes it got, whereas a short
        // write is a failure.
        total += static_cast<std::uint64_t>(n);
        break;
      }
      case IoKind::kWrite:
      case IoKind::kOverwrite:
        if (::pwrite(fd, buffer.data(), e.count, offset) != static_cast<ssize_t>(e.count))
          fail("short write of", path);
        total += e.count;
        break;
      case IoKind::kAppend:
        ends[static_cast<std::size_t>(e.file)]->append(e.offset, buffer.data(), e.count);
        total += e.count;
        break;
      case IoKind::kSync:
        // Cut first, so that the flush covers the file at its final length and not the spare room.
        ends[static_cast<std::size_t>(e.file)]->cut_back();
        if (::fsync(fd) != 0) fail("cannot flush", path);
        break;
      case IoKind::kSize: {
        struct stat st;
        if (::fstat(fd, &st) != 0) fail("cannot measure", path);
        break;
      }
      case IoKind::kTruncate:
        if (::ftruncate(fd, offset) != 0) fail("cannot cut", path);
        break;
      case IoKind::kReserve:
        ends[static_cast<std::size_t>(e.file)]->reserve(e.offset);
        break;
      case IoKind::kOpen:
      case IoKind::kCheckWritable:
      case IoKind::kClose:
        // The floor holds every file open from the first call to the last.
        break;
    }
  }
  return total;
}

// The descriptor stays open and its file position does not move. Short reads add what they got: 21
// bytes asked at offset 50 of a 63-byte file count 13, and at offset 100 none.
std::uint64_t read_blocks(int fd, std::span<const std::uint64_t> offsets, std::size_t length) {
  std::vector<unsigned char> buffer(length);
  std::uint64_t total = 0;
  for (std::uint64_t offset : offsets) {
    ssize_t n = ::pread(fd, buffer.data(), length, static_cast<off_t>(offset));
    if (n < 0) fail("cannot read", "descriptor " + std::to_string(fd));
    total += static_cast<std::uint64_t>(n);
  }
  return total;
}

}  // namespace plaxel::bench
