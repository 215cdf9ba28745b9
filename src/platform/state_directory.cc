#include "platform/state_directory.h"

namespace plaxel {

namespace {

std::string value_of(const EnvironmentLookup& lookup, const char* name) {
  const char* value = lookup(name);
  return value == nullptr ? std::string() : std::string(value);
}

bool is_absolute(const std::string& path) {
#ifdef _WIN32
  // From a drive's root ("C:\x"), a share ("\\server\share") or the
  // current drive's root ("\x"): none depends on the current directory.
  if (!path.empty() && (path[0] == '\\' || path[0] == '/')) return true;
  return path.size() >= 3 && path[1] == ':' && (path[2] == '\\' || path[2] == '/');
#else
  return !path.empty() && path[0] == '/';
#endif
}

StateDirectory none(std::string problem) {
  StateDirectory state;
  state.problem = std::move(problem);
  return state;
}

}  // namespace

StateDirectory state_directory(const EnvironmentLookup& lookup) {
  std::string chosen = value_of(lookup, "PLAXEL_STATE_DIR");
  if (!chosen.empty()) {
    if (!is_absolute(chosen))
      return none("PLAXEL_STATE_DIR is not an absolute path (" + chosen +
                  "); give the folder from the root");
    return StateDirectory(chosen);
  }
  StateDirectory state;
#ifdef _WIN32
  state.base = value_of(lookup, "LOCALAPPDATA");
  if (state.base.empty()) return none("set PLAXEL_STATE_DIR or LOCALAPPDATA");
  state.path = state.base + "\\plaxel";
#else
  // A relative XDG_STATE_HOME is to be ignored, as the XDG base directory
  // rules say: it would depend on where the program was started.
  std::string xdg = value_of(lookup, "XDG_STATE_HOME");
  if (!xdg.empty() && xdg[0] == '/') return StateDirectory(xdg + "/plaxel");
  state.base = value_of(lookup, "HOME");
  if (state.base.empty()) return none("set PLAXEL_STATE_DIR or HOME");
  state.path = state.base + "/.local/state/plaxel";
#endif
  return state;
}

StateDirectory state_directory_from_environment() { return state_directory(native_environment()); }

}  // namespace plaxel
