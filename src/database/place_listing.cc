/*
 * Lists the places of individuals and marriages from a database snapshot as lines of text. The
 * places are first collected as raw name numbers; each number is then checked against the record
 * count of the name file and turned into its word in UTF-8, or into a mark in angle brackets that
 * says why there is none. The snapshot is only read.
 */
#include "database/place_listing.h"

#include "database/name_tree_rules.h"
#include "platform/cp437.h"

namespace plaxel {

namespace {

// Visits the places of one file (the four events of individuals, or the
// marriage) in every data record of that file.
template <typename Visit>
void for_each_place_of(const DatabaseSnapshot& db, char kind, Visit visit) {
  const RecordSnapshot& records = kind == 'M' ? db.marriages : db.individuals;
  // Record 1 is passed over: the data records start at 2.
  for (long record = 2; record <= records.record_count(); ++record) {
    // Taken by reference because the entry keeps the slot's address; the address of a loop copy
    // would not outlive its turn.
    for (const PlaceSlot& slot : kPlaceSlots) {
      if (slot.kind == kind) visit(PlaceEntry{&slot, record, place_levels(db, slot, record)});
    }
  }
}

}  // namespace

const RecordSnapshot& records_of(const DatabaseSnapshot& db, const PlaceSlot& slot) {
  return slot.kind == 'M' ? db.marriages : db.individuals;
}

PlaceLevels place_levels(const DatabaseSnapshot& db, const PlaceSlot& slot, long record) {
  const RecordSnapshot& records = records_of(db, slot);
  PlaceLevels levels{};
  for (int level = 1; level <= kPlaceLevels; ++level)
    levels[level - 1] = records.uint16_at(record, level_position(slot.position, level));
  return levels;
}

// The order is fixed: individuals by record, then marriages by record, and within a record the
// order of kPlaceSlots.
std::vector<PlaceEntry> collect_places(const DatabaseSnapshot& db, bool include_empty) {
  std::vector<PlaceEntry> places;
  auto keep = [&](const PlaceEntry& entry) {
    if (include_empty || !entry.empty()) places.push_back(entry);
  };
  for_each_place_of(db, 'I', keep);
  for_each_place_of(db, 'M', keep);
  return places;
}

std::string display_text(std::string_view stored) { return cp437_to_utf8(stored); }

std::string counted(long n, std::string_view noun) {
  return std::to_string(n) + " " + std::string(noun) + (n == 1 ? "" : "s");
}

NameNumberTarget level_target(const DatabaseSnapshot& db, unsigned name_number) {
  return name_number_target(name_number, db.names.record_count());
}

// An empty level gives the empty text, so a number that leads to an empty word needs a mark to be
// told from it. In a name file of 10 records, number 10 would be record 11 and gives "<name number
// 10: no word>".
std::string level_word(const DatabaseSnapshot& db, unsigned name_number) {
  auto mark = [&](const char* what) {
    return "<name number " + std::to_string(name_number) + ": " + what + ">";
  };
  switch (level_target(db, name_number)) {
    case NameNumberTarget::kNone:
      return {};
    case NameNumberTarget::kPastTheEnd:
      return mark("no word");
    case NameNumberTarget::kAboveNameNumbers:
      return mark("above 32767");
    case NameNumberTarget::kRecord:
      break;
  }
  std::string stored = db.stored_text(static_cast<long>(name_number) + 1);
  if (stored.empty()) return mark("empty word");
  return display_text(stored);
}

std::array<std::string, kPlaceLevels> place_words(const DatabaseSnapshot& db,
                                                  const PlaceLevels& levels) {
  std::array<std::string, kPlaceLevels> words;
  for (int i = 0; i < kPlaceLevels; ++i) words[i] = level_word(db, levels[i]);
  return words;
}

void write_place_listing(std::ostream& out, const DatabaseSnapshot& db, bool include_empty) {
  for (const PlaceEntry& place : collect_places(db, include_empty)) {
    out << place.slot->kind << '\t' << place.rin() << '\t' << place.slot->event;
    // Empty levels still get their tab, so the lines have equal numbers of columns.
    for (const std::string& word : place_words(db, place.levels)) out << '\t' << word;
    out << '\n';
  }
}

}  // namespace plaxel
