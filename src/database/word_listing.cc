/*
 * Tallies, for each name number, the places that hold it at each level, and prints the tallies as
 * a tab-separated table.
 */
#include "database/word_listing.h"

#include "database/place_listing.h"

namespace plaxel {

std::vector<std::array<long, kPlaceLevels>> count_word_uses(const DatabaseSnapshot& db) {
  // The first record is the header, so 6 records make 5 words; an empty file gives 0, not -1.
  const long words = db.names.record_count() > 1 ? db.names.record_count() - 1 : 0;
  std::vector<std::array<long, kPlaceLevels>> uses(static_cast<std::size_t>(words) + 1);
  for (const PlaceEntry& place : collect_places(db, false)) {
    for (std::size_t level = 0; level < kPlaceLevels; ++level) {
      const unsigned n = place.levels[level];
      // Skips 0 and numbers past the last word, which would index outside `uses`.
      if (n >= 1 && n < uses.size()) ++uses[n][level];
    }
  }
  return uses;
}

void write_word_listing(std::ostream& out, const DatabaseSnapshot& db, bool used_only) {
  const auto uses = count_word_uses(db);
  for (std::size_t n = 1; n < uses.size(); ++n) {
    const auto& at = uses[n];
    if (used_only && at[0] == 0 && at[1] == 0 && at[2] == 0 && at[3] == 0) continue;
    // Name n is stored in record n + 1, after the header.
    out << n << '\t' << display_text(db.stored_text(static_cast<long>(n) + 1));
    for (long count : at) out << '\t' << count;
    out << '\n';
  }
}

}  // namespace plaxel
