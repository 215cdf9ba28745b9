// BenchDatabase: a large generated database in a scratch directory of its
// own, with its first bytes kept in memory so that it can be put back before
// every timed run of a pass that changes it.
#ifndef PLAXEL_BENCH_BENCH_DATABASE_H_
#define PLAXEL_BENCH_BENCH_DATABASE_H_

#include <string>
#include <utility>
#include <vector>

#include "testing/scoped_temp_dir.h"
#include "tools/plaxel_sample/sample_database.h"

namespace plaxel::bench {

class BenchDatabase {
 public:
  // Writes the database (see write_large_database) into a fresh directory
  // under $TMPDIR or /tmp, removed again with this object.
  explicit BenchDatabase(const LargeOptions& options);

  const LargeSummary& summary() const { return summary_; }
  // The directory as the program is given it: ending in a backslash.
  std::string data_directory() const { return dir_.data_directory(); }
  // The host path of one of its files.
  std::string file(const std::string& name) const { return dir_.file(name); }
  // The bytes the file `name` holds now.
  std::string current(const std::string& name) const { return dir_.read(name); }
  // Each file's name and the bytes it had when written.
  const std::vector<std::pair<std::string, std::string>>& original() const { return original_; }

  // Rewrites the three files with the bytes they had when written and forces
  // them onto the disk, so that every run starts from the same bytes with
  // clean pages in the cache. Throws std::system_error.
  void restore();

 private:
  ScopedTempDir dir_;
  LargeSummary summary_;
  std::vector<std::pair<std::string, std::string>> original_;  // name, bytes
};

}  // namespace plaxel::bench

#endif  // PLAXEL_BENCH_BENCH_DATABASE_H_
