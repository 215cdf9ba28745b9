// `plaxel-db undo`: takes back the newest repair of a database that is not
// undone yet, byte for byte, from its undo log.
//
// Before anything is written, every record the repair wrote must still hold
// what it wrote, the words it added must still be the last records of their
// file, and no place or link outside the repair may name them; otherwise
// the undo is refused, naming the first record that differs, and nothing
// changes. A repair that was stopped in mid-pass is undone as far as it
// went: its last logged record may or may not have been written.
//
// The undo holds the database's lock (INDIV2.DAT open for writing) and
// opens every file it writes before the first write. It marks the log
// before it restores anything and again when it is done, so an undo that is
// stopped half-way is finished by the next one: a record may then hold what
// the repair wrote or what it held before.
#ifndef PLAXEL_UNDO_REPAIR_UNDO_H_
#define PLAXEL_UNDO_REPAIR_UNDO_H_

#include <ostream>
#include <string>

#include "platform/file_system.h"
#include "platform/state_directory.h"

namespace plaxel {

// What undo_newest_repair returns, as plaxel-db's exit status.
inline constexpr int kUndoStatusDone = 0;     // undone, or shown
inline constexpr int kUndoStatusRefused = 1;  // nothing changed: see the message
inline constexpr int kUndoStatusFailed = 2;   // a file could not be read or written

// Undoes the newest repair recorded under `state` for the database in the
// host directory `directory` and not undone yet (an interrupted one too),
// unless a log on the way down to it cannot be trusted (missing, damaged,
// another database's, or its repair still running): then nothing is written
// and the message names the log and what is wrong. What it did goes to
// `out`, why it did not to `err`. With `dry_run` nothing is written: the
// places the undo would put back are shown as `plaxel-db diff` shows them
// (the database now against the database undone).
// Returns the exit status: 0 undone (or shown); 1 refused (nothing to undo,
// the database changed since, a log that cannot be trusted); 2 a file could
// not be read or written, or the database is held by another program. With
// 2 after the first write the undo is left for the next one to finish, and
// the message says so.
int undo_newest_repair(FileSystem& fs, const StateDirectory& state, const std::string& directory,
                       bool dry_run, std::ostream& out, std::ostream& err);

}  // namespace plaxel

#endif  // PLAXEL_UNDO_REPAIR_UNDO_H_
