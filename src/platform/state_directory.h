// The folder where the program keeps what it must remember between runs
// (the logs that let a repair be taken back), never inside a database's
// directory.
#ifndef PLAXEL_PLATFORM_STATE_DIRECTORY_H_
#define PLAXEL_PLATFORM_STATE_DIRECTORY_H_

#include <functional>
#include <string>

namespace plaxel {

// The value of an environment variable, nullptr when it is not set.
using EnvironmentLookup = std::function<const char*(const char* name)>;

// The state folder: $PLAXEL_STATE_DIR when set and not empty; otherwise
// $XDG_STATE_HOME/plaxel when that is an absolute path; otherwise
// $HOME/.local/state/plaxel when HOME is set and not empty. On Windows the
// last two are %LOCALAPPDATA%\plaxel. The empty text when there is none.
// Nothing is looked at on the disk.
std::string state_directory(const EnvironmentLookup& lookup);

// state_directory of the program's own environment.
std::string state_directory_from_environment();

}  // namespace plaxel

#endif  // PLAXEL_PLATFORM_STATE_DIRECTORY_H_
