// The state of one run of the program: the console, the file system, the flow
// state (the data directory) and the two open files.
#ifndef PLAXEL_FLOW_SESSION_H_
#define PLAXEL_FLOW_SESSION_H_

#include <string>
#include <string_view>

#include "console/console_screen.h"
#include "database/record_file.h"
#include "platform/file_system.h"

namespace plaxel {

// The states of the flow; each handler returns the next one.
enum class Next {
  kBanner,
  kDirectoryPrompt,
  kOpenDatabase,
  kReopenDatabase,  // "S" at the completion prompt: no existence test
  kMainMenu,
  kMoveRepair,
  kCountyRepair,
  kCompletionPrompt,
  kNewOrSame,
  kEnd,
};

struct Session {
  Session(ConsoleScreen& screen, FileSystem& files) : console(screen), fs(files) {}

  ConsoleScreen& console;
  FileSystem& fs;

  // Flow state: lives for the whole program, emptied only by a reset.
  // Which repair runs is the flow's state itself (kMoveRepair or
  // kCountyRepair), so name resolution knows it from the request it is given
  // and needs no flag that could be left behind from the last run.
  std::string data_directory;  // as typed, ending in a backslash once accepted

  int exit_status = 0;  // what the program returns when the flow ends

  RecordFile file1;  // the record file in hand: INDIV2.DAT, later MARR2.DAT
  RecordFile file2;  // NAME2.DAT

  std::string path_of(std::string_view file_name) const {
    return data_directory + std::string(file_name);
  }

  // Closes files 1 and 2, reporting a failed flush with `statement`.
  void close_files(int statement) {
    file1.close(statement);
    file2.close(statement);
  }
};

}  // namespace plaxel

#endif  // PLAXEL_FLOW_SESSION_H_
