// The county dialogue: city, county, state, county level and policy, asked
// below the main menu.
#ifndef PLAXEL_COUNTY_COUNTY_DIALOGUE_H_
#define PLAXEL_COUNTY_COUNTY_DIALOGUE_H_

#include "console/console_screen.h"
#include "county/county_request.h"

namespace plaxel {

// Asks for the request at the cursor, letting the screen scroll, and returns
// it; the county is cut to 16 characters, city and state are kept as typed.
// The record numbers are left for name resolution.
CountyRequest run_county_dialogue(ConsoleScreen& console);

}  // namespace plaxel

#endif  // PLAXEL_COUNTY_COUNTY_DIALOGUE_H_
