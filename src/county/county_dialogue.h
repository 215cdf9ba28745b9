// The county dialogue: city, county, state, county level and policy, asked
// below the main menu; then the words are resolved and INDIV2.DAT reopened.
#ifndef PLAXEL_COUNTY_COUNTY_DIALOGUE_H_
#define PLAXEL_COUNTY_COUNTY_DIALOGUE_H_

#include <optional>

#include "county/county_request.h"
#include "flow/session.h"

namespace plaxel {

// Asks for the request at the cursor, letting the screen scroll; the county
// is cut to 16 characters, city and state are kept as typed. Then opens
// NAME2.DAT as file 2 and resolves the words (a missing county is added).
// Returns the resolved request with INDIV2.DAT open anew as file 1 and
// NAME2.DAT as file 2, or nothing when name resolution abandoned it (a city
// or state missing; files 1 and 2 closed, no file changed).
std::optional<CountyRequest> run_county_dialogue(Session& session);

}  // namespace plaxel

#endif  // PLAXEL_COUNTY_COUNTY_DIALOGUE_H_
