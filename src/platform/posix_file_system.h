// The real file system, on POSIX calls.
//
// A backslash in a path separates components, as a forward slash does. A
// directory without an exact match is matched without regard to letter case
// among the entries of its parent; the file's own name is always matched so,
// the entry first in byte order winning where several match, so that every
// letter case of a name reaches the same file. Names are UTF-8, and letter
// case is as fold_case (name_case.h) has it, whatever the locale. A missing
// file is created under the name as given.
//
// The locks are flock locks: kReadWrite takes LOCK_EX, kReadShared LOCK_SH,
// neither waiting. A name is looked at (stat) before it is opened, and the
// open does not wait either (O_NONBLOCK, cleared once the file is known to be
// a regular file), so a FIFO or a device is refused, never waited on. errno
// values become failure codes in failure_code_for alone.
#ifndef PLAXEL_PLATFORM_POSIX_FILE_SYSTEM_H_
#define PLAXEL_PLATFORM_POSIX_FILE_SYSTEM_H_

#include <string>

#include "platform/file_system.h"

namespace plaxel {

// The failure code for an errno value of an operation on `path`. `opening`
// tells an open apart from a read or write (ENOENT means a missing file or a
// missing directory only when opening).
int failure_code_for(int error, const std::string& path, bool opening);

// The host path that a DOS-style path reaches: separators turned into slashes
// and each component matched as described above. Without `match_last` the
// last component is matched only where it is not there as given, as the
// directories on the way are.
std::string resolve_path(const std::string& path, bool match_last = true);

class PosixFileSystem : public FileSystem {
 public:
  int open(const std::string& path, OpenMode mode, std::unique_ptr<File>* file) override;
  int check_writable(const std::string& path) override;
  // Directories are made with mkdir, mode 0700; the canonical path is
  // realpath's.
  int create_directories(const std::string& path) override;
  int canonical_path(const std::string& path, std::string* canonical) override;
  // The path as given, separators turned into slashes, nothing matched.
  int open_exact(const std::string& path, OpenMode mode, std::unique_ptr<File>* file) override;
  int list_directory(const std::string& path, std::vector<std::string>* names) override;
  int remove_file(const std::string& path) override;
  // By statvfs's ST_RDONLY.
  bool read_only_disk(const std::string& path) override;

 private:
  int open_host(const std::string& host, OpenMode mode, std::unique_ptr<File>* file);
};

}  // namespace plaxel

#endif  // PLAXEL_PLATFORM_POSIX_FILE_SYSTEM_H_
