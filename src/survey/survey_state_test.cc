#include "survey/survey_state.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace plaxel {
namespace {

// Places of random words at random levels, many empty, with as many
// distinct words above each word as there are places: more than the words
// above ever fill of the table they are kept in at first.
SurveyModel random_model(std::size_t places, unsigned words) {
  SurveyModel model;
  for (unsigned n = 1; n <= words; ++n) model.words.push_back("W" + std::to_string(n));
  std::mt19937 random(20261225);
  for (std::size_t p = 0; p < places; ++p) {
    SurveyPlace place;
    for (int level = 1; level <= kSurveyLevels; ++level) {
      if (random() % 3 != 0) place.at(level) = static_cast<std::uint16_t>(1 + random() % words);
    }
    model.places.push_back(place);
  }
  return model;
}

// The words above as the description says, place by place.
std::vector<std::pair<unsigned, unsigned>> expected_contexts(const SurveyModel& model, int level,
                                                             const std::vector<bool>& words) {
  std::set<std::pair<unsigned, unsigned>> found;
  for (const SurveyPlace& place : model.places) {
    const unsigned n = place.at(level);
    if (n == 0 || !words[n]) continue;
    unsigned above = 0;
    for (int up = level + 1; up <= kSurveyLevels && above == 0; ++up) above = place.at(up);
    found.emplace(n, above);
  }
  return {found.begin(), found.end()};
}

// Few words go through their own places, many through all places, every
// level on its own and all at once: each way gives what the places hold.
TEST(SurveyStateTest, TheWordsAboveAreThoseThePlacesHoldWhicheverWayTheyAreFound) {
  constexpr unsigned kWords = 3000;
  const SurveyModel model = random_model(20000, kWords);
  SurveyState state(model, PlaceForm{}, nullptr);
  struct Case {
    const char* what;
    unsigned every;  // every how many words are asked about
  };
  for (const Case& c : {Case{"all words", 1}, Case{"a few words", 997}}) {
    SurveyState::LevelWords asked;
    for (int level = 1; level <= kSurveyLevels; ++level) {
      std::vector<bool>& words = asked[static_cast<std::size_t>(level)];
      words.assign(kWords + 1, false);
      for (unsigned n = static_cast<unsigned>(level); n <= kWords; n += c.every) words[n] = true;
    }
    const auto all_at_once = state.contexts(asked);
    for (int level = 1; level <= kSurveyLevels; ++level) {
      const std::vector<bool>& words = asked[static_cast<std::size_t>(level)];
      const auto expected = expected_contexts(model, level, words);
      for (const auto& found :
           {state.contexts(level, words), all_at_once[static_cast<std::size_t>(level)]}) {
        std::vector<std::pair<unsigned, unsigned>> pairs;
        for (const SurveyState::Context& context : found)
          pairs.emplace_back(context.word, context.above);
        EXPECT_EQ(pairs, expected) << c.what << ", level " << level;
      }
    }
  }
}

}  // namespace
}  // namespace plaxel
