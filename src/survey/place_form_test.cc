/*
 * Runs parse_place_form over a table of accepted and refused texts, then checks level_name for a
 * level the form names and one it doesn't. A refused text needs only to yield a message containing
 * the given piece, so the wording around it may change.
 */
#include "survey/place_form.h"

#include <gtest/gtest.h>

namespace plaxel {
namespace {

TEST(PlaceFormTest, FourLevelsEachNamedOnce) {
  struct Case {
    const char* text;
    const char* mistake;  // nullptr: accepted
    PlaceForm form;
  };
  const Case cases[] = {
      {"city,county,state,country", nullptr, {1, 2, 3, 4}},
      {"city,county,-,country", nullptr, {1, 2, 0, 4}},
      {"city,-,county,country", nullptr, {1, 3, 0, 4}},
      {"-,city,county,state", nullptr, {2, 3, 4, 0}},
      {"city,county,state", "name the four levels", {}},
      {"city,county,state,country,x", "name the four levels", {}},
      {"city,town,state,country", "unknown level name \"town\"", {}},
      {"city,county,county,country", "county is named twice", {}},
      {"", "name the four levels", {}},
  };
  for (const Case& c : cases) {
    // Starts at the defaults 1, 2, 3, 4, so an expected 0 shows that the parser overwrote the
    // member.
    PlaceForm form;
    const std::string mistake = parse_place_form(c.text, &form);
    if (c.mistake == nullptr) {
      EXPECT_EQ(mistake, "") << c.text;
      EXPECT_EQ(form.city, c.form.city) << c.text;
      EXPECT_EQ(form.county, c.form.county) << c.text;
      EXPECT_EQ(form.state, c.form.state) << c.text;
      EXPECT_EQ(form.country, c.form.country) << c.text;
    } else {
      EXPECT_NE(mistake.find(c.mistake), std::string::npos) << c.text << ": " << mistake;
    }
  }
  EXPECT_EQ(level_name(PlaceForm{}, 3), "state");
  // State is 0 here and no other part is at 3, so the number is given instead.
  EXPECT_EQ(level_name(PlaceForm{1, 2, 0, 4}, 3), "level 3");
}

}  // namespace
}  // namespace plaxel
