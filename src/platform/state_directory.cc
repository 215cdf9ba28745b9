#include "platform/state_directory.h"

#include <cstdlib>
#include <optional>
#include <string_view>

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include "platform/win32_text.h"
#endif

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

StateDirectory state_directory_from_environment() {
#ifdef _WIN32
  // getenv gives the ANSI code page, in which a folder of another script
  // cannot be named: the variables are read as Windows keeps them, UTF-16,
  // and the paths go on in UTF-8 as every path does.
  const char* names[4] = {"PLAXEL_STATE_DIR", "LOCALAPPDATA", "XDG_STATE_HOME", "HOME"};
  std::optional<std::string> values[4];
  for (int i = 0; i < 4; ++i) {
    std::wstring wide_name;
    utf8_to_utf16(names[i], &wide_name);
    const DWORD needed = GetEnvironmentVariableW(wide_name.c_str(), nullptr, 0);
    if (needed == 0) continue;
    std::wstring value(needed, L'\0');
    value.resize(GetEnvironmentVariableW(wide_name.c_str(), value.data(), needed));
    values[i] = utf16_to_utf8(value);
  }
  return state_directory([&](const char* name) -> const char* {
    for (int i = 0; i < 4; ++i) {
      if (std::string_view(name) == names[i]) return values[i] ? values[i]->c_str() : nullptr;
    }
    return nullptr;
  });
#else
  return state_directory([](const char* name) { return std::getenv(name); });
#endif
}

}  // namespace plaxel
