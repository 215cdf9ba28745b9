// plaxel-db: sees, checks, compares, repairs and undoes repairs of a PAF database.
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "platform/freed_memory.h"
#include "platform/native_file_system.h"
#include "platform/standard_output.h"
#include "tools/plaxel_db/database_tool.h"
#include "tools/plaxel_db/output_buffer.h"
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
  plaxel::keep_freed_memory();
  plaxel::NativeFileSystem fs;
  plaxel::OutputBuffer output(stdout, !plaxel::standard_output_is_terminal());
  std::ostream out(&output);
  int status = plaxel::run_database_tool(args, fs, out, std::cerr);
  return plaxel::status_after_output(status, output.finish(), std::cerr);
}
