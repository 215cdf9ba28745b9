#include "database/name_resolution.h"

#include <set>

#include "database/name_tree.h"
#include "database/record_layout.h"
#include "platform/failure.h"

namespace plaxel {

NamePlan plan_names(RecordFile& names, std::span<const NameLookup> lookups, int check_statement) {
  NameTree tree(names);
  NamePlan plan;
  plan.records.assign(lookups.size(), 0);
  // Words to add, by normalised name: a second lookup of one finds the first's.
  std::set<std::string> adding;
  long room = -1;  // words the file can still take; looked up at the first addition
  for (std::size_t i = 0; i < lookups.size(); ++i) {
    const NameLookup& lookup = lookups[i];
    NameSearchResult where =
        tree.find(lookup.word, lookup.skip_leading_blanks, lookup.find_statement);
    auto stop = [&](ResolutionStop why) {
      plan.stop = why;
      plan.stopped_at = i;
      return plan;
    };
    if (where.damaged) return stop(ResolutionStop::kDamaged);
    if (where.found_record != 0) {
      plan.records[i] = where.found_record;
      continue;
    }
    if (lookup.missing == MissingWord::kReport) continue;
    if (lookup.missing == MissingWord::kStop) return stop(ResolutionStop::kMissing);
    // The dialogues cut these words to 16 bytes; a longer one would make the
    // insertion fail half-way through a request, so it fails here instead.
    if (lookup.word.size() > static_cast<std::size_t>(kMaxWordLength))
      throw Failure(code::kIllegalFunctionCall, lookup.insert_statement);
    if (!adding.insert(normalised_name(lookup.word)).second) continue;
    if (room < 0) room = kMaxNameNumber - tree.word_count(lookup.insert_statement);
    if (static_cast<long>(adding.size()) > room) return stop(ResolutionStop::kFull);
    plan.additions.push_back(i);
  }
  if (!plan.additions.empty()) {
    if (!tree.well_formed(check_statement)) {
      plan.stop = ResolutionStop::kDamaged;
      plan.stopped_at = plan.additions.front();
      return plan;
    }
    plan.first_new_record = names.record_count(check_statement) + 1;
  }
  return plan;
}

void add_planned_names(RecordFile& names, std::span<const NameLookup> lookups, NamePlan& plan) {
  if (plan.stopped() || plan.additions.empty()) return;
  NameTree tree(names);
  // Each word is searched again: an earlier addition may be its parent now,
  // and a later lookup of the same word finds the record just added.
  for (std::size_t i = plan.additions.front(); i < lookups.size(); ++i) {
    const NameLookup& lookup = lookups[i];
    if (plan.records[i] != 0 || lookup.missing != MissingWord::kAdd) continue;
    NameSearchResult where =
        tree.find(lookup.word, lookup.skip_leading_blanks, lookup.find_statement);
    if (where.found_record == 0)
      where.found_record = tree.insert(lookup.word, where, lookup.insert_statement);
    // The plan saw room and a sound tree, and nothing else writes the file.
    if (where.found_record == 0) throw Failure(code::kIllegalFunctionCall, lookup.insert_statement);
    plan.records[i] = where.found_record;
  }
}

}  // namespace plaxel
