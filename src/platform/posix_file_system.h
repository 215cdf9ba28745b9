// The real file system, on POSIX calls.
//
// A backslash in a path separates components, as a forward slash does. A
// directory without an exact match is matched without regard to letter case
// among the entries of its parent; the file's own name is always matched so,
// the entry first in byte order winning where several match, so that every
// letter case of a name reaches the same file. A missing file is created
// under the name as given. Files opened for reading and writing hold an exclusive advisory
// lock (flock) while open, so a second program on the same database is refused
// with code 70. errno values become failure codes in failure_code_for alone.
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
// and each component matched as described above.
std::string resolve_path(const std::string& path);

class PosixFileSystem : public FileSystem {
 public:
  int open(const std::string& path, OpenMode mode, std::unique_ptr<File>* file) override;
};

}  // namespace plaxel

#endif  // PLAXEL_PLATFORM_POSIX_FILE_SYSTEM_H_
