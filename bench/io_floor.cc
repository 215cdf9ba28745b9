#include "bench/io_floor.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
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
  Descriptor(const std::string& path, int flags) : fd_(::open(path.c_str(), flags | O_CLOEXEC)) {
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
