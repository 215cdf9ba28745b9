#include "survey/survey_model.h"

namespace plaxel {

const char* event_tag(PlaceEvent event) {
  switch (event) {
    case PlaceEvent::kBirth:
      return "BIRT";
    case PlaceEvent::kChristening:
      return "CHR";
    case PlaceEvent::kDeath:
      return "DEAT";
    case PlaceEvent::kBurial:
      return "BURI";
    case PlaceEvent::kMarriage:
      break;
  }
  return "MARR";
}

}  // namespace plaxel
