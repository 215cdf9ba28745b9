// Name resolution: turns words into NAME2.DAT record numbers, adding the ones
// that may be added and are missing. It knows nothing of the requests the
// words come from: each word comes with the rule for when it is missing.
//
// Resolution is planned before anything is written: every word is looked up
// without writing, so that a damaged tree, a file without room, or a word
// that must exist and does not come to light before the first byte changes.
// Only a plan that stops nowhere is then carried out.
#ifndef PLAXEL_DATABASE_NAME_RESOLUTION_H_
#define PLAXEL_DATABASE_NAME_RESOLUTION_H_

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "database/record_file.h"

namespace plaxel {

// What happens when a word is not in the name file.
enum class MissingWord {
  kReport,  // its record is 0; nothing is added and nothing stops
  kStop,    // the resolution stops there; no later word is looked up
  kAdd,     // it is added as a new word, exactly as given (16 bytes at most)
};

struct NameLookup {
  std::string_view word;
  MissingWord missing;
  bool skip_leading_blanks;  // drop blanks at the start of each stored text
  int find_statement;
  int insert_statement;  // for kAdd
};

enum class ResolutionStop {
  kNone,
  kMissing,  // a kStop word is not there
  kDamaged,  // a link of the tree leads outside the file or into a loop
  kFull,     // the file has no name number left for a word to add
};

struct NamePlan {
  ResolutionStop stop = ResolutionStop::kNone;
  std::size_t stopped_at = 0;  // the lookup that stopped the plan
  // One per lookup: the record of a word found; 0 for a word missing (to be
  // added, or reported).
  std::vector<long> records;
  // The lookups whose words are to be added, in order, each word once: a
  // word missing twice (by its normalised name) is added by its first
  // lookup, and the later ones find that record.
  std::vector<std::size_t> additions;
  // The record number the first added word will take; the next ones follow.
  long first_new_record = 0;

  bool stopped() const { return stop != ResolutionStop::kNone; }
};

// Looks up every word of `lookups` in order in the name file open as
// `names`, reading only. Before a plan with additions is accepted, the whole
// tree is walked once (`check_statement`): below a branch that two links
// reach, or where a link past the end would lead, a new word would stand in
// two places, so such damage off every search path stops the plan too.
NamePlan plan_names(RecordFile& names, std::span<const NameLookup> lookups, int check_statement);

// Carries out a plan that did not stop: adds its words, in order, and fills
// in their records (and those of later lookups of the same words).
void add_planned_names(RecordFile& names, std::span<const NameLookup> lookups, NamePlan& plan);

}  // namespace plaxel

#endif  // PLAXEL_DATABASE_NAME_RESOLUTION_H_
