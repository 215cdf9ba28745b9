// PlaceForm: what the four levels of a place hold, as the user names them
// (--form city,county,state,country), so that the reference data's
// countries and states go to the right levels.
#ifndef PLAXEL_SURVEY_PLACE_FORM_H_
#define PLAXEL_SURVEY_PLACE_FORM_H_

#include <string>
#include <string_view>

namespace plaxel {

struct PlaceForm {
  // The level (1 to 4) of each kind of part; 0 where the form has none.
  int city = 1;
  int county = 2;
  int state = 3;
  int country = 4;
};

// Parses four comma-separated names, level 1 first, each one of city,
// county, state and country, or "-" for a level that holds none of them;
// no name twice. Returns the empty text, or what is wrong.
std::string parse_place_form(std::string_view text, PlaceForm* form);

// The name of what `level` holds under `form` ("county"), or "level N".
std::string level_name(const PlaceForm& form, int level);

}  // namespace plaxel

#endif  // PLAXEL_SURVEY_PLACE_FORM_H_
