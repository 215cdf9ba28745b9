/*
 * Compares two database snapshots and turns their differences into a text report. diff_databases
 * first pairs the places by record and event, then goes over the raw bytes of the two data files
 * and the name file. For each file a FilePair maps offsets to records, and for_each_run finds the
 * runs of differing bytes that end up in a ChangeList. NameFileComparison sorts its findings into
 * the writes a word insertion accounts for and everything else. The three file comparisons share
 * one DatabaseDiff, so their order is the order of its entries. write_diff then prints the
 * finished result without going back to the snapshots.
 */
#include "database/database_diff.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <span>

#include "database/name_tree_rules.h"

namespace plaxel {

namespace {

std::string quoted(const std::string& text) { return "\"" + text + "\""; }

// Bytes as two hex digits each, at most eight of them.
std::string hex(std::span<const std::uint8_t> bytes) {
  constexpr std::size_t kShown = 8;
  std::string text;
  for (std::size_t i = 0; i < bytes.size() && i < kShown; ++i) {
    char digits[4];
    std::snprintf(digits, sizeof digits, "%02X", bytes[i]);
    text += (i == 0 ? "" : " ") + std::string(digits);
  }
  if (bytes.size() > kShown) text += " ...";
  return text;
}

// One file of both copies, with the helpers that turn offsets into records.
struct FilePair {
  const char* name;
  const RecordSnapshot& before;
  const RecordSnapshot& after;

  // Offsets in both copies are divided by the old copy's record length, so both must have the same
  // one, and it must not be zero.
  std::size_t length() const { return static_cast<std::size_t>(before.record_length()); }
  std::span<const std::uint8_t> old_bytes(std::uint64_t from, std::uint64_t to) const {
    return before.bytes().subspan(from, to - from);
  }
  std::span<const std::uint8_t> new_bytes(std::uint64_t from, std::uint64_t to) const {
    return after.bytes().subspan(from, to - from);
  }
  // Records and positions are 1-based, while `from` and `to` are offsets with `to` excluded. With
  // records of 100 bytes, from 250 to 253 becomes record 3, bytes 51 to 53. The range must not be
  // empty, since `to - 1` names its last byte.
  ByteChange change(std::uint64_t from, std::uint64_t to, std::string what) const {
    const auto len = static_cast<std::uint64_t>(length());
    return {name,
            static_cast<long>(from / len) + 1,
            static_cast<int>(from % len) + 1,
            static_cast<int>((to - 1) % len) + 1,
            from,
            std::move(what)};
  }
};

// Calls found(from, to) for every run of differing bytes in [from, to) that
// both copies hold, split at record boundaries and skipping the positions
// for which skip(record, position) holds.
template <typename Skip, typename Found>
void for_each_run(const FilePair& f, std::uint64_t from, std::uint64_t to, Skip skip, Found found) {
  // Both spans are indexed without a bounds check, so `to` may not pass the end of the shorter
  // copy.
  const std::span<const std::uint8_t> a = f.before.bytes(), b = f.after.bytes();
  const auto len = static_cast<std::uint64_t>(f.length());
  std::uint64_t start = to;  // start of the open run, `to` when none
  for (std::uint64_t o = from; o < to; ++o) {
    const long record = static_cast<long>(o / len) + 1;
    const int position = static_cast<int>(o % len) + 1;
    const bool differs = a[o] != b[o] && !skip(record, position);
    // Closing comes before opening, so a run that crosses a record boundary is reported and
    // reopened at the same offset. With records of 10 bytes and offsets 8 to 12 differing, found
    // gets (8, 10) and then (10, 13). Each call thus stays within one record, as ByteChange
    // expects.
    if (start != to && (!differs || position == 1)) {
      found(start, o);
      start = to;
    }
    if (differs && start == to) start = o;
  }
  // A run that reaches the end of the range has no later byte to close it.
  if (start != to) found(start, to);
}

// The bytes that only one copy holds, from `from` on, as one change.
void length_change(const FilePair& f, std::uint64_t from, ChangeList& list) {
  const std::uint64_t a = f.before.byte_length(), b = f.after.byte_length();
  if (a == b) return;
  const std::uint64_t to = std::max(a, b);
  list.add(f.change(from, to,
                    std::to_string(to - from) + (b > a ? " bytes added" : " bytes gone") +
                        ": the file's length went from " + std::to_string(a) + " to " +
                        std::to_string(b)));
}

void compare_record_file(const FilePair& f, std::initializer_list<int> places, ChangeList& list) {
  const long whole = std::min(f.before.record_count(), f.after.record_count());
  // True for bytes that diff_databases already compares as places, so that they are not reported
  // twice. A place starting at position p covers p up to p + 2 * kPlaceLevels - 1, two bytes a
  // level. The header record and anything past the last record whole in both copies are not
  // exempt, and are compared in full.
  auto in_place = [&](long record, int position) {
    if (record < 2 || record > whole) return false;
    for (int place : places) {
      if (position >= place && position < place + 2 * kPlaceLevels) return true;
    }
    return false;
  };
  const std::uint64_t common = std::min(f.before.byte_length(), f.after.byte_length());
  for_each_run(f, 0, common, in_place, [&](std::uint64_t from, std::uint64_t to) {
    list.add(f.change(from, to, hex(f.old_bytes(from, to)) + " -> " + hex(f.new_bytes(from, to))));
  });
  length_change(f, common, list);
}

// The header as a word insertion leaves it.
std::vector<std::uint8_t> header_after_insertion(const RecordSnapshot& before, long words) {
  std::vector<std::uint8_t> header(kNameLength, 0);
  for (int p = 1; p <= kNameLength && before.record_count() >= 1; ++p)
    header[static_cast<std::size_t>(p - 1)] = before.byte_at(1, p);
  write_header_count(header, words);
  return header;
}

// The word count of a header.
std::string header_digits(const RecordSnapshot& file) {
  // Without a whole header record there are no kNameLength bytes to take the first of.
  if (file.record_count() < 1) return {};
  return header_count_digits(file.bytes().first(kNameLength));
}

// The name file compared in its parts: the header, the words both copies
// hold, the words one of them adds or lacks, and what follows the last whole
// record. A word insertion writes the new word's record, its parent's link
// and the header, and those are told apart from every other change.
class NameFileComparison {
 public:
  NameFileComparison(const FilePair& f, const DatabaseSnapshot& old_db,
                     const DatabaseSnapshot& new_db, DatabaseDiff& diff)
      : f_(f),
        old_db_(old_db),
        new_db_(new_db),
        diff_(diff),
        old_count_(f.before.record_count()),
        new_count_(f.after.record_count()) {}

  // The parts run in file order, which matters because a ChangeList keeps only its first entries
  // for display.
  void run() {
    header();
    common_words();
    added_and_removed_words();
    tail();
  }

 private:
  static constexpr auto kLength = static_cast<std::uint64_t>(kNameLength);

  // Name numbers of the appended records.
  bool appended(unsigned n) const {
    return static_cast<long>(n) + 1 > old_count_ && static_cast<long>(n) + 1 <= new_count_;
  }
  bool grown() const { return new_count_ > old_count_; }
  std::uint64_t common_whole() const {
    return static_cast<std::uint64_t>(std::min(old_count_, new_count_));
  }

  // The header, record 1: as an insertion leaves it, or changed otherwise.
  void header() {
    // grown() has to be tested first: it implies that the new copy has at least one whole record,
    // which the subspan needs. The expected count is new_count_ - 1 because the header is itself a
    // record, so 5 records hold 4 words.
    const bool as_insertion =
        grown() && std::ranges::equal(f_.after.bytes().subspan(0, kNameLength),
                                      header_after_insertion(f_.before, new_count_ - 1));
    if (common_whole() >= 1) {
      for_each_run(
          f_, 0, kLength, [](long, int) { return false; },
          [&](std::uint64_t from, std::uint64_t to) {
            const std::string was = header_digits(f_.before), now = header_digits(f_.after);
            const std::string count =
                was == now ? "header" : "header: word count " + quoted(was) + " -> " + quoted(now);
            // The verdict covers the whole header: if one byte differs from the expected header,
            // all its runs go to other_changes, the count's digits included.
            if (as_insertion) {
              diff_.insertion_writes.add(f_.change(from, to, count));
            } else {
              diff_.other_changes.add(f_.change(from, to,
                                                count + (was == now ? " bytes " : "; bytes ") +
                                                    hex(f_.old_bytes(from, to)) + " -> " +
                                                    hex(f_.new_bytes(from, to))));
            }
          });
    }
    if (old_count_ == 0 && new_count_ >= 1) {
      // The header record of a file that had none.
      ByteChange change =
          f_.change(0, kLength, "new header: word count " + quoted(header_digits(f_.after)));
      if (as_insertion) {
        diff_.insertion_writes.add(change);
      } else {
        diff_.other_changes.add(change);
      }
    }
  }

  // The words both copies hold, field by field.
  void common_words() {
    // Starts at record 2, as record 1 is the header.
    for (long r = 2; r <= static_cast<long>(common_whole()); ++r) {
      word_text(r);
      for (int field : {kLeftLink, kRightLink}) link(r, field);
    }
  }

  // A word's text as one change, from its first changed byte to its last.
  void word_text(long r) {
    const std::uint64_t start = static_cast<std::uint64_t>(r - 1) * kLength;
    const std::string old_text = old_db_.stored_text(r), new_text = new_db_.stored_text(r);
    // Recorded apart from the byte change below, because differing bytes need not alter the text
    // that is read from them.
    if (old_text != new_text)
      diff_.changed_words.push_back(
          {static_cast<unsigned>(r - 1), display_text(old_text), display_text(new_text)});
    const std::uint64_t text_from = start + kNameText - 1, text_to = text_from + kNameTextLength;
    // `text_to` stands for "no run seen", which is unambiguous since a run starts before it. Runs
    // at the third and the seventh byte of the text merge into one change from third to seventh,
    // equal bytes between them included.
    std::uint64_t first = text_to, last = text_to;
    for_each_run(
        f_, text_from, text_to, [](long, int) { return false; },
        [&](std::uint64_t from, std::uint64_t to) {
          if (first == text_to) first = from;
          last = to;
        });
    if (first == text_to) return;
    // Bytes after the text's NUL change nothing that reads as the word.
    std::string what =
        old_text != new_text
            ? "word " + quoted(display_text(old_text)) + " -> " + quoted(display_text(new_text))
            : "bytes after the word " + quoted(display_text(old_text));
    diff_.other_changes.add(f_.change(first, last,
                                      what + "; bytes " + hex(f_.old_bytes(first, last)) + " -> " +
                                          hex(f_.new_bytes(first, last))));
  }

  void link(long r, int field) {
    const std::uint64_t start = static_cast<std::uint64_t>(r - 1) * kLength;
    // `field` is the 1-based position of a two-byte number. If just one of its bytes differs, the
    // offsets narrow to that byte, but the text still gives the full old and new numbers.
    for_each_run(
        f_, start + field - 1, start + field + 1, [](long, int) { return false; },
        [&](std::uint64_t from, std::uint64_t to) {
          const unsigned was = f_.before.uint16_at(r, field), now = f_.after.uint16_at(r, field);
          std::string what = std::string(field == kLeftLink ? "left link " : "right link ") +
                             std::to_string(was) + " -> " + std::to_string(now);
          // The parent's link: from none to a word appended since.
          if (was == 0 && appended(now)) {
            diff_.insertion_writes.add(f_.change(from, to, what + ", the new word's parent link"));
          } else {
            diff_.other_changes.add(f_.change(from, to, what));
          }
        });
  }

  // Records only the new copy holds whole: each a new word, as an insertion
  // appends it (over any bytes after the old last whole record). Then those
  // only the old copy holds.
  void added_and_removed_words() {
    // The lower bound of 1 keeps the header out of the word list when the old file had no whole
    // record; header() reports it then.
    for (long r = std::max(old_count_, 1L) + 1; r <= new_count_; ++r) {
      const std::uint64_t start = static_cast<std::uint64_t>(r - 1) * kLength;
      const unsigned left = f_.after.uint16_at(r, kLeftLink);
      const unsigned right = f_.after.uint16_at(r, kRightLink);
      const std::string text = new_db_.stored_text(r);
      diff_.added_words.push_back({static_cast<unsigned>(r - 1), {}, display_text(text)});
      // A later insertion may hang its word from this one, never from an older.
      auto later = [&](unsigned link) {
        return link == 0 || (appended(link) && link + 1 > static_cast<unsigned>(r));
      };
      std::string what = "new word " + std::to_string(r - 1) + " " + quoted(display_text(text)) +
                         ", left link " + std::to_string(left) + ", right link " +
                         std::to_string(right);
      ByteChange change = f_.change(start, start + kLength, what);
      // Both links must pass; otherwise the whole record is listed among the other changes, though
      // it still counts as an added word.
      if (later(left) && later(right)) {
        diff_.insertion_writes.add(change);
      } else {
        diff_.other_changes.add(change);
      }
    }
    // Only the words are listed here. The bytes of the lost records are accounted for by tail().
    for (long r = std::max(new_count_, 1L) + 1; r <= old_count_; ++r)
      diff_.removed_words.push_back(
          {static_cast<unsigned>(r - 1), display_text(old_db_.stored_text(r)), {}});
  }

  // What is left: bytes after the last whole record of either copy.
  void tail() {
    const std::uint64_t rest =
        static_cast<std::uint64_t>(std::max(old_count_, new_count_)) * kLength;
    // When the file has grown, old bytes behind the last whole record lie where the first new
    // record now is, and added_and_removed_words() has reported that record. Only bytes beyond the
    // new records remain.
    if (grown()) {
      // Past the new records; the old bytes they replaced are theirs.
      if (f_.after.byte_length() > rest)
        diff_.other_changes.add(f_.change(rest, f_.after.byte_length(),
                                          std::to_string(f_.after.byte_length() - rest) +
                                              " bytes added after the last whole record"));
      return;
    }
    // Here the new copy has as many whole records as the old one or fewer. Bytes that both hold
    // past the common records are compared one by one, and length_change reports the stretch that
    // one copy alone has.
    const std::uint64_t common_bytes = std::min(f_.before.byte_length(), f_.after.byte_length());
    const std::uint64_t tail = common_whole() * kLength;
    for_each_run(
        f_, tail, common_bytes, [](long, int) { return false; },
        [&](std::uint64_t from, std::uint64_t to) {
          diff_.other_changes.add(
              f_.change(from, to,
                        "bytes after the last whole record: " + hex(f_.old_bytes(from, to)) +
                            " -> " + hex(f_.new_bytes(from, to))));
        });
    length_change(f_, std::max(common_bytes, tail), diff_.other_changes);
  }

  // The members are references, so the object must not outlive the FilePair or the databases;
  // compare_name_file uses it within a single expression.
  const FilePair& f_;
  const DatabaseSnapshot& old_db_;
  const DatabaseSnapshot& new_db_;
  DatabaseDiff& diff_;
  const long old_count_, new_count_;
};

void compare_name_file(const FilePair& f, const DatabaseSnapshot& old_db,
                       const DatabaseSnapshot& new_db, DatabaseDiff& diff) {
  NameFileComparison(f, old_db, new_db, diff).run();
}

void write_list(std::ostream& out, const ChangeList& list) {
  for (const ByteChange& c : list.shown) {
    out << "  " << c.file << " record " << c.record << ", "
        << (c.first == c.last ? "byte " + std::to_string(c.first)
                              : "bytes " + std::to_string(c.first) + "-" + std::to_string(c.last))
        << " (offset " << c.offset << "): " << c.what << '\n';
  }
  // `count` includes the changes that were not kept: 23 changes with 20 shown print "and 3 more".
  if (list.count > static_cast<long>(list.shown.size()))
    out << "  and " << list.count - static_cast<long>(list.shown.size()) << " more\n";
}

// The two flags choose the columns, so an added word does not show an empty text as its former
// one. The number of words is printed even when it is zero.
void write_words(std::ostream& out, const char* title, const std::vector<WordChange>& words,
                 bool before, bool after) {
  out << title << words.size() << '\n';
  for (const WordChange& w : words) {
    out << "  " << w.name_number << ' ';
    if (before) out << quoted(w.before);
    if (before && after) out << " -> ";
    if (after) out << quoted(w.after);
    out << '\n';
  }
}

}  // namespace

void ChangeList::add(ByteChange change) {
  // Past the limit a change is only counted, which keeps the memory bounded however much the
  // copies differ.
  if (shown.size() < kShownChanges) shown.push_back(std::move(change));
  ++count;
}

ShownPlace shown_place(const DatabaseSnapshot& db, const PlaceLevels& levels) {
  return {levels, place_words(db, levels)};
}

namespace {

// The words of a place joined, as joined_place has them, at the end of
// `line`.
void append_joined(std::string& line, const PlaceWordRefs& words) {
  // Counts back from the last level to the last word that isn't empty. With only the fourth level
  // filled, all four stay and the text begins ", , , "; with none filled, nothing is appended. The
  // pointers are followed unchecked, so none may be null.
  int kept = kPlaceLevels;
  while (kept > 0 && words[static_cast<std::size_t>(kept - 1)]->empty()) --kept;
  for (int i = 0; i < kept; ++i) {
    if (i > 0) line += ", ";
    line += *words[static_cast<std::size_t>(i)];
  }
}

void append_numbers(std::string& line, const PlaceLevels& numbers) {
  for (std::size_t i = 0; i < numbers.size(); ++i) {
    if (i > 0) line += ' ';
    line += std::to_string(numbers[i]);
  }
}

// The pointers lead into `place`, which must stay alive and unchanged while they are used.
PlaceWordRefs words_of(const ShownPlace& place) {
  PlaceWordRefs words;
  for (std::size_t i = 0; i < words.size(); ++i) words[i] = &place.words[i];
  return words;
}

}  // namespace

std::string joined_place(const std::array<std::string, kPlaceLevels>& words) {
  std::string place;
  PlaceWordRefs pointers;
  for (std::size_t i = 0; i < words.size(); ++i) pointers[i] = &words[i];
  append_joined(place, pointers);
  return place;
}

void append_place_change_line(std::string& line, const PlaceSlot& slot, long record,
                              const PlaceLevels& before, const PlaceWordRefs& before_words,
                              const PlaceLevels& after, const PlaceWordRefs& after_words) {
  line += slot.kind;
  line += ' ';
  // Record 1 is the header, so record 60 holds number 59.
  line += std::to_string(record - 1);
  line += ' ';
  line += slot.event;
  line += "  ";
  append_joined(line, before_words);
  line += " -> ";
  append_joined(line, after_words);
  // The numbers make a change visible when both sides read the same, as when a level moves to
  // another record with the same text.
  line += "  [";
  append_numbers(line, before);
  line += " -> ";
  append_numbers(line, after);
  line += ']';
}

std::string place_change_line(const PlaceSlot& slot, long record, const ShownPlace& before,
                              const ShownPlace& after) {
  std::string line;
  append_place_change_line(line, slot, record, before.numbers, words_of(before), after.numbers,
                           words_of(after));
  return line;
}

std::string changed_places_line(const std::array<long, 5>& per_slot) {
  std::string line = "Changed places:";
  long total = 0;
  // Entry s of `per_slot` belongs to entry s of kPlaceSlots, so the array's size has to follow
  // that table's.
  for (std::size_t s = 0; s < std::size(kPlaceSlots); ++s) {
    line += (s == 0 ? " " : ", ") + std::string(kPlaceSlots[s].event) + ' ' +
            std::to_string(per_slot[s]);
    total += per_slot[s];
  }
  return line + "; " + std::to_string(total) + " in all";
}

DatabaseDiff diff_databases(const DatabaseSnapshot& old_db, const DatabaseSnapshot& new_db) {
  DatabaseDiff diff;
  // Levels of whole records only; bytes after the last whole record are no
  // place and are compared as bytes.
  auto levels = [](const DatabaseSnapshot& db, const PlaceSlot& slot, long record) {
    // A record that this copy lacks yields zeros for all its levels, so the loop below can run to
    // the longer file's end and compare both sides alike.
    return records_of(db, slot).has_record(record) ? place_levels(db, slot, record) : PlaceLevels{};
  };
  // The outer loop over kinds puts all individuals ahead of the marriages, whatever the order of
  // kPlaceSlots.
  for (char kind : {'I', 'M'}) {
    const RecordSnapshot& a = kind == 'M' ? old_db.marriages : old_db.individuals;
    const RecordSnapshot& b = kind == 'M' ? new_db.marriages : new_db.individuals;
    const long last = std::max(a.record_count(), b.record_count());
    for (long record = 2; record <= last; ++record) {
      for (std::size_t s = 0; s < std::size(kPlaceSlots); ++s) {
        const PlaceSlot& slot = kPlaceSlots[s];
        if (slot.kind != kind) continue;
        ShownPlace before = shown_place(old_db, levels(old_db, slot, record));
        ShownPlace after = shown_place(new_db, levels(new_db, slot, record));
        // Both tests are needed: equal numbers may lead to a word whose text was altered, and
        // different numbers may lead to equal texts.
        if (before.numbers == after.numbers && before.words == after.words) continue;
        // `slot` refers to the table's own entry, so its address stays valid after the loop; a
        // copy of the slot would not.
        diff.changes.push_back({&slot, record, std::move(before), std::move(after)});
        ++diff.changes_per_slot[s];
      }
    }
  }

  // The data files come before the name file and share other_changes with it, so their entries
  // take up the limited display first.
  compare_record_file({kIndividualFileName, old_db.individuals, new_db.individuals},
                      {kBirthPlace, kChristeningPlace, kDeathPlace, kBurialPlace},
                      diff.other_changes);
  compare_record_file({kMarriageFileName, old_db.marriages, new_db.marriages}, {kMarriagePlace},
                      diff.other_changes);
  compare_name_file({kNameFileName, old_db.names, new_db.names}, old_db, new_db, diff);
  return diff;
}

void write_diff(std::ostream& out, const DatabaseDiff& diff) {
  for (const PlaceChange& change : diff.changes)
    out << place_change_line(*change.slot, change.record, change.before, change.after) << '\n';
  write_words(out, "Words changed in NAME2.DAT: ", diff.changed_words, true, true);
  write_words(out, "Words added to NAME2.DAT: ", diff.added_words, false, true);
  // Unlike the two lists above, this one is left out when empty.
  if (!diff.removed_words.empty())
    write_words(out, "Words removed from NAME2.DAT: ", diff.removed_words, true, false);
  out << "Written by word insertions: " << diff.insertion_writes.count << '\n';
  write_list(out, diff.insertion_writes);
  out << "Other changes outside the place levels: " << diff.other_changes.count << '\n';
  write_list(out, diff.other_changes);
  out << changed_places_line(diff.changes_per_slot) << '\n';
}

}  // namespace plaxel
