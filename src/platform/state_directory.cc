#include "platform/state_directory.h"

#include <cstdlib>

namespace plaxel {

namespace {
std::string value_of(const EnvironmentLookup& lookup, const char* name) {
  const char* value = lookup(name);
  return value == nullptr ? std::string() : std::string(value);
}
}  // namespace

std::string state_directory(const EnvironmentLookup& lookup) {
  std::string chosen = value_of(lookup, "PLAXEL_STATE_DIR");
  if (!chosen.empty()) return chosen;
#ifdef _WIN32
  std::string local = value_of(lookup, "LOCALAPPDATA");
  return local.empty() ? std::string() : local + "\\plaxel";
#else
  // A relative XDG_STATE_HOME is to be ignored, as the XDG base directory
  // rules say: it would depend on where the program was started.
  std::string xdg = value_of(lookup, "XDG_STATE_HOME");
  if (!xdg.empty() && xdg[0] == '/') return xdg + "/plaxel";
  std::string home = value_of(lookup, "HOME");
  if (home.empty()) return {};
  return home + "/.local/state/plaxel";
#endif
}

std::string state_directory_from_environment() {
  return state_directory([](const char* name) { return std::getenv(name); });
}

}  // namespace plaxel
