// DatabaseDiff: what differs between two copies of a database, in words: the
// places whose words changed, the words the name file gained, and how many
// places of each event changed.
//
// Places are paired by file, record number and event, and compared by the
// words their four levels show (see level_word), not by name numbers, so a
// place that names the same words through other records is unchanged.
#ifndef PLAXEL_TOOLS_PLAXEL_DB_DATABASE_DIFF_H_
#define PLAXEL_TOOLS_PLAXEL_DB_DATABASE_DIFF_H_

#include <array>
#include <ostream>
#include <string>
#include <vector>

#include "tools/plaxel_db/database_snapshot.h"
#include "tools/plaxel_db/place_listing.h"

namespace plaxel {

struct PlaceChange {
  const PlaceSlot* slot;
  long record;
  std::string old_place;  // levels joined by ", ", trailing empty levels dropped
  std::string new_place;
};

struct AddedWord {
  unsigned name_number;  // in the new name file
  std::string word;      // UTF-8
};

struct DatabaseDiff {
  std::vector<PlaceChange> changes;  // individuals first, in record and event order
  std::vector<AddedWord> added_words;
  std::array<long, 5> changes_per_slot{};  // indexed like kPlaceSlots
  // Record counts, reported when a file gained or lost records.
  std::array<long, 3> old_records{};  // INDIV2.DAT, MARR2.DAT, NAME2.DAT
  std::array<long, 3> new_records{};
};

// A place's words as one text: "Springfield, , Illinois".
std::string joined_place(const std::array<std::string, kPlaceLevels>& words);

// Compares every place of the two databases; a record that only one of them
// has counts as a record of empty places in the other. A word is added when
// the new name file holds its stored text more often than the old one.
DatabaseDiff diff_databases(const DatabaseSnapshot& old_db, const DatabaseSnapshot& new_db);

// Writes the changed places ("I 12 BIRT  old -> new"), a line for each
// record file whose record count changed, the added words with their name numbers, and
// the count of changed places per event.
void write_diff(std::ostream& out, const DatabaseDiff& diff);

}  // namespace plaxel

#endif  // PLAXEL_TOOLS_PLAXEL_DB_DATABASE_DIFF_H_
