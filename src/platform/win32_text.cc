/*
 * Converts text between UTF-8 and UTF-16, calling Windows once to measure and once to fill, and
 * holds the console's output at UTF-8 for an object's lifetime.
 */
#include "platform/win32_text.h"

#define WIN32_LEAN_AND_MEAN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <limits>

namespace plaxel {

bool utf8_to_utf16(const std::string& text, std::wstring* out) {
  out->clear();
  // Windows fails a conversion of length 0, so without this an empty text would count as invalid.
  if (text.empty()) return true;
  if (text.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) return false;
  const int length = static_cast<int>(text.size());
  // The flag makes malformed bytes fail here instead of becoming U+FFFD; the two bytes C3 A9 give
  // wide = 1.
  int wide = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), length, nullptr, 0);
  if (wide <= 0) return false;
  out->resize(static_cast<std::size_t>(wide));
  return MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), length, out->data(),
                             wide) == wide;
}

std::string utf16_to_utf8(const std::wstring& text) {
  // A text too long for an int length comes back empty, just as an empty one does.
  if (text.empty() || text.size() > static_cast<std::size_t>(std::numeric_limits<int>::max()))
    return {};
  const int length = static_cast<int>(text.size());
  int narrow = WideCharToMultiByte(CP_UTF8, 0, text.data(), length, nullptr, 0, nullptr, nullptr);
  if (narrow <= 0) return {};
  std::string out(static_cast<std::size_t>(narrow), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), length, out.data(), narrow, nullptr, nullptr);
  return out;
}

std::vector<std::string> utf8_arguments(int argc, wchar_t** argv) {
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.push_back(utf16_to_utf8(argv[i]));
  return args;
}

Utf8ConsoleOutput::Utf8ConsoleOutput() : code_page_(GetConsoleOutputCP()) {
  // 0 means the query failed, so the destructor has nothing to restore either.
  if (code_page_ != 0) SetConsoleOutputCP(CP_UTF8);
}

Utf8ConsoleOutput::~Utf8ConsoleOutput() {
  if (code_page_ != 0) SetConsoleOutputCP(code_page_);
}

}  // namespace plaxel
