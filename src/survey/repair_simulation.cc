#include "survey/repair_simulation.h"

#include <algorithm>
#include <functional>
#include <set>
#include <span>

#include "database/name_tree.h"
#include "database/record_layout.h"
#include "survey/hash_sort.h"
#include "survey/word_keys.h"

namespace plaxel {

namespace {

// The dialogue's ten pairs at a time.
constexpr std::size_t kPairsPerRun = 10;

std::string without_leading_blanks(std::string_view text) {
  const std::size_t first = text.find_first_not_of(' ');
  return std::string(first == std::string_view::npos ? std::string_view() : text.substr(first));
}

// A hash of the search key of `text` (FNV-1a over its normalised bytes),
// made without a copy of the key.
std::uint64_t hash_of(std::string_view text) {
  std::uint64_t hash = 14695981039346656037ull;
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    hash = (hash ^ (byte > 96 ? byte - 32 : byte)) * 1099511628211ull;
  }
  return hash;
}

std::string entered(std::string_view word) {
  return std::string(word.substr(0, static_cast<std::size_t>(kMaxWordLength)));
}

bool excluded(const RepairLine& line, const SurveyPlace& place) {
  return !place.marriage && line.excluded[static_cast<std::size_t>(place.event)];
}

}  // namespace

RepairLine RepairLine::move(int from, int to, std::string from_word, std::string to_word) {
  RepairLine line;
  line.kind = Kind::kMove;
  line.from_level = from;
  line.to_level = to;
  line.pairs.emplace_back(std::move(from_word), std::move(to_word));
  return line;
}

RepairLine RepairLine::county_line(std::string city, std::string county, std::string state,
                                   int level) {
  RepairLine line;
  line.kind = Kind::kCounty;
  line.city = std::move(city);
  line.county = std::move(county);
  line.state = std::move(state);
  line.county_level = level;
  return line;
}

RepairSimulation::RepairSimulation(SurveyModel& model)
    : RepairSimulation(model, level_counts(model)) {}

RepairSimulation::RepairSimulation(SurveyModel& model, const std::vector<LevelCounts>& counts)
    : model_(model), held_from_(model.words.size() + 1, 0), held_later_(model.words.size()) {
  for (unsigned n = 1; n < model_.words.size(); ++n) {
    const std::string& text = model_.words[n];
    by_key_.emplace_back(hash_of(text), n);
    if (!text.empty() && text.front() == ' ') blank_led_ = true;
  }
  auto first_of = [](const std::pair<std::uint64_t, unsigned>& key) { return key.first; };
  sort_by_hash(by_key_, first_of, std::less<>());
  if (blank_led_) {
    for (unsigned n = 1; n < model_.words.size(); ++n)
      by_blankless_key_.emplace_back(hash_of(without_leading_blanks(model_.words[n])), n);
    sort_by_hash(by_blankless_key_, first_of, std::less<>());
  }
  // The places of each word, one after the other in one list: from the
  // counts, where each begins, then filled in. (The sizes are read once:
  // the lists being written could be the model's, for all the compiler
  // knows.)
  for (std::size_t n = 1; n < model_.words.size(); ++n) {
    long held = 0;
    for (int level = 1; level <= kSurveyLevels; ++level) held += counts[n][level];
    held_from_[n + 1] = held_from_[n] + static_cast<std::uint32_t>(held);
  }
  held_.resize(held_from_.back());
  const std::size_t words = model_.words.size();
  const std::span<const SurveyPlace> places = model_.places;
  std::vector<std::uint32_t> next(held_from_.begin(), held_from_.end() - 1);
  std::uint32_t* const held = held_.data();
  std::uint32_t* const at = next.data();
  for (std::size_t p = 0; p < places.size(); ++p) {
    for (unsigned level : places[p].levels) {
      if (level >= 1 && level < words) {
        held[at[level]++] = static_cast<std::uint32_t>(p);
      } else if (level != 0) {
        dangling_.push_back(level);
      }
    }
  }
  std::sort(dangling_.begin(), dangling_.end());
  dangling_.erase(std::unique(dangling_.begin(), dangling_.end()), dangling_.end());
}

unsigned RepairSimulation::find(std::string_view typed, bool skip_leading_blanks) const {
  const bool blankless = skip_leading_blanks && blank_led_;
  const std::string key = search_key(typed);
  const std::uint64_t hash = hash_of(typed);
  // The words whose key has this hash; the lowest number of those whose key
  // it is, as a damaged tree's twice-held word is found by one of them.
  auto matches = [&](unsigned n) {
    const std::string& text = model_.words[n];
    return search_key(blankless ? without_leading_blanks(text) : text) == key;
  };
  const auto& keys = blankless ? by_blankless_key_ : by_key_;
  auto first = std::lower_bound(keys.begin(), keys.end(), std::make_pair(hash, 0u));
  for (auto at = first; at != keys.end() && at->first == hash; ++at) {
    if (matches(at->second)) return at->second;
  }
  for (unsigned n : added_) {
    if (matches(n)) return n;
  }
  return 0;
}

unsigned RepairSimulation::add_word(std::string text) {
  const auto number = static_cast<unsigned>(model_.words.size());
  model_.words.push_back(std::move(text));
  held_later_.emplace_back();
  added_.push_back(number);
  return number;
}

bool RepairSimulation::numbers_free(std::size_t count) const {
  if (count == 0) return true;
  const long first = model_.word_count() + 1;
  if (first + static_cast<long>(count) - 1 > kMaxNameNumber) return false;
  // A place that holds a number a new word would take would read as that word.
  auto held = std::lower_bound(dangling_.begin(), dangling_.end(), static_cast<unsigned>(first));
  return held == dangling_.end() || *held >= static_cast<unsigned>(first) + count;
}

RepairSimulation::Outcome RepairSimulation::apply(const RepairLine& line) {
  Outcome outcome;
  if (line.kind == RepairLine::Kind::kCounty) {
    const std::string county = entered(line.county);
    const unsigned city = find(line.city, false);
    const unsigned state = find(line.state, false);
    unsigned county_number = find(county, false);
    if (is_blank_word(county) || city == 0 || state == 0 ||
        (county_number == 0 && !numbers_free(1))) {
      outcome.refused = true;
      return outcome;
    }
    if (county_number == 0) outcome.added.push_back(county_number = add_word(county));
    const int level = line.county_level;
    for (std::size_t i : places_holding({city})) {
      SurveyPlace& place = model_.places[i];
      if (place.at(level - 1) == city && place.at(level + 1) == state && place.at(level) == 0) {
        outcome.before.push_back(place.levels);
        set_level(i, level, county_number);
        outcome.changed.push_back(i);
      }
    }
    return outcome;
  }

  for (const auto& [from, to] : line.pairs) {
    if (is_blank_word(entered(to))) {
      outcome.refused = true;
      return outcome;
    }
  }
  // The words every ten adds, found before any is written: a refused line
  // changes nothing. The words to move of a ten are looked up before its
  // words to enter are added, so that a word only an earlier pair of the
  // same ten adds is not found.
  std::vector<std::string> adding;  // by search key, in order, each once
  std::set<std::string> adding_keys;
  for (std::size_t start = 0; start < line.pairs.size(); start += kPairsPerRun) {
    const std::size_t end = std::min(line.pairs.size(), start + kPairsPerRun);
    std::vector<bool> found_from(end - start);
    for (std::size_t i = start; i < end; ++i) {
      const std::string key = search_key(line.pairs[i].first);
      found_from[i - start] = find(line.pairs[i].first, true) != 0 ||
                              std::any_of(adding.begin(), adding.end(), [&](const std::string& a) {
                                return search_key(without_leading_blanks(a)) == key;
                              });
    }
    for (std::size_t i = start; i < end; ++i) {
      const std::string to = entered(line.pairs[i].second);
      if (found_from[i - start] && find(to, false) == 0 &&
          adding_keys.insert(search_key(to)).second)
        adding.push_back(to);
    }
  }
  if (!numbers_free(adding.size())) {
    outcome.refused = true;
    return outcome;
  }

  // The levels each place had before the run that first changed it, in
  // the order of the runs, each run's places in model order: a rename of a
  // word to itself changes no place.
  std::vector<std::pair<std::size_t, SurveyLevels>> before;
  for (std::size_t start = 0; start < line.pairs.size(); start += kPairsPerRun) {
    const std::size_t end = std::min(line.pairs.size(), start + kPairsPerRun);
    std::vector<std::pair<unsigned, unsigned>> numbers;  // word to move, word to enter
    for (std::size_t i = start; i < end; ++i)
      numbers.emplace_back(find(line.pairs[i].first, true), 0);
    for (std::size_t i = start; i < end; ++i) {
      if (numbers[i - start].first == 0) continue;
      const std::string to = entered(line.pairs[i].second);
      unsigned number = find(to, false);
      if (number == 0) outcome.added.push_back(number = add_word(to));
      numbers[i - start].second = number;
    }
    const int from = line.from_level, to = line.to_level;
    std::vector<unsigned> moved;
    for (const auto& pair : numbers) moved.push_back(pair.first);
    for (std::size_t p : places_holding(moved)) {
      SurveyPlace& place = model_.places[p];
      if (excluded(line, place)) continue;
      bool kept = false;
      for (const auto& [from_number, to_number] : numbers) {
        if (from_number == 0 || place.at(from) != from_number) continue;
        if (place.at(to) != 0 && from != to) continue;
        if (!kept) before.emplace_back(p, place.levels);
        kept = true;
        place.at(from) = 0;
        set_level(p, to, to_number);
      }
    }
  }
  // A place changed by two runs counts with its levels before the first.
  std::stable_sort(before.begin(), before.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  for (std::size_t i = 0; i < before.size(); ++i) {
    const auto& [p, levels] = before[i];
    if (i > 0 && before[i - 1].first == p) continue;
    if (model_.places[p].levels == levels) continue;
    outcome.changed.push_back(p);
    outcome.before.push_back(levels);
  }
  return outcome;
}

std::vector<std::size_t> RepairSimulation::places_holding(
    const std::vector<unsigned>& numbers) const {
  std::vector<std::size_t> places;
  auto take = [&](std::uint32_t p, unsigned n) {
    const auto& levels = model_.places[p].levels;
    if (std::find(levels.begin(), levels.end(), n) != levels.end()) places.push_back(p);
  };
  for (unsigned n : numbers) {
    if (n == 0 || n >= held_later_.size()) continue;
    if (n + 1 < held_from_.size()) {
      for (std::uint32_t i = held_from_[n]; i < held_from_[n + 1]; ++i) take(held_[i], n);
    }
    for (std::uint32_t p : held_later_[n]) take(p, n);
  }
  // One word's first list is in model order already.
  if (!std::is_sorted(places.begin(), places.end())) std::sort(places.begin(), places.end());
  places.erase(std::unique(places.begin(), places.end()), places.end());
  return places;
}

void RepairSimulation::set_level(std::size_t place, int level, unsigned number) {
  model_.places[place].at(level) = number;
  if (number < held_later_.size()) held_later_[number].push_back(static_cast<std::uint32_t>(place));
}

}  // namespace plaxel
