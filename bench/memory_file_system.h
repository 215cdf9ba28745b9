// MemoryFileSystem: files held in memory, for running a pass with no I/O at
// all, so that what the program itself costs per record shows on its own.
//
// Paths are matched without regard to letter case, the whole path at once;
// opening a missing file for reading and writing creates it empty, for
// reading only fails with code 53. The files it opens refer back to it: it must outlive them.
#ifndef PLAXEL_BENCH_MEMORY_FILE_SYSTEM_H_
#define PLAXEL_BENCH_MEMORY_FILE_SYSTEM_H_

#include <map>
#include <memory>
#include <string>

#include "platform/file_system.h"

namespace plaxel::bench {

class MemoryFileSystem : public FileSystem {
 public:
  int open(const std::string& path, OpenMode mode, std::unique_ptr<File>* file) override;

  // The bytes of the file at `path`, made empty when missing.
  std::string& bytes(const std::string& path);

 private:
  std::map<std::string, std::string> files_;  // by path in small letters
};

}  // namespace plaxel::bench

#endif  // PLAXEL_BENCH_MEMORY_FILE_SYSTEM_H_
