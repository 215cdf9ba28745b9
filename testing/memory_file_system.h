// MemoryFileSystem: a FileSystem whose files are byte strings in memory, for
// tests and fuzzing that must not touch the disk.
//
// Paths name files only: every directory exists. A backslash and a slash
// separate components alike, runs of separators count as one, and letter
// case does not matter, so "C:\PAF\indiv2.dat" and "c:/paf/INDIV2.DAT" are
// the same file. Opening for reading a file that is not there fails with
// code 53; opening it for reading and writing creates it empty. Nothing is
// locked, and no call fails otherwise (wrap it in a FaultyFileSystem for
// that). Open files share the bytes with the file system, so a write through
// one is seen by every other and by `contents`.
#ifndef PLAXEL_TESTING_MEMORY_FILE_SYSTEM_H_
#define PLAXEL_TESTING_MEMORY_FILE_SYSTEM_H_

#include <map>
#include <memory>
#include <string>

#include "platform/file_system.h"

namespace plaxel {

class MemoryFileSystem : public FileSystem {
 public:
  // Makes `path` hold exactly `bytes`, creating it when it is not there.
  void set_contents(const std::string& path, std::string bytes);
  // The bytes of `path`; the empty text when there is no such file.
  std::string contents(const std::string& path) const;
  bool exists(const std::string& path) const;

  int open(const std::string& path, OpenMode mode, std::unique_ptr<File>* file) override;

 private:
  static std::string key_of(const std::string& path);

  std::map<std::string, std::shared_ptr<std::string>> files_;
};

}  // namespace plaxel

#endif  // PLAXEL_TESTING_MEMORY_FILE_SYSTEM_H_
