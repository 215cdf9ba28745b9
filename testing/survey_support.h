// What the survey's tests share: the reference data installed on the
// machine, the place tables of data/, and running a survey's plan through
// plaxel-db on files.
#ifndef PLAXEL_TESTING_SURVEY_SUPPORT_H_
#define PLAXEL_TESTING_SURVEY_SUPPORT_H_

#include <array>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "database/database_snapshot.h"
#include "database/place_listing.h"
#include "platform/environment.h"
#include "platform/native_file_system.h"
#include "survey/reference_data.h"
#include "survey/survey.h"

namespace plaxel {

// The folder of iso-codes' JSON on this machine, as plaxel-db finds it
// when no folder is beside it: $PLAXEL_ISO_CODES, else Debian's.
inline std::string installed_reference_folder() {
  return reference_folder(native_environment(), "");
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
