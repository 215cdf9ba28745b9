// The plaxel-sample command: writes the sample database, or a large one for
// benchmarks, into a directory, after checking its arguments and that no
// database is there already.
//
//   plaxel-sample DIR
//   plaxel-sample --large DIR [--individuals N] [--marriages M] [--words W]
//                 [--order random|sorted] [--seed S]
//   plaxel-sample --help
//   plaxel-sample --version
//
// DIR is made when it does not exist. Failures of file access while writing
// are not caught here: they leave as Failure, for the program's own trap.
#ifndef PLAXEL_TOOLS_PLAXEL_SAMPLE_SAMPLE_COMMAND_H_
#define PLAXEL_TOOLS_PLAXEL_SAMPLE_SAMPLE_COMMAND_H_

#include <ostream>
#include <span>
#include <string>

#include "platform/file_system.h"

namespace plaxel {

// Runs the command with `args` (the arguments after the program name).
// Writes the summary to `out` and every complaint, as one line starting with
// "plaxel-sample: ", to `err`. Returns the exit status: 0 when the database
// was written or help or the version was asked for, 1 for wrong arguments, a
// directory that cannot be made or a database already there (nothing is
// written then).
int run_sample_command(std::span<const std::string> args, FileSystem& fs, std::ostream& out,
                       std::ostream& err);

}  // namespace plaxel

#endif  // PLAXEL_TOOLS_PLAXEL_SAMPLE_SAMPLE_COMMAND_H_
