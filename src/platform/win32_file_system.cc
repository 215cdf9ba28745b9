#include "platform/win32_file_system.h"

#define WIN32_LEAN_AND_MEAN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <algorithm>

#include "platform/failure.h"
#include "platform/win32_text.h"

namespace plaxel {

namespace {

// The locked byte: far beyond the end of any database file, so that a lock
// on it stops only another lock (Windows locks keep reads and writes of the
// locked range out as well).
constexpr DWORD kLockOffsetHigh = 0x7FFFFFFF;
constexpr DWORD kLockOffsetLow = 0;

// Not in every copy of the Windows headers.
constexpr DWORD kErrorDiskQuotaExceeded = 1295;

// ReadFile and WriteFile take a 32-bit count; larger requests go in pieces.
constexpr std::size_t kMaxPiece = 1u << 30;

OVERLAPPED at_offset(std::uint64_t offset) {
  OVERLAPPED position{};
  position.Offset = static_cast<DWORD>(offset & 0xFFFFFFFFu);
  position.OffsetHigh = static_cast<DWORD>(offset >> 32);
  return position;
}

class Win32File : public File {
 public:
  Win32File(HANDLE handle, bool writable) : handle_(handle), writable_(writable) {}
  ~Win32File() override { CloseHandle(handle_); }  // also releases the lock

  Win32File(const Win32File&) = delete;
  Win32File& operator=(const Win32File&) = delete;

  int size(std::uint64_t* length) override {
    LARGE_INTEGER size;
    if (!GetFileSizeEx(handle_, &size)) return failure_code_for_win32_error(GetLastError(), false);
    *length = static_cast<std::uint64_t>(size.QuadPart);
    return 0;
  }

  int read_at(std::uint64_t offset, void* data, std::size_t count, std::size_t* done) override {
    auto* bytes = static_cast<char*>(data);
    *done = 0;
    while (*done < count) {
      OVERLAPPED position = at_offset(offset + *done);
      DWORD piece = static_cast<DWORD>(std::min(count - *done, kMaxPiece));
      DWORD got = 0;
      if (!ReadFile(handle_, bytes + *done, piece, &got, &position)) {
        DWORD error = GetLastError();
        if (error == ERROR_HANDLE_EOF) break;
        return failure_code_for_win32_error(error, false);
      }
      if (got == 0) break;  // end of file
      *done += got;
    }
    return 0;
  }

  int write_at(std::uint64_t offset, const void* data, std::size_t count) override {
    // As on POSIX: what the write replaces is read first, so that a write
    // the disk refuses part-way can be taken back.
    std::string replaced(count, '\0');
    std::size_t existing = 0;
    if (int code = read_at(offset, replaced.data(), count, &existing)) return code;
    return overwrite_at(offset, data, count, replaced.data(), existing);
  }

  int overwrite_at(std::uint64_t offset, const void* data, std::size_t count, const void* before,
                   std::size_t before_count) override {
    const auto* bytes = static_cast<const char*>(data);
    std::size_t done = 0;
    while (done < count) {
      OVERLAPPED position = at_offset(offset + done);
      DWORD piece = static_cast<DWORD>(std::min(count - done, kMaxPiece));
      DWORD put = 0;
      BOOL ok = WriteFile(handle_, bytes + done, piece, &put, &position);
      if (!ok || put == 0) {
        int code = ok ? code::kDiskFull : failure_code_for_win32_error(GetLastError(), false);
        take_back(offset, static_cast<const char*>(before), before_count, done + put, count);
        return code;
      }
      done += put;
    }
    return 0;
  }

  // Puts back the `existing` bytes that a write of `count` bytes at `offset`
  // replaced, of which `done` are known to have been written, and cuts the
  // file back where the range ran past its end: a refused write may have
  // made the file longer even where it wrote nothing. The failure of the
  // write is what the caller hears of, so a failure here is not reported.
  void take_back(std::uint64_t offset, const char* replaced, std::size_t existing, std::size_t done,
                 std::size_t count) {
    std::size_t restored = 0;
    const std::size_t to_restore = std::min(existing, done);
    while (restored < to_restore) {
      OVERLAPPED position = at_offset(offset + restored);
      DWORD piece = static_cast<DWORD>(std::min(to_restore - restored, kMaxPiece));
      DWORD put = 0;
      if (!WriteFile(handle_, replaced + restored, piece, &put, &position) || put == 0) break;
      restored += put;
    }
    if (existing < count) {
      LARGE_INTEGER size;
      const auto old_end = static_cast<LONGLONG>(offset + existing);
      if (GetFileSizeEx(handle_, &size) && size.QuadPart > old_end) {
        FILE_END_OF_FILE_INFO end{};
        end.EndOfFile.QuadPart = old_end;
        SetFileInformationByHandle(handle_, FileEndOfFileInfo, &end, sizeof end);
      }
    }
  }

  int reserve(std::uint64_t end) override {
    std::uint64_t length = 0;
    if (int code = size(&length)) return code;
    if (end <= length) return 0;
    // The disk's room is taken for the file, its end left where it is; the
    // room past the end goes back when the file is closed.
    FILE_ALLOCATION_INFO room{};
    room.AllocationSize.QuadPart = static_cast<LONGLONG>(end);
    if (SetFileInformationByHandle(handle_, FileAllocationInfo, &room, sizeof room)) return 0;
    const int code = failure_code_for_win32_error(GetLastError(), false);
    // Where the file system takes no room ahead, none is taken.
    return code == code::kDiskFull ? code : 0;
  }

  int sync() override {
    // Only what this handle wrote needs flushing; Windows refuses to flush a
    // handle opened for reading.
    if (writable_ && !FlushFileBuffers(handle_))
      return failure_code_for_win32_error(GetLastError(), false);
    return 0;
  }

  int truncate(std::uint64_t length) override {
    LARGE_INTEGER size;
    if (!GetFileSizeEx(handle_, &size)) return failure_code_for_win32_error(GetLastError(), false);
    if (length >= static_cast<std::uint64_t>(size.QuadPart)) return 0;
    FILE_END_OF_FILE_INFO end{};
    end.EndOfFile.QuadPart = static_cast<LONGLONG>(length);
    if (!SetFileInformationByHandle(handle_, FileEndOfFileInfo, &end, sizeof end))
      return failure_code_for_win32_error(GetLastError(), false);
    return 0;
  }

 private:
  HANDLE handle_;
  bool writable_;
};

}  // namespace

int failure_code_for_win32_error(unsigned long error, bool opening) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
      return opening ? code::kFileNotFound : code::kDeviceIo;
    // A name Windows cannot take, a drive that is not there or holds no
    // disk, a network share that cannot be reached: a directory the user
    // mistyped, which the directory prompt lets them type again.
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_DIRECTORY:
    case ERROR_INVALID_DRIVE:
    case ERROR_NOT_READY:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
      return opening ? code::kPathNotFound : code::kDeviceIo;
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT:
    case ERROR_NETWORK_ACCESS_DENIED:
    case ERROR_FILE_READ_ONLY:
      return code::kPathFileAccess;
    // Held by another program: by its lock, or opened without sharing.
    case ERROR_LOCK_VIOLATION:
    case ERROR_SHARING_VIOLATION:
      return code::kPermissionDenied;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
    case kErrorDiskQuotaExceeded:
    case ERROR_FILE_TOO_LARGE:
      return code::kDiskFull;
    case ERROR_TOO_MANY_OPEN_FILES:
      return code::kTooManyFiles;
    case ERROR_FILENAME_EXCED_RANGE:
      return code::kBadFileName;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return code::kOutOfMemory;
    default:
      return code::kDeviceIo;
  }
}

std::wstring win32_host_path(const std::wstring& path) {
  constexpr std::size_t kOrdinaryLimit = MAX_PATH - 12;  // room for an 8.3 name
  if (path.size() < kOrdinaryLimit || path.starts_with(L"\\\\?\\")) return path;
  DWORD needed = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (needed == 0) return path;
  std::wstring full(needed, L'\0');
  DWORD length = GetFullPathNameW(path.c_str(), needed, full.data(), nullptr);
  if (length == 0 || length >= needed) return path;
  full.resize(length);
  if (full.starts_with(L"\\\\")) return L"\\\\?\\UNC\\" + full.substr(2);  // \\server\share
  return L"\\\\?\\" + full;
}

namespace {

// A path as the wide-character calls take it; false for one no file can
// have: not UTF-8, empty, or with a NUL inside.
bool path_as_utf16(const std::string& path, std::wstring* wide) {
  return utf8_to_utf16(path, wide) && !wide->empty() && wide->find(L'\0') == std::wstring::npos;
}

// What a name holds, looked at without following it anywhere new: nothing
// (in a directory that exists), a directory, a file with the read-only
// attribute, something else (a file, or a link to one that open will
// follow), or a failure code.
enum Kind { kNothing = -1, kDirectory = -2, kReadOnlyFile = -3, kSomething = -4 };

int look_at(const std::wstring& path) {
  DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND ? kNothing : failure_code_for_win32_error(error, true);
  }
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return kDirectory;
  return (attributes & FILE_ATTRIBUTE_READONLY) != 0 ? kReadOnlyFile : kSomething;
}

// Takes the open file for the program when it is a disk file, or closes it
// and gives the code it is refused with: a device name (CON, NUL, COM1, ...)
// opens the device, and wine opens a FIFO or a socket of the host.
int refuse_unless_disk_file(HANDLE handle) {
  if (GetFileType(handle) == FILE_TYPE_DISK) return 0;
  CloseHandle(handle);
  return code::kFileNotFound;
}

// The directory part of `path` (up to its last separator), or "." for a bare
// name; a drive's root keeps its backslash ("C:\").
std::wstring directory_of(const std::wstring& path) {
  std::size_t separator = path.find_last_of(L"\\/");
  if (separator == std::wstring::npos) {
    // "C:NAME": the drive's current directory.
    return path.size() >= 2 && path[1] == L':' ? path.substr(0, 2) : L".";
  }
  if (separator == 0 || (separator == 2 && path[1] == L':')) return path.substr(0, separator + 1);
  return path.substr(0, separator);
}

// True when the volume that holds `directory` takes no writes (a CD, a disk
// mounted read-only). Asked through the directory itself, opened for no
// access at all: that changes nothing, and reads no device.
bool on_read_only_volume(const std::wstring& directory) {
  HANDLE handle =
      CreateFileW(directory.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  DWORD flags = 0;
  const bool read_only =
      GetVolumeInformationByHandleW(handle, nullptr, 0, nullptr, nullptr, &flags, nullptr, 0) &&
      (flags & FILE_READ_ONLY_VOLUME) != 0;
  CloseHandle(handle);
  return read_only;
}

}  // namespace

int Win32FileSystem::open(const std::string& path, OpenMode mode, std::unique_ptr<File>* file) {
  std::wstring wide;
  // A name that is not UTF-8 names no file Windows can hold.
  if (!path_as_utf16(path, &wide)) return code::kBadFileName;
  const std::wstring host = win32_host_path(wide);
  const bool writing = mode == OpenMode::kReadWrite;
  HANDLE handle = INVALID_HANDLE_VALUE;
  // A missing file is made with CREATE_NEW, which never goes through a link
  // put in its place: a name that holds anything is opened as it is. When
  // the name changes hands between the look and the open, it is looked at
  // once more.
  for (int attempt = 0; attempt < 2 && handle == INVALID_HANDLE_VALUE; ++attempt) {
    const int kind = look_at(host);
    // Windows itself refuses to write a read-only file; wine lets an
    // administrator (root) do it, so the attribute is asked here.
    if (kind == kDirectory || (kind == kReadOnlyFile && writing)) return code::kPathFileAccess;
    if (kind == kNothing && !writing) return code::kFileNotFound;
    if (kind >= 0) return kind;
    // Other programs may open the files too; the locks below decide who may
    // repair them.
    handle =
        CreateFileW(host.c_str(), writing ? GENERIC_READ | GENERIC_WRITE : GENERIC_READ,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                    kind == kNothing ? CREATE_NEW : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
      DWORD error = GetLastError();
      const bool changed_hands = (kind == kNothing && error == ERROR_FILE_EXISTS) ||
                                 (kind != kNothing && error == ERROR_FILE_NOT_FOUND);
      if (!changed_hands) return failure_code_for_win32_error(error, true);
      // Twice the same: a link that leads nowhere, which Windows shows as
      // one and wine (for a host's symbolic link) as nothing at all. It is
      // not a regular file.
      if (attempt == 1) return code::kFileNotFound;
    }
  }
  if (int refused = refuse_unless_disk_file(handle)) return refused;
  if (mode != OpenMode::kReadOnly) {
    OVERLAPPED lock_byte{};
    lock_byte.Offset = kLockOffsetLow;
    lock_byte.OffsetHigh = kLockOffsetHigh;
    const DWORD exclusive = writing ? LOCKFILE_EXCLUSIVE_LOCK : 0;
    if (!LockFileEx(handle, exclusive | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &lock_byte)) {
      DWORD error = GetLastError();
      CloseHandle(handle);
      return failure_code_for_win32_error(error, true);
    }
  }
  *file = std::make_unique<Win32File>(handle, writing);
  return 0;
}

namespace {

// Where the names of `path` begin that may be missing: after its root ("C:\",
// "\\server\share\", "\\?\C:\", "\\?\UNC\server\share\"), or at 0 for a
// path relative to the current directory.
std::size_t after_root(const std::wstring& path) {
  auto after_names = [&](std::size_t from, int names) {
    for (; names > 0 && from < path.size(); --names) {
      std::size_t separator = path.find_first_of(L"\\/", from);
      from = separator == std::wstring::npos ? path.size() : separator + 1;
    }
    return from;
  };
  if (path.starts_with(L"\\\\?\\UNC\\")) return after_names(8, 2);
  if (path.starts_with(L"\\\\?\\")) return after_names(4, 1);
  if (path.starts_with(L"\\\\")) return after_names(2, 2);
  if (path.size() >= 2 && path[1] == L':') {
    return path.size() >= 3 && (path[2] == L'\\' || path[2] == L'/') ? 3 : 2;
  }
  return path.starts_with(L"\\") || path.starts_with(L"/") ? 1 : 0;
}

}  // namespace

int Win32FileSystem::create_directories(const std::string& path) {
  std::wstring wide;
  if (!path_as_utf16(path, &wide)) return code::kBadFileName;
  const std::wstring host = win32_host_path(wide);
  // Each directory from the top down: what is there is kept, what is
  // missing is made.
  std::size_t end = after_root(host);
  while (end < host.size()) {
    std::size_t separator = host.find_first_of(L"\\/", end);
    end = separator == std::wstring::npos ? host.size() : separator;
    const std::wstring prefix = host.substr(0, end);
    ++end;
    if (prefix.empty() || prefix.back() == L'\\' || prefix.back() == L'/') continue;
    const int kind = look_at(prefix);
    if (kind == kDirectory) continue;
    if (kind != kNothing) return kind >= 0 ? kind : code::kPathNotFound;
    if (!CreateDirectoryW(prefix.c_str(), nullptr)) {
      const DWORD error = GetLastError();
      if (error == ERROR_ALREADY_EXISTS && look_at(prefix) == kDirectory) continue;
      if (error == ERROR_ALREADY_EXISTS) return code::kPathNotFound;
      return failure_code_for_win32_error(error, true);
    }
  }
  return 0;
}

int Win32FileSystem::canonical_path(const std::string& path, std::string* canonical) {
  std::wstring wide;
  if (!path_as_utf16(path, &wide)) return code::kBadFileName;
  const std::wstring host = win32_host_path(wide);
  // Opened for no access at all, directories too: that changes nothing.
  HANDLE handle =
      CreateFileW(host.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return failure_code_for_win32_error(GetLastError(), true);
  std::wstring name(MAX_PATH, L'\0');
  DWORD length = 0;
  for (;;) {
    length = GetFinalPathNameByHandleW(handle, name.data(), static_cast<DWORD>(name.size()),
                                       FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (length == 0 || length < name.size()) break;
    name.resize(length + 1);
  }
  const DWORD error = GetLastError();
  CloseHandle(handle);
  if (length == 0) return failure_code_for_win32_error(error, true);
  name.resize(length);
  // The name as it is typed: without the prefix that lifts the length limit.
  if (name.starts_with(L"\\\\?\\UNC\\")) {
    name = L"\\\\" + name.substr(8);
  } else if (name.starts_with(L"\\\\?\\")) {
    name = name.substr(4);
  }
  while (name.size() > 3 && (name.back() == L'\\' || name.back() == L'/')) name.pop_back();
  *canonical = utf16_to_utf8(name);
  return 0;
}

int Win32FileSystem::check_writable(const std::string& path) {
  std::wstring wide;
  if (!path_as_utf16(path, &wide)) return code::kBadFileName;
  const std::wstring host = win32_host_path(wide);
  switch (const int kind = look_at(host)) {
    case kDirectory:
    case kReadOnlyFile:
      return code::kPathFileAccess;
    case kSomething: {
      // Windows has no access() that sees the file's access list, so the
      // file is opened for reading and writing and let go at once: no lock,
      // no byte and no time of the file changes.
      HANDLE probe = CreateFileW(host.c_str(), GENERIC_READ | GENERIC_WRITE,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
      if (probe == INVALID_HANDLE_VALUE) return failure_code_for_win32_error(GetLastError(), true);
      if (int refused = refuse_unless_disk_file(probe)) return refused;
      CloseHandle(probe);
      return 0;
    }
    case kNothing:
      break;
    default:
      return kind;
  }
  // Nothing there: a file must be creatable in the directory. What can be
  // known without creating one is that the directory is there and that its
  // disk takes writes; an access list that forbids new files is found by
  // the open.
  const std::wstring directory = directory_of(host);
  const int kind = look_at(directory);
  if (kind >= 0) return kind;
  if (kind != kDirectory) return code::kPathNotFound;
  return on_read_only_volume(directory) ? code::kPathFileAccess : 0;
}

int Win32FileSystem::list_directory(const std::string& path, std::vector<std::string>* names) {
  std::wstring wide;
  if (!path_as_utf16(path, &wide)) return code::kBadFileName;
  std::wstring pattern = wide;
  if (pattern.back() != L'\\' && pattern.back() != L'/') pattern += L'\\';
  pattern = win32_host_path(pattern + L"*");
  WIN32_FIND_DATAW found;
  HANDLE search =
      FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, 0);
  if (search == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    // Nothing found in a directory that is there: it is empty (a drive's
    // root has no "." to find).
    if (error == ERROR_FILE_NOT_FOUND && look_at(win32_host_path(wide)) == kDirectory) {
      names->clear();
      return 0;
    }
    if (error == ERROR_FILE_NOT_FOUND) return code::kPathNotFound;
    return failure_code_for_win32_error(error, true);
  }
  names->clear();
  do {
    const std::wstring name = found.cFileName;
    if (name != L"." && name != L"..") names->push_back(utf16_to_utf8(name));
  } while (FindNextFileW(search, &found));
  const DWORD error = GetLastError();
  FindClose(search);
  return error == ERROR_NO_MORE_FILES ? 0 : failure_code_for_win32_error(error, false);
}

int Win32FileSystem::remove_file(const std::string& path) {
  std::wstring wide;
  if (!path_as_utf16(path, &wide)) return code::kBadFileName;
  const std::wstring host = win32_host_path(wide);
  const int kind = look_at(host);
  if (kind == kNothing) return code::kFileNotFound;
  if (kind == kDirectory) return code::kPathFileAccess;
  if (kind >= 0) return kind;
  if (!DeleteFileW(host.c_str())) return failure_code_for_win32_error(GetLastError(), true);
  return 0;
}

bool Win32FileSystem::read_only_disk(const std::string& path) {
  std::wstring wide;
  if (!path_as_utf16(path, &wide)) return false;
  std::wstring host = win32_host_path(wide);
  // The nearest name of the path that is there tells which disk it is on.
  while (look_at(host) == kNothing) {
    const std::wstring up = directory_of(host);
    if (up == host || up == L".") break;
    host = up;
  }
  return on_read_only_volume(look_at(host) == kDirectory ? host : directory_of(host));
}

}  // namespace plaxel
