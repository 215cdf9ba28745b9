#include "bench/bench_database.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

#include "database/record_layout.h"
#include "platform/posix_file_system.h"

namespace plaxel::bench {

namespace {

[[noreturn]] void fail(const std::string& what, const std::string& path) {
  throw std::system_error(errno, std::generic_category(), what + " " + path);
}

// Writes as cp does: truncated, then in pieces of 128 KiB. How the pages of
// a file came into the cache matters: on this kernel, rewriting records of a
// file cached by one huge write (or by the generator) costs about twice as
// much as of one cached by ordinary copying, so every run gets the same,
// ordinary state.
constexpr std::size_t kCopyPiece = 128 * 1024;

void write_whole(const std::string& path, const std::string& bytes) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) fail("cannot open", path);
  std::size_t done = 0;
  bool ok = true;
  while (ok && done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, std::min(kCopyPiece, bytes.size() - done));
    ok = n > 0;
    if (ok) done += static_cast<std::size_t>(n);
  }
  ok = ok && ::fsync(fd) == 0;
  int error = errno;
  ::close(fd);
  errno = error;
  if (!ok) fail("cannot restore", path);
}

}  // namespace

BenchDatabase::BenchDatabase(const LargeOptions& options) {
  PosixFileSystem fs;
  summary_ = write_large_database(fs, dir_.path(), options);
  for (const char* name : {kIndividualFileName, kMarriageFileName, kNameFileName})
    original_.emplace_back(name, dir_.read(name));
  restore();
}

void BenchDatabase::restore() {
  for (const auto& [name, bytes] : original_) write_whole(dir_.file(name), bytes);
}

}  // namespace plaxel::bench
