// SurveyModel: a database as the survey sees it, plain data: the words of
// its name file by name number, and every place of its individuals and
// marriages as four name numbers. Whoever reads the files builds it; the
// survey and the simulation of the repairs work on it and nothing else.
#ifndef PLAXEL_SURVEY_SURVEY_MODEL_H_
#define PLAXEL_SURVEY_SURVEY_MODEL_H_

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace plaxel {

inline constexpr int kSurveyLevels = 4;

enum class PlaceEvent : std::uint8_t { kBirth, kChristening, kDeath, kBurial, kMarriage };

// BIRT, CHR, DEAT, BURI or MARR.
const char* event_tag(PlaceEvent event);

// A place's four name numbers, level 1 first, as the records hold them
// (16 bits each); 0 is empty.
using SurveyLevels = std::array<std::uint16_t, kSurveyLevels>;

// Small, for there are as many as there are places.
struct SurveyPlace {
  bool marriage = false;     // a place of MARR2.DAT, else of INDIV2.DAT
  std::uint32_t number = 0;  // the RIN or MRIN
  PlaceEvent event = PlaceEvent::kBirth;
  SurveyLevels levels{};

  unsigned at(int level) const { return levels[static_cast<std::size_t>(level - 1)]; }
  std::uint16_t& at(int level) { return levels[static_cast<std::size_t>(level - 1)]; }
};

struct SurveyModel {
  // The stored text (code page 437 bytes) of each name number; words[0] is
  // empty and names no word.
  std::vector<std::string> words{std::string()};
  // The places with at least one level set, individuals first.
  std::vector<SurveyPlace> places;
  // True when the name file's tree is sound (no link out of the file, no
  // loop, no word out of order or unreached), so that its search finds each
  // word by its own text and no other.
  bool name_tree_sound = true;

  long word_count() const { return static_cast<long>(words.size()) - 1; }
  // True when name number n names a word of the file.
  bool has_word(unsigned n) const { return n >= 1 && n < words.size(); }
};

// Places per level of one word: [1] to [4]; [0] is unused.
using LevelCounts = std::array<long, kSurveyLevels + 1>;

// Places per level of every word of `model`, by name number: a place that
// holds a word at two levels counts at each.
std::vector<LevelCounts> level_counts(const SurveyModel& model);

}  // namespace plaxel

#endif  // PLAXEL_SURVEY_SURVEY_MODEL_H_
