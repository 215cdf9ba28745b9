#include "flow/program_flow.h"

#include <chrono>
#include <new>
#include <optional>

#include "county/county_dialogue.h"
#include "county/county_pass.h"
#include "database/record_layout.h"
#include "flow/error_trap.h"
#include "flow/repair_names.h"
#include "flow/request_line.h"
#include "move/move_dialogue.h"
#include "move/move_pass.h"
#include "platform/cp437.h"
#include "platform/failure.h"
#include "undo/repair_log.h"

namespace plaxel {

namespace {
constexpr char kEsc = 27;
// How long the banner waits between repaints of its last rows.
constexpr auto kBannerRepaint = std::chrono::milliseconds(250);

// The statement of a step as a whole, for a failure that no single call in it
// reports (out of memory). Steps are numbered in program order; none is 640.
int statement_of(Next step) {
  switch (step) {
    case Next::kBanner:
      return 40;
    case Next::kDirectoryPrompt:
      return 440;
    case Next::kOpenDatabase:
      return 680;
    case Next::kReopenDatabase:
      return stmt::kOpenIndividuals;
    case Next::kMainMenu:
      return 840;
    case Next::kMoveRepair:
      return 1920;
    case Next::kCountyRepair:
      return 4360;
    case Next::kCompletionPrompt:
      return 4160;
    case Next::kNewOrSame:
      return 4240;
    case Next::kEnd:
      break;
  }
  return 0;
}

Next step(Session& session, Next next) {
  switch (next) {
    case Next::kBanner:
      return show_banner(session);
    case Next::kDirectoryPrompt:
      return ask_data_directory(session);
    case Next::kOpenDatabase:
      return open_database(session);
    case Next::kReopenDatabase:
      return reopen_database(session);
    case Next::kMainMenu:
      return show_main_menu(session);
    case Next::kMoveRepair:
      return run_move_repair(session);
    case Next::kCountyRepair:
      return run_county_repair(session);
    case Next::kCompletionPrompt:
      return run_completion_prompt(session);
    case Next::kNewOrSame:
      return ask_new_or_same(session);
    case Next::kEnd:
      break;
  }
  return Next::kEnd;
}

// Runs one step; an out-of-memory error inside it becomes the failure it is.
Next guarded_step(Session& session, Next next) {
  try {
    return step(session, next);
  } catch (const std::bad_alloc&) {
    if (!session.trap_installed) throw;
    throw Failure(code::kOutOfMemory, statement_of(next));
  }
}

// Where a repair keeps no undo log, what the user is told before its first
// write; the empty text where it keeps one.
std::string no_log_notice(const RepairLog& log) {
  if (log.started()) return {};
  return "No undo log can be kept: " + utf8_to_cp437_shown(log.problem().text) +
         ".\nThis repair runs without one, so plaxel-db undo cannot take it back.";
}

// Every way out of the program passes here: the files are let go as the
// trap lets them go, and the last frame is shown.
class WayOut {
 public:
  explicit WayOut(Session& session) : session_(session) {}
  WayOut(const WayOut&) = delete;
  WayOut& operator=(const WayOut&) = delete;
  ~WayOut() {
    session_.db.abandon_files();
    // A backend that is going away may refuse the frame; leaving must not
    // fail for that.
    try {
      session_.console.present();
    } catch (...) {
    }
  }

 private:
  Session& session_;
};

}  // namespace

int run_program(Session& session) {
  WayOut way_out(session);
  Next next = Next::kBanner;
  // A failure waiting for the trap. The trap's own dialogue waits for keys,
  // so an end request can reach it there too: it comes round again.
  std::optional<Failure> pending;
  while (next != Next::kEnd) {
    try {
      if (pending) {
        const Failure failure = *pending;
        pending.reset();
        next = handle_failure(session, failure);
      } else {
        next = guarded_step(session, next);
      }
    } catch (const Failure& failure) {
      pending = failure;
    }
  }
  return session.exit_status;
}

void reset_flow_state(Session& session) {
  session.db.abandon_files();
  session.db.directory.clear();
  session.db.pass = PassPosition{};
}

Next show_banner(Session& session) {
  reset_flow_state(session);
  ConsoleScreen& c = session.console;
  c.clear();
  c.print_line_at(2, 30, "PLAXEL ");
  c.print_line_at(3, 25, "Version 2.3a, 6 Dec 1995 ");
  c.print_line_at(4, 15, "Place name repair for PAF 2.x databases");
  c.print_line_at(6, 15, "Moves PAF names between place name levels");
  for (;;) {
    c.print_line_at(7, 17, "with possible name change during move.");
    c.print_line_at(9, 20, "Press any key to continue...");
    std::string k = c.wait_key_for(kBannerRepaint);
    if (k.empty()) continue;
    return k == std::string(1, kEsc) ? Next::kEnd : Next::kDirectoryPrompt;
  }
}

Next ask_data_directory(Session& session) {
  ConsoleScreen& c = session.console;
  c.clear();
  c.print_line();
  c.print_line();
  std::string answer = c.read_line("Enter drive:/path of PAF Data Files : ");
  std::string& directory = session.db.directory;
  if (!answer.empty()) {
    directory = answer;
  } else if (directory.empty()) {
    return Next::kBanner;
  }
  if (directory.back() != '\\') directory += '\\';
  // From here on every failure goes to the trap, which run_program holds.
  session.trap_installed = true;
  return Next::kOpenDatabase;
}

Next open_database(Session& session) {
  std::unique_ptr<File> probe;
  int result =
      session.db.fs.open(session.db.path_of(kIndividualFileName), OpenMode::kReadOnly, &probe);
  if (result != 0) throw Failure(result, stmt::kExistenceTest);
  probe.reset();
  return reopen_database(session);
}

Next reopen_database(Session& session) {
  Database& db = session.db;
  db.open_file1(kIndividualFileName, kIndividualLength, stmt::kOpenIndividuals);
  // A repair writes all three files, the name file first and MARR2.DAT
  // last: one that cannot be written must stop it before the first byte
  // changes, not half-way through. A missing one only has to be creatable.
  for (const char* name : {kMarriageFileName, kNameFileName}) {
    if (int result = db.fs.check_writable(db.path_of(name)))
      throw Failure(result, stmt::kCheckFiles);
  }
  return Next::kMainMenu;
}

Next show_main_menu(Session& session) {
  ConsoleScreen& c = session.console;
  c.clear();
  c.print_line();
  c.print_line("            Would you like to:  ");
  c.print_line();
  c.print_line("               1> Move names between place levels. ");
  c.print_line("               2> Insert missing county names. ");
  c.print_line("               3> Quit ");
  c.print_line();
  c.print_line("            Select by number... ");
  switch (c.wait_choice("123")) {
    case 0:
      return Next::kMoveRepair;
    case 1:
      return Next::kCountyRepair;
    default:
      session.db.close_files(stmt::kMenuQuit);
      return Next::kEnd;
  }
}

// Both repairs go the same way: the dialogue asks, the words are resolved in
// the name file (or the request is abandoned), then the pass. From the
// first word added to the end of the pass every changed record is logged
// first, so that the repair can be undone; where no log can be kept the
// user is told so before the first write, and the repair runs without one.
// Keeps in the session whether the repair's log was started and, however
// the repair ends (a failure or a signal unwinds through it), how many
// record writes it holds.
class LoggedWrites {
 public:
  LoggedWrites(Session& session, const RepairLog& log) : session_(session), log_(log) {
    session_.repair_logged = log.started();
    session_.logged_writes = 0;
  }
  ~LoggedWrites() { session_.logged_writes = log_.writes(); }
  LoggedWrites(const LoggedWrites&) = delete;
  LoggedWrites& operator=(const LoggedWrites&) = delete;

 private:
  Session& session_;
  const RepairLog& log_;
};

Next run_move_repair(Session& session) {
  MoveRequest request = run_move_dialogue(session.console);
  RepairLog log(session.db, session.state_directory, "plaxel", move_request_line(request),
                RepairExtent{1, request.pair_count});
  const LoggedWrites logged(session, log);
  if (resolve_move_request(session, request, no_log_notice(log)) == Resolution::kAbandoned)
    return Next::kMainMenu;
  run_move_pass(session.db, session.console, request);
  log.complete();
  return Next::kCompletionPrompt;
}

Next run_county_repair(Session& session) {
  CountyRequest request = run_county_dialogue(session.console);
  RepairLog log(session.db, session.state_directory, "plaxel", county_request_line(request),
                RepairExtent{1, 1});
  const LoggedWrites logged(session, log);
  if (resolve_county_request(session, request, no_log_notice(log)) == Resolution::kAbandoned)
    return Next::kMainMenu;
  run_county_pass(session.db, session.console, request);
  log.complete();
  return Next::kCompletionPrompt;
}

Next run_completion_prompt(Session& session) {
  ConsoleScreen& c = session.console;
  // Keys typed during the pass (the county query takes its answers from
  // them) do not answer this prompt: it waits for one typed once it shows.
  c.drop_typed_keys();
  c.print_line();
  c.print_line("              All Done.  Do you want to <R>un again or <Q>uit ?");
  std::string k = c.wait_key();
  session.db.close_files(stmt::kCompletionClose);
  if (is_letter_key(k, 'Q')) return Next::kEnd;
  return Next::kNewOrSame;
}

Next ask_new_or_same(Session& session) {
  ConsoleScreen& c = session.console;
  c.print_line();
  c.print_line("              <N>ew or <S>ame Data Base ? ");
  return c.wait_choice("NS") == 0 ? Next::kDirectoryPrompt : Next::kReopenDatabase;
}

}  // namespace plaxel
