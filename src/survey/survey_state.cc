#include "survey/survey_state.h"

#include <algorithm>
#include <unordered_map>

namespace plaxel {

namespace {

bool begins_with_blank(const std::string& word) { return !word.empty() && word.front() == ' '; }

// What makes two questions the same one; NUL, which no stored text holds,
// between the parts.
std::string question_key(const Finding& finding) {
  const char kApart = '\0';
  std::string key = std::to_string(static_cast<int>(finding.kind)) + kApart +
                    std::to_string(finding.level) + kApart + std::to_string(finding.to_level) +
                    kApart + finding.city + kApart + finding.state;
  for (const WordCount& word : finding.words) key += kApart + word.word;
  return key;
}

// The first three of `places`.
std::vector<std::size_t> examples_of(const std::vector<std::size_t>& places) {
  constexpr std::size_t kExamples = 3;
  return std::vector<std::size_t>(places.begin(),
                                  places.begin() + std::min(places.size(), kExamples));
}

}  // namespace

SurveyState::SurveyState(SurveyModel model, const PlaceForm& form, const ReferenceData* reference)
    : model_(std::move(model)),
      form_(form),
      facts_(model_, form, reference),
      simulation_(model_),
      proposals_allowed_(model_.name_tree_sound),
      moves_allowed_(model_.name_tree_sound &&
                     std::none_of(model_.words.begin(), model_.words.end(), begins_with_blank)) {}

const std::vector<LevelCounts>& SurveyState::count_levels() const {
  if (counted_) return counts_;
  counts_.assign(model_.words.size(), LevelCounts{});
  for (const SurveyPlace& place : model_.places) {
    for (int level = 1; level <= kSurveyLevels; ++level) {
      const unsigned n = place.at(level);
      if (model_.has_word(n)) ++counts_[n][static_cast<std::size_t>(level)];
    }
  }
  counted_ = true;
  return counts_;
}

std::vector<SurveyState::Context> SurveyState::contexts(int level,
                                                        const std::vector<bool>& words) const {
  // Through the places of the words at the level when they are few, else
  // through all.
  const std::vector<LevelCounts>& counts = count_levels();
  std::size_t held = 0;
  for (unsigned n = 1; n < words.size(); ++n) {
    if (words[n]) held += static_cast<std::size_t>(counts[n][static_cast<std::size_t>(level)]);
  }
  std::unordered_map<std::uint64_t, long> counted;
  auto count = [&](const SurveyPlace& place) {
    const unsigned n = place.at(level);
    if (n >= words.size() || !words[n]) return;
    unsigned above = 0;
    for (int up = level + 1; up <= kSurveyLevels && above == 0; ++up) above = place.at(up);
    ++counted[static_cast<std::uint64_t>(n) << 32 | above];
  };
  if (held * 4 < model_.places.size()) {
    for (unsigned n = 1; n < words.size(); ++n) {
      if (!words[n]) continue;
      simulation_.each_place_holding(n, [&](std::size_t p) {
        // Counted under its word at the level alone.
        if (model_.places[p].at(level) == n) count(model_.places[p]);
      });
    }
  } else {
    for (const SurveyPlace& place : model_.places) count(place);
  }
  std::vector<Context> list;
  list.reserve(counted.size());
  for (const auto& [key, places] : counted)
    list.push_back({static_cast<unsigned>(key >> 32), static_cast<unsigned>(key), places});
  std::sort(list.begin(), list.end(), [](const Context& a, const Context& b) {
    return a.word != b.word ? a.word < b.word : a.above < b.above;
  });
  return list;
}

long SurveyState::propose(Finding finding, const RepairLine& line) {
  const bool move = line.kind == RepairLine::Kind::kMove;
  finding.lines = {line};
  if (!proposals_allowed_ || (move && !moves_allowed_)) {
    finding.proposal = false;
    ask(std::move(finding));
    return 0;
  }
  RepairSimulation::Outcome outcome = simulation_.apply(line);
  for (std::size_t i = 0; i < outcome.changed.size(); ++i) {
    for (int level = 1; level <= kSurveyLevels; ++level) {
      if (outcome.before[i][static_cast<std::size_t>(level - 1)] !=
          model_.places[outcome.changed[i]].at(level))
        ++changes_[static_cast<std::size_t>(level)];
    }
  }
  // The counts follow the places that changed.
  if (counted_ && outcome.added.empty()) {
    for (std::size_t i = 0; i < outcome.changed.size(); ++i) {
      const SurveyPlace& place = model_.places[outcome.changed[i]];
      for (int level = 1; level <= kSurveyLevels; ++level) {
        const unsigned was = outcome.before[i][static_cast<std::size_t>(level - 1)];
        const unsigned now = place.at(level);
        if (was == now) continue;
        if (model_.has_word(was)) --counts_[was][static_cast<std::size_t>(level)];
        if (model_.has_word(now)) ++counts_[now][static_cast<std::size_t>(level)];
      }
    }
  } else {
    counted_ = false;
  }
  if (outcome.refused || outcome.changed.empty()) return 0;
  finding.proposal = true;
  finding.places = static_cast<long>(outcome.changed.size());
  finding.examples = examples_of(outcome.changed);
  proposals_.push_back(std::move(finding));
  return static_cast<long>(outcome.changed.size());
}

long SurveyState::changes_from(int level) const {
  long changes = 0;
  for (int l = level; l <= kSurveyLevels; ++l) changes += changes_[static_cast<std::size_t>(l)];
  return changes;
}

void SurveyState::ask(Finding finding) {
  finding.proposal = false;
  if (!asked_.insert(question_key(finding)).second) return;
  questions_.push_back(std::move(finding));
}

}  // namespace plaxel
