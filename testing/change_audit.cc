/*
 * Compares snapshots of the three database files and turns differences that a repair may not leave
 * behind into lines of an AuditReport. Both audits go through the two record files, then
 * NAME2.DAT, and last run the database check on the old and new states to keep only the problems
 * that are new. In the interrupted audit this order matters: one PassOrder is carried from
 * individuals to marriages, and the name step relies on the repaired count gathered by both. Each
 * file's faults pass through a FileFaults, which adds its closing line when it is destroyed, so it
 * has to go out of scope before the report is returned.
 */
#include "testing/change_audit.h"

#include <algorithm>
#include <cstring>
#include <span>
#include <tuple>

#include "database/database_check.h"
#include "database/record_layout.h"

namespace plaxel {

namespace {

// Stops a file that is wrong everywhere from burying the other faults.
constexpr std::size_t kFaultsPerFile = 5;

// Record n as bytes; zeros for any part past the end of the file.
std::string record_bytes(const RecordSnapshot& file, long n) {
  // Records count from 1, so with 21-byte records, record 3 starts at offset 42. The check on
  // start also keeps the subtraction below from wrapping, and the minimum cuts the copy short when
  // the file ends inside the record.
  const auto length = static_cast<std::size_t>(file.record_length());
  std::string bytes(length, '\0');
  const std::span<const std::uint8_t> all = file.bytes();
  const std::size_t start = static_cast<std::size_t>(n - 1) * length;
  if (start < all.size())
    std::memcpy(bytes.data(), all.data() + start, std::min(length, all.size() - start));
  return bytes;
}

// The bytes after the last whole record.
std::string trailing_bytes(const RecordSnapshot& file) {
  const std::span<const std::uint8_t> all = file.bytes();
  // Four records of 21 bytes in an 86-byte file give 84 whole bytes and a tail of 2. A file that
  // ends on a record boundary gives an empty string.
  const std::size_t whole = static_cast<std::size_t>(file.record_count()) *
                            static_cast<std::size_t>(file.record_length());
  return std::string(all.begin() + static_cast<std::ptrdiff_t>(whole), all.end());
}

// Covers length, header and trailing bytes as well as the records, so a file with one word still
// uncounted in its header is not the same.
bool same_file(const RecordSnapshot& a, const RecordSnapshot& b) {
  return std::ranges::equal(a.bytes(), b.bytes());
}

std::string record_name(const char* file, long n) {
  return std::string(file) + " record " + std::to_string(n);
}

// Collects the faults of one file, keeping only the first few.
class FileFaults {
 public:
  // Holds the report by reference and the name as a bare pointer, so both must outlive this
  // object.
  FileFaults(AuditReport& report, const char* file) : report_(report), file_(file) {}
  // The closing line can only be written here, once the total is known. It lands after this file's
  // own faults and before anything reported once the scope has ended.
  ~FileFaults() {
    if (dropped_ > 0)
      report_.faults.push_back(std::string(file_) + ": " + std::to_string(dropped_) +
                               " more faults");
  }
  void add(std::string text) {
    // With seven faults, the first five are stored and dropped_ ends at 2, which the destructor
    // reports as "2 more faults".
    if (count_++ < kFaultsPerFile) {
      report_.faults.push_back(std::move(text));
    } else {
      ++dropped_;
    }
  }

 private:
  AuditReport& report_;
  const char* file_;
  std::size_t count_ = 0;
  long dropped_ = 0;
};

// Reports a difference as a fault and returns false, leaving the caller to decide whether
// comparing records still makes sense. The interrupted audit carries on regardless; the confined
// audit stops with that file.
bool same_length(const char* file, const RecordSnapshot& before, const RecordSnapshot& seen,
                 FileFaults& faults) {
  if (seen.byte_length() == before.byte_length()) return true;
  faults.add(std::string(file) + " changed length from " + std::to_string(before.byte_length()) +
             " to " + std::to_string(seen.byte_length()) + " bytes");
  return false;
}

// The record files' records in pass order, remembering the first record that
// the repair changes and that is still as before.
struct PassOrder {
  // Empty until a pending record is found, then never replaced: the earliest one is enough to
  // convict any later repaired record.
  std::string first_pending;
  // Set at the first record out of order, so that one early gap does not charge every repaired
  // record after it.
  bool broken = false;
};

// Sorts each data record into repaired, pending, untouched by the repair, or mixed, and adds the
// first two to the report's counts. `order` comes in with what earlier files left pending, so a
// repaired marriage can be charged against an individual that is still as before. Calls must
// therefore follow the pass order.
void audit_record_file(const char* file, const RecordSnapshot& before,
                       const RecordSnapshot& repaired, const RecordSnapshot& seen, PassOrder& order,
                       AuditReport& report) {
  FileFaults faults(report, file);
  if (repaired.byte_length() != before.byte_length())
    faults.add(std::string(file) + ": the complete repair changed its length, which it never may");
  same_length(file, before, seen, faults);
  if (record_bytes(seen, 1) != record_bytes(before, 1))
    faults.add(std::string(file) + ": the header record changed");
  if (seen.byte_length() == before.byte_length() && trailing_bytes(seen) != trailing_bytes(before))
    faults.add(std::string(file) + ": the bytes after the last whole record changed");

  // A shorter file has already been charged for its length. Staying within the records both hold
  // keeps missing ones, which would read as zeros, from being charged again one by one.
  const long count = std::min(before.record_count(), seen.record_count());
  for (long n = 2; n <= count; ++n) {
    const std::string was = record_bytes(before, n);
    const std::string now = record_bytes(seen, n);
    const std::string made = record_bytes(repaired, n);
    // A mixed record counts as neither repaired nor pending and has no part in the order check.
    if (now != was && now != made) {
      faults.add(record_name(file, n) + " is neither as before nor as repaired: a mix");
      continue;
    }
    if (was == made) continue;  // the repair leaves it alone
    // The repair does change this record, and it is not a mix, so it must equal exactly one of the
    // two states.
    if (now == made) {
      ++report.repaired;
      if (!order.first_pending.empty() && !order.broken) {
        order.broken = true;
        faults.add(record_name(file, n) + " is repaired while " + order.first_pending +
                   ", earlier in the pass, is still as before");
      }
    } else {
      ++report.pending;
      if (order.first_pending.empty()) order.first_pending = record_name(file, n);
    }
  }
}

// True when NAME2.DAT has grown from `before_length` bytes by whole records:
// the file's new length is a whole number of records (a first insertion
// replaces any bytes after the last whole record).
bool grown_by_whole_records(std::uint64_t before_length, std::uint64_t length) {
  // With 21-byte records, growth from 63 to 84 bytes passes and 63 to 73 does not. Growth from 65
  // to 84 passes too, since the old length need not be a multiple.
  return length > before_length && length % kNameLength == 0;
}

using ProblemKey = std::tuple<ProblemKind, std::string, long>;

// The problems the check finds in `seen` and not in `before`.
std::vector<Problem> new_problems(const DatabaseSnapshot& before, const DatabaseSnapshot& seen) {
  std::vector<ProblemKey> old;
  for (const Problem& p : check_database(before).problems)
    old.emplace_back(p.kind, p.file, p.record);
  std::vector<Problem> found;
  for (Problem& p : check_database(seen).problems) {
    // Problems match on kind, file and record; the text is not compared, so a differently worded
    // message does not by itself make a problem new.
    if (std::find(old.begin(), old.end(), ProblemKey{p.kind, p.file, p.record}) == old.end())
      found.push_back(std::move(p));
  }
  return found;
}

// Reads a 16-bit number, low byte first, from 1-based `position`: bytes 3 and 1 give 3 + 256 =
// 259. Without the casts to unsigned char, a byte of 0x80 or above could turn negative and spoil
// the result.
unsigned link_at(const std::string& record, int position) {
  return static_cast<unsigned char>(record[static_cast<std::size_t>(position - 1)]) |
         static_cast<unsigned>(
             static_cast<unsigned char>(record[static_cast<std::size_t>(position)]))
             << 8;
}

// A place is kPlaceLevels word numbers of two bytes each. With four levels, a place at byte 10
// covers bytes 10 to 17, and byte 18 is outside.
bool in_place_level(int position, std::initializer_list<int> places) {
  for (int place : places) {
    if (position >= place && position < place + 2 * kPlaceLevels) return true;
  }
  return false;
}

// Allows any value inside a place level, since the requests are unknown; whether it names a real
// word is left to the database check. `places` lists the first byte of each place in this kind of
// record.
void audit_confined_record_file(const char* file, const RecordSnapshot& before,
                                const RecordSnapshot& seen, std::initializer_list<int> places,
                                AuditReport& report) {
  FileFaults faults(report, file);
  if (!same_length(file, before, seen, faults)) return;
  if (record_bytes(seen, 1) != record_bytes(before, 1))
    faults.add(std::string(file) + ": the header record changed");
  if (trailing_bytes(seen) != trailing_bytes(before))
    faults.add(std::string(file) + ": the bytes after the last whole record changed");
  for (long n = 2; n <= before.record_count(); ++n) {
    const std::string was = record_bytes(before, n);
    const std::string now = record_bytes(seen, n);
    if (was == now) continue;
    for (int p = 1; p <= before.record_length(); ++p) {
      const auto at = static_cast<std::size_t>(p - 1);
      if (was[at] == now[at] || in_place_level(p, places)) continue;
      faults.add(record_name(file, n) + ": byte " + std::to_string(p) +
                 ", outside every place, changed");
      // One fault per record is enough, and it leaves room under the file's limit for other
      // records.
      break;
    }
  }
}

// Checks old and appended records in one loop, treating an appended record as if it had been all
// zeros before, so that any link it holds shows up as a change from 0. The header comes last,
// because what it may hold depends on whether the file has grown.
void audit_confined_names(const RecordSnapshot& before, const RecordSnapshot& seen,
                          AuditReport& report) {
  FileFaults faults(report, kNameFileName);
  const bool grown = grown_by_whole_records(before.byte_length(), seen.byte_length());
  // A partial record at the end is not growth, so it is charged here as a changed length and
  // nothing more is compared.
  if (!grown && !same_length(kNameFileName, before, seen, faults)) return;

  // Name numbers of the records appended: above the old last one.
  const unsigned first_new = static_cast<unsigned>(std::max(before.record_count(), 1L));
  // Word w is in record w + 1, behind the header. Going from 3 records to 5 makes first_new 3 and
  // last 4. The lower bounds cover a file without records, where the subtraction would otherwise
  // wrap to a huge unsigned number.
  const unsigned last = static_cast<unsigned>(std::max(seen.record_count() - 1, 0L));
  for (long n = 2; n <= seen.record_count(); ++n) {
    const std::string now = record_bytes(seen, n);
    const bool appended = n > before.record_count();
    const std::string was = appended ? std::string(kNameLength, '\0') : record_bytes(before, n);
    for (int p = kNameText; p < kNameText + kNameTextLength && !appended; ++p) {
      if (now[static_cast<std::size_t>(p - 1)] != was[static_cast<std::size_t>(p - 1)]) {
        faults.add(record_name(kNameFileName, n) + ": its word changed");
        break;
      }
    }
    for (int link : {kLeftLink, kRightLink}) {
      const unsigned from = link_at(was, link);
      const unsigned to = link_at(now, link);
      if (from == to) continue;
      // A new leaf hangs from a link that was empty, and its own links can
      // only lead to words added after it.
      const unsigned lowest = appended ? static_cast<unsigned>(n) : first_new;
      // Record 4 is word 3, so if it is appended, its links must be 4 or more: n itself is the
      // next word's number. An old record may lead to any appended word, but only from a link that
      // was 0. Clearing a link is charged as well.
      if (from != 0 || to < lowest || to > last)
        faults.add(record_name(kNameFileName, n) + ": link at byte " + std::to_string(link) +
                   " changed from " + std::to_string(from) + " to " + std::to_string(to));
    }
  }

  const std::string header = record_bytes(seen, 1);
  if (!grown) {
    if (before.record_count() >= 1 && header != record_bytes(before, 1))
      faults.add(std::string(kNameFileName) + ": the header changed, though no word was added");
    if (trailing_bytes(seen) != trailing_bytes(before))
      faults.add(std::string(kNameFileName) + ": the bytes after the last whole record changed");
    return;
  }
  // Builds the one header allowed after growth: the old bytes with only the new count's digits
  // written over them. Four records mean three words, so "02" becomes "32". A file that had no
  // header starts from zeros.
  std::string expected =
      before.record_count() >= 1 ? record_bytes(before, 1) : std::string(kNameLength, '\0');
  const std::string digits = std::to_string(seen.record_count() - 1);
  expected.replace(kHeaderCount - 1, digits.size(), digits);
  if (header != expected)
    faults.add(std::string(kNameFileName) + ": the header holds more than the new word count " +
               digits);
}

}  // namespace

std::string AuditReport::summary(std::size_t limit) const {
  if (faults.empty()) return "clean";
  std::string text;
  // With 12 faults and a limit of 10, the text is ten lines and then "2 more".
  for (std::size_t i = 0; i < faults.size() && i < limit; ++i) text += faults[i] + "\n";
  if (faults.size() > limit) text += std::to_string(faults.size() - limit) + " more\n";
  return text;
}

// The names come after both record files because their last test needs report.repaired to be
// final.
AuditReport audit_interrupted_repair(const DatabaseSnapshot& before,
                                     const DatabaseSnapshot& repaired,
                                     const DatabaseSnapshot& seen) {
  AuditReport report;
  PassOrder order;
  audit_record_file(kIndividualFileName, before.individuals, repaired.individuals, seen.individuals,
                    order, report);
  audit_record_file(kMarriageFileName, before.marriages, repaired.marriages, seen.marriages, order,
                    report);

  // When the repair adds no word and alters no link, the names equal the repaired ones from the
  // start, and record repairs are allowed at once.
  const bool complete = same_file(seen.names, repaired.names);
  {
    FileFaults faults(report, kNameFileName);
    const RecordSnapshot& was = before.names;
    const RecordSnapshot& now = seen.names;
    const bool length_ok = now.byte_length() == was.byte_length() ||
                           (grown_by_whole_records(was.byte_length(), now.byte_length()) &&
                            now.byte_length() <= repaired.names.byte_length());
    if (!length_ok)
      faults.add(std::string(kNameFileName) + " has " + std::to_string(now.byte_length()) +
                 " bytes: not its old length plus whole records the repair appends");
    // Starts at 1, since the header too may be old or repaired. The bound on n keeps an appended
    // record from being excused by the zeros that record_bytes gives past the old end.
    for (long n = 1; n <= now.record_count(); ++n) {
      const std::string bytes = record_bytes(now, n);
      const std::string made = record_bytes(repaired.names, n);
      if (bytes == made || (n <= was.record_count() && bytes == record_bytes(was, n))) continue;
      faults.add(record_name(kNameFileName, n) + " is neither as before nor as repaired");
    }
    if (now.byte_length() == was.byte_length() && trailing_bytes(now) != trailing_bytes(was))
      faults.add(std::string(kNameFileName) + ": the bytes after the last whole record changed");
    if (report.repaired > 0 && !complete)
      faults.add(std::string(kNameFileName) +
                 " is not complete, yet records of the pass are already repaired");
  }

  for (const Problem& p : new_problems(before, seen)) {
    const bool unfinished_insertion =
        p.kind == ProblemKind::kUnreached || p.kind == ProblemKind::kHeaderCount;
    // An appended word may still lack its link or its count while the names are unfinished. Once
    // they are complete, the same problems are charged.
    if (unfinished_insertion && !complete) continue;
    report.faults.push_back("check: " + p.text);
  }
  return report;
}

// Needs no repaired state: it judges by where bytes changed, and so leaves the report's repaired
// and pending at 0.
AuditReport audit_confined_changes(const DatabaseSnapshot& before, const DatabaseSnapshot& seen) {
  AuditReport report;
  audit_confined_record_file(kIndividualFileName, before.individuals, seen.individuals,
                             {kBirthPlace, kChristeningPlace, kDeathPlace, kBurialPlace}, report);
  audit_confined_record_file(kMarriageFileName, before.marriages, seen.marriages, {kMarriagePlace},
                             report);
  audit_confined_names(before.names, seen.names, report);
  // An insertion writes the new count's digits over the first header bytes
  // and leaves the rest, so a header such as "0001" then reads "2001".
  // audit_confined_names has already held the header to exactly that rule.
  const bool grown = seen.names.record_count() > before.names.record_count();
  for (const Problem& p : new_problems(before, seen)) {
    if (grown && p.kind == ProblemKind::kHeaderCount) continue;
    report.faults.push_back("check: " + p.text);
  }
  return report;
}

}  // namespace plaxel
