#include "tools/plaxel_db/repair_report.h"

#include <algorithm>
#include <array>
#include <iterator>

#include "database/database_diff.h"
#include "database/record_layout.h"

namespace plaxel {

namespace {

// The levels of `slot`'s place in a record's bytes; bytes the record lacks
// (the file ends inside it) read as zero, as a record file reads them.
PlaceLevels levels_in(std::span<const std::uint8_t> bytes, const PlaceSlot& slot) {
  std::array<std::uint8_t, kIndividualLength> record{};
  std::copy_n(bytes.begin(), std::min(bytes.size(), record.size()), record.begin());
  PlaceLevels levels{};
  for (int level = 1; level <= kPlaceLevels; ++level) {
    levels[static_cast<std::size_t>(level - 1)] =
        load_uint16(record, static_cast<std::size_t>(level_position(slot.position, level) - 1));
  }
  return levels;
}

}  // namespace

void PlaceChangeRecorder::before_write(const RecordFile& file, long record,
                                       std::span<const std::uint8_t> before,
                                       std::span<const std::uint8_t> after, std::uint64_t) {
  const int kind = file.record_length() == kIndividualLength ? 0
                   : file.record_length() == kMarriageLength ? 1
                                                             : -1;
  if (kind >= 0) {
    last_file_ = &file;
    last_record_ = record;
    last_after_.assign(after.begin(), after.end());
    last_before_.clear();
    for (std::size_t s = 0; s < std::size(kPlaceSlots); ++s) {
      const PlaceSlot& slot = kPlaceSlots[s];
      if ((slot.kind == 'M') != (kind == 1)) continue;
      const PlaceLevels now = levels_in(after, slot);
      const Key key{kind, record, s};
      auto it = places_.find(key);
      if (it != places_.end()) {
        last_before_.emplace_back(key, it->second);
        it->second.after = now;
        continue;
      }
      const PlaceLevels was = levels_in(before, slot);
      if (was != now) {
        last_before_.emplace_back(key, std::nullopt);
        places_.emplace(key, Change{&slot, record, was, now});
      }
    }
  }
}

void PlaceChangeRecorder::clear() {
  places_.clear();
  last_file_ = nullptr;
  last_before_.clear();
}

void PlaceChangeRecorder::check_last(const RecordFile& file, long record,
                                     std::span<const std::uint8_t> now) {
  if (last_file_ != &file || last_record_ != record) return;
  if (std::equal(now.begin(), now.end(), last_after_.begin(), last_after_.end())) return;
  for (const auto& [key, was] : last_before_) {
    if (was) {
      places_.insert_or_assign(key, *was);
    } else {
      places_.erase(key);
    }
  }
  last_file_ = nullptr;
  last_before_.clear();
}

std::vector<PlaceChangeRecorder::Change> PlaceChangeRecorder::changes() const {
  std::vector<Change> changed;
  for (const auto& [key, change] : places_) {
    if (change.before != change.after) changed.push_back(change);
  }
  return changed;
}

void write_repair_report(std::ostream& out, const DatabaseSnapshot& names,
                         const std::vector<PlaceChangeRecorder::Change>& changes,
                         const std::vector<AddedName>& added, bool dry_run) {
  std::array<long, 5> per_slot{};
  for (const PlaceChangeRecorder::Change& change : changes) {
    out << place_change_line(*change.slot, change.record, shown_place(names, change.before),
                             shown_place(names, change.after))
        << '\n';
    ++per_slot[static_cast<std::size_t>(change.slot - kPlaceSlots)];
  }
  out << (dry_run ? kWouldBeAddedTitle : kAddedTitle) << added.size() << '\n';
  for (const AddedName& name : added) {
    // As diff lists an added word.
    out << "  " << name.record - 1 << " \"" << display_text(name.word) << '"'
        << (dry_run ? kWouldBeAdded : "") << '\n';
  }
  out << changed_places_line(per_slot) << '\n';
}

}  // namespace plaxel
