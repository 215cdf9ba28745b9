/*
 * Turns a county request's words into record numbers in two steps: planning looks the words up and
 * may stop, and adding carries out the plan and fills in the request.
 */
#include "county/county_names.h"

namespace plaxel {

CountyNames plan_county_names(RecordFile& names, const CountyRequest& request) {
  // The order of these entries matters: add_county_names takes records 0, 1 and 2 as city, state
  // and county.
  CountyNames result{
      {{
          {request.city_word, MissingWord::kStop, false, stmt::kFindCity, stmt::kFindCity},
          {request.state_word, MissingWord::kStop, false, stmt::kFindState, stmt::kFindState},
          {request.county_word, MissingWord::kAdd, false, stmt::kFindCounty, stmt::kInsertCounty},
      }},
      {},
      {}};
  result.plan = plan_names(names, result.lookup, stmt::kCountyCheckLinks);
  if (result.plan.stopped())
    result.stopped_word = std::string(result.lookup[result.plan.stopped_at].word);
  return result;
}

void add_county_names(RecordFile& names, CountyNames& planned, CountyRequest& request) {
  add_planned_names(names, planned.lookup, planned.plan);
  request.city_record = planned.plan.records[0];
  request.state_record = planned.plan.records[1];
  request.county_record = planned.plan.records[2];
}

}  // namespace plaxel
