// PlaceListing: every place of a database's individuals and marriages, with
// its four levels, and the words those levels name, shown as text.
#ifndef PLAXEL_DATABASE_PLACE_LISTING_H_
#define PLAXEL_DATABASE_PLACE_LISTING_H_

#include <array>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "database/database_snapshot.h"
#include "database/name_tree_rules.h"
#include "database/record_layout.h"

namespace plaxel {

// One kind of place: which file holds it, its event tag and where its
// PlaceField begins.
struct PlaceSlot {
  char kind;               // 'I' individual, 'M' marriage
  std::string_view event;  // BIRT, CHR, DEAT, BURI, MARR
  int position;            // 1-based position of the PlaceField
};

inline constexpr PlaceSlot kPlaceSlots[5] = {
    {'I', "BIRT", kBirthPlace},  {'I', "CHR", kChristeningPlace}, {'I', "DEAT", kDeathPlace},
    {'I', "BURI", kBurialPlace}, {'M', "MARR", kMarriagePlace},
};

using PlaceLevels = std::array<unsigned, kPlaceLevels>;  // name numbers, level 1 first

struct PlaceEntry {
  const PlaceSlot* slot;
  long record;  // record number in INDIV2.DAT or MARR2.DAT
  PlaceLevels levels;

  // The RIN or MRIN: the record number minus 1.
  long rin() const { return record - 1; }
  bool empty() const { return levels == PlaceLevels{}; }
};

// The records of `slot`'s file in `db`.
const RecordSnapshot& records_of(const DatabaseSnapshot& db, const PlaceSlot& slot);

// The four levels of `slot`'s place in record n (zeros beyond the end).
PlaceLevels place_levels(const DatabaseSnapshot& db, const PlaceSlot& slot, long record);

// Every place of every data record (records 2 on): individuals first, their
// four events in record order, then marriages. Places whose levels are all 0
// are included only with `include_empty`.
std::vector<PlaceEntry> collect_places(const DatabaseSnapshot& db, bool include_empty);

// A stored text (code page 437 bytes) as UTF-8.
std::string display_text(std::string_view stored);

// `n` and `noun`, with an "s" where n is not 1: "1 word", "3 places".
std::string counted(long n, std::string_view noun);

// What a level's name number leads to in the database's name file.
NameNumberTarget level_target(const DatabaseSnapshot& db, unsigned name_number);

// The word of name number n as UTF-8: empty for 0. Where no stored text can
// say what the level holds, a mark in angle brackets says it instead:
//   <name number N: no word>     N is past the last record of NAME2.DAT
//   <name number N: above 32767> N is no name number
//   <name number N: empty word>  the word of N has no text
// A mark is longer than any stored text (17 characters), so no word can look
// like one.
std::string level_word(const DatabaseSnapshot& db, unsigned name_number);

// The four levels of a place as words (see level_word).
std::array<std::string, kPlaceLevels> place_words(const DatabaseSnapshot& db,
                                                  const PlaceLevels& levels);

// Writes one line per place of collect_places: kind, RIN or MRIN, event and
// the four level words, separated by tabs.
void write_place_listing(std::ostream& out, const DatabaseSnapshot& db, bool include_empty);

}  // namespace plaxel

#endif  // PLAXEL_DATABASE_PLACE_LISTING_H_
