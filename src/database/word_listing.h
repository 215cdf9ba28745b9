// WordListing: the words of a database's name file with how many places
// hold each at each level, the view that shows which words stand where.
#ifndef PLAXEL_DATABASE_WORD_LISTING_H_
#define PLAXEL_DATABASE_WORD_LISTING_H_

#include <array>
#include <ostream>
#include <vector>

#include "database/database_snapshot.h"
#include "database/record_layout.h"

namespace plaxel {

// For each name number (index 0 unused, then 1 to the word count), how many
// places of individuals and marriages hold it at levels 1 to 4. Levels
// that lead past the last word are not counted.
std::vector<std::array<long, kPlaceLevels>> count_word_uses(const DatabaseSnapshot& db);

// Writes one line per record of the name file after its header, in record
// order: the name number, the word as UTF-8 and the four counts, separated
// by tabs. With `used_only`, words that no place holds are left out.
void write_word_listing(std::ostream& out, const DatabaseSnapshot& db, bool used_only);

}  // namespace plaxel

#endif  // PLAXEL_DATABASE_WORD_LISTING_H_
