/*
 * Turns the typed directory into paths the file system takes, opens and closes the two record
 * files there, and makes file and directory names fit for messages.
 */
#include "database/database.h"

#include "database/record_layout.h"
#include "platform/cp437.h"
#include "platform/name_case.h"

namespace plaxel {

std::string directory_in_messages(std::string_view directory) {
  // The size test keeps a lone separator: "\DATA\" becomes "\DATA", but "\" stays, so the root
  // never becomes an empty name.
  std::string shown(directory);
  while (shown.size() > 1 && (shown.back() == '\\' || shown.back() == '/')) shown.pop_back();
  if (shown.find(' ') != std::string::npos) shown = "\"" + shown + "\"";
  return shown;
}

std::string Database::path_of(std::string_view file_name) const {
  std::string path = directory;
  path += file_name;
  return cp437_to_utf8(path);
}

std::string Database::held_name(std::string_view file_name) const {
  std::string canonical;
  if (fs.canonical_path(path_of(file_name), &canonical) != 0) return std::string(file_name);
  std::string held = canonical.substr(canonical.find_last_of("/\\") + 1);
  // A canonical name that differs in more than letter case, as a followed link may give, is
  // dropped for the name asked for.
  return fold_case(held) == fold_case(file_name) ? held : std::string(file_name);
}

void Database::open_file1(std::string_view file_name, int record_length, int statement) {
  file1.open(fs, path_of(file_name), record_length, statement);
}

void Database::open_file2(std::string_view file_name, int statement) {
  file2.open(fs, path_of(file_name), kNameLength, statement);
}

void Database::close_files(int statement) {
  file1.close(statement);
  file2.close(statement);
}

void Database::abandon_files() noexcept {
  file1.abandon();
  file2.abandon();
}

}  // namespace plaxel
