// The county pass: writes the county into every matching place of INDIV2.DAT
// and MARR2.DAT, with the replacement query where the policy asks for it.
#ifndef PLAXEL_COUNTY_COUNTY_PASS_H_
#define PLAXEL_COUNTY_COUNTY_PASS_H_

#include "county/county_request.h"
#include "flow/session.h"

namespace plaxel {

// Rows of the progress screen that show the record in hand; the query of a
// phase starts two rows below.
inline constexpr int kCountyIndividualRow = 10;
inline constexpr int kCountyMarriageRow = 12;

// One place window of the record in the buffer of session.file1: the
// positions of its city, county and state levels.
struct PlaceWindow {
  int city;
  int county;
  int state;
};

// The window of the PlaceField at `place` for a county at `county_level`
// (2: levels 1, 2, 3; 3: levels 2, 3, 4).
PlaceWindow place_window(int place, int county_level);

// Examines one place of the record in the buffer of file 1: where the city
// and state levels hold the request's words, an empty county level receives
// the county, and one holding another word is left, overwritten or asked
// about as the policy says. Only the county level's two bytes may change.
// Unless the place did not match or got the county into an empty level, the
// query rows (from `progress_row` + 2) are blank afterwards and the cursor
// stands at column 1 of `progress_row` + 4.
void examine_place(Session& session, const PlaceWindow& window, const CountyRequest& request,
                   int progress_row);

// Sounds the tone, shows the place and asks whether to replace the word of
// NAME2.DAT record `existing_record` (an empty word for a record past the end)
// from row `progress_row` + 2, and waits for Y or N; every other key is
// ignored. On return every row the question used (more than two when long
// words wrap) is blank again, and the cursor is at column 1 two rows below the
// first, as after blanking the two query rows. True for yes.
bool ask_replacement(Session& session, long existing_record, const CountyRequest& request,
                     int progress_row);

// Shows the progress screen, passes INDIV2.DAT (open as file 1) and then
// MARR2.DAT, writing back every record visited, and forces both record file 1
// and the name file onto the disk. Files 1 (now MARR2.DAT) and 2 stay open for
// the completion prompt.
void run_county_pass(Session& session, const CountyRequest& request);

}  // namespace plaxel

#endif  // PLAXEL_COUNTY_COUNTY_PASS_H_
