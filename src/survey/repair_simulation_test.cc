#include "survey/repair_simulation.h"

#include <gtest/gtest.h>

namespace plaxel {
namespace {

// Boston (1), Suffolk (2), Massachusetts (3), USA (4).
SurveyModel boston() {
  SurveyModel model;
  model.words = {"", "Boston", "Suffolk", "Massachusetts", "USA"};
  for (auto levels : {SurveyLevels{1, 2, 3, 4}, {1, 0, 3, 4}, {1, 0, 3, 0}, {0, 1, 3, 4}})
    model.places.push_back(SurveyPlace{false, 1, PlaceEvent::kBirth, levels});
  model.places.push_back(SurveyPlace{true, 1, PlaceEvent::kMarriage, {1, 0, 3, 4}});
  return model;
}

TEST(RepairSimulationTest, ACountyGoesWhereItsCityAndStateStandAroundAnEmptyLevel) {
  SurveyModel model = boston();
  RepairSimulation simulation(model);
  const auto outcome =
      simulation.apply(RepairLine::county_line("boston", "Norfolk", "MASSACHUSETTS", 2));
  EXPECT_FALSE(outcome.refused);
  EXPECT_EQ(outcome.changed, (std::vector<std::size_t>{1, 2, 4}));
  EXPECT_EQ(outcome.added, std::vector<unsigned>{5});
  EXPECT_EQ(model.words.back(), "Norfolk");  // as typed, found by its letters alone
  EXPECT_EQ(model.places[1].levels, (SurveyLevels{1, 5, 3, 4}));
  EXPECT_EQ(model.places[0].levels, (SurveyLevels{1, 2, 3, 4}));  // bypassed
}

TEST(RepairSimulationTest, WhatTheRepairsRefuseChangesNothing) {
  struct Case {
    const char* name;
    RepairLine line;
    unsigned held;  // a name number that a place holds past the last word, 0 for none
  };
  const Case cases[] = {
      {"a city not in the file", RepairLine::county_line("Salem", "Essex", "Massachusetts", 2), 0},
      {"a blank county", RepairLine::county_line("Boston", "  ", "Massachusetts", 2), 0},
      {"a blank word to enter", RepairLine::move(3, 4, "Massachusetts", " "), 0},
      {"a new word's number held", RepairLine::move(4, 4, "USA", "United States"), 5},
      {"a new county's number held", RepairLine::county_line("Boston", "Essex", "Massachusetts", 2),
       5},
  };
  for (const Case& c : cases) {
    SurveyModel model = boston();
    if (c.held != 0) model.places[2].levels[3] = c.held;
    const SurveyModel before = model;
    RepairSimulation simulation(model);
    const auto outcome = simulation.apply(c.line);
    EXPECT_TRUE(outcome.refused) << c.name;
    EXPECT_TRUE(outcome.changed.empty()) << c.name;
    EXPECT_EQ(model.words, before.words) << c.name;
  }
  // A held number that no new word takes refuses nothing.
  SurveyModel model = boston();
  model.places[2].levels[3] = 9;
  RepairSimulation simulation(model);
  EXPECT_FALSE(simulation.apply(RepairLine::move(4, 4, "USA", "United States")).refused);
}

TEST(RepairSimulationTest, AMoveChangesOnlyPlacesWhoseLevelsReallyChange) {
  SurveyModel model = boston();
  RepairSimulation simulation(model);
  // To itself where it stands: nothing changes.
  EXPECT_TRUE(
      simulation.apply(RepairLine::move(3, 3, "Massachusetts", "Massachusetts")).changed.empty());
  // A word missing from the file: its pair is dropped, not refused.
  const auto missing = simulation.apply(RepairLine::move(1, 2, "Salem", "Salem"));
  EXPECT_FALSE(missing.refused);
  EXPECT_TRUE(missing.changed.empty());
  RepairLine excluded = RepairLine::move(3, 4, "Massachusetts", "Massachusetts");
  excluded.excluded[0] = true;  // BIRT: every individual place here, not the marriage's
  EXPECT_EQ(simulation.apply(excluded).changed, std::vector<std::size_t>{});
  const auto moved = simulation.apply(RepairLine::move(1, 2, "Boston", "Boston"));
  EXPECT_EQ(moved.changed, (std::vector<std::size_t>{1, 2, 4}));
  EXPECT_EQ(model.places[2].levels, (SurveyLevels{0, 1, 3, 0}));
}

}  // namespace
}  // namespace plaxel
