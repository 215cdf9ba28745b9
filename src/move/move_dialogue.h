// The move dialogue: levels, event exclusions and up to ten pairs of words,
// asked below the main menu.
#ifndef PLAXEL_MOVE_MOVE_DIALOGUE_H_
#define PLAXEL_MOVE_MOVE_DIALOGUE_H_

#include "console/console_screen.h"
#include "move/move_request.h"

namespace plaxel {

// Asks the questions at the cursor and returns a fresh request; record
// numbers and missing_from_count are left for name resolution.
MoveRequest run_move_dialogue(ConsoleScreen& console);

}  // namespace plaxel

#endif  // PLAXEL_MOVE_MOVE_DIALOGUE_H_
