/*
 * Reads a database's undo logs back, sorts each into a state and prints them as a history. The
 * folder and its log numbers are found first, then each number is read into a RecordedRepair that
 * holds the parsed log and the missing, foreign and running marks. No state is stored: state_of
 * works it out from those marks whenever a title, a trouble text or a history row needs it.
 * Reading changes no log, and a failure to read one is passed back with the path it concerns.
 */
#include "undo/repair_history.h"

#include <algorithm>
#include <ctime>
#include <map>
#include <memory>
#include <set>

#include "platform/failure.h"

namespace plaxel {

// The order of the tests decides where several flags are set: damage outranks everything, and a
// log with both undo_begun and undone reads as undone. The complete flag counts only when no undo
// has begun.
RepairState state_of(const UndoLogContents& log) {
  if (log.damaged) return RepairState::kDamaged;
  if (log.undone) return RepairState::kUndone;
  if (log.undo_begun) return RepairState::kUndoInterrupted;
  return log.complete ? RepairState::kComplete : RepairState::kInterrupted;
}

// The marks are tested before the log because a missing repair has only a default log, whose flags
// say nothing. Running merely refines an interrupted state, so it cannot hide a complete, undone
// or damaged log.
RepairState state_of(const RecordedRepair& repair) {
  if (repair.missing) return RepairState::kMissing;
  if (repair.foreign) return RepairState::kForeign;
  const RepairState state = state_of(repair.log);
  if (state == RepairState::kInterrupted && repair.running) return RepairState::kRunning;
  return state;
}

const char* state_name(RepairState state) {
  switch (state) {
    case RepairState::kComplete:
      return "complete";
    case RepairState::kInterrupted:
      return "interrupted";
    case RepairState::kRunning:
      return "running";
    case RepairState::kUndone:
      return "undone";
    case RepairState::kUndoInterrupted:
      return "undo interrupted";
    case RepairState::kDamaged:
      return "damaged";
    case RepairState::kMissing:
      return "missing";
    case RepairState::kForeign:
      return "another database's";
  }
  // Reached only by a value outside the enumeration; an empty text, unlike a null pointer, can
  // still be made into a std::string.
  return "";
}

RepairCounts count_changes(std::span<const LoggedWrite> writes) {
  RepairCounts counts;
  std::set<std::pair<std::string, long>> seen;
  std::map<std::string, std::size_t> index;
  for (const LoggedWrite& w : writes) {
    // A record's first write settles how it counts: one added past the end and rewritten later
    // stays an added word and is not also a changed record.
    if (!seen.insert({w.file, w.record}).second) continue;
    if (w.past_end) {
      ++counts.words_added;
      continue;
    }
    // The size taken here is the index the new entry will get; for a file already known, emplace
    // keeps the old index.
    auto [it, added] = index.emplace(w.file, counts.changed.size());
    if (added) counts.changed.emplace_back(w.file, 0);
    ++counts.changed[it->second].second;
  }
  return counts;
}

StateProblem find_recorded_repairs(FileSystem& fs, const StateDirectory& state,
                                   const std::string& directory, UndoFolder* folder,
                                   UndoLogNumbers* numbers) {
  if (StateProblem problem = find_undo_folder(fs, state, directory, false, folder)) return problem;
  if (int code = list_undo_logs(fs, *folder, numbers))
    return {code, folder->path + ": cannot be read: " + state_failure_text(fs, folder->path, code)};
  return {};
}

int read_recorded_repair(FileSystem& fs, const UndoFolder& folder, const UndoLogNumbers& numbers,
                         long number, RecordedRepair* repair) {
  *repair = RecordedRepair{};
  repair->number = number;
  repair->path = undo_log_path(folder, number);
  // The search needs numbers.present in ascending order. A number not listed is a result, not a
  // failure, so 0 is returned.
  if (!std::binary_search(numbers.present.begin(), numbers.present.end(), number)) {
    repair->missing = true;
    return 0;
  }
  std::unique_ptr<File> file;
  int code = fs.open_exact(repair->path, OpenMode::kReadOnly, &file);
  // The log can vanish between the listing and this open, which counts as missing too.
  if (code == code::kFileNotFound) {
    repair->missing = true;
    return 0;
  }
  if (code != 0) return code;
  std::vector<std::uint8_t> bytes;
  if ((code = read_from_start(*file, &bytes)) != 0) return code;
  // Closed before the shared open below, so that this function's own hold has no part in its
  // answer.
  file.reset();
  repair->log = parse_undo_log(bytes);
  // Without a header there is no database name to compare, so such a log is not marked foreign.
  if (repair->log.has_header && repair->log.header.database != folder.database)
    repair->foreign = true;
  // A repair that has not ended is running while its program holds the log
  // for writing; a shared hold is refused only then.
  if (state_of(repair->log) == RepairState::kInterrupted &&
      fs.open_exact(repair->path, OpenMode::kReadShared, &file) == code::kPermissionDenied)
    repair->running = true;
  return 0;
}

StateProblem read_recorded_repairs(FileSystem& fs, const StateDirectory& state,
                                   const std::string& directory,
                                   std::vector<RecordedRepair>* repairs) {
  repairs->clear();
  UndoFolder folder;
  UndoLogNumbers numbers;
  if (StateProblem problem = find_recorded_repairs(fs, state, directory, &folder, &numbers))
    return problem;
  // Counts through every number up to the last instead of the listed ones, so that gaps appear as
  // missing repairs. With last at 0 the result is empty.
  for (long n = 1; n <= numbers.last; ++n) {
    RecordedRepair repair;
    // One unreadable log ends the whole reading; the repairs read before it stay in *repairs.
    if (int code = read_recorded_repair(fs, folder, numbers, n, &repair))
      return {code, repair.path + ": cannot be read: " + state_failure_text(fs, repair.path, code)};
    if (repair.missing || repair.log.holds_repair()) repairs->push_back(std::move(repair));
  }
  return {};
}

std::string local_time_text(std::int64_t seconds) {
  const auto t = static_cast<std::time_t>(seconds);
  std::tm local{};
#ifdef _WIN32
  // The two platforms' calls take the same arguments in opposite order.
  localtime_s(&local, &t);
#else
  localtime_r(&t, &local);
#endif
  // The text takes 16 characters and its terminator for a four-digit year.
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &local);
  return text;
}

std::string repair_title(const RecordedRepair& repair) {
  if (!repair.log.has_header) return std::to_string(repair.number);
  return std::to_string(repair.number) + " (" + repair.log.header.program + ", " +
         local_time_text(repair.log.header.time) + ": " + repair.log.header.request + ")";
}

std::string log_trouble(const RecordedRepair& repair) {
  switch (state_of(repair)) {
    case RepairState::kMissing:
      return "its log " + repair.path + " is missing (removed or renamed)";
    case RepairState::kForeign:
      return "its log " + repair.path + " belongs to the database in " + repair.log.header.database;
    case RepairState::kDamaged:
      return "its log " + repair.path + " is damaged: " + repair.log.damage;
    case RepairState::kRunning:
      return "it is still running";
    // The remaining states, interrupted ones included, do not stand in the way of an undo.
    default:
      return {};
  }
}

void write_history(std::ostream& out, const std::vector<RecordedRepair>& repairs) {
  // The repairs come oldest first, so they are walked backwards.
  for (auto it = repairs.rbegin(); it != repairs.rend(); ++it) {
    const UndoLogContents& log = it->log;
    const RepairState state = state_of(*it);
    std::string shown = state_name(state);
    if (state == RepairState::kMissing) shown += " (" + it->path + ")";
    if (state == RepairState::kDamaged) shown += " (" + log.damage + ")";
    if (state == RepairState::kForeign) shown += " (" + log.header.database + ")";
    if (!log.has_header) {
      // Six tabs leave the five middle columns empty and keep the state in the seventh, as in a
      // full row.
      out << it->number << "\t\t\t\t\t\t" << shown << '\n';
      continue;
    }
    const RepairCounts counts = count_changes(log.writes);
    std::string changed;
    for (const auto& [file, count] : counts.changed)
      changed += (changed.empty() ? "" : ", ") + file + " " + std::to_string(count);
    // A repair that only added words shows this beside its count of words.
    if (changed.empty()) changed = "no records changed";
    std::string words = counts.words_added == 0 ? "no words added"
                        : counts.words_added == 1
                            ? "1 word added"
                            : std::to_string(counts.words_added) + " words added";
    out << it->number << '\t' << local_time_text(log.header.time) << '\t' << log.header.program
        << '\t' << log.header.request << '\t' << changed << '\t' << words << '\t' << shown << '\n';
    // A list's requests beneath it, each that wrote something, in order.
    for (const LoggedLine& line : log.lines) out << "\t\t\t  " << line.request << '\n';
  }
}

}  // namespace plaxel
