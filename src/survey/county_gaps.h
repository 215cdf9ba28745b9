// The third class of finding: a missing county. A city and state that stand
// with one county in some places and with the county level empty in others
// are given that county where it is missing (county CITY COUNTY STATE
// --level L --policy bypass, L the form's county level), when the state's
// word is a state (its level settled at the form's state level), the county
// stands with the city and state in enough places, bears neither's name,
// and the city's word is no county of that state and stands with one county
// in every state. Where the places name more than one county it is a
// question, with the counties and their counts.
#ifndef PLAXEL_SURVEY_COUNTY_GAPS_H_
#define PLAXEL_SURVEY_COUNTY_GAPS_H_

#include "survey/survey_state.h"

namespace plaxel {

// The county must stand with the city and state in at least this many places.
inline constexpr long kCountyFewest = 2;

// Proposes the counties and asks about the rest, on the places as the plan
// leaves them; whether it proposed any.
bool review_counties(SurveyState& state);

}  // namespace plaxel

#endif  // PLAXEL_SURVEY_COUNTY_GAPS_H_
