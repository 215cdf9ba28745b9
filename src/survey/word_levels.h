// The first class of finding: a word out of its level. A word's level is
// where the places of the database mostly hold it, or where its own name
// puts it under the form (the reference data's countries and states, a
// county's word for county) when the database agrees. Places that hold it
// elsewhere, with its level empty, are moved there; places whose level is
// taken are told, not moved.
#ifndef PLAXEL_SURVEY_WORD_LEVELS_H_
#define PLAXEL_SURVEY_WORD_LEVELS_H_

#include "survey/survey_state.h"

namespace plaxel {

// The database's evidence alone settles a word's level only at the form's
// country level, and only where that level holds at least this many of its
// places, and this many times as many as any other level.
inline constexpr long kLevelFewest = 3;
inline constexpr long kLevelMajority = 3;

struct WordLevel {
  int level = 0;         // the word's level; 0 when it is not settled
  int database_top = 0;  // the level holding most of its places (0 on a tie)
};

// The level of a word with `counts` and `fact` under `form`.
WordLevel word_level(const LevelCounts& counts, const WordFact& fact, const PlaceForm& form);

// Proposes the moves that take words to their levels where that is safe on
// the places as they stand: every place moved must have nothing between the
// two levels, and a word is not moved off the city level where it is also a
// city of its own (it stands there in places whose level for it is taken).
// The moves into the highest level come first, so that a level is emptied
// before a move fills it. Returns whether any was proposed.
bool propose_level_moves(SurveyState& state);

// Asks, on the places as the plan leaves them, about every word still out
// of its level: places whose level is taken, moves that were not safe, words
// whose level the database and the reference disagree on, and states' codes
// at another level.
void ask_about_levels(SurveyState& state);

}  // namespace plaxel

#endif  // PLAXEL_SURVEY_WORD_LEVELS_H_
