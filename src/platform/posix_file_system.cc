#include "platform/posix_file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#ifdef __linux__
#include <linux/magic.h>
#include <sys/vfs.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/failure.h"
#include "platform/name_case.h"

namespace plaxel {

namespace {

bool exists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

std::string parent_of(const std::string& path) {
  std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// The entry of `directory` whose name equals `name` without regard to letter
// case, or `name` itself when there is none. Of several such entries the one
// first in byte order is taken, so that the answer does not depend on the
// letter case `name` is given in.
std::string match_entry(const std::string& directory, const std::string& name) {
  DIR* dir = ::opendir(directory.empty() ? "." : directory.c_str());
  if (dir == nullptr) return name;
  const std::string wanted = fold_case(name);
  std::string found;
  while (dirent* entry = ::readdir(dir)) {
    if (fold_case(entry->d_name) == wanted && (found.empty() || entry->d_name < found))
      found = entry->d_name;
  }
  ::closedir(dir);
  return found.empty() ? name : found;
}

// What a name holds, as far as opening it goes: kRegular for a regular file
// or a link to one, kNothing when there is no entry of that name, and
// otherwise the failure code that refuses it.
constexpr int kRegular = 0;
constexpr int kNothing = -1;

int look_at(const std::string& host) {
  struct stat st;
  if (::stat(host.c_str(), &st) == 0) {
    if (S_ISREG(st.st_mode)) return kRegular;
    return S_ISDIR(st.st_mode) ? code::kPathFileAccess : code::kFileNotFound;
  }
  const int error = errno;
  // ENOENT with an entry there is a link that leads nowhere.
  if (error == ENOENT && !exists(host)) return kNothing;
  return failure_code_for(error, host, true);
}

// 0 when the effective user may access `host` as `how` (R_OK, W_OK, X_OK)
// says, otherwise the code that an open would meet.
int access_code(const std::string& host, int how) {
  if (::faccessat(AT_FDCWD, host.c_str(), how, AT_EACCESS) == 0) return 0;
  return failure_code_for(errno, host, true);
}

int open_retrying(const std::string& host, int flags) {
  int fd;
  do {
    fd = ::open(host.c_str(), flags, 0666);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// Appends go through a mapping of the file, room for them taken a piece at
// a time: a log of many small appends then costs a copy each instead of a
// call into the kernel each, and what is copied is in the page cache, so it
// outlives a killed program as a written byte does. Only where the room is
// truly taken on the disk when it is reserved (fallocate on ext4, XFS and
// tmpfs), so that no copy into the mapping can meet a full disk; elsewhere
// each append is a pwrite. The room is small enough that the pages mapped
// at one time add little to the program's memory.
constexpr std::size_t kAppendRoom = 256 * 1024;

// Cuts the file to `length`, again when a signal cuts the call short; 0 or
// the errno of the failure.
int truncate_retrying(int fd, std::uint64_t length) {
  while (::ftruncate(fd, static_cast<off_t>(length)) != 0) {
    if (errno != EINTR) return errno;
  }
  return 0;
}

// Writes the `count` bytes at `offset` whole, again where a signal cuts a
// call short; 0, or the errno of the failure (ENOSPC where the system took
// no more), with *done the bytes that were written.
int pwrite_all(int fd, const char* bytes, std::size_t count, std::uint64_t offset,
               std::size_t* done) {
  *done = 0;
  while (*done < count) {
    const ssize_t n =
        ::pwrite(fd, bytes + *done, count - *done, static_cast<off_t>(offset + *done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return n == 0 ? ENOSPC : errno;
    *done += static_cast<std::size_t>(n);
  }
  return 0;
}

bool appends_can_be_mapped(int fd) {
#ifdef __linux__
  struct statfs fs;
  if (::fstatfs(fd, &fs) != 0) return false;
  switch (static_cast<unsigned long>(fs.f_type)) {
    case EXT4_SUPER_MAGIC:  // also ext2 and ext3
    case XFS_SUPER_MAGIC:
    case TMPFS_MAGIC:
      return true;
    default:
      return false;
  }
#else
  (void)fd;
  return false;
#endif
}

class PosixFile : public File {
 public:
  PosixFile(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
  ~PosixFile() override {
    cut_back_room();
    ::close(fd_);  // also releases the lock
  }

  int size(std::uint64_t* length) override {
    struct stat st;
    if (::fstat(fd_, &st) != 0) return failure_code_for(errno, path_, false);
    *length = static_cast<std::uint64_t>(st.st_size);
    return 0;
  }

  int read_at(std::uint64_t offset, void* data, std::size_t count, std::size_t* done) override {
    auto* bytes = static_cast<char*>(data);
    *done = 0;
    while (*done < count) {
      ssize_t n = ::pread(fd_, bytes + *done, count - *done, static_cast<off_t>(offset + *done));
      if (n < 0) {
        if (errno == EINTR) continue;
        return failure_code_for(errno, path_, false);
      }
      if (n == 0) break;  // end of file
      *done += static_cast<std::size_t>(n);
    }
    return 0;
  }

  int write_at(std::uint64_t offset, const void* data, std::size_t count) override {
    // A disk that fills up, or a file-size limit, can take the first part of
    // a write and refuse the rest. What the write replaces is read first, so
    // that such a write can be taken back: a record is never left half old
    // and half new, and no part of an appended record stays behind.
    std::string replaced(count, '\0');
    std::size_t existing = 0;
    if (int code = read_at(offset, replaced.data(), count, &existing)) return code;
    return overwrite_at(offset, data, count, replaced.data(), existing);
  }

  int overwrite_at(std::uint64_t offset, const void* data, std::size_t count, const void* before,
                   std::size_t before_count) override {
    std::size_t done = 0;
    const int error = pwrite_all(fd_, static_cast<const char*>(data), count, offset, &done);
    if (error == 0) return 0;
    const int code = failure_code_for(error, path_, false);
    if (done > 0) take_back(offset, static_cast<const char*>(before), before_count, done);
    return code;
  }

  // Puts back the `existing` bytes that a write of `done` bytes at `offset`
  // replaced, and cuts off what it appended. The bytes go back where the
  // disk has already given them room; the failure of the write is what the
  // caller hears of, so a failure here is not reported.
  void take_back(std::uint64_t offset, const char* replaced, std::size_t existing,
                 std::size_t done) {
    std::size_t restored = 0;
    const std::size_t to_restore = std::min(existing, done);
    while (restored < to_restore) {
      ssize_t n = ::pwrite(fd_, replaced + restored, to_restore - restored,
                           static_cast<off_t>(offset + restored));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      restored += static_cast<std::size_t>(n);
    }
    if (done > existing) truncate_retrying(fd_, offset + existing);
  }

  int append_at(std::uint64_t offset, const void* data, std::size_t count) override {
    if (map_ != nullptr && offset != appended_end_) {
      if (int code = cut_back_room()) return code;
    }
    if (mappable_ == 0) mappable_ = appends_can_be_mapped(fd_) ? 1 : -1;
    if (mappable_ < 0 || count > kAppendRoom / 2) {
      const int code = overwrite_at(offset, data, count, nullptr, 0);
      // Over room taken ahead the file does not grow: where the appends
      // end is what the room is cut back to.
      if (code == 0 && room_end_ != 0) appended_end_ = std::max(appended_end_, offset + count);
      return code;
    }
    if (map_ == nullptr || offset + count > map_start_ + map_length_) {
      if (int code = reserve_room(offset)) return code;
      if (map_ == nullptr) return overwrite_at(offset, data, count, nullptr, 0);
    }
    std::memcpy(map_ + (offset - map_start_), data, count);
    appended_end_ = offset + count;
    return 0;
  }

  int reserve(std::uint64_t end) override {
    if (mappable_ == 0) mappable_ = appends_can_be_mapped(fd_) ? 1 : -1;
    // A mapped append takes its room a piece at a time from the page it
    // starts in: with a piece more, every piece that starts before `end`
    // lies in the room taken here.
    if (mappable_ > 0) end += kAppendRoom;
    if (end <= room_end_) return 0;
    std::uint64_t length = 0;
    if (int code = size(&length)) return code;
    if (end <= length) return 0;
    int error = 0;
#ifdef __linux__
    if (::fallocate(fd_, 0, static_cast<off_t>(length), static_cast<off_t>(end - length)) != 0)
      error = errno;
#else
    error = EOPNOTSUPP;
#endif
    if (error == EOPNOTSUPP || error == ENOSYS) {
      // No room can be taken without writing it: zeros are written.
      error = 0;
      static const char kZeros[64 * 1024] = {};
      for (std::uint64_t at = length; at < end && error == 0;) {
        const std::size_t piece =
            static_cast<std::size_t>(std::min<std::uint64_t>(end - at, sizeof kZeros));
        std::size_t done = 0;
        error = pwrite_all(fd_, kZeros, piece, at, &done);
        at += done;
      }
    }
    if (error != 0) {
      truncate_retrying(fd_, length);
      return failure_code_for(error, path_, false);
    }
    if (room_end_ == 0) appended_end_ = length;
    room_end_ = end;
    return 0;
  }

  int sync() override {
    if (int code = cut_back_room()) return code;
    if (::fsync(fd_) != 0 && errno != EINVAL) return failure_code_for(errno, path_, false);
    return 0;
  }

  int truncate(std::uint64_t length) override {
    if (int code = cut_back_room()) return code;
    std::uint64_t now = 0;
    if (int code = size(&now)) return code;
    if (length >= now) return 0;
    if (int error = truncate_retrying(fd_, length)) return failure_code_for(error, path_, false);
    return 0;
  }

 private:
  // Takes room for appends from `offset` on and maps it. Returns 0 with
  // map_ set, or 0 with map_ null when no room can be taken: appends are
  // then written one by one from here on, so that only a disk without room
  // for the append itself refuses it.
  int reserve_room(std::uint64_t offset) {
#ifdef __linux__
    // The room that is full goes to the disk in the background now, so
    // that the sync at the end has only the last of it left to wait for.
    if (map_ != nullptr)
      ::sync_file_range(fd_, static_cast<off_t>(map_start_), static_cast<off_t>(map_length_),
                        SYNC_FILE_RANGE_WRITE);
#endif
    // The room held so far is not cut back: the next room starts inside
    // it, and a cut for each would cost more than the appends themselves.
    if (map_ != nullptr) {
      ::munmap(map_, map_length_);
      map_ = nullptr;
    }
    const auto page = static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
    const std::uint64_t start = offset / page * page;
#ifdef __linux__
    if (::fallocate(fd_, 0, static_cast<off_t>(start), static_cast<off_t>(kAppendRoom)) != 0) {
      // No room (or no fallocate here): what a refused reservation took,
      // and the room held before, is given back.
      truncate_retrying(fd_, offset);
      room_end_ = 0;
      mappable_ = -1;
      return 0;
    }
#endif
    void* map = ::mmap(nullptr, kAppendRoom, PROT_READ | PROT_WRITE, MAP_SHARED, fd_,
                       static_cast<off_t>(start));
    room_end_ = std::max(room_end_, start + kAppendRoom);
    appended_end_ = offset;
    if (map == MAP_FAILED) {
      mappable_ = -1;
      return cut_back_room();
    }
    map_ = static_cast<char*>(map);
    map_start_ = start;
    map_length_ = kAppendRoom;
    return 0;
  }

  // Unmaps the room for appends and cuts the file back to what was
  // appended; nothing to do when no room is held.
  int cut_back_room() {
    if (map_ != nullptr) {
      ::munmap(map_, map_length_);
      map_ = nullptr;
    }
    if (room_end_ == 0) return 0;
    room_end_ = 0;
    if (int error = truncate_retrying(fd_, appended_end_))
      return failure_code_for(error, path_, false);
    return 0;
  }

  int fd_;
  std::string path_;
  // Room for appends, when held: mapped from map_start_, reserved in the
  // file up to room_end_ (0: none held), appended up to appended_end_.
  char* map_ = nullptr;
  std::uint64_t map_start_ = 0;
  std::size_t map_length_ = 0;
  std::uint64_t room_end_ = 0;
  std::uint64_t appended_end_ = 0;
  int mappable_ = 0;  // 0 not known yet, 1 appends are mapped, -1 they are written
};

}  // namespace

int failure_code_for(int error, const std::string& path, bool opening) {
  switch (error) {
    case ENOENT:
      if (!opening) return code::kDeviceIo;
      return exists(parent_of(path)) ? code::kFileNotFound : code::kPathNotFound;
    case ENOTDIR:
      return code::kPathNotFound;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
      return code::kPathFileAccess;
    case EWOULDBLOCK:
    case ETXTBSY:
      return code::kPermissionDenied;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return code::kDiskFull;
    case EMFILE:
    case ENFILE:
      return code::kTooManyFiles;
    case ENAMETOOLONG:
      return code::kBadFileName;
    case ENOMEM:
      return code::kOutOfMemory;
    default:
      return code::kDeviceIo;
  }
}

std::string resolve_path(const std::string& path, bool match_last) {
  std::string result;
  std::size_t start = 0;
  if (!path.empty() && (path[0] == '\\' || path[0] == '/')) {
    result = "/";
    start = 1;
  }
  while (start <= path.size()) {
    std::size_t end = path.find_first_of("\\/", start);
    if (end == std::string::npos) end = path.size();
    std::string name = path.substr(start, end - start);
    if (!name.empty()) {
      std::string candidate = result.empty() || result == "/" ? result + name : result + "/" + name;
      // The program names its own files in upper case in some steps and in
      // lower case in others, so the file's name is always matched among the
      // entries: both forms must reach the same file even where the directory
      // holds it in more than one case. The directories come from the user's
      // one answer and are given alike in every open.
      const bool last = end == path.size();
      if (((last && match_last) || !exists(candidate)) && name != "." && name != "..") {
        std::string directory = result.empty() ? "." : result;
        candidate = (result.empty() || result == "/" ? result : result + "/") +
                    match_entry(directory, name);
      }
      result = candidate;
    }
    start = end + 1;
  }
  return result.empty() ? "." : result;
}

int PosixFileSystem::open(const std::string& path, OpenMode mode, std::unique_ptr<File>* file) {
  return open_host(resolve_path(path), mode, file);
}

int PosixFileSystem::open_exact(const std::string& path, OpenMode mode,
                                std::unique_ptr<File>* file) {
  std::string host = path;
  std::replace(host.begin(), host.end(), '\\', '/');
  return open_host(host, mode, file);
}

int PosixFileSystem::open_host(const std::string& host, OpenMode mode,
                               std::unique_ptr<File>* file) {
  const bool writing = mode == OpenMode::kReadWrite;
  int flags = (writing ? O_RDWR : O_RDONLY) | O_CLOEXEC | O_NONBLOCK;
  switch (int kind = look_at(host)) {
    case kRegular:
      break;
    case kNothing:
      if (!writing) return failure_code_for(ENOENT, host, true);
      // Created here, never through a link put in its place meanwhile.
      flags |= O_CREAT | O_NOFOLLOW;
      break;
    default:
      return kind;
  }
  const int fd = open_retrying(host, flags);
  if (fd < 0) return failure_code_for(errno, host, true);
  // The name may have changed hands since it was looked at.
  struct stat st;
  int refused = 0;
  if (::fstat(fd, &st) != 0) {
    refused = failure_code_for(errno, host, true);
  } else if (!S_ISREG(st.st_mode)) {
    refused = S_ISDIR(st.st_mode) ? code::kPathFileAccess : code::kFileNotFound;
  } else if (::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
    refused = failure_code_for(errno, host, true);
  } else if (mode != OpenMode::kReadOnly &&
             ::flock(fd, (writing ? LOCK_EX : LOCK_SH) | LOCK_NB) != 0) {
    refused = failure_code_for(errno, host, true);
  }
  if (refused != 0) {
    ::close(fd);
    return refused;
  }
  *file = std::make_unique<PosixFile>(fd, host);
  return 0;
}

int PosixFileSystem::check_writable(const std::string& path) {
  const std::string host = resolve_path(path);
  switch (int kind = look_at(host)) {
    case kRegular:
      return access_code(host, R_OK | W_OK);
    case kNothing:
      break;
    default:
      return kind;
  }
  // Nothing there: the directory must take a new file.
  const std::string directory = parent_of(host);
  struct stat st;
  if (::stat(directory.c_str(), &st) != 0) return failure_code_for(errno, host, true);
  if (!S_ISDIR(st.st_mode)) return code::kPathNotFound;
  return access_code(directory, W_OK | X_OK);
}

int PosixFileSystem::create_directories(const std::string& path) {
  const std::string host = resolve_path(path);
  // Each directory from the top down: what is there is kept, what is
  // missing is made.
  std::size_t end = host.size() > 1 && host[0] == '/' ? 1 : 0;
  while (end < host.size()) {
    end = host.find('/', end + 1);
    if (end == std::string::npos) end = host.size();
    const std::string prefix = host.substr(0, end);
    struct stat st;
    if (::stat(prefix.c_str(), &st) == 0) {
      if (!S_ISDIR(st.st_mode)) return code::kPathNotFound;
      continue;
    }
    if (errno != ENOENT) return failure_code_for(errno, prefix, true);
    if (::mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST) {
      // A name that leads nowhere (a dangling symbolic link) is no directory.
      if (errno == ENOENT) return code::kPathNotFound;
      return failure_code_for(errno, prefix, true);
    }
    if (::stat(prefix.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return code::kPathNotFound;
  }
  return 0;
}

int PosixFileSystem::canonical_path(const std::string& path, std::string* canonical) {
  // A name that is there as given is that name, so that "cx" and "Cx" stay
  // two directories; only one that is not there is matched in another case,
  // as an open finds it.
  const std::string host = resolve_path(path, false);
  char* resolved = ::realpath(host.c_str(), nullptr);
  if (resolved == nullptr) return failure_code_for(errno, host, true);
  *canonical = resolved;
  std::free(resolved);
  return 0;
}

int PosixFileSystem::list_directory(const std::string& path, std::vector<std::string>* names) {
  const std::string host = resolve_path(path, false);
  DIR* dir = ::opendir(host.c_str());
  if (dir == nullptr) return failure_code_for(errno, host, true);
  names->clear();
  errno = 0;
  while (dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names->push_back(name);
  }
  const int error = errno;
  ::closedir(dir);
  return error == 0 ? 0 : failure_code_for(error, host, false);
}

int PosixFileSystem::remove_file(const std::string& path) {
  const std::string host = resolve_path(path);
  struct stat st;
  if (::lstat(host.c_str(), &st) != 0) return failure_code_for(errno, host, true);
  if (S_ISDIR(st.st_mode)) return code::kPathFileAccess;
  if (::unlink(host.c_str()) != 0) return failure_code_for(errno, host, true);
  return 0;
}

bool PosixFileSystem::read_only_disk(const std::string& path) {
  // The nearest name of the path that is there tells which disk it is on.
  std::string host = resolve_path(path, false);
  while (!exists(host) && host != "." && host != "/") host = parent_of(host);
  struct statvfs fs;
  return ::statvfs(host.c_str(), &fs) == 0 && (fs.f_flag & ST_RDONLY) != 0;
}

}  // namespace plaxel
