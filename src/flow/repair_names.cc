#include "flow/repair_names.h"

#include <string>

#include "county/county_dialogue.h"
#include "county/county_names.h"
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
  c.print_line();
  c.print_line(kPressAnyKey);
  c.wait_key();
  session.db.close_files(close_statement);
  return Resolution::kAbandoned;
}

}  // namespace

Resolution resolve_move_request(Session& session, MoveRequest& request) {
  Database& db = session.db;
  db.open_file2(kNameFileName, kNameLength, stmt::kOpenNameFile);
  MoveNames names = plan_move_names(db.file2, session.console, request);
  if (names.plan.stopped())
    return abandon(session, names.plan.stop, names.stopped_word, stmt::kMoveAbandonClose);
  add_move_names(db.file2, names, request);
  return Resolution::kComplete;
}

Resolution resolve_county_request(Session& session, CountyRequest& request) {
  Database& db = session.db;
  db.open_file2(kCountyNameFile, kNameLength, stmt::kCountyOpenNameFile);
  CountyNames names = plan_county_names(db.file2, request);
  if (names.plan.stopped())
    return abandon(session, names.plan.stop, names.stopped_word, stmt::kCountyAbandonClose);
  add_county_names(db.file2, names, request);
  return Resolution::kComplete;
}

}  // namespace plaxel
