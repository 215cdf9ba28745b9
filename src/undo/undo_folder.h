// Where the undo logs of a database are kept: a folder of its own under the
// state folder (platform/state_directory.h), named after the canonical path
// of the database directory, so that every way of typing the directory
// leads to the same logs, and two directories to two folders. Nothing is
// ever kept in the database's directory.
//
// The folder holds the logs of the database's repairs, numbered from 1 in
// the order the repairs began, and the counter of the numbers given
// (undo_log_format.h names them).
#ifndef PLAXEL_UNDO_UNDO_FOLDER_H_
#define PLAXEL_UNDO_UNDO_FOLDER_H_

#include <string>
#include <vector>

#include "platform/file_system.h"
#include "platform/state_directory.h"

namespace plaxel {

struct UndoFolder {
  std::string path;      // the folder
  std::string database;  // the canonical path of the database directory
};

// Why a folder or a log cannot be had: a failure code, and a text that
// names what it concerns and why ("/home/a/.local/state/plaxel: the disk is
// read-only"). No code: no problem.
struct StateProblem {
  int code = 0;
  std::string text;
  explicit operator bool() const { return code != 0; }
};

// The folder name for the database whose directory has the canonical path
// `database`: its last name, with every byte that is not a letter, digit,
// '.', '-' or '_' made '_' and cut to 40 bytes, then '-' and 16 hex digits
// of a 64-bit hash (FNV-1a) of the whole path (a trailing separator left
// out).
std::string undo_folder_name(const std::string& database);

// The one way every command finds the folder, under the state folder
// `state`, of the database in `database_directory` (a directory path as the
// file system takes it). With `create` the folder is made when it is
// missing; it is refused, with nothing made, when it would lie inside the
// database directory or below a base that is not there (state.base, the
// home folder). Without `create` nothing is made, and a missing folder is
// no problem: it holds no logs.
StateProblem find_undo_folder(FileSystem& fs, const StateDirectory& state,
                              const std::string& database_directory, bool create,
                              UndoFolder* folder);

// The path of log `number` (1 or more) in the folder.
std::string undo_log_path(const UndoFolder& folder, long number);

// The logs of a folder: the numbers of those there, and the highest number
// ever given to a repair (the counter's, or the highest log's where that is
// higher or the counter is missing).
struct UndoLogNumbers {
  std::vector<long> present;  // ascending
  long last = 0;
};

// Lists the folder once. A missing folder has no logs. Returns 0 or the
// failure code of the listing.
int list_undo_logs(FileSystem& fs, const UndoFolder& folder, UndoLogNumbers* numbers);

// The counter: the highest number given to a repair, 0 when there is no
// counter (or it cannot be read).
long read_undo_counter(FileSystem& fs, const UndoFolder& folder);
// Sets the counter to `number`; returns 0 or the failure code.
int write_undo_counter(FileSystem& fs, const UndoFolder& folder, long number);

// The words for a failure code of the state folder at `path`, telling a
// disk that takes no writes from permissions that refuse them.
std::string state_failure_text(FileSystem& fs, const std::string& path, int failure_code);

}  // namespace plaxel

#endif  // PLAXEL_UNDO_UNDO_FOLDER_H_
