// The county pass: writes the county into every matching place of INDIV2.DAT
// and MARR2.DAT, with the replacement query where the policy asks for it.
#ifndef PLAXEL_COUNTY_COUNTY_PASS_H_
#define PLAXEL_COUNTY_COUNTY_PASS_H_

#include "county/county_request.h"
#include "flow/session.h"

namespace plaxel {

// One place window of the record in the buffer of session.file1: the
// positions of its city, county and state levels. `progress_row` is the row
// of the phase's record number; the query uses the two rows below the next.
struct PlaceWindow {
  int city;
  int county;
  int state;
};

// Examines one place and may write the county level in the buffer (and ask
// the user); the rest of the record stays as it was.
void examine_place(Session& session, const PlaceWindow& window, const CountyRequest& request,
                   int progress_row);

// Asks whether to replace the word of record `existing_record`; true for yes.
bool ask_replacement(Session& session, long existing_record, const CountyRequest& request,
                     int progress_row);

// Passes INDIV2.DAT (open as file 1) and then MARR2.DAT, leaving every change
// on disk; files 1 and 2 stay open for the completion prompt.
void run_county_pass(Session& session, const CountyRequest& request);

}  // namespace plaxel

#endif  // PLAXEL_COUNTY_COUNTY_PASS_H_
