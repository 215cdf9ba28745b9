// The state of one run of the program: the console, the open database (with
// the flow state: the data directory) and what the program will return.
#ifndef PLAXEL_FLOW_SESSION_H_
#define PLAXEL_FLOW_SESSION_H_

#include "console/console_screen.h"
#include "database/database.h"
#include "platform/file_system.h"
#include "platform/state_directory.h"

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
  Session(ConsoleScreen& screen, FileSystem& files) : console(screen), db(files) {}

  ConsoleScreen& console;
  // Which repair runs is the flow's state itself (kMoveRepair or
  // kCountyRepair), so no flag can be left behind from the last run.
  Database db;
  // The state folder, under which each repair keeps the log that lets it be
  // undone; empty: repairs keep none.
  StateDirectory state_directory;

  // Of the repair in hand, for what is said should it be cut short: whether
  // it keeps an undo log, the record writes the log holds (none: the repair
  // changed nothing, and an undo would take back an older one), and the
  // failure code of that log when the log itself failed (0: it did not).
  bool repair_logged = false;
  long logged_writes = 0;
  int log_failure = 0;
  // The failure code that ended the program in a pass, the undo log's aside
  // (0: none), for the line on standard error that says where it stopped.
  int pass_failure = 0;

  // Set by the first directory step and never taken away: from then on an
  // out-of-memory error is a failure like any other.
  bool trap_installed = false;
  int exit_status = 0;  // what the program returns when the flow ends
};

}  // namespace plaxel

#endif  // PLAXEL_FLOW_SESSION_H_
