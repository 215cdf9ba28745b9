// plaxel-db: sees, checks and compares a PAF database without changing it.
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "platform/posix_file_system.h"
#include "tools/plaxel_db/database_tool.h"
#include "tools/plaxel_db/output_buffer.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  plaxel::PosixFileSystem fs;
  plaxel::OutputBuffer output(stdout);
  std::ostream out(&output);
  int status = plaxel::run_database_tool(args, fs, out, std::cerr);
  return plaxel::status_after_output(status, output.finish(), std::cerr);
}
