// The folder where the program keeps what it must remember between runs
// (the logs that let a repair be taken back), never inside a database's
// directory.
#ifndef PLAXEL_PLATFORM_STATE_DIRECTORY_H_
#define PLAXEL_PLATFORM_STATE_DIRECTORY_H_

#include <string>
#include <utility>

#include "platform/environment.h"

namespace plaxel {

struct StateDirectory {
  StateDirectory() = default;
  // A folder given as it is, by a caller that knows it (the tests).
  StateDirectory(std::string folder) : path(std::move(folder)) {}  // NOLINT: a folder is one
  StateDirectory(const char* folder) : path(folder) {}             // NOLINT

  std::string path;  // the state folder; empty when there is none
  // A folder that must be there already for the state folder to be made
  // below it: the home folder, which the program never makes. Empty: none.
  std::string base;
  // Where `path` is empty, why: no setting tells a folder, or the one that
  // does is refused.
  std::string problem;
};

// The state folder: $PLAXEL_STATE_DIR when set and not empty (refused when
// it is not an absolute path: it would depend on where the program was
// started); otherwise $XDG_STATE_HOME/plaxel when that is an absolute path;
// otherwise $HOME/.local/state/plaxel when HOME is set and not empty, with
// HOME as its base. On Windows the last two are %LOCALAPPDATA%\plaxel, with
// %LOCALAPPDATA% as its base. Nothing is looked at on the disk.
StateDirectory state_directory(const EnvironmentLookup& lookup);

// state_directory of the program's own environment.
StateDirectory state_directory_from_environment();

}  // namespace plaxel

#endif  // PLAXEL_PLATFORM_STATE_DIRECTORY_H_
