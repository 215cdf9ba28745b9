// The words of a move request in the name file: every word to move is looked
// up first, and each missing one is reported and its pair dropped; then the
// words to enter of the remaining pairs are found, or added as typed.
#ifndef PLAXEL_MOVE_MOVE_NAMES_H_
#define PLAXEL_MOVE_MOVE_NAMES_H_

#include <vector>

#include "console/console_screen.h"
#include "database/name_resolution.h"
#include "database/record_file.h"
#include "move/move_request.h"

namespace plaxel {

namespace stmt {
inline constexpr int kOpenNameFile = 1960;
inline constexpr int kFindFromWord = 2000;
inline constexpr int kFindToWord = 2040;
inline constexpr int kInsertToWord = 2080;
inline constexpr int kMoveAbandonClose = 2120;
inline constexpr int kMoveCheckLinks = 2160;
inline constexpr int kMoveScanLevels = 2200;
}  // namespace stmt

// A move request's words, planned against the name file open as `names`.
struct MoveNames {
  NamePlan plan;                   // of the words to enter
  std::vector<NameLookup> lookup;  // the plan's lookups, one per pair that goes on
  std::vector<int> pair_of;        // the pair (0-based) of each lookup
  std::string stopped_word;        // the word that stopped the plan, as typed
};

// Looks up every from word (stored leading blanks skipped) and writes, for
// each missing one, its normalised name and " not found. " as a row on
// `console`; sets from_record and missing_from_count. Then plans the to words
// of the pairs whose from word was found. Writes nothing to the file.
MoveNames plan_move_names(RecordFile& names, ConsoleScreen& console, MoveRequest& request);

// Adds the planned words and sets to_record of every pair that goes on.
void add_move_names(RecordFile& names, MoveNames& planned, MoveRequest& request);

}  // namespace plaxel

#endif  // PLAXEL_MOVE_MOVE_NAMES_H_
