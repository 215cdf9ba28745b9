// The file system as the database code sees it: files opened by a DOS-style
// path, read and written at byte offsets.
//
// Paths are UTF-8 text, the system's own encoding for file names; a caller
// that holds a path in another encoding (code page 437, as typed) converts it
// before building the path. In a path a backslash separates components, as
// a slash does, and letter case is not significant: every letter case of a
// name reaches the same file.
//
// Every call returns 0 on success or a failure code (see failure.h); the
// translation from the operating system's errors happens in the
// implementation, in one place. Callers turn a non-zero result into a Failure
// with the statement number of their step.
#ifndef PLAXEL_PLATFORM_FILE_SYSTEM_H_
#define PLAXEL_PLATFORM_FILE_SYSTEM_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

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

  // Appends `count` bytes at `offset`, which is where the last append ended
  // (the file's length, for the first): for a file that only grows, a piece
  // at a time, such as a log. An append is part of the file at once for
  // every reader, stays there however the program ends (a power loss aside:
  // sync for that), and is either whole or, when refused, not there at all.
  // To make many small appends cheap, room may be reserved after the last
  // one: the file then reads as longer, with zero bytes after what was
  // appended, until sync, truncate or the end of the File cut it back to the
  // appended length; a program that is killed leaves those zero bytes. Fails
  // as write_at does; 61 also when no room can be had. The default is an
  // overwrite_at of nothing.
  virtual int append_at(std::uint64_t offset, const void* data, std::size_t count) {
    return overwrite_at(offset, data, count, nullptr, 0);
  }

  // Forces what was written onto the disk.
  virtual int sync() = 0;

  // Cuts the file to its first `length` bytes; a file no longer than that is
  // left as it is. What is cut off is gone for every holder of the file.
  virtual int truncate(std::uint64_t length) = 0;

  // Takes room on the disk now for appends up to `end` bytes, so that no
  // append that ends there can meet a full disk: 61 when the disk has not
  // that much room left (then nothing is taken). The room is held as the
  // append room of append_at is, and given back with it. A file system that
  // cannot take room ahead takes none and returns 0.
  virtual int reserve(std::uint64_t end) {
    (void)end;
    return 0;
  }
};

// Reads `file` from its start into *bytes, at most `most` bytes: the whole
// file by default, and what it holds now where it shrank since its length
// was taken. `Bytes` is std::string or std::vector<std::uint8_t>.
template <class Bytes>
int read_from_start(File& file, Bytes* bytes, std::uint64_t most = UINT64_MAX) {
  std::uint64_t length = 0;
  if (int code = file.size(&length)) return code;
  bytes->assign(static_cast<std::size_t>(length < most ? length : most), 0);
  std::size_t done = 0;
  if (int code = file.read_at(0, bytes->data(), bytes->size(), &done)) return code;
  bytes->resize(done);
  return 0;
}

// The locks are the database's own, between programs that use this
// interface; each open of a file counts as a holder, in this program too, and
// the lock goes with the File object.
enum class OpenMode {
  // For reading; takes no lock and is refused by none.
  kReadOnly,
  // For reading, holding a shared lock while open: refused with code 70 while
  // a kReadWrite open of the file is held. Any number of kReadShared opens of
  // one file may be held at once.
  kReadShared,
  // For reading and writing, holding an exclusive lock while open: refused
  // with code 70 while another kReadWrite or a kReadShared open of the file is
  // held. A missing file is created empty (never through a symbolic link that
  // leads nowhere).
  kReadWrite,
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // Opens `path` and on success stores the open file in *file; on failure
  // *file is left alone and nothing is created. Only a regular file (or a
  // symbolic link to one) is opened, and opening never waits on the file:
  //   53  the file is missing (in a directory that exists), for kReadOnly and
  //       kReadShared; or the name holds something that is not a regular
  //       file (a FIFO, a device, a socket, a link that leads nowhere), in
  //       every mode
  //   75  the file may not be opened so (permissions, a read-only disk), or
  //       the name is a directory
  //   76  a directory on the way is missing or not a directory
  //   70  the lock of `mode` cannot be had (see OpenMode)
  // and the codes of failure.h for the rarer causes.
  virtual int open(const std::string& path, OpenMode mode, std::unique_ptr<File>* file) = 0;

  // Whether open(path, OpenMode::kReadWrite) would be let through by what the
  // name holds and by the permissions, found out without opening, creating or
  // changing anything. Returns 0 when `path` is a regular file (or a symbolic
  // link to one) that may be read and written, or when nothing of that name
  // is there and its directory exists and lets a file be created in it.
  // Otherwise returns the code that open would fail with: 75 for a file that
  // may not be both read and written, a directory in the file's place, or a
  // directory that lets no file be created in it (the file being missing);
  // 76 for a missing directory; 53 for a name that holds something that is
  // not a regular file (a FIFO, a device, a socket, a link that leads
  // nowhere). Locks are not looked at: a file held by another program checks
  // as 0, and open then answers 70.
  virtual int check_writable(const std::string& path) = 0;

  // Makes `path` a directory: creates it and every missing directory above
  // it, each as private to its owner as the system makes a new directory
  // (on POSIX readable, writable and searchable by its owner alone). Returns 0
  // also when it is a directory already (a directory that exists is left as
  // it is). Otherwise:
  //   75  a directory may not be created where one is missing (permissions,
  //       a read-only disk)
  //   76  `path`, or a name on the way to it, holds something that is not a
  //       directory
  //   61  the disk has no room for one
  // A failure may leave the directories above `path` that it did create.
  virtual int create_directories(const std::string& path) = 0;

  // Stores in *canonical the one name of the file or directory that `path`
  // reaches: absolute, through no symbolic link, without "." or "..",
  // without a trailing separator, and with each name as the directory holds
  // it, so that every path to the same file or directory gives the same
  // text. Fails with 53 when nothing is there, 76 when a directory on the
  // way is missing or not a directory, 75 when a directory on the way may
  // not be searched.
  virtual int canonical_path(const std::string& path, std::string* canonical) = 0;

  // As open, for a file that the program names itself and always alike (the
  // state folder's): the name is taken exactly as given where the system
  // tells letter case apart, so that no directory is searched for another
  // case of it. The default is open's matching, which finds the same file.
  virtual int open_exact(const std::string& path, OpenMode mode, std::unique_ptr<File>* file) {
    return open(path, mode, file);
  }

  // Stores in *names the names of the entries of the directory `path`
  // (files and directories alike, without "." and ".."), in no particular
  // order. Fails as canonical_path does; 76 also when `path` is no directory.
  virtual int list_directory(const std::string& path, std::vector<std::string>* names) = 0;

  // Removes the file `path` (matched as open matches it). 53 when there is
  // no such file, 75 when it may not be removed.
  virtual int remove_file(const std::string& path) = 0;

  // True when `path`, or the folder that would hold it, lies on a disk that
  // takes no writes at all (mounted read-only, write-protected): what tells
  // a refusal of the disk from one of the permissions, both code 75.
  virtual bool read_only_disk(const std::string& path) {
    (void)path;
    return false;
  }
};

}  // namespace plaxel

#endif  // PLAXEL_PLATFORM_FILE_SYSTEM_H_
