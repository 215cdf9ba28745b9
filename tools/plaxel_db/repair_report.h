// RepairReport: what a repair changed, gathered from the writes of the record
// files while it runs, and told as `plaxel-db diff` tells it: one line per
// changed place (old -> new), the words added to NAME2.DAT, and the count of
// changed places per event.
#ifndef PLAXEL_TOOLS_PLAXEL_DB_REPAIR_REPORT_H_
#define PLAXEL_TOOLS_PLAXEL_DB_REPAIR_REPORT_H_

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "database/database_snapshot.h"
#include "database/place_listing.h"
#include "database/record_file.h"

namespace plaxel {

// Listens to the writes of the file in hand of a pass (INDIV2.DAT or
// MARR2.DAT, told apart by their record lengths) and keeps, for every place
// that a write changes, its levels before the first such write and after the
// last. A place changed and changed back is no change.
class PlaceChangeRecorder : public WriteListener {
 public:
  struct Change {
    const PlaceSlot* slot;
    long record;
    PlaceLevels before, after;
  };

  void before_write(const RecordFile& file, long record, std::span<const std::uint8_t> before,
                    std::span<const std::uint8_t> after, std::uint64_t old_length) override;

  // The changed places, individuals first, in record and event order.
  std::vector<Change> changes();
  void clear();

  // A write is heard before it is made, and may then fail: where the last
  // write heard is of record `record` of `file` and the record does not
  // hold what it wrote (`now`, its bytes read back), forgets that write, so
  // that the changes are those the file holds.
  void check_last(const RecordFile& file, long record, std::span<const std::uint8_t> now);

 private:
  // By file (individuals 0, marriages 1), record and slot, in that order.
  using Key = std::uint64_t;
  static Key key_of(int kind, long record, std::size_t slot) {
    return static_cast<Key>(kind) << 56 | static_cast<Key>(record) << 3 | slot;
  }
  struct Entry {
    Key key;
    Change change;
  };
  // The entry of a place from an earlier pass, or null.
  Entry* earlier(Key key);
  // Ends the pass in hand: its places join those of the passes before.
  void end_pass();
  // The places changed, by key: those of the passes before the one in hand,
  // and those of the pass in hand, which writes its records in order, so
  // that a place is looked for only where an earlier pass may have changed
  // it.
  std::vector<Entry> entries_;
  std::vector<Entry> pass_;
  int pass_kind_ = -1;
  long pass_record_ = 0;  // the last record the pass in hand wrote
  // The last write heard, and what it changed: the places as they were
  // before it (none where it made the entry).
  const RecordFile* last_file_ = nullptr;
  long last_record_ = 0;
  std::vector<std::uint8_t> last_after_;
  std::vector<std::pair<Key, std::optional<Change>>> last_before_;
};

// A word a repair added (or, on a dry run, would add) to NAME2.DAT.
struct AddedName {
  long record;       // its record number
  std::string word;  // as stored, code page 437
};

// Writes the report: each change as diff's line, with the words that `names`
// (a snapshot holding at least the name file after the repair) gives the
// levels; the added words, each marked as a would-be addition when
// `dry_run`; and diff's closing line.
void write_repair_report(std::ostream& out, const DatabaseSnapshot& names,
                         const std::vector<PlaceChangeRecorder::Change>& changes,
                         const std::vector<AddedName>& added, bool dry_run);

// What a dry run writes after a would-be added word, and in the title of
// the words, so that a reader (or a test) can tell them from added ones.
inline constexpr char kWouldBeAdded[] = " (would be added)";
inline constexpr char kAddedTitle[] = "Words added to NAME2.DAT: ";
inline constexpr char kWouldBeAddedTitle[] = "Words that would be added to NAME2.DAT: ";

}  // namespace plaxel

#endif  // PLAXEL_TOOLS_PLAXEL_DB_REPAIR_REPORT_H_
