// The words of a county request in the name file: the city, then the state,
// which must both be there, then the county, which is added when missing.
#ifndef PLAXEL_COUNTY_COUNTY_NAMES_H_
#define PLAXEL_COUNTY_COUNTY_NAMES_H_

#include <array>

#include "county/county_request.h"
#include "database/name_resolution.h"
#include "database/record_file.h"

namespace plaxel {

namespace stmt {
inline constexpr int kCountyOpenNameFile = 4400;
inline constexpr int kFindCity = 4440;
inline constexpr int kFindState = 4480;
inline constexpr int kFindCounty = 4520;
inline constexpr int kInsertCounty = 4560;
inline constexpr int kCountyAbandonClose = 4600;
inline constexpr int kCountyCheckLinks = 4680;
inline constexpr int kCountyScanLevels = 4720;
}  // namespace stmt

// The name file as the county repair opens it: letter case of file names is
// not significant.
inline constexpr char kCountyNameFile[] = "name2.dat";

// A county request's words, planned against the name file.
struct CountyNames {
  std::array<NameLookup, 3> lookup;  // city, state, county: the state before the county
  NamePlan plan;
  std::string stopped_word;  // the word that stopped the plan, as typed
};

// Plans the three words; writes nothing.
CountyNames plan_county_names(RecordFile& names, const CountyRequest& request);

// Adds the county when the plan says so and sets the request's three records.
void add_county_names(RecordFile& names, CountyNames& planned, CountyRequest& request);

}  // namespace plaxel

#endif  // PLAXEL_COUNTY_COUNTY_NAMES_H_
