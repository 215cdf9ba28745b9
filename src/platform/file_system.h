// The file system as the database code sees it: files opened by a DOS-style
// path, read and written at byte offsets.
//
// Every call returns 0 on success or a failure code (see flow/failure.h); the
// translation from the operating system's errors happens in the
// implementation, in one place. Callers turn a non-zero result into a Failure
// with the statement number of their step.
#ifndef PLAXEL_PLATFORM_FILE_SYSTEM_H_
#define PLAXEL_PLATFORM_FILE_SYSTEM_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace plaxel {

class File {
 public:
  virtual ~File() = default;

  // Stores the file's current length in *length.
  virtual int size(std::uint64_t* length) = 0;

  // Reads up to `count` bytes at `offset` into `data` and stores how many were
  // read in *done. Fewer than `count` only when the file ends first.
  virtual int read_at(std::uint64_t offset, void* data, std::size_t count, std::size_t* done) = 0;

  // Writes all `count` bytes at `offset`; a short write is continued, so the
  // result is either the whole write or a failure. A failed write leaves the
  // file's bytes and length as they were, as far as the system lets them be
  // put back.
  virtual int write_at(std::uint64_t offset, const void* data, std::size_t count) = 0;

  // As write_at, for a caller that knows what the range holds now: the first
  // `before_count` bytes of `before` (fewer than `count` when the file ends
  // inside the range). A write refused part-way is then taken back from them,
  // so no read has to be made first to keep that promise.
  virtual int overwrite_at(std::uint64_t offset, const void* data, std::size_t count,
                           const void* before, std::size_t before_count) {
    (void)before;
    (void)before_count;
    return write_at(offset, data, count);
  }

  // Forces what was written onto the disk.
  virtual int sync() = 0;
};

enum class OpenMode {
  kReadOnly,   // fails when the file or its directory is missing
  kReadWrite,  // creates a missing file empty; holds an exclusive lock while open
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // Opens `path`, in which a backslash separates components and letter case
  // is not significant: every letter case of a file's name reaches the same
  // file. On success stores the open file in *file.
  virtual int open(const std::string& path, OpenMode mode, std::unique_ptr<File>* file) = 0;
};

}  // namespace plaxel

#endif  // PLAXEL_PLATFORM_FILE_SYSTEM_H_
