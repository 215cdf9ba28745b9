/*
 * Reads the three files of a database into one in-memory snapshot. A table ties each file to its
 * statement number and its member of the snapshot, and both loops follow it.
 */
#include "database/database_snapshot.h"

#include "platform/failure.h"

namespace plaxel {

std::string database_file_path(const std::string& directory, const std::string& file_name) {
  if (directory.empty()) return file_name;
  if (directory.back() == '/') return directory + file_name;
  return directory + "/" + file_name;
}

DatabaseSnapshot read_database(FileSystem& fs, const std::string& directory) {
  struct Part {
    const char* file_name;
    int statement;
    RecordSnapshot DatabaseSnapshot::*copy;
    std::unique_ptr<File> file;
  } parts[] = {
      {kIndividualFileName, stmt::kToolReadIndividuals, &DatabaseSnapshot::individuals, nullptr},
      {kMarriageFileName, stmt::kToolReadMarriages, &DatabaseSnapshot::marriages, nullptr},
      {kNameFileName, stmt::kToolReadNames, &DatabaseSnapshot::names, nullptr},
  };
  // All files are opened before the first is copied, so a missing one fails early; files already
  // open are released as the exception unwinds.
  for (Part& part : parts) {
    if (int code = fs.open(database_file_path(directory, part.file_name), OpenMode::kReadShared,
                           &part.file))
      throw Failure(code, part.statement);
  }
  DatabaseSnapshot db;
  for (Part& part : parts) {
    // The record length comes from the still empty member, before the copy replaces it.
    db.*part.copy =
        RecordSnapshot::copy(*part.file, (db.*part.copy).record_length(), part.statement);
  }
  return db;
}

}  // namespace plaxel
