// The step between a repair's dialogue and its pass: the request's words are
// resolved in the name file, or the request is abandoned with the reason on
// the screen, before anything is written.
#ifndef PLAXEL_FLOW_REPAIR_NAMES_H_
#define PLAXEL_FLOW_REPAIR_NAMES_H_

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
Resolution resolve_move_request(Session& session, MoveRequest& request);

// Opens name2.dat as file 2 and finds the city, then the state, then the
// county, adding a missing county. A missing city or state (only the first
// missing one is reported), a damaged or a full name file abandons it.
Resolution resolve_county_request(Session& session, CountyRequest& request);

}  // namespace plaxel

#endif  // PLAXEL_FLOW_REPAIR_NAMES_H_
