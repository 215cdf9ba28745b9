// plaxel-db survey: the command line of the survey of a whole database, its
// report and its plan.
//
//   plaxel-db survey DIR [--plan FILE] [--form city,county,state,country]
//                        [--no-reference]
//
// The report goes to standard output: first the line that says which
// reference data the survey used, then the findings by class, each with its
// words, levels, evidence and up to three of its places as `places` writes
// them, and last what the plan holds. The plan is a repair list for
// `plaxel-db apply`: a header of comments, then every proposal as a line
// after a comment with its class, evidence and an example place, then every
// question as comments only.
#ifndef PLAXEL_TOOLS_PLAXEL_DB_SURVEY_COMMAND_H_
#define PLAXEL_TOOLS_PLAXEL_DB_SURVEY_COMMAND_H_

#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "database/database_snapshot.h"
#include "platform/file_system.h"
#include "survey/place_form.h"
#include "survey/repair_simulation.h"
#include "survey/survey_model.h"

namespace plaxel {

struct SurveyRequest {
  std::string directory;
  std::string plan;  // the plan file; empty: no plan is written
  PlaceForm form;
  bool no_reference = false;
  std::vector<std::string> words;  // the words after "survey", for the plan's header
};

// What the survey takes from where it runs.
struct SurveySettings {
  std::string reference_folder;  // where the reference data is read from
  std::string now;               // the date and time for the plan's header
};

// The settings of the program's own environment: the folder as
// reference_folder (survey/reference_data.h) chooses it, the time in UTC.
SurveySettings survey_settings_from_environment();

// Parses the words after "survey": DIR, then the options in any order
// ("--" ends them). Returns the empty text, or what is wrong.
std::string parse_survey_request(std::span<const std::string> words, SurveyRequest* request);

// Before anything is read: checks that the plan file, when one is asked
// for, can be written. Returns 0, or writes why on `err` and returns
// kToolError.
int check_survey_plan(FileSystem& fs, const SurveyRequest& request, std::ostream& err);

// Surveys the database read as `db`: writes the report to `out` and the plan
// (through `fs`) to its file. Returns kToolOk whatever was found, or
// kToolError with the reason on `err` when the plan cannot be written.
int write_survey(FileSystem& fs, const SurveyRequest& request, const DatabaseSnapshot& db,
                 std::ostream& out, std::ostream& err, const SurveySettings& settings);

// The database as the survey sees it.
SurveyModel survey_model(const DatabaseSnapshot& db);

// A repair line as `apply` reads it, its words turned into UTF-8 and quoted
// where they must be, with "--" before the operands where a word could be
// taken for an option.
std::string plan_line(const RepairLine& line);

}  // namespace plaxel

#endif  // PLAXEL_TOOLS_PLAXEL_DB_SURVEY_COMMAND_H_
