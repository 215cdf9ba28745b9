// MemoryFileSystem: a FileSystem whose files are byte strings in memory, for
// tests and fuzzing that must not touch the disk.
//
// Paths name files only: every directory exists, so create_directories has
// nothing to do and the canonical path of any path is its key (separators
// as slashes, runs as one, no trailing one, letters folded), but for a file
// the last name as the file was first made, as a directory holds it. A backslash and
// a slash separate components alike, runs of separators count as one, and letter
// case does not matter as fold_case (platform/name_case.h) has it, so
// "C:\PAF\indiv2.dat" and "c:/paf/INDIV2.DAT" are the same file. Opening
// for reading a file that is not there fails with code 53; opening it for
// reading and writing creates it empty. A path can be given an access (see
// set_access) that makes opens and check_writable fail as the disk would.
// Nothing is locked (kReadShared opens as kReadOnly does), and no call fails
// otherwise (wrap it in a FaultyFileSystem for that). Open files share the
// bytes with the file system, so a write through one is seen by every other
// and by `contents`.
#ifndef PLAXEL_TESTING_MEMORY_FILE_SYSTEM_H_
#define PLAXEL_TESTING_MEMORY_FILE_SYSTEM_H_

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/file_system.h"

namespace plaxel {

class MemoryFileSystem : public FileSystem {
 public:
  // What a path lets through, whether a file is there or not.
  enum class Access {
    kReadWrite,  // as every path is at first
    // Opens for reading as before; opening for reading and writing, and
    // check_writable, give 75, for a missing file too (as in a directory that
    // takes no new file).
    kReadOnly,
    // Holds something that is not a regular file: every open and
    // check_writable give 53. Files set there stay, unreachable.
    kNotAFile,
  };

  // Makes `path` hold exactly `bytes`, creating it when it is not there.
  void set_contents(const std::string& path, std::string bytes);
  // The bytes of `path`; the empty text when there is no such file.
  std::string contents(const std::string& path) const;
  bool exists(const std::string& path) const;
  void set_access(const std::string& path, Access access);

  int open(const std::string& path, OpenMode mode, std::unique_ptr<File>* file) override;
  int check_writable(const std::string& path) override;
  int create_directories(const std::string& path) override;
  int canonical_path(const std::string& path, std::string* canonical) override;
  // The names (folded) of the files and folders whose paths go on from
  // `path`; every folder exists, so one with nothing in it lists as empty.
  int list_directory(const std::string& path, std::vector<std::string>* names) override;
  int remove_file(const std::string& path) override;

 private:
  static std::string key_of(const std::string& path);
  static std::string last_name(const std::string& path);

  Access access_of(const std::string& key) const;

  std::map<std::string, std::shared_ptr<std::string>> files_;
  std::map<std::string, Access> access_;      // paths given an access other than kReadWrite
  std::map<std::string, std::string> names_;  // of each file, its own name as first made
};

}  // namespace plaxel

#endif  // PLAXEL_TESTING_MEMORY_FILE_SYSTEM_H_
