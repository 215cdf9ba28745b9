// plaxel-sample: writes a sample database, or a large one for benchmarks.
// See database/sample_command.h for the arguments.
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "platform/failure.h"
#include "platform/posix_file_system.h"
#include "tools/plaxel_sample/sample_command.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  plaxel::PosixFileSystem fs;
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
