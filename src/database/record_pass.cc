/*
 * Takes each phase through one cycle of open, read, change and write back on file 1, with db.pass
 * following along, and flushes file 2 once at the end.
 */
#include "database/record_pass.h"

#include <string>

namespace plaxel {

void run_record_pass(Database& db, std::span<const PassPhase> phases, PassSteps& steps,
                     int flush_statement) {
  RecordFile& file = db.file1;
  db.pass = PassPosition{true, {}, 0};
  for (std::size_t p = 0; p < phases.size(); ++p) {
    const PassPhase& phase = phases[p];
    file.close(phase.open_statement);
    db.pass.file_name = std::string(phase.file_name);
    db.pass.record = 0;
    db.open_file1(phase.file_name, phase.record_length, phase.open_statement);
    const long count = file.record_count(phase.open_statement);
    steps.begin_phase(p);
    for (long n = 2; n <= count; ++n) {
      db.pass.record = n;
      steps.show_progress(p, n);
      file.get(n, phase.read_statement);
      steps.change_record(p, file);
      file.put(n, phase.write_statement);
      // Asked only after the put, so the record that ends a phase is already written back. The
      // break leaves this phase alone; the next one still starts.
      if (!steps.go_on()) break;
    }
    file.close(phase.close_statement);
  }
  if (db.file2.is_open()) db.file2.flush(flush_statement);
  db.pass = PassPosition{};
}

}  // namespace plaxel
