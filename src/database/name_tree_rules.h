// The rules of NAME2.DAT's word tree that every reader of the file keeps
// alike: where a name number leads (a link of the tree, a place level), the
// walk of the tree from its root, and the word count in the header. The
// name tree's searches, its check before a word is added, plaxel-db check
// and diff all hold to these, so that no two of them can disagree.
#ifndef PLAXEL_DATABASE_NAME_TREE_RULES_H_
#define PLAXEL_DATABASE_NAME_TREE_RULES_H_

#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "database/name_tree.h"
#include "database/record_layout.h"

namespace plaxel {

// Where a name number leads in a name file of `record_count` records.
enum class NameNumberTarget {
  kNone,              // 0: an empty level, a link to nothing
  kRecord,            // record n + 1 of the file
  kAboveNameNumbers,  // above 32767: no name number at all
  kPastTheEnd,        // a name number whose record the file does not hold
};

constexpr NameNumberTarget name_number_target(unsigned n, long record_count) {
  if (n == 0) return NameNumberTarget::kNone;
  if (n > static_cast<unsigned>(kMaxNameNumber)) return NameNumberTarget::kAboveNameNumbers;
  return static_cast<long>(n) + 1 <= record_count ? NameNumberTarget::kRecord
                                                  : NameNumberTarget::kPastTheEnd;
}

// One record that a walk of the tree reaches: through which link of which
// record (0 for the root), and the records whose words bound it, as the
// order of a search requires (0: no bound on that side).
struct TreeStep {
  long record = 2;
  long from = 0;
  Side side = Side::kLeft;
  long lower = 0;  // its word must be higher than this record's
  long upper = 0;  // and lower than this one's
};

// Walks the tree of a name file of `record_count` records from the root,
// record 2, depth first and the left branch first. `links(record)` gives
// the record's left and right links. The visitor is told of every record
// reached (`reached`), of one reached a second time (`reached_again`: the
// links form a loop or share a branch; it is not walked again) and of a link
// that leads outside the file (`bad_link`); each returns false to stop the
// walk. Returns which records were reached, by record number.
template <class Links, class Visitor>
std::vector<bool> walk_name_tree(long record_count, Links&& links, Visitor& visitor) {
  std::vector<bool> reached(static_cast<std::size_t>(record_count < 2 ? 0 : record_count) + 1,
                            false);
  if (record_count < 2) return reached;
  std::vector<TreeStep> pending{TreeStep{}};
  while (!pending.empty()) {
    const TreeStep step = pending.back();
    pending.pop_back();
    if (reached[static_cast<std::size_t>(step.record)]) {
      if (!visitor.reached_again(step)) break;
      continue;
    }
    reached[static_cast<std::size_t>(step.record)] = true;
    if (!visitor.reached(step)) break;
    const std::pair<unsigned, unsigned> both = links(step.record);
    // Right first, so that the left branch is walked first.
    bool go_on = true;
    for (Side side : {Side::kRight, Side::kLeft}) {
      const unsigned link = side == Side::kLeft ? both.first : both.second;
      const NameNumberTarget target = name_number_target(link, record_count);
      if (target == NameNumberTarget::kNone) continue;
      if (target != NameNumberTarget::kRecord) {
        if (!(go_on = visitor.bad_link(step, side, link, target))) break;
        continue;
      }
      const long next = static_cast<long>(link) + 1;
      pending.push_back(side == Side::kLeft
                            ? TreeStep{next, step.record, side, step.lower, step.record}
                            : TreeStep{next, step.record, side, step.record, step.upper});
    }
    if (!go_on) break;
  }
  return reached;
}

// The word count the header (record 1) of a name file gives: its decimal
// digits from byte 2 on, as stored, leading zeros kept; empty when it holds
// none.
std::string header_count_digits(std::span<const std::uint8_t> header);

// The header as a word insertion leaves it when the file then holds `words`
// words: the count in decimal written from byte 2 over what it held, the
// rest kept.
void write_header_count(std::span<std::uint8_t> header, long words);

}  // namespace plaxel

#endif  // PLAXEL_DATABASE_NAME_TREE_RULES_H_
