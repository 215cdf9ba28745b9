// The county query of `plaxel-db county --policy ask`, asked on the
// terminal: the place and the question, as the dialogue words them, and the
// answer y or n (platform/terminal_question.h).
#ifndef PLAXEL_TOOLS_PLAXEL_DB_COUNTY_QUESTION_H_
#define PLAXEL_TOOLS_PLAXEL_DB_COUNTY_QUESTION_H_

#include <memory>
#include <string>

#include "county/county_pass.h"
#include "database/database.h"
#include "tools/plaxel_db/repair_runner.h"

namespace plaxel {

// The text the question writes: "RIN 12: Place is now CITY, WORD, STATE", a
// line end and the dialogue's question, in UTF-8. WORD is the text of
// `names` record `existing_record`; the record named is the one `db`'s
// pass has in hand.
std::string replacement_question_text(RecordFile& names, long existing_record,
                                      const CountyRequest& request, const Database& db);

// Opens the terminal for each county repair that asks, and closes it when
// the repair is done. Each question writes replacement_question_text and
// waits for y or n; Ctrl+C, a termination signal and a terminal that is gone
// end the program (Failure::end_request).
class TerminalQuestions : public QuestionSource {
 public:
  std::unique_ptr<ReplacementQuestion> open(const Database& db, std::string* why) override;
};

}  // namespace plaxel

#endif  // PLAXEL_TOOLS_PLAXEL_DB_COUNTY_QUESTION_H_
