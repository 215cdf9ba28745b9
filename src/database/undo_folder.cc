/*
 * Maps a database directory to its folder of logs and numbers the files in it. find_undo_folder
 * makes the directory path canonical, and undo_folder_name turns that into a readable part and a
 * hash. undo_log_path and last_undo_log then work from the UndoFolder that was filled in.
 */
#include "database/undo_folder.h"

#include <cstdint>
#include <cstdio>
#include <memory>

#include "database/undo_log_format.h"
#include "platform/failure.h"

namespace plaxel {

namespace {

#ifdef _WIN32
constexpr char kSeparator = '\\';
#else
constexpr char kSeparator = '/';
#endif
constexpr std::size_t kReadableLength = 40;

std::string joined(const std::string& folder, const std::string& name) {
  if (!folder.empty() && (folder.back() == '/' || folder.back() == '\\')) return folder + name;
  return folder + kSeparator + name;
}

bool is_separator(char c) { return c == '/' || c == '\\'; }

// True when `inner` is `outer` or lies below it (both canonical).
bool lies_within(const std::string& inner, const std::string& outer) {
  // A shared beginning is not enough: /data/db2 begins with /data/db, but the byte after it is no
  // separator, so it lies outside. The last test serves an outer path that itself ends in a
  // separator, such as the root.
  if (inner.compare(0, outer.size(), outer) != 0) return false;
  return inner.size() == outer.size() || is_separator(inner[outer.size()]) ||
         (!outer.empty() && is_separator(outer.back()));
}

}  // namespace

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
  // The hash takes in the directories above the last name too, so /a/db and /b/db, both readable
  // as db, get different folders. Trailing separators lie past end, so /a/db/ gives the hash of
  // /a/db.
  std::uint64_t hash = 0xcbf29ce484222325u;
  for (std::size_t i = 0; i < end; ++i) {
    hash ^= static_cast<unsigned char>(database[i]);
    hash *= 0x100000001b3u;
  }
  char digits[17];
  std::snprintf(digits, sizeof digits, "%016llx", static_cast<unsigned long long>(hash));
  return readable + "-" + digits;
}

int find_undo_folder(FileSystem& fs, const std::string& state_root,
                     const std::string& database_directory, bool create, UndoFolder* folder) {
  if (state_root.empty()) return code::kPathFileAccess;
  std::string database;
  if (int code = fs.canonical_path(database_directory, &database)) return code;
  std::string path = joined(state_root, undo_folder_name(database));
  if (create) {
    if (int code = fs.create_directories(path)) return code;
    std::string made;
    if (int code = fs.canonical_path(path, &made)) return code;
    if (lies_within(made, database)) return code::kPathFileAccess;
  }
  *folder = UndoFolder{std::move(path), std::move(database)};
  return 0;
}

std::string undo_log_path(const UndoFolder& folder, long number) {
  char digits[24];
  std::snprintf(digits, sizeof digits, "%0*ld", kUndoLogDigits, number);
  return joined(folder.path, std::string(kUndoLogPrefix) + digits + kUndoLogSuffix);
}

long last_undo_log(FileSystem& fs, const UndoFolder& folder) {
  long number = 0;
  for (;;) {
    std::unique_ptr<File> file;
    // A gap ends the count: with logs 1, 2 and 4 present, the open of 3 fails and the answer is 2.
    if (fs.open(undo_log_path(folder, number + 1), OpenMode::kReadOnly, &file) != 0) return number;
    ++number;
  }
}

}  // namespace plaxel
