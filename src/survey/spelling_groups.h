// The second class of finding: one name written in several ways at one
// level. Words at a level are one name when they are equal once blanks and
// punctuation are set aside ("U.S.A." and "USA"), when one is a code that
// the reference data gives for the other ("VA" for Virginia), or when they
// are a county written with and without its word for county ("Suffolk" and
// "Suffolk County"). The other spellings are renamed to the main one where
// they stand: the name written out where the level also holds its code,
// otherwise the spelling the places use most, where it is clearly the most
// used. A spelling is renamed only where its places stand under the words
// (or, for a code, in the country) that the main one's places stand under.
#ifndef PLAXEL_SURVEY_SPELLING_GROUPS_H_
#define PLAXEL_SURVEY_SPELLING_GROUPS_H_

#include "survey/survey_state.h"

namespace plaxel {

// The most used spelling is the main one when it has at least this many
// places and this many times as many as any other spelling.
inline constexpr long kMainFewest = 3;
inline constexpr long kMainMajority = 2;
// Words one letter apart (of kOneLetterShortest letters or more) are asked
// about when the more common one has this many times as many places.
inline constexpr long kOneLetterMajority = 3;

// Proposes the renames of one round, level 4 first, each level on the
// places as the renames above it leave them. Returns whether any was
// proposed.
bool propose_renames(SurveyState& state);

// Asks about the spellings the renames left: no clear main one, other
// places above, codes of several names, and words one letter apart.
void ask_about_spellings(SurveyState& state);

}  // namespace plaxel

#endif  // PLAXEL_SURVEY_SPELLING_GROUPS_H_
