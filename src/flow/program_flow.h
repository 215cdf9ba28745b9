// The program's main flow: banner, directory prompt, existence test, main
// menu, the two repairs and the completion prompt, run as a loop over states
// so that any number of runs in a row keeps the stack flat. Every Failure
// thrown by a step reaches the error trap here and nowhere else.
#ifndef PLAXEL_FLOW_PROGRAM_FLOW_H_
#define PLAXEL_FLOW_PROGRAM_FLOW_H_

#include "flow/session.h"

namespace plaxel {

namespace stmt {
inline constexpr int kExistenceTest = 640;  // the trap keys on it: no other step has it
inline constexpr int kOpenIndividuals = 720;
inline constexpr int kCheckFiles = 760;  // MARR2.DAT and NAME2.DAT can be written
inline constexpr int kMenuQuit = 880;
inline constexpr int kCompletionClose = 4200;
}  // namespace stmt

// Runs the program from the banner until it ends, and returns its exit
// status: 0 for every end the dialogue describes, 128 + the signal number for
// an end asked for from outside (a termination signal, Ctrl+C where no line
// input takes it). Whichever way it ends, also by an exception that is not a
// failure (which passes through), the files are closed and the last frame is
// shown. Once the trap is installed an out-of-memory error is a failure
// (code 7) like any other.
int run_program(Session& session);

// Closes files 1 and 2 and empties the flow state.
void reset_flow_state(Session& session);

Next show_banner(Session& session);
Next ask_data_directory(Session& session);
Next open_database(Session& session);
Next reopen_database(Session& session);
Next show_main_menu(Session& session);
Next run_move_repair(Session& session);
Next run_county_repair(Session& session);
Next run_completion_prompt(Session& session);
Next ask_new_or_same(Session& session);

}  // namespace plaxel

#endif  // PLAXEL_FLOW_PROGRAM_FLOW_H_
