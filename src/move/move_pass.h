// The move pass: applies a resolved MoveRequest to every place of INDIV2.DAT
// and then MARR2.DAT, reading and writing each record once.
#ifndef PLAXEL_MOVE_MOVE_PASS_H_
#define PLAXEL_MOVE_MOVE_PASS_H_

#include "console/console_screen.h"
#include "database/database.h"
#include "move/move_request.h"

namespace plaxel {

namespace stmt {
inline constexpr int kMoveReopenIndividuals = 2720;
inline constexpr int kMoveReadRecord = 3080;
inline constexpr int kMoveRule = 3440;
inline constexpr int kMoveWriteRecord = 3840;
inline constexpr int kMoveCloseFile = 3960;
inline constexpr int kMoveOpenMarriages = 4080;
inline constexpr int kMoveFlushNameFile = 4120;
}  // namespace stmt

// Applies the move rule of `pair` to the PlaceField beginning at `place` in
// the buffer of `file`: when the from level holds the pair's from word and the
// to level is empty (or is the same level), the from level is cleared and the
// to level receives the to word. A pair whose from word was not found changes
// nothing. Only the buffer changes. Offsets that are not those of levels 1 to
// 4 throw Failure (illegal function call, statement kMoveRule) before any byte
// is read.
void apply_move_rule(RecordFile& file, int place, const MoveRequest& request, const MovePair& pair);

// Reopens INDIV2.DAT as file 1, clears the screen for the progress screen,
// then gets, changes and puts back every record from record 2 on, first of
// INDIV2.DAT (the event places that are not excluded) and then of MARR2.DAT
// (the marriage place), showing each record number minus 1. When no pair can
// match, each file stops after its first data record. Ends with file 1 closed
// and file 2, when open, flushed and still open. Failures of file access
// throw Failure with the statement of the failing step.
void run_move_pass(Database& db, ConsoleScreen& console, const MoveRequest& request);

}  // namespace plaxel

#endif  // PLAXEL_MOVE_MOVE_PASS_H_
