/*
 * Checks a snapshot of the three files and gathers each fault as a kind, a file, a record number
 * and a finished sentence. Lengths come first, then the name file's header count, then its tree,
 * then the place levels of individuals and marriages. The checks hand nothing to one another; they
 * append to one CheckReport and go on past a fault, so a single run tells them all. Record 1 of
 * the name file is its header, so name number n stands in record n + 1 and the root is record 2.
 */
#include "database/database_check.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "database/name_tree.h"
#include "database/name_tree_rules.h"
#include "database/place_listing.h"

namespace plaxel {

namespace {

// The first record is the header and holds no data. An empty file has not even that, and the test
// keeps its count at 0 instead of -1.
long data_records(const RecordSnapshot& file) {
  return file.record_count() > 1 ? file.record_count() - 1 : 0;
}

std::string quoted_word(const DatabaseSnapshot& db, long record) {
  return "\"" + display_text(db.stored_text(record)) + "\"";
}

std::string name_record(const DatabaseSnapshot& db, long record) {
  return "NAME2.DAT record " + std::to_string(record) + " (" + quoted_word(db, record) + ")";
}

void check_length(const RecordSnapshot& file, const char* name, CheckReport& report) {
  // Bytes left over at the end are not part of the record count: 286 bytes in 92-byte records are
  // 3 records and 10 bytes more. Record 0 in the problem stands for the file as a whole.
  if (file.trailing_bytes() == 0) return;
  report.problems.push_back({ProblemKind::kPartialRecord, name, 0,
                             std::string(name) + ": length " + std::to_string(file.byte_length()) +
                                 " is not a whole number of " +
                                 std::to_string(file.record_length()) +
                                 "-byte records: " + counted(file.record_count(), "record") +
                                 " and " + counted(file.trailing_bytes(), "byte") + " more"});
}

// The word count of the header.
void check_header(const DatabaseSnapshot& db, CheckReport& report) {
  // Without one whole record there is no header to take the first kNameLength bytes from.
  if (db.names.record_count() < 1) return;
  const std::string digits = header_count_digits(db.names.bytes().first(kNameLength));
  long words = db.names.record_count() - 1;
  std::string problem;
  if (digits.empty()) {
    // A file of no words may well never have been given a count.
    if (words == 0) return;
    problem =
        "NAME2.DAT header holds no word count at byte 2; the file holds " + counted(words, "word");
  } else {
    // The counts are compared as text, so a long run of digits cannot overflow a number. Leading
    // zeros are dropped first: "008" matches 8 words, and "000" is cut to "0" and matches none.
    // The message still shows the digits as stored.
    std::size_t first = digits.find_first_not_of('0');
    std::string significant = first == std::string::npos ? "0" : digits.substr(first);
    if (significant == std::to_string(words)) return;
    problem = "NAME2.DAT header gives the word count " + digits + "; the file holds " +
              counted(words, "word");
  }
  report.problems.push_back({ProblemKind::kHeaderCount, kNameFileName, 1, problem});
}

// Walks the tree from the root, depth first, carrying for each record the
// nearest ancestors it must lie above (lower) and below (upper).
void check_tree(const DatabaseSnapshot& db, CheckReport& report) {
  // A count below 2 means there is no record 2, hence no root to start from.
  const long count = db.names.record_count();
  if (count < 2) return;
  // Every fault is told, and the walk goes on past it.
  struct Checker {
    const DatabaseSnapshot& db;
    CheckReport& report;
    // The normalised texts of the records reached, side by side in slots
    // of one width: fewer and smaller pieces of memory than a text each.
    std::string normalised;
    // The length of each text in its slot, indexed by record number like the slots. It is needed
    // because a short text leaves the rest of its slot as zero bytes, which must not take part in
    // a comparison.
    std::vector<std::uint8_t> lengths;
    std::string_view normalised_of(long record) const {
      const auto r = static_cast<std::size_t>(record);
      // The view points into the buffer, which is given its full size at the start and never
      // grows, so views of two records can be held side by side.
      return std::string_view(normalised).substr(r * kNameTextLength, lengths[r]);
    }
    const char* side_of(const TreeStep& step) const {
      return step.side == Side::kLeft ? "left" : "right";
    }
    // Stores the record's normalised text, then compares it with its two bounds. Both are
    // ancestors, so their slots were filled when the walk passed them. Bound 0 means there is none
    // on that side. The comparisons are strict, so a text equal to its ancestor's is also out of
    // order. At most one order problem is told for a record, the lower bound first: Aachen, left
    // of Cairo in Boston's right branch, passes against Cairo but is told against Boston.
    bool reached(const TreeStep& step) {
      const auto r = static_cast<std::size_t>(step.record);
      const std::string text = normalised_name(db.stored_text(step.record));
      text.copy(normalised.data() + r * kNameTextLength, kNameTextLength);
      // Cut to the slot's width just as the copy is, so that a view never runs on into the next
      // record's slot.
      lengths[r] = static_cast<std::uint8_t>(std::min<std::size_t>(text.size(), kNameTextLength));
      const std::string_view here = normalised_of(step.record);
      // A string_view compares its chars as unsigned bytes, a prefix first.
      if (step.lower != 0 && !(normalised_of(step.lower) < here)) {
        report.problems.push_back({ProblemKind::kOutOfOrder, kNameFileName, step.record,
                                   name_record(db, step.record) +
                                       " is out of order: it is in the right branch of record " +
                                       std::to_string(step.lower) + " (" +
                                       quoted_word(db, step.lower) + ") but not higher"});
      } else if (step.upper != 0 && !(here < normalised_of(step.upper))) {
        report.problems.push_back({ProblemKind::kOutOfOrder, kNameFileName, step.record,
                                   name_record(db, step.record) +
                                       " is out of order: it is in the left branch of record " +
                                       std::to_string(step.upper) + " (" +
                                       quoted_word(db, step.upper) + ") but not lower"});
      }
      return true;
    }
    // Names the link that arrives again, not the one that came first: if Clarke in record 7 has
    // left link 1, that leads back to record 2, and the message names the left link of record 7.
    bool reached_again(const TreeStep& step) {
      report.problems.push_back({ProblemKind::kReachedTwice, kNameFileName, step.record,
                                 name_record(db, step.record) +
                                     " is reached a second time, by the " + side_of(step) +
                                     " link of record " + std::to_string(step.from) +
                                     ": the links form a loop or share a branch"});
      return true;
    }
    bool bad_link(const TreeStep& step, Side side, unsigned link, NameNumberTarget target) {
      // A member of a local struct cannot use the enclosing function's own count, so it is read
      // again here.
      const long count = db.names.record_count();
      // The record may well exist above 32767; the link is what no name
      // number can be.
      const std::string fault = target == NameNumberTarget::kAboveNameNumbers
                                    ? " is above 32767, the highest name number"
                                    : " leads to record " + std::to_string(link + 1) +
                                          ", which does not exist (the last is " +
                                          std::to_string(count) + ")";
      report.problems.push_back({ProblemKind::kLinkOutside, kNameFileName, step.record,
                                 name_record(db, step.record) + ": " +
                                     (side == Side::kLeft ? "left" : "right") + " link " +
                                     std::to_string(link) + fault});
      return true;
    }
  } checker{db, report, std::string((static_cast<std::size_t>(count) + 1) * kNameTextLength, '\0'),
            std::vector<std::uint8_t>(static_cast<std::size_t>(count) + 1, 0)};
  // The walk reports to the checker as it goes and returns one flag for each record, which the
  // loop below uses to find words left out.
  const std::vector<bool> reached = walk_name_tree(
      count,
      [&](long record) {
        // Links are read as unsigned 16-bit values, so a stored 40000 is told as 40000 and not as
        // a negative number.
        return std::pair{db.names.uint16_at(record, kLeftLink),
                         db.names.uint16_at(record, kRightLink)};
      },
      checker);
  // Records past the last name number are told once, for the file: no link
  // can lead to them, whatever the links hold.
  const long last_reachable = std::min(count, long{kMaxNameNumber} + 1);
  // Starts at 2 because no link is meant to lead to the header. Number 32767 stands in record
  // 32768, so in a file of 40000 records the loop ends there, and records 32769 to 40000 are told
  // in one problem below.
  for (long record = 2; record <= last_reachable; ++record) {
    if (!reached[static_cast<std::size_t>(record)])
      report.problems.push_back({ProblemKind::kUnreached, kNameFileName, record,
                                 name_record(db, record) +
                                     " is not reached from the root: no chain of links from " +
                                     "record 2 leads to it"});
  }
  if (count > last_reachable)
    report.problems.push_back({ProblemKind::kTooManyWords, kNameFileName, 0,
                               "NAME2.DAT holds " + counted(count - 1, "word") +
                                   ", more than the 32767 that " + "name numbers reach: records " +
                                   std::to_string(last_reachable + 1) + " to " +
                                   std::to_string(count) + " lie beyond the last name number"});
}

void check_places(const DatabaseSnapshot& db, CheckReport& report) {
  // Only a file of fewer than 32767 words leaves name numbers without a word.
  const long words = data_records(db.names);
  // Made once, since every level that points past the end closes its message with the same words.
  const std::string words_held = words == 0 ? std::string("NAME2.DAT holds no word")
                                            : "NAME2.DAT holds " + counted(words, "word") +
                                                  ", name numbers 1 to " + std::to_string(words);
  for (const PlaceEntry& place : collect_places(db, false)) {
    // Counted before its levels are looked at, so a place with faults is in the total too.
    ++report.places;
    const char* file = place.slot->kind == 'M' ? kMarriageFileName : kIndividualFileName;
    for (int level = 1; level <= kPlaceLevels; ++level) {
      unsigned n = place.levels[level - 1];
      std::string fault;
      // The continue goes on to the next level, for one that is unset or names an existing record.
      // The break leaves only the switch, so the fault is reported below. With 8 words, level
      // value 9 is past the end.
      switch (level_target(db, n)) {
        case NameNumberTarget::kNone:
        case NameNumberTarget::kRecord:
          continue;
        case NameNumberTarget::kAboveNameNumbers:
          fault = " is above 32767, the highest name number";
          break;
        case NameNumberTarget::kPastTheEnd:
          fault = " leads to no word: " + words_held;
          break;
      }
      report.problems.push_back(
          {ProblemKind::kPlaceWithoutWord, file, place.record,
           std::string(file) + " record " + std::to_string(place.record) + " (" +
               (place.slot->kind == 'M' ? "MRIN " : "RIN ") + std::to_string(place.rin()) + ") " +
               std::string(place.slot->event) + " level " + std::to_string(level) +
               ": name number " + std::to_string(n) + fault});
    }
  }
}

}  // namespace

// The order of the calls is the order of the lines in the written report. The three totals are
// taken from the record counts alone, whatever the checks find.
CheckReport check_database(const DatabaseSnapshot& db) {
  CheckReport report;
  report.individuals = data_records(db.individuals);
  report.marriages = data_records(db.marriages);
  report.words = data_records(db.names);
  check_length(db.individuals, kIndividualFileName, report);
  check_length(db.marriages, kMarriageFileName, report);
  check_length(db.names, kNameFileName, report);
  check_header(db, report);
  check_tree(db, report);
  check_places(db, report);
  return report;
}

// Uses a report of its own and hands back only its problems, so faults in lengths, header count or
// places do not show here.
std::vector<Problem> check_name_tree(const DatabaseSnapshot& db) {
  CheckReport report;
  check_tree(db, report);
  return report.problems;
}

void write_check_report(std::ostream& out, const CheckReport& report) {
  // The totals are written only for a sound database; otherwise the last line gives the number of
  // problems.
  if (report.sound()) {
    out << "sound: " << counted(report.individuals, "individual") << ", "
        << counted(report.marriages, "marriage") << ", " << counted(report.words, "word") << ", "
        << counted(report.places, "place") << '\n';
    return;
  }
  for (const Problem& problem : report.problems) out << problem.text << '\n';
  out << counted(static_cast<long>(report.problems.size()), "problem") << " found\n";
}

}  // namespace plaxel
