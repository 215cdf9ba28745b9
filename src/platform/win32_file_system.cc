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

// The path as CreateFileW takes it: beyond the ordinary length limit, made
// absolute (which also turns slashes into backslashes and takes out "." and
// "..") and given the prefix that lifts the limit.
std::wstring host_path(const std::wstring& path) {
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
  void take_back(std::uint64_t offset, const char* replaced, std::size_t existing,
                 std::size_t done, std::size_t count) {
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

  int sync() override {
    // Only what this handle wrote needs flushing; Windows refuses to flush a
    // handle opened for reading.
    if (writable_ && !FlushFileBuffers(handle_))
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

int Win32FileSystem::open(const std::string& path, OpenMode mode, std::unique_ptr<File>* file) {
  std::wstring wide;
  // A name that is not UTF-8 names no file Windows can hold.
  if (!utf8_to_utf16(path, &wide) || wide.empty() || wide.find(L'\0') != std::wstring::npos)
    return code::kBadFileName;
  const bool writable = mode == OpenMode::kReadWrite;
  // Other programs may open the files too; the lock below decides who may
  // repair them.
  HANDLE handle = CreateFileW(host_path(wide).c_str(),
                              writable ? GENERIC_READ | GENERIC_WRITE : GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              writable ? OPEN_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                              nullptr);
  if (handle == INVALID_HANDLE_VALUE) return failure_code_for_win32_error(GetLastError(), true);
  auto refuse = [handle](int failure) {
    CloseHandle(handle);
    return failure;
  };
  // A device name (CON, NUL, COM1, ...) opens the device, not a file.
  if (GetFileType(handle) != FILE_TYPE_DISK) return refuse(code::kFileNotFound);
  BY_HANDLE_FILE_INFORMATION info;
  if (GetFileInformationByHandle(handle, &info) &&
      (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
    return refuse(code::kPathFileAccess);
  if (writable) {
    OVERLAPPED lock_byte{};
    lock_byte.Offset = kLockOffsetLow;
    lock_byte.OffsetHigh = kLockOffsetHigh;
    if (!LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0,
                    &lock_byte))
      return refuse(failure_code_for_win32_error(GetLastError(), true));
  }
  *file = std::make_unique<Win32File>(handle, writable);
  return 0;
}

}  // namespace plaxel
