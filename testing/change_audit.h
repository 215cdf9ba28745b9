// ChangeAudit: compares a database after runs of the program with the same
// database before them, and names every change that a repair cannot make.
//
// Two audits, for two kinds of test:
//
// `audit_interrupted_repair` is for one repair that may have been cut short
// anywhere (the process killed, a write refused), when the outcome of the
// same repair run to its end is known. It demands:
//   - INDIV2.DAT and MARR2.DAT keep their length, header record and trailing
//     bytes; each data record is exactly as before or exactly as repaired,
//     never a mix of the two;
//   - the repair got some way along the pass order (INDIV2.DAT records in
//     ascending order, then MARR2.DAT's) and no further: no record that the
//     repair changes is still as before while a later one is already
//     repaired;
//   - NAME2.DAT is its old records, each as before or as repaired, followed by
//     the first k of the records the repair appends, whole; and once any
//     record of the record files is repaired, it is complete, since the
//     words are resolved before the pass begins;
//   - the database check finds nothing new, except, while NAME2.DAT is not
//     yet complete, a word that no link reaches yet or a word count in the
//     header not yet brought up to date.
//
// `audit_confined_changes` is for any number of runs of requests that are not
// known. It demands:
//   - INDIV2.DAT and MARR2.DAT keep their length, and only place levels
//     change;
//   - NAME2.DAT grows by whole records only; in its old records only links
//     change, each from 0 to a record appended since; an appended record's
//     links are 0 or lead to records appended after it; the header changes
//     only by the word count written from byte 2 on;
//   - the database check finds nothing that it did not find before.
#ifndef PLAXEL_TESTING_CHANGE_AUDIT_H_
#define PLAXEL_TESTING_CHANGE_AUDIT_H_

#include <string>
#include <vector>

#include "database/database_snapshot.h"

namespace plaxel {

struct AuditReport {
  std::vector<std::string> faults;  // one line each, naming file and record
  // For an interrupted repair: of the record-file records that the repair
  // changes, how many are repaired and how many are still as before.
  long repaired = 0;
  long pending = 0;

  bool clean() const { return faults.empty(); }
  // The faults, one per line, at most `limit` of them and then a count of the
  // rest; "clean" when there is none.
  std::string summary(std::size_t limit = 10) const;
};

AuditReport audit_interrupted_repair(const DatabaseSnapshot& before,
                                     const DatabaseSnapshot& repaired,
                                     const DatabaseSnapshot& seen);

AuditReport audit_confined_changes(const DatabaseSnapshot& before, const DatabaseSnapshot& seen);

}  // namespace plaxel

#endif  // PLAXEL_TESTING_CHANGE_AUDIT_H_
