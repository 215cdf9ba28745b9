#include "flow/program_main.h"

#include <exception>
#include <string>

#include "console/console_screen.h"
#include "flow/program_flow.h"
#include "flow/session.h"

namespace plaxel {

int run_main(std::unique_ptr<ConsoleBackend> terminal, FileSystem& files, std::ostream& err,
             const StateDirectory& state_directory) {
  int status = 1;
  std::string unexpected;
  PassPosition interrupted;
  {
    ConsoleScreen console(*terminal);
    Session session(console, files);
    session.state_directory = state_directory;
    try {
      status = run_program(session);
      interrupted = session.db.pass;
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
  if (interrupted.in_pass) {
    err << "plaxel: the repair was interrupted at record " << interrupted.record << " of "
        << interrupted.file_name
        << "; the records before it are repaired, it and the rest are as they were\n";
  }
  return status;
}

}  // namespace plaxel
