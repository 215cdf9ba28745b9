/*
 * Turns the undo logs of one database into a list of repairs and prints it. read_recorded_repairs
 * fills the list oldest first; write_history walks it backwards and derives each line's counts and
 * state from the log alone, through count_changes and state_of.
 */
#include "tools/plaxel_db/repair_history.h"

#include <ctime>
#include <map>
#include <memory>
#include <set>

namespace plaxel {

// The order of the tests matters: the marks of an undo outrank those of the repair, so a complete
// repair whose undo stopped halfway counts as undo interrupted.
RepairState state_of(const UndoLogContents& log) {
  if (log.undone) return RepairState::kUndone;
  if (log.undo_begun) return RepairState::kUndoInterrupted;
  return log.complete ? RepairState::kComplete : RepairState::kInterrupted;
}

const char* state_name(RepairState state) {
  switch (state) {
    case RepairState::kComplete:
      return "complete";
    case RepairState::kInterrupted:
      return "interrupted";
    case RepairState::kUndone:
      return "undone";
    case RepairState::kUndoInterrupted:
      return "undo interrupted";
  }
  return "";
}

// Counts records, not writes: record 5 of one file written twice and record 3 of another once give
// 1 and 1. `index` maps a file to its position in `changed`, which keeps the order of first
// writing that a map alone would lose by sorting.
RepairCounts count_changes(const UndoLogContents& log) {
  RepairCounts counts;
  std::set<std::pair<std::string, long>> seen;
  std::map<std::string, std::size_t> index;
  for (const LoggedWrite& w : log.writes) {
    // The first write of a record decides its kind: one added past the end and rewritten later
    // counts once, as added.
    if (!seen.insert({w.file, w.record}).second) continue;
    if (w.past_end) {
      ++counts.words_added;
      continue;
    }
    auto [it, added] = index.emplace(w.file, counts.changed.size());
    if (added) counts.changed.emplace_back(w.file, 0);
    ++counts.changed[it->second].second;
  }
  return counts;
}

// The first log that cannot be opened or read ends the whole reading with its code; *repairs then
// holds the ones before it.
int read_recorded_repairs(FileSystem& fs, const std::string& state_root,
                          const std::string& directory, std::vector<RecordedRepair>* repairs) {
  repairs->clear();
  UndoFolder folder;
  if (int code = find_undo_folder(fs, state_root, directory, false, &folder)) return code;
  const long last = last_undo_log(fs, folder);
  for (long n = 1; n <= last; ++n) {
    RecordedRepair repair;
    repair.number = n;
    repair.path = undo_log_path(folder, n);
    std::unique_ptr<File> file;
    if (int code = fs.open(repair.path, OpenMode::kReadOnly, &file)) return code;
    std::vector<std::uint8_t> bytes;
    if (int code = read_from_start(*file, &bytes)) return code;
    repair.log = parse_undo_log(bytes);
    // A skipped log still uses up its number, so the numbers listed can have gaps.
    if (!repair.log.has_header || repair.log.header.database != folder.database) continue;
    repairs->push_back(std::move(repair));
  }
  return 0;
}

std::string local_time_text(std::int64_t seconds) {
  const auto t = static_cast<std::time_t>(seconds);
  std::tm local{};
#ifdef _WIN32
  // The two platforms take these arguments in opposite order; both fill the caller's own struct
  // instead of a shared one.
  localtime_s(&local, &t);
#else
  localtime_r(&t, &local);
#endif
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &local);
  return text;
}

std::string repair_title(const RecordedRepair& repair) {
  return std::to_string(repair.number) + " (" + repair.log.header.program + ", " +
         local_time_text(repair.log.header.time) + ": " + repair.log.header.request + ")";
}

void write_history(std::ostream& out, const std::vector<RecordedRepair>& repairs) {
  for (auto it = repairs.rbegin(); it != repairs.rend(); ++it) {
    const UndoLogContents& log = it->log;
    const RepairCounts counts = count_changes(log);
    std::string changed;
    for (const auto& [file, count] : counts.changed)
      changed += (changed.empty() ? "" : ", ") + file + " " + std::to_string(count);
    if (changed.empty()) changed = "no records changed";
    std::string words = counts.words_added == 0 ? "no words added"
                        : counts.words_added == 1
                            ? "1 word added"
                            : std::to_string(counts.words_added) + " words added";
    out << it->number << '\t' << local_time_text(log.header.time) << '\t' << log.header.program
        << '\t' << log.header.request << '\t' << changed << '\t' << words << '\t'
        << state_name(state_of(log)) << '\n';
  }
}

}  // namespace plaxel
