// The plaxel-db program: sees, checks and compares databases, repairs them
// from the command line with the dialogue's own passes, lists the repairs
// recorded for one and undoes them.
//
//   plaxel-db places [--all] DIR
//   plaxel-db check DIR
//   plaxel-db diff OLD_DIR NEW_DIR
//   plaxel-db words DIR [--used]
//   plaxel-db move DIR FROM,TO PAIR... [--exclude EVENTS] [--dry-run]
//   plaxel-db county DIR CITY COUNTY STATE --level 2|3 [--policy P] [--dry-run]
//   plaxel-db apply DIR FILE [--dry-run]
//   plaxel-db history DIR
//   plaxel-db undo DIR [--dry-run]
//   plaxel-db --help
//   plaxel-db --version
//
// Options stand anywhere after the command's name; "--" ends them, so that a
// directory or a word after it may start with a dash. An empty directory,
// one that is not there and a file in a directory's place are refused by
// every command, in the same words.
//
// The reading commands open every file for reading only, under the shared
// lock (OpenMode::kReadShared), so a database that another program holds for
// writing is refused, not read half repaired; the repairs and undo hold it
// as plaxel does (see repair_runner.h, repair_undo.h). A Failure ends the
// command it happens in, with a one-line message on `err` that names the
// directory or file (and, in a pass, the record): the reading commands and
// the repairs each catch it in one place, and a repair stopped in its pass
// first prints what it changed (RepairRunner::write_stop).
#ifndef PLAXEL_TOOLS_PLAXEL_DB_DATABASE_TOOL_H_
#define PLAXEL_TOOLS_PLAXEL_DB_DATABASE_TOOL_H_

#include <ostream>
#include <string>
#include <vector>

#include "platform/failure.h"  // failure_text, for the commands' messages
#include "platform/file_system.h"
#include "platform/state_directory.h"

namespace plaxel {

class QuestionSource;

// Exit statuses.
inline constexpr int kToolOk = 0;
inline constexpr int kToolUnsound = 1;  // check found something wrong
inline constexpr int kToolRefused = 1;  // a repair or an undo refused while running
inline constexpr int kToolError = 2;    // a file could not be read or written, or a wrong command

// Runs the program on `args`, the words after the program's name, writing
// results to `out` and errors to `err`, and returns the exit status.
// The county query of --policy ask is asked on the controlling terminal.
int run_database_tool(const std::vector<std::string>& args, FileSystem& fs, std::ostream& out,
                      std::ostream& err);
// As above, with the repairs' undo logs under `state_directory` instead of
// the state folder of the program's environment (platform/state_directory.h).
int run_database_tool(const std::vector<std::string>& args, FileSystem& fs, std::ostream& out,
                      std::ostream& err, const StateDirectory& state_directory);
// As above, also asking the county query through `questions`.
int run_database_tool(const std::vector<std::string>& args, FileSystem& fs, std::ostream& out,
                      std::ostream& err, QuestionSource& questions,
                      const StateDirectory& state_directory);

// The text of --help.
const char* database_tool_help();

}  // namespace plaxel

#endif  // PLAXEL_TOOLS_PLAXEL_DB_DATABASE_TOOL_H_
