// Name resolution: turns the words of a request into NAME2.DAT record numbers,
// adding the words to enter that the name file lacks.
#ifndef PLAXEL_DATABASE_NAME_RESOLUTION_H_
#define PLAXEL_DATABASE_NAME_RESOLUTION_H_

#include "county/county_request.h"
#include "flow/session.h"
#include "move/move_request.h"

namespace plaxel {

enum class Resolution {
  kComplete,   // every record number is set; file 2 stays open for the pass
  kAbandoned,  // the user was told why and pressed a key; files 1 and 2 are closed
};

// Opens NAME2.DAT as file 2, reports each missing from word (its pair is
// dropped), then finds or adds the to word of every remaining pair. A damaged
// or full name file abandons the request before anything is written.
Resolution resolve_move_names(Session& session, MoveRequest& request);

// With NAME2.DAT open as file 2: finds the city, then the state, then the
// county, adding a missing county. A missing city or state (only the first
// missing one is reported) abandons the request.
Resolution resolve_county_names(Session& session, CountyRequest& request);

}  // namespace plaxel

#endif  // PLAXEL_DATABASE_NAME_RESOLUTION_H_
