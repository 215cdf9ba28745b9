// The county query of `plaxel-db county --policy ask`, asked on the
// controlling terminal: the place and the question, as the dialogue words
// them, and one key, y or n, read raw from the terminal.
#ifndef PLAXEL_TOOLS_PLAXEL_DB_TERMINAL_QUESTION_H_
#define PLAXEL_TOOLS_PLAXEL_DB_TERMINAL_QUESTION_H_

#include <memory>
#include <string>

#include "county/county_pass.h"
#include "database/database.h"
#include "tools/plaxel_db/repair_runner.h"

namespace plaxel {

class TerminalQuestion : public ReplacementQuestion {
 public:
  // Asks on the terminal open as `fd` (kept open by the caller), naming the
  // record that `db`'s pass has in hand.
  TerminalQuestion(int fd, const Database& db) : fd_(fd), db_(db) {}

  // Writes "RIN 12: Place is now CITY, WORD, STATE" and the dialogue's
  // question, then reads keys with echo and line editing off until one is y
  // or n (either case); every other key is ignored. The answer is echoed
  // and the terminal left as it was. Ctrl+C ends the program as SIGINT does
  // (Failure::end_request); so do a terminal that is gone (SIGHUP) and a
  // termination signal that arrives while it waits.
  bool replace(RecordFile& names, long existing_record, const CountyRequest& request) override;

 private:
  int fd_;
  const Database& db_;
};

// The text the question writes: "RIN 12: Place is now CITY, WORD, STATE", a
// line end and the dialogue's question, in UTF-8. WORD is the text of
// `names` record `existing_record`; the record named is the one `db`'s
// pass has in hand.
std::string replacement_question_text(RecordFile& names, long existing_record,
                                      const CountyRequest& request, const Database& db);

// Opens the controlling terminal (/dev/tty) for each county repair that
// asks, and closes it when the repair is done.
class TerminalQuestions : public QuestionSource {
 public:
  std::unique_ptr<ReplacementQuestion> open(const Database& db, std::string* why) override;
};

}  // namespace plaxel

#endif  // PLAXEL_TOOLS_PLAXEL_DB_TERMINAL_QUESTION_H_
