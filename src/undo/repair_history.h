// The repairs recorded for a database: the undo logs in its folder under the
// state folder (undo/undo_folder.h), read back, and `plaxel-db history`.
#ifndef PLAXEL_UNDO_REPAIR_HISTORY_H_
#define PLAXEL_UNDO_REPAIR_HISTORY_H_

#include <cstdint>
#include <ostream>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "platform/file_system.h"
#include "platform/state_directory.h"
#include "undo/undo_folder.h"
#include "undo/undo_log.h"

namespace plaxel {

// One number given to a repair, and what its log says.
struct RecordedRepair {
  long number = 0;       // of its log in the folder, from 1
  std::string path;      // the log file
  bool missing = false;  // no log of that number is there: removed or renamed
  bool running = false;  // the program making it holds its log now
  bool foreign = false;  // the log names another database
  UndoLogContents log;
};

enum class RepairState {
  kComplete,         // the pass ended
  kInterrupted,      // stopped in mid-repair (a kill, a full disk, a crash)
  kRunning,          // being made now: its program holds the log
  kUndone,           // undone, every record put back
  kUndoInterrupted,  // an undo began and did not end; the next undo ends it
  kDamaged,          // its log has been changed since and cannot be trusted
  kMissing,          // its log is gone
  kForeign,          // its log is another database's
};

RepairState state_of(const UndoLogContents& log);
RepairState state_of(const RecordedRepair& repair);
const char* state_name(RepairState state);  // "complete", "interrupted", ...

struct RepairCounts {
  // Records changed, per file in the order first written; records added at
  // a file's end are not counted here.
  std::vector<std::pair<std::string, long>> changed;
  long words_added = 0;  // records added at the end of NAME2.DAT
};

// What `writes` changed, each record counted once.
RepairCounts count_changes(std::span<const LoggedWrite> writes);

// The logs of the database in the host directory `directory`, found by
// find_undo_folder under `state`; nothing is created. On success sets
// *folder and *numbers (no logs where there is no folder yet).
StateProblem find_recorded_repairs(FileSystem& fs, const StateDirectory& state,
                                   const std::string& directory, UndoFolder* folder,
                                   UndoLogNumbers* numbers);

// Reads the repair numbered `number` of `folder`: missing, or its log read
// whole (a log that holds nothing reads as such: !log.holds_repair()).
// Returns 0, or the failure code of reading the log.
int read_recorded_repair(FileSystem& fs, const UndoFolder& folder, const UndoLogNumbers& numbers,
                         long number, RecordedRepair* repair);

// Every number given for the database, oldest first, into *repairs: those
// whose log holds nothing are left out, missing ones are kept.
StateProblem read_recorded_repairs(FileSystem& fs, const StateDirectory& state,
                                   const std::string& directory,
                                   std::vector<RecordedRepair>* repairs);

// `seconds` since 1970 as local time, "2024-06-11 14:03".
std::string local_time_text(std::int64_t seconds);

// A repair as undo names it: "3 (plaxel, 2024-06-11 14:03: move 3,4
// USA,USA)"; one without a readable header by its number alone.
std::string repair_title(const RecordedRepair& repair);

// What is wrong with a repair's log that undo cannot go past, or the empty
// text: missing, damaged, another database's, running.
std::string log_trouble(const RecordedRepair& repair);

// One line per repair, newest first, separated by tabs: the number, the
// time, the program, the request, the records changed per file
// ("INDIV2.DAT 412, MARR2.DAT 37"), the words added and the state (for a
// damaged, missing or foreign log with what is wrong, in brackets). A repair
// that is a list (plaxel-db apply) has its requests beneath it, a row each,
// in the request's column after two blanks, the other columns empty.
void write_history(std::ostream& out, const std::vector<RecordedRepair>& repairs);

}  // namespace plaxel

#endif  // PLAXEL_UNDO_REPAIR_HISTORY_H_
