#include "survey/county_gaps.h"

#include <algorithm>
#include <map>
#include <set>
#include <tuple>

#include "survey/word_levels.h"

namespace plaxel {

namespace {

struct Pair {
  long empty = 0;                     // places with the county level empty
  std::map<unsigned, long> counties;  // the counties that stand with it, and their places
  std::vector<std::size_t> examples;  // of the places without a county
};

Finding county_finding(const SurveyState& state, FindingKind kind, unsigned city,
                       unsigned state_word, const Pair& pair) {
  Finding finding;
  finding.cls = FindingClass::kMissingCounty;
  finding.kind = kind;
  finding.level = state.form().county;
  finding.to_level = state.form().county;
  finding.city = state.model().words[city];
  finding.state = state.model().words[state_word];
  std::vector<std::pair<unsigned, long>> counties(pair.counties.begin(), pair.counties.end());
  std::stable_sort(counties.begin(), counties.end(),
                   [](const auto& a, const auto& b) { return a.second > b.second; });
  for (const auto& [county, places] : counties)
    finding.words.push_back({state.model().words[county], places});
  finding.places = pair.empty;
  finding.examples = pair.examples;
  return finding;
}

}  // namespace

void review_counties(SurveyState& state) {
  const PlaceForm& form = state.form();
  const int county = form.county;
  if (county < 2 || county > 3 || form.state != county + 1 || form.city != county - 1) return;
  const SurveyModel& model = state.model();
  const std::vector<LevelCounts> counts = state.count_levels();

  std::map<std::pair<unsigned, unsigned>, Pair> pairs;                        // (city, state)
  std::set<std::pair<unsigned, unsigned>> counties_of_state;                  // (county, state)
  std::map<std::pair<unsigned, unsigned>, std::set<unsigned>> city_counties;  // (city, state)
  for (std::size_t p = 0; p < model.places.size(); ++p) {
    const SurveyPlace& place = model.places[p];
    const unsigned city = place.at(county - 1), word = place.at(county), st = place.at(county + 1);
    if (!model.has_word(st)) continue;
    if (model.has_word(word)) counties_of_state.emplace(word, st);
    if (!model.has_word(city) || (word != 0 && !model.has_word(word))) continue;
    Pair& pair = pairs[{city, st}];
    if (word == 0) {
      ++pair.empty;
      if (pair.examples.size() < 3) pair.examples.push_back(p);
    } else {
      ++pair.counties[word];
    }
  }
  // Cities that stand with several counties in one state anywhere; and the
  // counties each state will have once every county that could be filled
  // in is, so that no fill is judged on what an earlier one changes.
  std::set<unsigned> unsteady;
  for (const auto& [key, pair] : pairs) {
    if (pair.counties.size() > 1) unsteady.insert(key.first);
    if (pair.counties.size() == 1)
      counties_of_state.emplace(pair.counties.begin()->first, key.second);
  }
  for (const auto& [key, pair] : pairs) {
    const auto [city, st] = key;
    if (pair.empty == 0 || pair.counties.empty()) continue;
    if (word_level(counts[st], state.facts()[st], form).level != form.state) continue;
    if (pair.counties.size() > 1) {
      state.ask(county_finding(state, FindingKind::kSeveralCounties, city, st, pair));
      continue;
    }
    const auto [word, places] = *pair.counties.begin();
    Doubt doubt = Doubt::kNone;
    if (word == city || word == st) {
      doubt = Doubt::kSameName;
    } else if (places < kCountyFewest) {
      doubt = Doubt::kFewPlaces;
    } else if (counties_of_state.count({city, st}) != 0) {
      doubt = Doubt::kCityIsCounty;
    } else if (unsteady.count(city) != 0) {
      doubt = Doubt::kCityOfSeveral;
    }
    const RepairLine line =
        RepairLine::county_line(model.words[city], model.words[word], model.words[st], county);
    Finding finding = county_finding(
        state, doubt == Doubt::kNone ? FindingKind::kFillCounty : FindingKind::kCountyUncertain,
        city, st, pair);
    finding.doubt = doubt;
    if (doubt == Doubt::kNone) {
      state.propose(std::move(finding), line);
    } else {
      finding.lines = {line};
      state.ask(std::move(finding));
    }
  }
}

}  // namespace plaxel
