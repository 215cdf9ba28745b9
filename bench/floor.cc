// plaxel-floor DIR: the I/O floor of one move over the database in DIR, as a
// program of its own for the end-to-end benchmark. Rewrites every record of
// INDIV2.DAT and then of MARR2.DAT in place with one pread and one pwrite
// each, flushes each file with fsync, and prints the seconds this took and
// the records rewritten. The files' bytes do not change.
#include <chrono>
#include <cstdio>
#include <exception>
#include <string>

#include "bench/io_floor.h"
#include "database/record_layout.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: plaxel-floor DIR\n");
    return 1;
  }
  const std::string dir = argv[1];
  try {
    auto start = std::chrono::steady_clock::now();
    long records = plaxel::bench::rewrite_records(dir + "/" + plaxel::kIndividualFileName,
                                                  plaxel::kIndividualLength) +
                   plaxel::bench::rewrite_records(dir + "/" + plaxel::kMarriageFileName,
                                                  plaxel::kMarriageLength);
    std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    std::printf("%.6f %ld\n", took.count(), records);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "plaxel-floor: %s\n", e.what());
    return 1;
  }
  return 0;
}
