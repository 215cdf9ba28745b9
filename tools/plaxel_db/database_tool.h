// The plaxel-db program: sees, checks and compares databases without
// changing them. Every file is opened for reading only, under the shared
// lock (OpenMode::kReadShared), so a database that another program holds for
// writing is refused, not read half repaired.
//
//   plaxel-db places [--all] DIR
//   plaxel-db check DIR
//   plaxel-db diff OLD_DIR NEW_DIR
//   plaxel-db --help
//   plaxel-db --version
//
// This is the program's one trap: a Failure while reading a database ends the
// command with a one-line message on `err` that names the directory or file.
#ifndef PLAXEL_TOOLS_PLAXEL_DB_DATABASE_TOOL_H_
#define PLAXEL_TOOLS_PLAXEL_DB_DATABASE_TOOL_H_

#include <ostream>
#include <string>
#include <vector>

#include "platform/file_system.h"

namespace plaxel {

// Exit statuses.
inline constexpr int kToolOk = 0;
inline constexpr int kToolUnsound = 1;  // check found something wrong
inline constexpr int kToolError = 2;    // a file could not be read, or a wrong command

// Runs the program on `args`, the words after the program's name, writing
// results to `out` and errors to `err`, and returns the exit status.
int run_database_tool(const std::vector<std::string>& args, FileSystem& fs, std::ostream& out,
                      std::ostream& err);

// The text of --help.
const char* database_tool_help();

}  // namespace plaxel

#endif  // PLAXEL_TOOLS_PLAXEL_DB_DATABASE_TOOL_H_
