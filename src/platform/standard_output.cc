/*
 * Asks the C runtime on Windows, POSIX elsewhere, whether standard output's descriptor is a
 * terminal.
 */
#include "platform/standard_output.h"

#ifdef _WIN32
#include <io.h>

#include <cstdio>
#else
#include <unistd.h>
#endif

namespace plaxel {

bool standard_output_is_terminal() {
#ifdef _WIN32
  return _isatty(_fileno(stdout)) != 0;
#else
  return isatty(STDOUT_FILENO) != 0;
#endif
}

}  // namespace plaxel
