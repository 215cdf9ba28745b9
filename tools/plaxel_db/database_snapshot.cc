/*
 * Loads a database's three record files whole into memory, and gives each read its own statement
 * value so that a Failure can later be traced to the file it came from.
 */
#include "tools/plaxel_db/database_snapshot.h"

#include "platform/failure.h"

namespace plaxel {

std::string database_file_path(const std::string& directory, const std::string& file_name) {
  // The bare file name is then resolved by the system against the current directory.
  if (directory.empty()) return file_name;
  if (directory.back() == '/') return directory + file_name;
  return directory + "/" + file_name;
}

DatabaseSnapshot read_database(FileSystem& fs, const std::string& directory) {
  DatabaseSnapshot db;
  db.individuals = RecordSnapshot::read(fs, database_file_path(directory, kIndividualFileName),
                                        kIndividualLength, stmt::kToolReadIndividuals);
  db.marriages = RecordSnapshot::read(fs, database_file_path(directory, kMarriageFileName),
                                      kMarriageLength, stmt::kToolReadMarriages);
  db.names = RecordSnapshot::read(fs, database_file_path(directory, kNameFileName), kNameLength,
                                  stmt::kToolReadNames);
  return db;
}

}  // namespace plaxel
