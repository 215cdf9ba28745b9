#include "move/move_names.h"

#include <algorithm>

#include "database/name_tree.h"

namespace plaxel {

MoveNames plan_move_names(RecordFile& names, ConsoleScreen& console, MoveRequest& request) {
  MoveNames result;
  const int pairs = std::clamp(request.pair_count, 0, kMaxMovePairs);
  request.missing_from_count = 0;

  // Every from word is looked up before any to word is added, so a from word
  // that only an earlier pair's to word would add is not found.
  std::vector<NameLookup> from;
  for (int i = 0; i < pairs; ++i) {
    from.push_back({request.pairs[static_cast<std::size_t>(i)].from_word, MissingWord::kReport,
                    true, stmt::kFindFromWord, stmt::kFindFromWord});
  }
  NamePlan found = plan_names(names, from, stmt::kMoveCheckLinks);
  // Damage on a search path stops the lookups there; the words looked up
  // before it are reported all the same.
  const int looked_up = found.stopped() ? static_cast<int>(found.stopped_at) : pairs;
  for (int i = 0; i < looked_up; ++i) {
    MovePair& pair = request.pairs[static_cast<std::size_t>(i)];
    pair.from_record = found.records[static_cast<std::size_t>(i)];
    if (pair.from_record == 0) {
      console.print_line(normalised_name(pair.from_word) + " not found. ");
      ++request.missing_from_count;
      continue;
    }
    result.lookup.push_back(
        {pair.to_word, MissingWord::kAdd, false, stmt::kFindToWord, stmt::kInsertToWord});
    result.pair_of.push_back(i);
  }
  if (found.stopped()) {
    result.plan = found;
    result.stopped_word = std::string(from[found.stopped_at].word);
    return result;
  }
  result.plan = plan_names(names, result.lookup, stmt::kMoveCheckLinks);
  if (result.plan.stopped())
    result.stopped_word = std::string(result.lookup[result.plan.stopped_at].word);
  return result;
}

void add_move_names(RecordFile& names, MoveNames& planned, MoveRequest& request) {
  add_planned_names(names, planned.lookup, planned.plan);
  for (std::size_t k = 0; k < planned.pair_of.size(); ++k) {
    request.pairs[static_cast<std::size_t>(planned.pair_of[k])].to_record = planned.plan.records[k];
  }
}

}  // namespace plaxel
