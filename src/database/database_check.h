// DatabaseCheck: finds what is wrong in the three files of a database,
// without changing them.
//
// It looks for files whose length is not a whole number of records, a name
// file header whose word count differs from the file, links of the name tree
// that lead to no record or are no name number, records that the links reach
// twice (a loop or a shared branch), words stored out of order, words that no
// chain of links from the root reaches, more words than name numbers reach,
// and place levels that name no word. Order is the order the search relies on:
// normalised stored texts, compared byte by byte as unsigned values, a prefix
// being the lower, with every blank of the stored text kept.
#ifndef PLAXEL_DATABASE_DATABASE_CHECK_H_
#define PLAXEL_DATABASE_DATABASE_CHECK_H_

#include <ostream>
#include <string>
#include <vector>

#include "database/database_snapshot.h"

namespace plaxel {

enum class ProblemKind {
  kPartialRecord,     // a file length that is not a whole number of records
  kHeaderCount,       // the header's word count differs from the file
  kLinkOutside,       // a link to a record that does not exist, or above 32767
  kReachedTwice,      // a record that the links reach a second time
  kOutOfOrder,        // a word on the wrong side of one of its ancestors
  kUnreached,         // a word that no chain of links from the root reaches
  kTooManyWords,      // more words than name numbers reach
  kPlaceWithoutWord,  // a place level whose name number leads to no word
};

struct Problem {
  ProblemKind kind;
  std::string file;  // INDIV2.DAT, MARR2.DAT or NAME2.DAT
  long record;       // the record concerned, 0 for the file as a whole
  std::string text;  // one line in plain words, naming file and record
};

struct CheckReport {
  std::vector<Problem> problems;  // in the order the checks run, by file
  long individuals = 0;           // data records of each file
  long marriages = 0;
  long words = 0;
  long places = 0;  // places with at least one level set

  bool sound() const { return problems.empty(); }
};

CheckReport check_database(const DatabaseSnapshot& db);

// The problems of the name file's tree alone (links, loops, order, words
// not reached, too many words): none means its search finds every word by
// its own text.
std::vector<Problem> check_name_tree(const DatabaseSnapshot& db);

// Writes one line per problem and then a count of them, or, when there is
// none, the one line "sound: ..." with the counts.
void write_check_report(std::ostream& out, const CheckReport& report);

}  // namespace plaxel

#endif  // PLAXEL_DATABASE_DATABASE_CHECK_H_
