#include "platform/program_folder.h"

#ifdef _WIN32
#include <windows.h>

#include <vector>

#include "platform/win32_text.h"
#endif

namespace plaxel {

std::string program_folder() {
#ifdef _WIN32
  // A path may be longer than MAX_PATH: the buffer grows until it holds it.
  std::vector<wchar_t> path(MAX_PATH);
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return {};
    if (length < path.size()) {
      std::wstring file(path.data(), length);
      const std::size_t slash = file.find_last_of(L"\\/");
      return slash == std::wstring::npos ? std::string() : utf16_to_utf8(file.substr(0, slash));
    }
    path.resize(path.size() * 2);
  }
#else
  return {};
#endif
}

}  // namespace plaxel
