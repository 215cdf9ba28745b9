/*
 * Builds the yes-or-no question asked before a county word replaces the one already there, turning
 * its words from code page 437 into UTF-8 for display.
 */
#include <string>

#include "county/county_pass.h"
#include "database/name_tree.h"
#include "database/record_layout.h"
#include "platform/cp437.h"
#include "platform/name_case.h"
#include "tools/plaxel_db/terminal_question.h"

namespace plaxel {

std::string replacement_question_text(RecordFile& names, long existing_record,
                                      const CountyRequest& request, const Database& db) {
  const std::string existing =
      cp437_to_utf8(NameTree(names).text_of(existing_record, stmt::kCountyReadExistingWord));
  // Case is folded because the file name may come in either case.
  const bool marriage = fold_case(db.pass.file_name) == fold_case(kMarriageFileName);
  // The number shown is one below the record's: record 13 is asked about as 12.
  return std::string(marriage ? "MRIN " : "RIN ") + std::to_string(db.pass.record - 1) +
         ": Place is now " + cp437_to_utf8(request.city_word) + ", " + existing + ", " +
         cp437_to_utf8(request.state_word) + "\n" + "Do you want to replace " + existing +
         " with " + cp437_to_utf8(request.county_word) + " ?  [Y/N] ";
}

}  // namespace plaxel
