/*
 * Turns the --form text into level numbers and a level number back into a name, both through one
 * table that ties each name to its PlaceForm member.
 */
#include "survey/place_form.h"

namespace plaxel {

namespace {

struct Part {
  std::string_view name;
  int PlaceForm::*level;
};
constexpr Part kParts[] = {
    {"city", &PlaceForm::city},
    {"county", &PlaceForm::county},
    {"state", &PlaceForm::state},
    {"country", &PlaceForm::country},
};

}  // namespace

std::string parse_place_form(std::string_view text, PlaceForm* form) {
  // Zeros replace the struct's defaults: 0 marks a part not yet named, which the check for a
  // second naming relies on. The caller's form is written only once all four levels pass.
  PlaceForm parsed{0, 0, 0, 0};
  std::size_t start = 0;
  for (int level = 1; level <= 4; ++level) {
    const std::size_t comma = text.find(',', start);
    // Levels 1 to 3 must end in a comma and level 4 must not: three names fail at level 3, five at
    // level 4.
    if ((comma == std::string_view::npos) != (level == 4))
      return "--form \"" + std::string(text) +
             "\": name the four levels, as city,county,state,country";
    const std::string_view name =
        text.substr(start, comma == std::string_view::npos ? comma : comma - start);
    start = comma + 1;
    if (name == "-") continue;
    const Part* part = nullptr;
    for (const Part& p : kParts) {
      if (p.name == name) part = &p;
    }
    if (part == nullptr)
      return "--form: unknown level name \"" + std::string(name) +
             "\" (city, county, state, country or -)";
    if (parsed.*part->level != 0) return "--form: " + std::string(name) + " is named twice";
    parsed.*part->level = level;
  }
  *form = parsed;
  return {};
}

std::string level_name(const PlaceForm& form, int level) {
  for (const Part& p : kParts) {
    if (form.*p.level == level) return std::string(p.name);
  }
  return "level " + std::to_string(level);
}

}  // namespace plaxel
