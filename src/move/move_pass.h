// The move pass: applies a resolved MoveRequest to every place of INDIV2.DAT
// and then MARR2.DAT, reading and writing each record once.
#ifndef PLAXEL_MOVE_MOVE_PASS_H_
#define PLAXEL_MOVE_MOVE_PASS_H_

#include "flow/session.h"
#include "move/move_request.h"

namespace plaxel {

// Applies the move rule of `pair` to the PlaceField beginning at `place` in
// the buffer of `file`.
void apply_move_rule(RecordFile& file, int place, const MoveRequest& request,
                     const MovePair& pair);

// Reopens INDIV2.DAT as file 1, shows the progress screen, passes both record
// files and leaves every change on disk. File 2 is left open.
void run_move_pass(Session& session, const MoveRequest& request);

}  // namespace plaxel

#endif  // PLAXEL_MOVE_MOVE_PASS_H_
