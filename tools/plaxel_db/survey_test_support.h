// What the survey's tests run through plaxel-db: its command line, and its
// survey with the reference data of their choice. For tests only.
#ifndef PLAXEL_TOOLS_PLAXEL_DB_SURVEY_TEST_SUPPORT_H_
#define PLAXEL_TOOLS_PLAXEL_DB_SURVEY_TEST_SUPPORT_H_

#include <sstream>
#include <string>
#include <vector>

#include "database/database_snapshot.h"
#include "platform/native_file_system.h"
#include "testing/survey_support.h"
#include "testing/test_state_directory.h"
#include "tools/plaxel_db/database_tool.h"
#include "tools/plaxel_db/survey_command.h"

namespace plaxel {

struct ToolOutcome {
  int status = 0;
  std::string out, err;
};

// Runs plaxel-db with `args`, its undo logs in the tests' state folder.
inline ToolOutcome run_plaxel_db(const std::vector<std::string>& args) {
  NativeFileSystem fs;
  std::ostringstream out, err;
  ToolOutcome outcome;
  outcome.status = run_database_tool(args, fs, out, err, test_state_directory());
  outcome.out = out.str();
  outcome.err = err.str();
  return outcome;
}

// Surveys the database in `directory` as plaxel-db survey does, with the
// reference data of `reference_folder` (empty: --no-reference), writing the
// plan to `plan` (empty: none). Returns the status and the report.
inline ToolOutcome write_survey_of(const std::string& directory, const std::string& plan,
                                   const std::string& reference_folder) {
  NativeFileSystem fs;
  SurveyRequest request;
  request.directory = directory;
  request.plan = plan;
  request.no_reference = reference_folder.empty();
  request.words = {directory};
  SurveySettings settings{reference_folder, "now"};
  std::ostringstream out, err;
  ToolOutcome outcome;
  outcome.status = write_survey(fs, request, read_database(fs, directory), out, err, settings);
  outcome.out = out.str();
  outcome.err = err.str();
  return outcome;
}

}  // namespace plaxel

#endif  // PLAXEL_TOOLS_PLAXEL_DB_SURVEY_TEST_SUPPORT_H_
