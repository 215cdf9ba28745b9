#include "flow/repair_names.h"

#include <algorithm>
#include <string>

#include "county/county_names.h"
#include "database/level_scan.h"
#include "database/record_layout.h"
#include "move/move_names.h"

namespace plaxel {

namespace {

constexpr char kMustExist[] =
    "Both City and State must already exist in name file before a County name can be inserted. ";
constexpr char kDamaged[] =
    "NAME2.DAT is damaged: a link of its word tree leads outside the file or into a loop.";
constexpr char kFull[] = "NAME2.DAT is full: it holds 32767 words, the most it can.";
constexpr char kNothingChanged[] = "Nothing has been changed.";
constexpr char kPressAnyKey[] = "Press any key to continue...";

// Waits for a key after the reason a request ends, and closes files 1 and 2.
Resolution finish_abandon(Session& session, int close_statement) {
  ConsoleScreen& c = session.console;
  c.print_line();
  c.print_line(kPressAnyKey);
  c.wait_key();
  session.db.close_files(close_statement);
  return Resolution::kAbandoned;
}

// Words to be added take the next name numbers; places that already hold
// one of them would read as the new word. Such a request ends before any
// write. True when it may go on.
bool new_words_take_no_level(Session& session, const NamePlan& plan, int statement) {
  if (plan.additions.empty()) return true;
  const long first = plan.first_new_record - 1;
  const long last = first + static_cast<long>(plan.additions.size()) - 1;
  const LevelUse use = find_levels_holding(session.db, first, last, statement);
  if (use.places == 0) return true;
  ConsoleScreen& c = session.console;
  c.print_line();
  c.print_paragraph(levels_taken_over(use) + ". Run plaxel-db check " +
                    directory_in_messages(session.db.directory) + " to see where.");
  c.print_line();
  c.print_line(kNothingChanged);
  return false;
}

// Tells the user why the request ends, waits for a key, closes files 1 and 2.
Resolution abandon(Session& session, ResolutionStop stop, const std::string& word,
                   int close_statement) {
  ConsoleScreen& c = session.console;
  c.print_line();
  switch (stop) {
    case ResolutionStop::kMissing:
      c.print_line(word + "  not found");
      c.print_line();
      c.print_line(kMustExist);
      break;
    case ResolutionStop::kDamaged:
      c.print_paragraph(std::string(kDamaged) + " Run plaxel-db check " +
                        directory_in_messages(session.db.directory) + " to see where.");
      c.print_line();
      c.print_line(kNothingChanged);
      break;
    case ResolutionStop::kFull:
      c.print_line(kFull);
      c.print_line("The word " + word + " cannot be added.");
      c.print_line();
      c.print_line(kNothingChanged);
      break;
    case ResolutionStop::kNone:
      break;
  }
  return finish_abandon(session, close_statement);
}

// Before the first write: what the user must read (the missing words above,
// the notice) stays on the screen until a key typed after the prompt.
void pause_before_writes(Session& session, bool word_missing, std::string_view notice) {
  if (!word_missing && notice.empty()) return;
  ConsoleScreen& c = session.console;
  // A key typed ahead (with the last answer) must not pass over the rows.
  c.drop_typed_keys();
  if (!notice.empty()) c.print_line();
  while (!notice.empty()) {
    const std::size_t end = std::min(notice.find('\n'), notice.size());
    c.print_paragraph(notice.substr(0, end));
    notice.remove_prefix(std::min(end + 1, notice.size()));
  }
  c.print_line();
  c.print_line(kPressAnyKey);
  c.wait_key();
}

}  // namespace

Resolution resolve_move_request(Session& session, MoveRequest& request, std::string_view notice) {
  Database& db = session.db;
  db.open_file2(kNameFileName, stmt::kOpenNameFile);
  MoveNames names = plan_move_names(db.file2, session.console, request);
  if (names.plan.stopped())
    return abandon(session, names.plan.stop, names.stopped_word, stmt::kMoveAbandonClose);
  if (!new_words_take_no_level(session, names.plan, stmt::kMoveScanLevels))
    return finish_abandon(session, stmt::kMoveAbandonClose);
  pause_before_writes(session, request.missing_from_count > 0, notice);
  add_move_names(db.file2, names, request);
  return Resolution::kComplete;
}

Resolution resolve_county_request(Session& session, CountyRequest& request,
                                  std::string_view notice) {
  Database& db = session.db;
  db.open_file2(kCountyNameFile, stmt::kCountyOpenNameFile);
  CountyNames names = plan_county_names(db.file2, request);
  if (names.plan.stopped())
    return abandon(session, names.plan.stop, names.stopped_word, stmt::kCountyAbandonClose);
  if (!new_words_take_no_level(session, names.plan, stmt::kCountyScanLevels))
    return finish_abandon(session, stmt::kCountyAbandonClose);
  pause_before_writes(session, false, notice);
  add_county_names(db.file2, names, request);
  return Resolution::kComplete;
}

}  // namespace plaxel
