// plaxel-db: sees, checks and compares a PAF database without changing it.
#include <iostream>
#include <string>
#include <vector>

#include "platform/posix_file_system.h"
#include "tools/plaxel_db/database_tool.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  plaxel::PosixFileSystem fs;
  int status = plaxel::run_database_tool(args, fs, std::cout, std::cerr);
  std::cout.flush();
  return std::cout ? status : plaxel::kToolError;
}
