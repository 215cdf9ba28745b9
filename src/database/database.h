// Database: the PAF database the program works on: the file system it lives
// in, the data directory as the user typed it, and the program's two open
// files (file 1, the record file in hand: INDIV2.DAT, later MARR2.DAT; file 2,
// NAME2.DAT).
//
// It knows nothing of the screen or of the repairs, so that the dialogue and
// a command-line repair can work on it alike. While a pass runs it also keeps
// which record of which file is in hand, for a report of where an
// interruption landed.
#ifndef PLAXEL_DATABASE_DATABASE_H_
#define PLAXEL_DATABASE_DATABASE_H_

#include <string>
#include <string_view>

#include "database/record_file.h"
#include "platform/file_system.h"

namespace plaxel {

// Where a pass is: the file and the record number it is working on.
struct PassPosition {
  bool in_pass = false;
  std::string file_name;  // as the pass opened it
  long record = 0;        // 0 before the file's first record
};

// The data directory as messages name it: without its trailing separator,
// and in double quotes when it holds a blank, so that it can be typed back.
std::string directory_in_messages(std::string_view directory);

struct Database {
  explicit Database(FileSystem& files) : fs(files) {}
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  FileSystem& fs;

  // As typed (code page 437 bytes), ending in a backslash once accepted; the
  // file names are appended to it as they stand.
  std::string directory;

  RecordFile file1;  // the record file in hand
  RecordFile file2;  // NAME2.DAT

  PassPosition pass;

  // The path of `file_name` in the directory, as the file system takes it
  // (UTF-8): the user types in code page 437, the system names files in its
  // own encoding.
  std::string path_of(std::string_view file_name) const;
  // `file_name` as the directory holds it, for messages ("INDIV2.DAT" where
  // the county pass opens "indiv2.dat"); as given where that cannot be told.
  std::string held_name(std::string_view file_name) const;

  // Opens `file_name` of the directory as file 1 (a file open there is closed
  // first), or as file 2, the name file, with 21-byte records.
  void open_file1(std::string_view file_name, int record_length, int statement);
  void open_file2(std::string_view file_name, int statement);

  // Closes files 1 and 2, reporting a failed flush with `statement`.
  void close_files(int statement);
  // Closes both without reporting anything: for the trap and the way out.
  void abandon_files() noexcept;
};

}  // namespace plaxel

#endif  // PLAXEL_DATABASE_DATABASE_H_
