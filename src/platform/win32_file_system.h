// The real file system on Windows, on the Win32 file API.
//
// Paths arrive as UTF-8 text and are handed to CreateFileW as UTF-16, drive
// letters, backslashes and all, as the user typed them ("C:\PAF\INDIV2.DAT");
// a slash separates components as a backslash does. Windows itself ignores
// letter case in names. A path too long for the ordinary limit is made
// absolute and given the "\\?\" prefix, so that any directory the user can
// type reaches its files.
//
// Reads and writes go to an offset given in an OVERLAPPED block, never
// through the file pointer. The locks are LockFileEx locks on one byte far
// beyond any end of file (kReadWrite exclusive, kReadShared shared, neither
// waiting), so that they keep other holders of a lock out without keeping
// anyone from reading or writing the file's bytes. Only disk files are
// opened: a device name (CON, NUL, COM1, ...) is refused as a missing file,
// and a missing file is created only where nothing at all holds its name.
// check_writable opens an existing file for reading and writing and lets it
// go at once (Windows has no other way to ask its access list); for a
// missing file it asks that the directory exists and that its disk is not
// read-only. Directories are made with CreateDirectoryW and the access the
// folder above passes on (under %LOCALAPPDATA%, the user's alone); the
// canonical path is GetFinalPathNameByHandleW's, without the "\\?\" prefix.
// GetLastError values become failure codes in failure_code_for_win32_error
// alone.
#ifndef PLAXEL_PLATFORM_WIN32_FILE_SYSTEM_H_
#define PLAXEL_PLATFORM_WIN32_FILE_SYSTEM_H_

#include <string>

#include "platform/file_system.h"

namespace plaxel {

// The failure code for a Windows error code (GetLastError) of an operation.
// `opening` tells an open apart from a read or write (a missing file is code
// 53 only when opening).
int failure_code_for_win32_error(unsigned long error, bool opening);

// The path CreateFileW is given for `path`: the path itself while it is
// shorter than Windows' ordinary limit (MAX_PATH, less room for a short
// name); beyond it the absolute path (slashes made backslashes, "." and ".."
// taken out) with the prefix that lifts the limit: "\\?\" before a drive
// letter, "\\?\UNC\" for a network share.
std::wstring win32_host_path(const std::wstring& path);

class Win32FileSystem : public FileSystem {
 public:
  int open(const std::string& path, OpenMode mode, std::unique_ptr<File>* file) override;
  int check_writable(const std::string& path) override;
  int create_directories(const std::string& path) override;
  int canonical_path(const std::string& path, std::string* canonical) override;
  // FindFirstFileExW and FindNextFileW.
  int list_directory(const std::string& path, std::vector<std::string>* names) override;
  int remove_file(const std::string& path) override;
  // By the volume's FILE_READ_ONLY_VOLUME.
  bool read_only_disk(const std::string& path) override;
};

}  // namespace plaxel

#endif  // PLAXEL_PLATFORM_WIN32_FILE_SYSTEM_H_
