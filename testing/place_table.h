// PlaceTable: the place tables of data/ (kind, number, event and four
// levels, tab-separated, code page 437) and databases built from them, for
// the survey's tests.
//
// Individual n of the table is INDIV2.DAT's RIN n (numbers with no row are
// records without places), marriage n is MRIN n, and a second MARR row of
// one number (a family married twice) gets a record of its own after the
// last. Words go into NAME2.DAT in the order of their first appearance, as
// a sound tree (NameFileImage); letter case is one word there, as always.
#ifndef PLAXEL_TESTING_PLACE_TABLE_H_
#define PLAXEL_TESTING_PLACE_TABLE_H_

#include <array>
#include <string>
#include <vector>

#include "database/database_snapshot.h"

namespace plaxel {

struct PlaceRow {
  char kind = 'I';  // 'I' or 'M'
  long number = 0;
  std::string event;  // BIRT, CHR, DEAT, BURI, MARR
  std::array<std::string, 4> levels;
};

// The rows of the table at `path`, its header line left out. Throws
// std::runtime_error when it cannot be read or a row is not one.
std::vector<PlaceRow> read_place_table(const std::string& path);

// The three files of the database of `rows`.
struct PlaceTableFiles {
  std::string individuals, marriages, names;
};
PlaceTableFiles place_table_files(const std::vector<PlaceRow>& rows);

// Writes them into the host directory `directory` (which exists).
void write_place_table_database(const std::vector<PlaceRow>& rows, const std::string& directory);

// The same as a snapshot, as read_database would read it.
DatabaseSnapshot place_table_snapshot(const std::vector<PlaceRow>& rows);

}  // namespace plaxel

#endif  // PLAXEL_TESTING_PLACE_TABLE_H_
