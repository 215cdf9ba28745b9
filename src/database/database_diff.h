// DatabaseDiff: everything that differs between two copies of a database:
// the places whose name numbers or words changed, the words of the name file
// that changed or were added, and every other changed byte, with the bytes a
// word insertion writes told apart from the rest.
//
// Places are paired by file, record number and event. A place is changed
// when one of its four name numbers differs, or when a number leads to a word
// whose text differs; so a level that now names an empty word, or another
// record of the same text, is a change although its words read the same.
// Words are paired by record: a record of both name files whose text differs
// is a changed word, a record of the new file only an added one.
//
// Every byte outside the place levels of the data records is compared too.
// What a word insertion writes (the new record, the link from its parent,
// the word count in the header) is listed apart, so that "only the place
// levels change, and words are added as new leaves" can be read off one diff.
#ifndef PLAXEL_DATABASE_DATABASE_DIFF_H_
#define PLAXEL_DATABASE_DATABASE_DIFF_H_

#include <array>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "database/database_snapshot.h"
#include "database/place_listing.h"

namespace plaxel {

// A place as the diff shows it: its name numbers and the words they lead to
// (see level_word).
struct ShownPlace {
  PlaceLevels numbers{};
  std::array<std::string, kPlaceLevels> words;
};

ShownPlace shown_place(const DatabaseSnapshot& db, const PlaceLevels& levels);

// A place's words as one text: "Springfield, , Illinois"; inner empty levels
// stay, trailing ones are dropped.
std::string joined_place(const std::array<std::string, kPlaceLevels>& words);

// The line (without its newline) that tells one changed place: the kind, the
// RIN or MRIN of `record`, the event, the place before and after, and the
// four name numbers before and after:
//   I 59 BIRT  Boston, , Massachusetts, USA -> Boston, Suffolk, Massachusetts, USA  [4 0 1 7 -> 4 3
//   1 7]
std::string place_change_line(const PlaceSlot& slot, long record, const ShownPlace& before,
                              const ShownPlace& after);
// The same line appended to `line`, the words given where they are kept,
// for a report of many places that shows the same words again and again.
using PlaceWordRefs = std::array<const std::string*, kPlaceLevels>;
void append_place_change_line(std::string& line, const PlaceSlot& slot, long record,
                              const PlaceLevels& before, const PlaceWordRefs& before_words,
                              const PlaceLevels& after, const PlaceWordRefs& after_words);

// The closing line: "Changed places: BIRT 3, CHR 0, DEAT 1, BURI 2, MARR 5; 11 in all".
std::string changed_places_line(const std::array<long, 5>& per_slot);

struct PlaceChange {
  const PlaceSlot* slot;
  long record;
  ShownPlace before, after;
};

struct WordChange {
  unsigned name_number;
  std::string before, after;  // UTF-8; `before` empty for an added word
};

// One run of changed bytes within one record (or bytes only one copy has).
struct ByteChange {
  const char* file;
  long record;
  int first, last;       // 1-based positions within the record
  std::uint64_t offset;  // of the first byte, from the start of the file
  std::string what;      // the field and its values before and after
};

// The first kShownChanges changes of one kind, and how many there are.
inline constexpr std::size_t kShownChanges = 20;
struct ChangeList {
  std::vector<ByteChange> shown;
  long count = 0;
  void add(ByteChange change);
};

struct DatabaseDiff {
  std::vector<PlaceChange> changes;        // individuals first, in record and event order
  std::array<long, 5> changes_per_slot{};  // indexed like kPlaceSlots
  std::vector<WordChange> changed_words;   // in record order
  std::vector<WordChange> added_words;
  std::vector<WordChange> removed_words;  // records the new name file lacks
  ChangeList insertion_writes;            // bytes a word insertion writes, all in NAME2.DAT
  ChangeList other_changes;               // every other byte outside the place levels
};

// Compares the two databases byte for byte; a record that only one of them
// has counts as a record of empty places in the other.
DatabaseDiff diff_databases(const DatabaseSnapshot& old_db, const DatabaseSnapshot& new_db);

// Writes the changed places (place_change_line), the changed, added and
// removed words, the insertion's writes and the other changes (the first
// kShownChanges of each, then how many more), and changed_places_line.
void write_diff(std::ostream& out, const DatabaseDiff& diff);

}  // namespace plaxel

#endif  // PLAXEL_DATABASE_DATABASE_DIFF_H_
