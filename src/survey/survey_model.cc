/*
 * Maps place events to their tags, and tallies in one pass over the places how often each word
 * stands at each level.
 */
#include "survey/survey_model.h"

namespace plaxel {

const char* event_tag(PlaceEvent event) {
  switch (event) {
    case PlaceEvent::kBirth:
      return "BIRT";
    case PlaceEvent::kChristening:
      return "CHR";
    case PlaceEvent::kDeath:
      return "DEAT";
    case PlaceEvent::kBurial:
      return "BURI";
    // Falls out to the final return, which also answers a value outside the enum.
    case PlaceEvent::kMarriage:
      break;
  }
  return "MARR";
}

std::vector<LevelCounts> level_counts(const SurveyModel& model) {
  std::vector<LevelCounts> counts(model.words.size(), LevelCounts{});
  for (const SurveyPlace& place : model.places) {
    for (int level = 1; level <= kSurveyLevels; ++level) {
      const unsigned n = place.at(level);
      // Skips 0 (empty) and numbers past the last word, which would index outside counts.
      if (model.has_word(n)) ++counts[n][static_cast<std::size_t>(level)];
    }
  }
  return counts;
}

}  // namespace plaxel
