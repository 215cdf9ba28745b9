// The one pass loop: a repair visits INDIV2.DAT and then MARR2.DAT record by
// record, from record 2 to the last whole record, reading each record once
// and writing it back once, whether or not it changed.
//
// What a repair does to a record, and what it shows while doing so, is its
// own: the loop calls its PassSteps. Which file a phase opens, with which
// record length and with which statement numbers, is the repair's too.
#ifndef PLAXEL_DATABASE_RECORD_PASS_H_
#define PLAXEL_DATABASE_RECORD_PASS_H_

#include <cstddef>
#include <span>
#include <string_view>

#include "database/database.h"

namespace plaxel {

struct PassPhase {
  std::string_view file_name;  // appended to the data directory as it stands
  int record_length;
  int open_statement;   // opening the file (and its record count)
  int read_statement;   // reading a record
  int write_statement;  // writing a record back
  int close_statement;  // closing the file after its last record
};

class PassSteps {
 public:
  virtual ~PassSteps() = default;
  // The phase's file is open as file 1; nothing of it has been read.
  virtual void begin_phase(std::size_t phase) = 0;
  // Record `record` is the next to be read.
  virtual void show_progress(std::size_t phase, long record) = 0;
  // Changes the record in the buffer of `file` (file 1) in place.
  virtual void change_record(std::size_t phase, RecordFile& file) = 0;
  // Whether the phase goes on after a record; the default visits them all.
  virtual bool go_on() const { return true; }
};

// Closes file 1 and runs the phases in order: opens the phase's file as file
// 1 (a missing one is created empty), then for each record from 2 to the
// record count: show_progress, get, change_record, put. After the last
// record file 1 is closed (and so flushed). At the end NAME2.DAT, when open
// as file 2, is flushed with `flush_statement`, so that every change is on
// the disk before the pass says it is done. db.pass tells where the loop is
// while it runs. Failures of file access leave as Failure with the
// statement of their step.
void run_record_pass(Database& db, std::span<const PassPhase> phases, PassSteps& steps,
                     int flush_statement);

}  // namespace plaxel

#endif  // PLAXEL_DATABASE_RECORD_PASS_H_
