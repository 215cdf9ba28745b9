// Text between the program and Windows: the program holds file names and
// arguments as UTF-8, Windows' wide calls take UTF-16.
#ifndef PLAXEL_PLATFORM_WIN32_TEXT_H_
#define PLAXEL_PLATFORM_WIN32_TEXT_H_

#include <string>
#include <vector>

namespace plaxel {

// `text` (UTF-8) as UTF-16; false when it is not valid UTF-8.
bool utf8_to_utf16(const std::string& text, std::wstring* out);

// `text` (UTF-16) as UTF-8; a half of a pair without its other half becomes
// U+FFFD.
std::string utf16_to_utf8(const std::wstring& text);

// The arguments of a wmain after the program's name, as UTF-8.
std::vector<std::string> utf8_arguments(int argc, wchar_t** argv);

// While it lives, the console shows the bytes written to standard output and
// error as UTF-8, as a terminal on Linux does; the code page it had before
// comes back after. Does nothing where the output is no console.
class Utf8ConsoleOutput {
 public:
  Utf8ConsoleOutput();
  ~Utf8ConsoleOutput();
  Utf8ConsoleOutput(const Utf8ConsoleOutput&) = delete;
  Utf8ConsoleOutput& operator=(const Utf8ConsoleOutput&) = delete;

 private:
  unsigned code_page_;
};

}  // namespace plaxel

#endif  // PLAXEL_PLATFORM_WIN32_TEXT_H_
