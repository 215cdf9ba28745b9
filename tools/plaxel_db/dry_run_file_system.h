// DryRunFileSystem: a file system that lets a repair run as it would, while
// nothing reaches the disk.
//
// Every file is read from the file system below, opened in one mode for
// reading (never for writing), and every write goes into memory over it.
// Later reads, through any open of the same file, see those writes, so a
// repair that adds a word and then passes the records, or one request after
// another, computes exactly what it would compute on the disk. A missing file
// opened for reading and writing is created in memory only. Syncs do nothing.
//
// Files are told apart by their path with letter case and separators folded,
// as the repairs name one file in both cases ("NAME2.DAT", "name2.dat").
#ifndef PLAXEL_TOOLS_PLAXEL_DB_DRY_RUN_FILE_SYSTEM_H_
#define PLAXEL_TOOLS_PLAXEL_DB_DRY_RUN_FILE_SYSTEM_H_

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/file_system.h"

namespace plaxel {

class DryRunFileSystem : public FileSystem {
 public:
  // Files of `base` are opened with `read_mode` (kReadOnly or kReadShared),
  // once each, and stay open until this file system goes.
  DryRunFileSystem(FileSystem& base, OpenMode read_mode) : base_(base), read_mode_(read_mode) {}

  // A file that the file system below refuses is refused with its code; a
  // missing one (53) is refused too for reading, and made empty in memory
  // for reading and writing. Nothing below is ever written or created.
  int open(const std::string& path, OpenMode mode, std::unique_ptr<File>* file) override;
  // Asks the file system below: a dry run tells what the real run would meet.
  int check_writable(const std::string& path) override { return base_.check_writable(path); }
  // Makes no directory: 0 when the file system below has one there, 75
  // otherwise.
  int create_directories(const std::string& path) override;
  // The file system below's.
  int canonical_path(const std::string& path, std::string* canonical) override {
    return base_.canonical_path(path, canonical);
  }
  // The file system below's: a dry run writes no file there to list.
  int list_directory(const std::string& path, std::vector<std::string>* names) override {
    return base_.list_directory(path, names);
  }
  // Refused (75): no repair removes a file, and a dry run removes nothing.
  int remove_file(const std::string&) override;
  bool read_only_disk(const std::string& path) override { return base_.read_only_disk(path); }

  // Bytes held in memory for written files, for tests of what a dry run
  // costs.
  std::size_t held_bytes() const;

  // What one file looks like: the file below (null when it was missing) and
  // the pages written over it.
  struct Overlay {
    std::unique_ptr<File> below;
    std::uint64_t length = 0;
    // Where the file below counts as ended: past this (after a truncation)
    // it reads as zeros.
    std::uint64_t below_end = UINT64_MAX;
    std::map<std::uint64_t, std::vector<std::uint8_t>> pages;  // by page number
  };

 private:
  FileSystem& base_;
  OpenMode read_mode_;
  std::map<std::string, std::shared_ptr<Overlay>> files_;
};

}  // namespace plaxel

#endif  // PLAXEL_TOOLS_PLAXEL_DB_DRY_RUN_FILE_SYSTEM_H_
