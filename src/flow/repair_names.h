// The step between a repair's dialogue and its pass: the request's words are
// resolved in the name file, or the request is abandoned with the reason on
// the screen, before anything is written.
#ifndef PLAXEL_FLOW_REPAIR_NAMES_H_
#define PLAXEL_FLOW_REPAIR_NAMES_H_

#include <string_view>

#include "county/county_request.h"
#include "flow/session.h"
#include "move/move_request.h"

namespace plaxel {

enum class Resolution {
  kComplete,   // every record number is set; NAME2.DAT stays open as file 2
  kAbandoned,  // the user was told why and pressed a key; files 1 and 2 are closed
};

// Opens NAME2.DAT as file 2, reports each missing word to move (its pair is
// dropped), then finds or adds the word to enter of every remaining pair. A
// damaged or full name file abandons the request before anything is written.
//
// Before the first write of a request that goes on, when a word to move was
// missing or `notice` is not empty (the repair keeps no undo log), the rows
// of the missing words and the notice (after an empty row; its line ends
// begin paragraphs, each broken at blanks) are followed by an empty row and
// "Press any key to continue...", and resolution waits for a key typed after
// that row appears (keys typed ahead are dropped).
Resolution resolve_move_request(Session& session, MoveRequest& request,
                                std::string_view notice = {});

// Opens name2.dat as file 2 and finds the city, then the state, then the
// county, adding a missing county. A missing city or state (only the first
// missing one is reported), a damaged or a full name file abandons it. A
// `notice` is shown before the first write as above.
Resolution resolve_county_request(Session& session, CountyRequest& request,
                                  std::string_view notice = {});

}  // namespace plaxel

#endif  // PLAXEL_FLOW_REPAIR_NAMES_H_
