// Which places hold given name numbers: a look through every place level of
// INDIV2.DAT and MARR2.DAT, read once, in large pieces.
//
// A database can hold levels whose name numbers no word has yet (damage
// that plaxel-db check reports). A word appended to NAME2.DAT takes the next
// name number, and every such level would then read as that word: a repair
// that adds words first asks whether any place holds the numbers they would
// take.
#ifndef PLAXEL_DATABASE_LEVEL_SCAN_H_
#define PLAXEL_DATABASE_LEVEL_SCAN_H_

#include <string>

#include "database/database.h"

namespace plaxel {

struct LevelUse {
  long places = 0;  // places with at least one level in the range
  // The first of them, in file order (individuals first).
  bool marriage = false;
  long number = 0;  // its RIN or MRIN: the record number less the header
  int event = 0;    // 0 birth, 1 christening, 2 death, 3 burial; 0 for a marriage
  int level = 0;    // 1 to 4: its first level in the range
};

// The short name of a place's event, as plaxel-db shows it: BIRT, CHR, DEAT,
// BURI or MARR.
const char* event_name(const LevelUse& use);

// "N places hold a name number that no word of NAME2.DAT has yet and that a
// word added now would take (the first: RIN 5 CHR level 2)", for a `use`
// with places: why a request that adds words is refused.
std::string levels_taken_over(const LevelUse& use);

// Looks through the directory's INDIV2.DAT and MARR2.DAT (a missing one holds
// no place) for levels holding a name number from `first` to `last`. Opens
// the files for reading only and changes nothing; failures of file access
// leave as Failure with `statement`.
LevelUse find_levels_holding(const Database& db, long first, long last, int statement);

}  // namespace plaxel

#endif  // PLAXEL_DATABASE_LEVEL_SCAN_H_
