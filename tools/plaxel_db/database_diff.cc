/*
 * Compares two snapshots of a database and prints what differs. diff_databases collects the record
 * counts, the changed places and the added words, and write_diff prints from that result alone,
 * without going back to the snapshots. Places are compared as words, not as the numbers stored in
 * the records.
 */
#include "tools/plaxel_db/database_diff.h"

#include <algorithm>
#include <iterator>
#include <map>

namespace plaxel {

// Drops empty levels at the end only; an empty one in the middle keeps its position. "Boston", "",
// "USA" and then empty levels give "Boston, , USA", and all levels empty give an empty string.
std::string joined_place(const std::array<std::string, kPlaceLevels>& words) {
  int kept = kPlaceLevels;
  while (kept > 0 && words[static_cast<std::size_t>(kept - 1)].empty()) --kept;
  std::string place;
  for (int i = 0; i < kept; ++i) {
    if (i > 0) place += ", ";
    place += words[static_cast<std::size_t>(i)];
  }
  return place;
}

DatabaseDiff diff_databases(const DatabaseSnapshot& old_db, const DatabaseSnapshot& new_db) {
  DatabaseDiff diff;
  const RecordSnapshot* old_files[3] = {&old_db.individuals, &old_db.marriages, &old_db.names};
  const RecordSnapshot* new_files[3] = {&new_db.individuals, &new_db.marriages, &new_db.names};
  for (int f = 0; f < 3; ++f) {
    diff.old_records[f] = old_files[f]->record_count();
    diff.new_records[f] = new_files[f]->record_count();
  }

  for (char kind : {'I', 'M'}) {
    // The larger count is the bound, so records that only one of the databases has are visited
    // too.
    long last = kind == 'M' ? std::max(diff.old_records[1], diff.new_records[1])
                            : std::max(diff.old_records[0], diff.new_records[0]);
    // Starts at record 2, which is shown as number 1.
    for (long record = 2; record <= last; ++record) {
      for (std::size_t s = 0; s < std::size(kPlaceSlots); ++s) {
        const PlaceSlot& slot = kPlaceSlots[s];
        if (slot.kind != kind) continue;
        // Each side's levels are looked up in its own database, so a place that points to another
        // name record with the same text is no change.
        auto old_words = place_words(old_db, place_levels(old_db, slot, record));
        auto new_words = place_words(new_db, place_levels(new_db, slot, record));
        if (old_words == new_words) continue;
        diff.changes.push_back({&slot, record, joined_place(old_words), joined_place(new_words)});
        ++diff.changes_per_slot[s];
      }
    }
  }

  // Counts how often each text occurs, so that duplicates are matched one for one. With "USA" once
  // in the old file and twice in the new, the first uses up the count and the second is listed as
  // added. Words found only in the old file are not reported.
  std::map<std::string, long> old_texts;
  for (long r = 2; r <= old_db.names.record_count(); ++r) ++old_texts[old_db.stored_text(r)];
  for (long r = 2; r <= new_db.names.record_count(); ++r) {
    std::string text = new_db.stored_text(r);
    auto it = old_texts.find(text);
    if (it != old_texts.end() && it->second > 0) {
      --it->second;
      continue;
    }
    diff.added_words.push_back({static_cast<unsigned>(r - 1), display_text(text)});
  }
  return diff;
}

void write_diff(std::ostream& out, const DatabaseDiff& diff) {
  for (const PlaceChange& change : diff.changes) {
    out << change.slot->kind << ' ' << change.record - 1 << ' ' << change.slot->event << "  "
        << change.old_place << " -> " << change.new_place << '\n';
  }
  // A repair never adds or drops records; the name file's growth is shown
  // as its added words.
  const char* files[2] = {kIndividualFileName, kMarriageFileName};
  for (int f = 0; f < 2; ++f) {
    if (diff.old_records[f] != diff.new_records[f])
      out << files[f] << " records: " << diff.old_records[f] << " -> " << diff.new_records[f]
          << '\n';
  }
  out << "Words added to NAME2.DAT: " << diff.added_words.size() << '\n';
  for (const AddedWord& added : diff.added_words)
    out << "  " << added.name_number << ' ' << added.word << '\n';
  // Slots without changes are printed as well, with a count of 0.
  out << "Changed places:";
  long total = 0;
  for (std::size_t s = 0; s < std::size(kPlaceSlots); ++s) {
    out << (s == 0 ? " " : ", ") << kPlaceSlots[s].event << ' ' << diff.changes_per_slot[s];
    total += diff.changes_per_slot[s];
  }
  out << "; " << total << " in all\n";
}

}  // namespace plaxel
