// plaxel-sample: writes a sample database, or a large one for benchmarks.
// See tools/plaxel_sample/sample_command.h for the arguments.
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "platform/failure.h"
#include "platform/native_file_system.h"
#include "tools/plaxel_sample/sample_command.h"
#ifdef _WIN32
#include "platform/win32_text.h"

// Windows keeps the arguments as UTF-16; the console shows UTF-8 meanwhile.
int wmain(int argc, wchar_t** argv) {
  plaxel::Utf8ConsoleOutput utf8_output;
  std::vector<std::string> args = plaxel::utf8_arguments(argc, argv);
#else
int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
#endif
  plaxel::NativeFileSystem fs;
  // This program's one trap: a failed write ends it with one line.
  try {
    return plaxel::run_sample_command(args, fs, std::cout, std::cerr);
  } catch (const plaxel::Failure& failure) {
    std::cerr << "plaxel-sample: cannot write the database (failure " << failure.code()
              << " at statement " << failure.statement() << ")\n";
    return 1;
  } catch (const std::exception& error) {
    std::cerr << "plaxel-sample: " << error.what() << "\n";
    return 1;
  }
}
