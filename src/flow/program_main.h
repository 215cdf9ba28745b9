// The whole program around the flow: the terminal it was given, the way out
// and what is said on standard error once the terminal is restored.
#ifndef PLAXEL_FLOW_PROGRAM_MAIN_H_
#define PLAXEL_FLOW_PROGRAM_MAIN_H_

#include <memory>
#include <ostream>
#include <string>

#include "platform/console_backend.h"
#include "platform/file_system.h"
#include "platform/state_directory.h"

namespace plaxel {

// Runs the program on `terminal` and `files` and returns its exit status
// (run_program's). The terminal is let go (restored) before anything is
// written to `err`: then a repair cut short by a signal is reported in one
// line naming the file and record it had reached and whether (and how)
// plaxel-db undo takes it back; one stopped by a failure of its undo log in
// one line naming the state folder and the reason, and where the pass had
// got to; and an exception that is
// no failure (out of memory before the trap, anything unforeseen) in one
// line, with status 1. Repairs keep their undo logs under
// `state_directory` (none when it is empty).
int run_main(std::unique_ptr<ConsoleBackend> terminal, FileSystem& files, std::ostream& err,
             const StateDirectory& state_directory = {});

}  // namespace plaxel

#endif  // PLAXEL_FLOW_PROGRAM_MAIN_H_
