/*
 * Asks on a terminal whether the county word of one place is to be replaced.
 * TerminalQuestions::open hands out a question object that owns its terminal, and each replace
 * call builds the text afresh from the words and the Database's current pass, then returns the
 * terminal's answer.
 */
#include "tools/plaxel_db/county_question.h"

#include <string>
#include <utility>

#include "county/county_pass.h"
#include "database/name_tree.h"
#include "database/record_layout.h"
#include "platform/cp437.h"
#include "platform/name_case.h"
#include "platform/terminal_question.h"

namespace plaxel {

namespace {

// The county query on a terminal of its own, about the record that `db`'s
// pass has in hand.
class TerminalReplacementQuestion : public ReplacementQuestion {
 public:
  TerminalReplacementQuestion(std::unique_ptr<TerminalQuestion> terminal, const Database& db)
      : terminal_(std::move(terminal)), db_(db) {}

  bool replace(RecordFile& names, long existing_record, const CountyRequest& request) override {
    return terminal_->ask(replacement_question_text(names, existing_record, request, db_));
  }

 private:
  std::unique_ptr<TerminalQuestion> terminal_;
  // Held by reference and read again at each question, so the record number follows the pass; the
  // Database must outlive this object.
  const Database& db_;
};

}  // namespace

std::string replacement_question_text(RecordFile& names, long existing_record,
                                      const CountyRequest& request, const Database& db) {
  const std::string existing =
      cp437_to_utf8(NameTree(names).text_of(existing_record, stmt::kCountyReadExistingWord));
  // Both names are folded because the pass may carry either marr2.dat or MARR2.DAT; any other name
  // is shown as a RIN.
  const bool marriage = fold_case(db.pass.file_name) == fold_case(kMarriageFileName);
  // The number shown is one less than the record's, so record 10 reads RIN 9. `existing` is
  // already UTF-8 and must not be converted again.
  return std::string(marriage ? "MRIN " : "RIN ") + std::to_string(db.pass.record - 1) +
         ": Place is now " + cp437_to_utf8(request.city_word) + ", " + existing + ", " +
         cp437_to_utf8(request.state_word) + "\n" + "Do you want to replace " + existing +
         " with " + cp437_to_utf8(request.county_word) + " ?  [Y/N] ";
}

std::unique_ptr<ReplacementQuestion> TerminalQuestions::open(const Database& db, std::string* why) {
  std::unique_ptr<TerminalQuestion> terminal = TerminalQuestion::open(why);
  if (terminal == nullptr) return nullptr;
  return std::make_unique<TerminalReplacementQuestion>(std::move(terminal), db);
}

}  // namespace plaxel
