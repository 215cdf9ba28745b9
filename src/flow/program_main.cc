#include "flow/program_main.h"

#include <exception>
#include <string>

#include "console/console_screen.h"
#include "flow/program_flow.h"
#include "flow/session.h"
#include "platform/cp437.h"
#include "platform/failure.h"

namespace plaxel {

namespace {

// What is said on standard error of a repair cut short, in its pass or by a
// failure of its undo log; the empty text for any other end.
std::string cut_short_report(const Session& session) {
  const PassPosition& pass = session.db.pass;
  if (!pass.in_pass && session.log_failure == 0) return {};
  // The file named as the directory holds it, whatever case a pass opened
  // it in.
  const std::string at =
      "at record " + std::to_string(pass.record) + " of " + session.db.held_name(pass.file_name);
  const std::string left = "the records before it are repaired, it and the rest are as they were";
  // As the user can type it in a shell.
  const std::string undo =
      "plaxel-db undo " + cp437_to_utf8(directory_in_messages(session.db.directory));
  // A log that holds no write is passed over by undo, which would take an
  // older repair back instead.
  const std::string nothing = "no record was changed, so there is nothing to undo";
  const bool changed = session.logged_writes > 0;
  const std::string taken_back = !session.repair_logged
                                     ? "no undo log was kept, so plaxel-db undo cannot take it back"
                                 : changed ? undo + " takes the repair back"
                                           : nothing;
  if (session.pass_failure != 0) {
    return "plaxel: the repair stopped " + at + ": " + failure_text(session.pass_failure) + "; " +
           left + "; " + taken_back + "\n";
  }
  if (session.log_failure == 0)
    return "plaxel: the repair was interrupted " + at + "; " + left + "; " + taken_back + "\n";
  // The log takes back every record written before the one it failed for.
  return "plaxel: the undo log in " + directory_in_messages(session.state_directory.path) +
         " could not be written: " + failure_text(session.log_failure) + "; " +
         (pass.in_pass ? "the repair stopped " + at + "; " + left + "; " + taken_back
          : changed    ? undo + " takes back what the repair changed"
                       : nothing) +
         "\n";
}

}  // namespace

int run_main(std::unique_ptr<ConsoleBackend> terminal, FileSystem& files, std::ostream& err,
             const StateDirectory& state_directory) {
  int status = 1;
  std::string unexpected;
  std::string cut_short;
  {
    ConsoleScreen console(*terminal);
    Session session(console, files);
    session.state_directory = state_directory;
    try {
      status = run_program(session);
      cut_short = cut_short_report(session);
    } catch (const std::exception& e) {
      unexpected = e.what();
    } catch (...) {
      unexpected = "an unknown exception";
    }
  }
  terminal.reset();
  if (!unexpected.empty()) {
    err << "plaxel: unexpected error, program ended: " << unexpected << "\n";
    return 1;
  }
  err << cut_short;
  return status;
}

}  // namespace plaxel
