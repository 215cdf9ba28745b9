/*
 * Maps a database directory to the state folder that holds its undo logs, and names, lists and
 * counts those logs. find_undo_folder comes first: it makes the database path canonical, derives a
 * folder name from it and yields the UndoFolder that the log and counter functions take. When
 * asked to create the folder, it refuses any place inside the database directory. Log numbers come
 * from two sources, the file names present and a separate counter file, and the listing combines
 * them.
 */
#include "undo/undo_folder.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>

#include "platform/failure.h"
#include "undo/undo_log_format.h"

namespace plaxel {

namespace {

#ifdef _WIN32
constexpr char kSeparator = '\\';
#else
constexpr char kSeparator = '/';
#endif
constexpr std::size_t kReadableLength = 40;

bool is_separator(char c) { return c == '/' || c == '\\'; }

std::string joined(const std::string& folder, const std::string& name) {
  if (!folder.empty() && is_separator(folder.back())) return folder + name;
  return folder + kSeparator + name;
}

// True when `inner` is `outer` or lies below it (both canonical).
bool lies_within(const std::string& inner, const std::string& outer) {
  // A matching prefix is not enough: "/data/db2" starts with "/data/db" but is its sibling, so the
  // next character must be a separator. A root such as "/" already ends in one.
  if (inner.compare(0, outer.size(), outer) != 0) return false;
  return inner.size() == outer.size() || is_separator(inner[outer.size()]) ||
         (!outer.empty() && is_separator(outer.back()));
}

// Where `path` would be once made: the canonical path of the nearest folder
// of it that is there, and the names below it. False when none is there.
bool canonical_to_be(FileSystem& fs, std::string path, std::string* canonical) {
  std::string below;
  // Takes one name off the end per round. For "/home/a/x/y" with only "/home/a" there, `below`
  // grows to "y", then "x/y", and is joined to the canonical "/home/a".
  for (;;) {
    if (fs.canonical_path(path, canonical) == 0) {
      *canonical = below.empty() ? *canonical : joined(*canonical, below);
      return true;
    }
    while (!path.empty() && is_separator(path.back())) path.pop_back();
    const std::size_t cut = path.find_last_of("/\\");
    if (cut == std::string::npos) return false;
    const std::string name = path.substr(cut + 1);
    below = below.empty() ? name : joined(name, below);
    // A cut at 0 keeps the leading "/", so the root itself is still tried before giving up.
    path.resize(cut == 0 ? 1 : cut);
    if (path.size() == 2 && path[1] == ':') path += kSeparator;  // "C:" is the drive's root
  }
}

// The number of a log file's name, 0 for any other name.
long log_number(const std::string& name) {
  const std::string prefix = kUndoLogPrefix, suffix = kUndoLogSuffix;
  if (name.size() <= prefix.size() + suffix.size() || !name.starts_with(prefix) ||
      !name.ends_with(suffix))
    return 0;
  long number = 0;
  for (std::size_t i = prefix.size(); i < name.size() - suffix.size(); ++i) {
    // The bound is tested before multiplying, so the result stays at or below 1000000009, which
    // fits a 32-bit long.
    if (name[i] < '0' || name[i] > '9' || number > 100000000) return 0;
    number = number * 10 + (name[i] - '0');
  }
  return number;
}

}  // namespace

// The last path component makes the name readable; the hash of the whole path keeps apart two
// databases whose folders are both called "smith". Trailing separators count in neither, so
// "/data/smith/" and "/data/smith" give one name.
std::string undo_folder_name(const std::string& database) {
  std::size_t end = database.size();
  while (end > 0 && is_separator(database[end - 1])) --end;
  std::size_t start = end;
  while (start > 0 && !is_separator(database[start - 1])) --start;
  std::string readable;
  for (std::size_t i = start; i < end && readable.size() < kReadableLength; ++i) {
    const char c = database[i];
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       c == '.' || c == '-' || c == '_';
    readable.push_back(plain ? c : '_');
  }
  // Logs are found again only through this value: another constant or order of steps would send
  // existing databases to new, empty folders.
  std::uint64_t hash = 0xcbf29ce484222325u;
  for (std::size_t i = 0; i < end; ++i) {
    hash ^= static_cast<unsigned char>(database[i]);
    hash *= 0x100000001b3u;
  }
  char digits[17];
  std::snprintf(digits, sizeof digits, "%016llx", static_cast<unsigned long long>(hash));
  return readable + "-" + digits;
}

std::string state_failure_text(FileSystem& fs, const std::string& path, int failure_code) {
  if (failure_code == code::kPathFileAccess && fs.read_only_disk(path))
    return "the disk is read-only";
  if (failure_code == code::kPathFileAccess) return "access denied (permissions)";
  if (failure_code == code::kPathNotFound) return "a folder on the way is missing or is a file";
  return failure_text(failure_code);
}

// Fills `folder` only on success. Without `create` nothing is made, and the folder named may not
// exist yet.
StateProblem find_undo_folder(FileSystem& fs, const StateDirectory& state,
                              const std::string& database_directory, bool create,
                              UndoFolder* folder) {
  if (state.path.empty())
    return {
        code::kPathNotFound,
        "no state folder: " +
            (state.problem.empty() ? std::string("set PLAXEL_STATE_DIR or HOME") : state.problem)};
  std::string database;
  if (int code = fs.canonical_path(database_directory, &database)) {
    std::string shown = database_directory;
    while (shown.size() > 1 && is_separator(shown.back())) shown.pop_back();
    return {code, shown + ": " +
                      (code == code::kFileNotFound ? std::string("no such directory")
                                                   : failure_text(code))};
  }
  std::string path = joined(state.path, undo_folder_name(database));
  if (create) {
    std::string base;
    // Checked first because create_directories could otherwise make the missing home folder along
    // with the rest.
    if (!state.base.empty() && fs.canonical_path(state.base, &base) != 0)
      return {code::kPathNotFound, "the home folder " + state.base +
                                       " is not there, and is not made for the state folder"};
    std::string to_be;
    // Tested before anything is made, so a refusal leaves no new folder in the database directory.
    if (canonical_to_be(fs, path, &to_be) && lies_within(to_be, database))
      return {code::kPathFileAccess,
              "the state folder " + state.path +
                  " lies inside the database directory; it must be elsewhere"};
    if (int code = fs.create_directories(path))
      return {code, state.path + ": cannot be made: " + state_failure_text(fs, state.path, code)};
    // Tested again on the folder as it now exists, which also covers a path that could not be
    // resolved beforehand.
    std::string made;
    if (int code = fs.canonical_path(path, &made))
      return {code, path + ": " + state_failure_text(fs, path, code)};
    if (lies_within(made, database))
      return {code::kPathFileAccess,
              "the state folder " + state.path +
                  " lies inside the database directory; it must be elsewhere"};
  }
  *folder = UndoFolder{std::move(path), std::move(database)};
  return {};
}

std::string undo_log_path(const UndoFolder& folder, long number) {
  char digits[24];
  std::snprintf(digits, sizeof digits, "%0*ld", kUndoLogDigits, number);
  return joined(folder.path, std::string(kUndoLogPrefix) + digits + kUndoLogSuffix);
}

// A folder not there yet counts as no logs, not as a failure. With logs 1 and 2 present and a
// counter of 3, `last` is 3, so a lost newest log still leaves a visible gap.
int list_undo_logs(FileSystem& fs, const UndoFolder& folder, UndoLogNumbers* numbers) {
  *numbers = UndoLogNumbers{};
  std::vector<std::string> names;
  if (int code = fs.list_directory(folder.path, &names)) {
    if (code == code::kFileNotFound || code == code::kPathNotFound) return 0;  // no folder yet
    return code;
  }
  for (const std::string& name : names) {
    // 0 marks a name that is no log, so other files in the folder, the counter among them, are
    // passed over.
    if (long n = log_number(name)) numbers->present.push_back(n);
  }
  std::sort(numbers->present.begin(), numbers->present.end());
  numbers->last = std::max(read_undo_counter(fs, folder),
                           numbers->present.empty() ? 0L : numbers->present.back());
  return 0;
}

// A counter that is missing or unreadable gives 0, which leaves the logs present to decide the
// last number. Reading stops at the first character that is no digit, normally the newline.
long read_undo_counter(FileSystem& fs, const UndoFolder& folder) {
  std::unique_ptr<File> file;
  if (fs.open_exact(joined(folder.path, kUndoCounterFile), OpenMode::kReadOnly, &file) != 0)
    return 0;
  std::string text;
  if (read_from_start(*file, &text, 32) != 0) return 0;
  long number = 0;
  for (char c : text) {
    if (c < '0' || c > '9' || number > 100000000) break;
    number = number * 10 + (c - '0');
  }
  return number;
}

int write_undo_counter(FileSystem& fs, const UndoFolder& folder, long number) {
  std::unique_ptr<File> file;
  if (int code = fs.open_exact(joined(folder.path, kUndoCounterFile), OpenMode::kReadWrite, &file))
    return code;
  const std::string text = std::to_string(number) + "\n";
  if (int code = file->write_at(0, text.data(), text.size())) return code;
  // Drops what a longer old number left behind: "7\n" written over "120\n" first gives "7\n0\n".
  return file->truncate(text.size());
}

}  // namespace plaxel
