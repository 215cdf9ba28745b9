// The repairs recorded for a database: the undo logs in its folder under the
// state folder (database/undo_folder.h), read back, and `plaxel-db history`.
#ifndef PLAXEL_TOOLS_PLAXEL_DB_REPAIR_HISTORY_H_
#define PLAXEL_TOOLS_PLAXEL_DB_REPAIR_HISTORY_H_

#include <cstdint>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "database/undo_folder.h"
#include "database/undo_log.h"
#include "platform/file_system.h"

namespace plaxel {

struct RecordedRepair {
  long number = 0;   // of its log in the folder, from 1
  std::string path;  // the log file
  UndoLogContents log;
};

enum class RepairState {
  kComplete,         // the pass ended
  kInterrupted,      // stopped in mid-repair (a kill, a full disk, a crash)
  kUndone,           // undone, every record put back
  kUndoInterrupted,  // an undo began and did not end; the next undo ends it
};

RepairState state_of(const UndoLogContents& log);
const char* state_name(RepairState state);  // "complete", "interrupted", ...

struct RepairCounts {
  // Records changed, per file in the order first written; records added at
  // a file's end are not counted here.
  std::vector<std::pair<std::string, long>> changed;
  long words_added = 0;  // records added at the end of NAME2.DAT
};

RepairCounts count_changes(const UndoLogContents& log);

// Reads the logs of the database in the host directory `directory` under
// `state_root`, oldest first, into *repairs. Logs that hold no repair (empty
// ones) and logs of another database are left out. Nothing is created.
// Returns 0, or the failure code of the file system: finding the database
// directory's canonical path, or reading a log.
int read_recorded_repairs(FileSystem& fs, const std::string& state_root,
                          const std::string& directory, std::vector<RecordedRepair>* repairs);

// `seconds` since 1970 as local time, "2024-06-11 14:03".
std::string local_time_text(std::int64_t seconds);

// A repair as undo names it: "3 (plaxel, 2024-06-11 14:03: move 3,4
// USA,USA)".
std::string repair_title(const RecordedRepair& repair);

// One line per repair, newest first, separated by tabs: the number, the
// time, the program, the request, the records changed per file
// ("INDIV2.DAT 412, MARR2.DAT 37"), the words added and the state.
void write_history(std::ostream& out, const std::vector<RecordedRepair>& repairs);

}  // namespace plaxel

#endif  // PLAXEL_TOOLS_PLAXEL_DB_REPAIR_HISTORY_H_
