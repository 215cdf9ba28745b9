/*
 * Collects the places a repair changes and writes the report of them. before_write notes each
 * record's changes in pass_, the current run of rising record numbers; end_pass merges them into
 * entries_, sorted by key, where later passes find them again. check_last takes back a write that
 * did not reach the file as intended, and so has to come before the next place record is written.
 * changes() closes the last pass and hands the net result to write_repair_report.
 */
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
  PlaceLevels levels{};
  for (int level = 1; level <= kPlaceLevels; ++level) {
    // Positions in a record count from 1, byte offsets from 0. A level with only one of its two
    // bytes present stays zero.
    const auto at = static_cast<std::size_t>(level_position(slot.position, level) - 1);
    if (at + 2 <= bytes.size())
      levels[static_cast<std::size_t>(level - 1)] = load_uint16(bytes, at);
  }
  return levels;
}

// A write that leaves every byte as it was changes no place: most records
// of a pass are such.
bool same_bytes(std::span<const std::uint8_t> before, std::span<const std::uint8_t> after) {
  return before.size() == after.size() &&
         std::equal(before.begin(), before.end(), after.begin(), after.end());
}

}  // namespace

void PlaceChangeRecorder::before_write(const RecordFile& file, long record,
                                       std::span<const std::uint8_t> before,
                                       std::span<const std::uint8_t> after, std::uint64_t) {
  // The record length alone tells the kind of file. Writes to other files return before last_file_
  // is touched, so they leave the last place write open to check_last.
  const int kind = file.record_length() == kIndividualLength ? 0
                   : file.record_length() == kMarriageLength ? 1
                                                             : -1;
  if (kind < 0) return;
  // Forgotten even when the new write changes nothing, so that check_last cannot take back an
  // older one.
  last_file_ = nullptr;
  last_before_.clear();
  if (same_bytes(before, after)) return;
  // A pass writes its records in order: one that goes back, or another
  // file, is the next pass.
  if (kind != pass_kind_ || record <= pass_record_) end_pass();
  pass_kind_ = kind;
  pass_record_ = record;
  last_file_ = &file;
  last_record_ = record;
  last_after_.assign(after.begin(), after.end());
  for (std::size_t s = 0; s < std::size(kPlaceSlots); ++s) {
    const PlaceSlot& slot = kPlaceSlots[s];
    if ((slot.kind == 'M') != (kind == 1)) continue;
    const PlaceLevels now = levels_in(after, slot);
    const Key key = key_of(kind, record, s);
    // A place changed by an earlier pass keeps its first `before` and only gets a new `after`: 3
    // to 7 and later 7 to 9 becomes 3 to 9. The old entry is saved first for check_last.
    if (Entry* entry = earlier(key)) {
      last_before_.emplace_back(key, entry->change);
      entry->change.after = now;
      continue;
    }
    const PlaceLevels was = levels_in(before, slot);
    if (was != now) {
      // An empty saved value means the place had no entry before this write, so taking it back
      // removes the entry.
      last_before_.emplace_back(key, std::nullopt);
      pass_.push_back(Entry{key, Change{&slot, record, was, now}});
    }
  }
}

// Searches entries_ only, not pass_. That is enough because a record that comes again ends the
// pass first, which moves its entries here. The pointer holds only until the next end_pass.
PlaceChangeRecorder::Entry* PlaceChangeRecorder::earlier(Key key) {
  if (entries_.empty()) return nullptr;
  auto it = std::lower_bound(entries_.begin(), entries_.end(), key,
                             [](const Entry& e, Key k) { return e.key < k; });
  return it != entries_.end() && it->key == key ? &*it : nullptr;
}

void PlaceChangeRecorder::end_pass() {
  if (pass_.empty()) return;
  if (entries_.empty()) {
    entries_.swap(pass_);
  } else {
    // Kept as an offset, since the insert may move the vector and leave iterators invalid. The
    // merge needs both halves sorted by key, which is why a pass must end as soon as a record
    // number fails to rise.
    const auto middle = static_cast<std::ptrdiff_t>(entries_.size());
    entries_.insert(entries_.end(), pass_.begin(), pass_.end());
    std::inplace_merge(entries_.begin(), entries_.begin() + middle, entries_.end(),
                       [](const Entry& a, const Entry& b) { return a.key < b.key; });
    pass_.clear();
  }
  pass_record_ = 0;
}

void PlaceChangeRecorder::clear() {
  entries_.clear();
  pass_.clear();
  pass_kind_ = -1;
  pass_record_ = 0;
  last_file_ = nullptr;
  last_before_.clear();
}

// `now` is compared with the bytes the last write meant to leave. When they differ, the record's
// places return to their state before that write.
void PlaceChangeRecorder::check_last(const RecordFile& file, long record,
                                     std::span<const std::uint8_t> now) {
  if (last_file_ != &file || last_record_ != record) return;
  if (std::equal(now.begin(), now.end(), last_after_.begin(), last_after_.end())) return;
  // Newest first: the places the write made are the last of its pass.
  for (auto it = last_before_.rbegin(); it != last_before_.rend(); ++it) {
    const auto& [key, was] = *it;
    if (!was) {
      // New entries are removed from the back: if the write added slots 0 and 2, slot 2 goes first
      // and then slot 0 is last.
      if (!pass_.empty() && pass_.back().key == key) pass_.pop_back();
    } else if (Entry* entry = earlier(key)) {
      entry->change = *was;
    }
  }
  // Cleared so that a second check of the same write takes nothing back twice.
  last_file_ = nullptr;
  last_before_.clear();
}

std::vector<PlaceChangeRecorder::Change> PlaceChangeRecorder::changes() {
  end_pass();
  std::vector<Change> changed;
  changed.reserve(entries_.size());
  for (const Entry& entry : entries_) {
    // A place changed and later set back, such as 3 to 7 to 3, has no net change and is left out.
    if (entry.change.before != entry.change.after) changed.push_back(entry.change);
  }
  return changed;
}

void write_repair_report(std::ostream& out, const DatabaseSnapshot& names,
                         const std::vector<PlaceChangeRecorder::Change>& changes,
                         const std::vector<AddedName>& added, bool dry_run) {
  std::array<long, 5> per_slot{};
  // A word is shown in many places: each is made once, by name number.
  unsigned highest = 0;
  for (const PlaceChangeRecorder::Change& change : changes) {
    for (unsigned n : change.before) highest = std::max(highest, n);
    for (unsigned n : change.after) highest = std::max(highest, n);
  }
  // Sized once for the highest number used, so the pointers that `word` returns stay valid while
  // lines are built. Without changes it stays empty, as no word is then asked for.
  std::vector<std::string> words(changes.empty() ? 0 : highest + 1);
  std::vector<bool> made(words.size(), false);
  auto word = [&](unsigned n) -> const std::string* {
    if (!made[n]) {
      words[n] = level_word(names, n);
      made[n] = true;
    }
    return &words[n];
  };
  std::string line;
  for (const PlaceChangeRecorder::Change& change : changes) {
    PlaceWordRefs before, after;
    for (std::size_t i = 0; i < before.size(); ++i) {
      before[i] = word(change.before[i]);
      after[i] = word(change.after[i]);
    }
    line.clear();
    append_place_change_line(line, *change.slot, change.record, change.before, before, change.after,
                             after);
    line += '\n';
    out << line;
    // The slot's distance from the start of kPlaceSlots is its index, so each change must point
    // into that array.
    ++per_slot[static_cast<std::size_t>(change.slot - kPlaceSlots)];
  }
  out << (dry_run ? kWouldBeAddedTitle : kAddedTitle) << added.size() << '\n';
  for (const AddedName& name : added) {
    // As diff lists an added word.
    out << "  " << name.record - 1 << " \"" << display_text(name.word) << '"'
        << (dry_run ? kWouldBeAdded : "") << '\n';
  }
  // The totals come last because per_slot is filled while the lines are written.
  out << changed_places_line(per_slot) << '\n';
}

}  // namespace plaxel
