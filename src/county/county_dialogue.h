// The county dialogue: city, county, state, county level and policy, asked
// below the main menu; then the words are resolved and INDIV2.DAT reopened.
#ifndef PLAXEL_COUNTY_COUNTY_DIALOGUE_H_
#define PLAXEL_COUNTY_COUNTY_DIALOGUE_H_

#include <optional>

#include "county/county_request.h"
#include "flow/session.h"

namespace plaxel {

// Returns the resolved request with INDIV2.DAT open as file 1 and NAME2.DAT as
// file 2, or nothing when name resolution abandoned it (files closed).
std::optional<CountyRequest> run_county_dialogue(Session& session);

}  // namespace plaxel

#endif  // PLAXEL_COUNTY_COUNTY_DIALOGUE_H_
