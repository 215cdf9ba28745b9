// DatabaseSnapshot: read-only copies of the three files of one database, and
// the words of its name file looked up by name number.
#ifndef PLAXEL_DATABASE_DATABASE_SNAPSHOT_H_
#define PLAXEL_DATABASE_DATABASE_SNAPSHOT_H_

#include <string>

#include "database/record_layout.h"
#include "database/record_snapshot.h"
#include "platform/file_system.h"

namespace plaxel {

// Statement numbers of the reads, for the one-line message of a failure.
namespace stmt {
inline constexpr int kToolReadIndividuals = 7000;
inline constexpr int kToolReadMarriages = 7040;
inline constexpr int kToolReadNames = 7080;
}  // namespace stmt

struct DatabaseSnapshot {
  RecordSnapshot individuals{kIndividualLength};
  RecordSnapshot marriages{kMarriageLength};
  RecordSnapshot names{kNameLength};

  // The stored text of name-file record r, as stored (code page 437 bytes).
  std::string stored_text(long r) const { return names.text_at(r, kNameText, kNameTextLength); }
};

// Reads INDIV2.DAT, MARR2.DAT and NAME2.DAT of the host directory
// `directory`, each opened with OpenMode::kReadShared (names matched without
// regard to letter case). All three are opened, in that order, before any is
// read, and stay open until all are read, so that no program can write any of
// them in between. A file that is missing, cannot be read or is held for
// writing by another program (code 70) throws Failure with the file system's
// code and stmt::kToolReadIndividuals, kToolReadMarriages or kToolReadNames.
DatabaseSnapshot read_database(FileSystem& fs, const std::string& directory);

// The path under which `read_database` opens `file_name` in `directory`.
std::string database_file_path(const std::string& directory, const std::string& file_name);

}  // namespace plaxel

#endif  // PLAXEL_DATABASE_DATABASE_SNAPSHOT_H_
