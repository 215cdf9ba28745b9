// CountyRequest: what the county dialogue collects, name resolution completes
// and the county pass carries out.
#ifndef PLAXEL_COUNTY_COUNTY_REQUEST_H_
#define PLAXEL_COUNTY_COUNTY_REQUEST_H_

#include <string>

namespace plaxel {

// What happens where the county level already holds another word.
enum class OverwritePolicy { kBypass, kOverwrite, kQuery };

struct CountyRequest {
  std::string city_word;    // as typed, never cut
  std::string county_word;  // as typed, at most 16 characters
  std::string state_word;   // as typed, never cut
  int county_level = 2;     // 2: city 1, county 2, state 3; 3: city 2, county 3, state 4
  OverwritePolicy policy = OverwritePolicy::kBypass;
  long city_record = 0;  // NAME2.DAT records, set by name resolution
  long state_record = 0;
  long county_record = 0;
};

}  // namespace plaxel

#endif  // PLAXEL_COUNTY_COUNTY_REQUEST_H_
