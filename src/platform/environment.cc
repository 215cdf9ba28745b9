/*
 * Looks up environment variables by name: on Windows through UTF-16 and a locked store of earlier
 * answers, elsewhere straight through getenv.
 */
#include "platform/environment.h"

#include <cstdlib>

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "platform/win32_text.h"
#endif

namespace plaxel {

EnvironmentLookup native_environment() {
#ifdef _WIN32
  return [](const char* name) -> const char* {
    // Each value read once and kept, so that what is handed out stays.
    static std::mutex lock;
    // An empty optional remembers that a variable was not found; map entries do not move when
    // others are added, so pointers handed out stay good.
    static std::map<std::string, std::optional<std::string>> values;
    const std::lock_guard<std::mutex> hold(lock);
    auto [it, added] = values.try_emplace(name);
    if (added) {
      std::wstring wide_name;
      if (utf8_to_utf16(name, &wide_name)) {
        const DWORD needed = GetEnvironmentVariableW(wide_name.c_str(), nullptr, 0);
        if (needed != 0) {
          std::wstring value(needed, L'\0');
          // The first call counts the terminating null, this one does not: "abc" needs 4, then
          // shrinks to 3.
          value.resize(GetEnvironmentVariableW(wide_name.c_str(), value.data(), needed));
          it->second = utf16_to_utf8(value);
        }
      }
    }
    return it->second ? it->second->c_str() : nullptr;
  };
#else
  return [](const char* name) -> const char* { return std::getenv(name); };
#endif
}

}  // namespace plaxel
