// Where the undo logs of a database are kept: a folder of its own under the
// state folder (platform/state_directory.h), named after the canonical path
// of the database directory, so that every way of typing the directory
// leads to the same logs. Nothing is ever kept in the database's directory.
//
// The folder holds the logs of the database's repairs, numbered from 1 in
// the order the repairs began (undo_log_format.h names them).
#ifndef PLAXEL_DATABASE_UNDO_FOLDER_H_
#define PLAXEL_DATABASE_UNDO_FOLDER_H_

#include <string>

#include "platform/file_system.h"

namespace plaxel {

struct UndoFolder {
  std::string path;      // the folder
  std::string database;  // the canonical path of the database directory
};

// The folder name for the database whose directory has the canonical path
// `database`: its last name, with every byte that is not a letter, digit,
// '.', '-' or '_' made '_' and cut to 40 bytes, then '-' and 16 hex digits
// of a 64-bit hash (FNV-1a) of the whole path (a trailing separator left
// out).
std::string undo_folder_name(const std::string& database);

// Finds the folder, under `state_root`, of the database in
// `database_directory` (a directory path as the file system takes it).
// With `create` the folder is made when it is missing, and refused when it
// would lie inside the database directory. Returns 0, or the failure code of
// canonical_path (the database directory) or create_directories; 75 for a
// folder inside the database directory, or an empty `state_root`. Without
// `create` nothing is made, and a missing folder is no failure: it holds no
// logs.
int find_undo_folder(FileSystem& fs, const std::string& state_root,
                     const std::string& database_directory, bool create, UndoFolder* folder);

// The path of log `number` (1 or more) in the folder.
std::string undo_log_path(const UndoFolder& folder, long number);

// The number of the last log in the folder: logs are numbered 1, 2, ... up
// to the first that is missing. 0 when there is none. Opens each for
// reading, writing nothing.
long last_undo_log(FileSystem& fs, const UndoFolder& folder);

}  // namespace plaxel

#endif  // PLAXEL_DATABASE_UNDO_FOLDER_H_
