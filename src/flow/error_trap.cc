#include "flow/error_trap.h"

#include "flow/program_flow.h"
#include "undo/undo_log.h"

namespace plaxel {

namespace {
// The trap's own closes report nothing: the failure in hand is what counts.
void close_quietly(Session& session) { session.db.abandon_files(); }
}  // namespace

Next handle_failure(Session& session, const Failure& failure) {
  if (failure.is_end_request()) {
    // Asked to end: the screen stays as it is, the files are let go; where
    // a pass was stays in db.pass, for the report once the terminal is back.
    if (failure.signal_number() != 0) session.exit_status = 128 + failure.signal_number();
    close_quietly(session);
    return Next::kEnd;
  }
  if (is_undo_log_statement(failure.statement())) {
    // The undo log failed, in the state folder, not the database: whatever
    // the code, the program ends, and where the pass was stays for the line
    // on standard error that says so.
    session.log_failure = failure.code();
    return terminate_with_error(session, failure.code(), failure.statement());
  }
  const PassPosition in_pass = session.db.pass;
  session.db.pass = PassPosition{};
  // The lock is this program's own: another program has the database open.
  if (failure.code() == code::kPermissionDenied && failure.statement() == stmt::kOpenIndividuals)
    return report_database_in_use(session);
  switch (failure.code()) {
    case code::kBadFileNumber:
    case code::kFileNotFound:
    case code::kPathFileAccess:
    case code::kPathNotFound:
      return recover_missing_files(session);
    default:
      if (failure.statement() == stmt::kExistenceTest) return recover_missing_files(session);
      // The program ends in mid-pass: where it stopped is said once the
      // terminal is back, with the way to take the repair back.
      if (in_pass.in_pass) {
        session.db.pass = in_pass;
        session.pass_failure = failure.code();
      }
      return terminate_with_error(session, failure.code(), failure.statement());
  }
}

Next recover_missing_files(Session& session) {
  ConsoleScreen& c = session.console;
  c.print_line();
  c.print("PAF data files not found in ");
  c.print_line(session.db.directory);
  c.print_line();
  c.print_line("Press <ENTER> to re-enter or <Q> to Quit");
  std::string k = c.wait_key();
  if (is_letter_key(k, 'Q')) {
    close_quietly(session);
    return Next::kEnd;
  }
  reset_flow_state(session);
  return Next::kDirectoryPrompt;
}

Next report_database_in_use(Session& session) {
  ConsoleScreen& c = session.console;
  c.print_line();
  c.print_paragraph("The database in " + directory_in_messages(session.db.directory) +
                    " is in use by another program.");
  c.print_line();
  c.print_line("Press any key to continue...");
  c.wait_key();
  // Nothing was opened; the directory stays, so that Enter tries it again.
  close_quietly(session);
  return Next::kDirectoryPrompt;
}

Next terminate_with_error(Session& session, int failure_code, int statement) {
  ConsoleScreen& c = session.console;
  c.print_line();
  c.print_line("UNKNOWN INTERNAL ERROR--Program Terminated");
  c.print_number(failure_code, false);
  c.print_number(statement, true);
  close_quietly(session);
  return Next::kEnd;
}

}  // namespace plaxel
