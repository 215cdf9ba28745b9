// What the survey's tests share: the reference data installed on the
// machine, the place tables of data/, and running a survey's plan through
// plaxel-db on files.
#ifndef PLAXEL_TESTING_SURVEY_SUPPORT_H_
#define PLAXEL_TESTING_SURVEY_SUPPORT_H_

#include <array>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/native_file_system.h"
#include "survey/reference_data.h"
#include "survey/survey.h"
#include "testing/test_state_directory.h"
#include "tools/plaxel_db/database_snapshot.h"
#include "tools/plaxel_db/database_tool.h"
#include "tools/plaxel_db/place_listing.h"
#include "tools/plaxel_db/survey_command.h"

namespace plaxel {

// The folder of iso-codes' JSON on this machine: $PLAXEL_ISO_CODES, else
// Debian's.
inline std::string installed_reference_folder() {
  const char* chosen = std::getenv("PLAXEL_ISO_CODES");
  return chosen != nullptr && *chosen != '\0' ? chosen : "/usr/share/iso-codes/json";
}

// The reference data installed, read once; null where there is none.
inline const ReferenceData* installed_reference() {
  static const std::optional<ReferenceData> data = [] {
    NativeFileSystem fs;
    return load_reference_data(fs, installed_reference_folder()).data;
  }();
  return data ? &*data : nullptr;
}

#ifdef PLAXEL_DATA_DIR
// The path of data/NAME-places.tsv.
inline std::string place_table_path(const std::string& name) {
  return std::string(PLAXEL_DATA_DIR) + "/" + name + "-places.tsv";
}
#endif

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

// Every place of a snapshot in words, level 1 first, in file order.
using PlaceWords = std::array<std::string, 4>;
inline std::vector<PlaceWords> places_in_words(const DatabaseSnapshot& db) {
  std::vector<PlaceWords> places;
  for (const PlaceEntry& entry : collect_places(db, false))
    places.push_back(place_words(db, entry.levels));
  return places;
}

// The same of a model, for the places of the snapshot it was made from.
inline std::vector<PlaceWords> places_in_words(const SurveyModel& model) {
  std::vector<PlaceWords> places;
  for (const SurveyPlace& place : model.places) {
    PlaceWords words;
    for (int l = 1; l <= 4; ++l)
      words[l - 1] = model.has_word(place.at(l)) ? display_text(model.words[place.at(l)]) : "";
    places.push_back(words);
  }
  return places;
}

}  // namespace plaxel

#endif  // PLAXEL_TESTING_SURVEY_SUPPORT_H_
