// The county pass: writes the county into every matching place of INDIV2.DAT
// and MARR2.DAT, with the replacement query where the policy asks for it.
#ifndef PLAXEL_COUNTY_COUNTY_PASS_H_
#define PLAXEL_COUNTY_COUNTY_PASS_H_

#include "console/console_screen.h"
#include "county/county_request.h"
#include "database/database.h"

namespace plaxel {

namespace stmt {
inline constexpr int kCountyReopenIndividuals = 4640;
inline constexpr int kCountyReadRecord = 4840;
inline constexpr int kCountyExamine = 4880;
inline constexpr int kCountyReadExistingWord = 4920;
inline constexpr int kCountyWriteRecord = 4960;
inline constexpr int kCountyCloseIndividuals = 5000;
inline constexpr int kCountyOpenMarriages = 5040;
inline constexpr int kCountyFlush = 5080;
}  // namespace stmt

// Rows of the progress screen that show the record in hand; the query of a
// phase starts two rows below.
inline constexpr int kCountyIndividualRow = 10;
inline constexpr int kCountyMarriageRow = 12;

// One place window of the record in a record buffer: the positions of its
// city, county and state levels.
struct PlaceWindow {
  int city;
  int county;
  int state;
};

// The window of the PlaceField at `place` for a county at `county_level`
// (2: levels 1, 2, 3; 3: levels 2, 3, 4).
PlaceWindow place_window(int place, int county_level);

// The question the query policy asks about a place whose county level holds
// another word. The dialogue asks it on the console (ask_replacement); a
// program without the console asks it where its user is.
class ReplacementQuestion {
 public:
  virtual ~ReplacementQuestion() = default;
  // True to put the request's county in place of the word of `names` record
  // `existing_record` (an empty word for a record past the end).
  virtual bool replace(RecordFile& names, long existing_record, const CountyRequest& request) = 0;
};

// Examines one place of the record in the buffer of `record`: where the city
// and state levels hold the request's words, an empty county level receives
// the county, and one holding another word is left, overwritten or asked
// about as the policy says: through `question` when given, otherwise on the
// console. Only the county level's two bytes may change. Unless the place did
// not match or got the county into an empty level, the query rows (from
// `progress_row` + 2) are blank afterwards and the cursor stands at column 1
// of `progress_row` + 4.
void examine_place(RecordFile& record, RecordFile& names, ConsoleScreen& console,
                   const PlaceWindow& window, const CountyRequest& request, int progress_row,
                   ReplacementQuestion* question = nullptr);

// Sounds the tone, shows the place and asks whether to replace the word of
// `names` record `existing_record` (an empty word for a record past the end)
// from row `progress_row` + 2, and waits for Y or N; every other key is
// ignored. On return every row the question used (more than two when long
// words wrap) is blank again, and the cursor is at column 1 two rows below the
// first, as after blanking the two query rows. True for yes.
bool ask_replacement(RecordFile& names, ConsoleScreen& console, long existing_record,
                     const CountyRequest& request, int progress_row);

// Reopens INDIV2.DAT as file 1, shows the progress screen, passes it and then
// MARR2.DAT, writing back every record visited, and forces both record files
// and the name file (file 2, for the query's words) onto the disk. Ends with
// file 1 closed and file 2 still open. The query is asked through `question`
// when given (see examine_place).
void run_county_pass(Database& db, ConsoleScreen& console, const CountyRequest& request,
                     ReplacementQuestion* question = nullptr);

}  // namespace plaxel

#endif  // PLAXEL_COUNTY_COUNTY_PASS_H_
