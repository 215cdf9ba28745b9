// The one error trap: a failure means that the database is not where the
// user said (missing-files recovery), that another program holds it (the
// directory is asked again), or that the program must end (fatal message
// with the failure code and statement number). An end request (a signal,
// Ctrl+C) reaches it too, and ends the program.
#ifndef PLAXEL_FLOW_ERROR_TRAP_H_
#define PLAXEL_FLOW_ERROR_TRAP_H_

#include "flow/session.h"
#include "platform/failure.h"

namespace plaxel {

// Decides what follows a failure; never returns to the failed step. A
// failure of the repair's undo log ends the program with the fatal message,
// and leaves its code in session.log_failure and the pass's position in
// session.db.pass.
Next handle_failure(Session& session, const Failure& failure);

// Shows the directory and lets the user quit or type it again.
Next recover_missing_files(Session& session);

// Tells that another program holds the database, waits for a key and goes
// back to the directory prompt with the directory kept.
Next report_database_in_use(Session& session);

// Shows the fatal message; the program then ends.
Next terminate_with_error(Session& session, int failure_code, int statement);

}  // namespace plaxel

#endif  // PLAXEL_FLOW_ERROR_TRAP_H_
