#include "survey/county_gaps.h"

#include <algorithm>
#include <cstdint>
#include <unordered_map>
#include <unordered_set>

#include "survey/word_levels.h"

namespace plaxel {

namespace {

struct Pair {
  long empty = 0;  // places with the county level empty
  // The counties that stand with it and their places, in the order met.
  std::vector<std::pair<unsigned, long>> counties;
  std::vector<std::size_t> examples;  // of the places without a county

  void count(unsigned county) {
    for (auto& [word, places] : counties) {
      if (word == county) {
        ++places;
        return;
      }
    }
    counties.emplace_back(county, 1);
  }
};

std::uint64_t key_of(unsigned a, unsigned b) { return static_cast<std::uint64_t>(a) << 32 | b; }

Finding county_finding(const SurveyState& state, FindingKind kind, unsigned city,
                       unsigned state_word, const Pair& pair) {
  Finding finding;
  finding.cls = FindingClass::kMissingCounty;
  finding.kind = kind;
  finding.level = state.form().county;
  finding.to_level = state.form().county;
  finding.city = state.model().words[city];
  finding.state = state.model().words[state_word];
  std::vector<std::pair<unsigned, long>> counties = pair.counties;
  std::stable_sort(counties.begin(), counties.end(),
                   [](const auto& a, const auto& b) { return a.second > b.second; });
  for (const auto& [county, places] : counties)
    finding.words.push_back({state.model().words[county], places});
  finding.places = pair.empty;
  finding.examples = pair.examples;
  return finding;
}

}  // namespace

bool review_counties(SurveyState& state) {
  const PlaceForm& form = state.form();
  const int county = form.county;
  if (county < 2 || county > 3 || form.state != county + 1 || form.city != county - 1) return false;
  const SurveyModel& model = state.model();
  const std::vector<LevelCounts>& counts = state.count_levels();
  std::vector<bool> is_state(model.words.size(), false);
  for (unsigned n = 1; n < model.words.size(); ++n)
    is_state[n] = word_level(counts[n], state.facts()[n], form).level == form.state;

  // The places whose state is a state, by city and state.
  std::unordered_map<std::uint64_t, Pair> pairs;
  std::unordered_set<std::uint64_t> counties_of_state;  // (county, state)
  for (std::size_t p = 0; p < model.places.size(); ++p) {
    const SurveyPlace& place = model.places[p];
    const unsigned city = place.at(county - 1), word = place.at(county), st = place.at(county + 1);
    if (!model.has_word(st) || !is_state[st]) continue;
    if (model.has_word(word)) counties_of_state.insert(key_of(word, st));
    if (!model.has_word(city) || (word != 0 && !model.has_word(word))) continue;
    Pair& pair = pairs[key_of(city, st)];
    if (word == 0) {
      ++pair.empty;
      if (pair.examples.size() < 3) pair.examples.push_back(p);
    } else {
      pair.count(word);
    }
  }
  // In the order of the words' name numbers, whatever the hash map's.
  std::vector<std::uint64_t> keys;
  keys.reserve(pairs.size());
  for (const auto& [key, pair] : pairs) keys.push_back(key);
  std::sort(keys.begin(), keys.end());
  // Cities that stand with several counties in one state anywhere, and the
  // counties each state will have once every county that could be filled
  // in is, so that no fill is judged on what an earlier one changes.
  std::vector<bool> unsteady(model.words.size(), false), candidate(model.words.size(), false);
  for (std::uint64_t key : keys) {
    const Pair& pair = pairs[key];
    const auto city = static_cast<unsigned>(key >> 32);
    if (pair.counties.size() > 1) unsteady[city] = true;
    if (pair.counties.size() == 1) {
      counties_of_state.insert(key_of(pair.counties.front().first, static_cast<unsigned>(key)));
      if (pair.empty > 0) candidate[city] = true;
    }
  }
  // The same for the cities that may get a county, in the places whose state
  // is none ("Of, Gawthorpe, Yorkshire": a word that stands with any county).
  std::unordered_map<std::uint64_t, unsigned> county_seen;
  for (const SurveyPlace& place : model.places) {
    const unsigned city = place.at(county - 1), word = place.at(county), st = place.at(county + 1);
    if (city >= candidate.size() || !candidate[city] || word == 0 || !model.has_word(st) ||
        is_state[st])
      continue;
    auto [seen, first] = county_seen.emplace(key_of(city, st), word);
    if (!first && seen->second != word) unsteady[city] = true;
  }
  bool proposed = false;
  for (std::uint64_t key : keys) {
    const Pair& pair = pairs[key];
    const auto city = static_cast<unsigned>(key >> 32), st = static_cast<unsigned>(key);
    if (pair.empty == 0 || pair.counties.empty()) continue;
    if (pair.counties.size() > 1) {
      state.ask(county_finding(state, FindingKind::kSeveralCounties, city, st, pair));
      continue;
    }
    const auto [word, places] = pair.counties.front();
    Doubt doubt = Doubt::kNone;
    if (word == city || word == st) {
      doubt = Doubt::kSameName;
    } else if (places < kCountyFewest) {
      doubt = Doubt::kFewPlaces;
    } else if (counties_of_state.count(key_of(city, st)) != 0) {
      doubt = Doubt::kCityIsCounty;
    } else if (unsteady[city]) {
      doubt = Doubt::kCityOfSeveral;
    }
    const RepairLine line =
        RepairLine::county_line(model.words[city], model.words[word], model.words[st], county);
    Finding finding = county_finding(
        state, doubt == Doubt::kNone ? FindingKind::kFillCounty : FindingKind::kCountyUncertain,
        city, st, pair);
    finding.doubt = doubt;
    if (doubt == Doubt::kNone) {
      if (state.propose(std::move(finding), line) > 0) proposed = true;
    } else {
      finding.lines = {line};
      state.ask(std::move(finding));
    }
  }
  return proposed;
}

}  // namespace plaxel
