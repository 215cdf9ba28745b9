#include "survey/survey_state.h"

#include <algorithm>
#include <cstdint>

#include "database/record_layout.h"

namespace plaxel {

namespace {

bool begins_with_blank(const std::string& word) { return !word.empty() && word.front() == ' '; }

// Whether every word of `line` can be given to the repair as it is stored:
// a longer one (a damaged name file's 17th character) is cut as it is typed
// and found as another word, or as none; and a pair is split at its first
// comma, so a word to move that holds one would be read as another word.
bool typable(const RepairLine& line) {
  auto fits = [](const std::string& word) {
    return word.size() <= static_cast<std::size_t>(kMaxWordLength);
  };
  if (line.kind == RepairLine::Kind::kCounty)
    return fits(line.city) && fits(line.county) && fits(line.state);
  return std::all_of(line.pairs.begin(), line.pairs.end(), [&](const auto& pair) {
    return fits(pair.first) && fits(pair.second) && pair.first.find(',') == std::string::npos;
  });
}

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

// A set of keys (never 0) in one table of open addressing: a key is added
// once for each place, and the keys are few beside the places; four bytes
// each keep the table in the cache.
class KeySet {
 public:
  KeySet() : slots_(1024, 0) {}
  void add(std::uint32_t key) {
    std::uint32_t& slot = find(key);
    if (slot != 0) return;
    slot = key;
    if (++used_ * 2 > slots_.size()) grow();
  }
  template <typename Visit>
  void each(Visit visit) const {
    for (std::uint32_t key : slots_) {
      if (key != 0) visit(key);
    }
  }

 private:
  std::uint32_t& find(std::uint32_t key) {
    const std::size_t mask = slots_.size() - 1;
    // A multiplicative hash: its high half holds all of the key.
    std::size_t at = static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> 32) & mask;
    while (slots_[at] != 0 && slots_[at] != key) at = (at + 1) & mask;
    return slots_[at];
  }
  void grow() {
    std::vector<std::uint32_t> old(slots_.size() * 2, 0);
    old.swap(slots_);
    for (std::uint32_t key : old) {
      if (key != 0) find(key) = key;
    }
  }
  std::vector<std::uint32_t> slots_;
  std::size_t used_ = 0;
};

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
      counts_(level_counts(model_)),
      counted_(true),
      facts_(model_, form, reference),
      simulation_(model_, counts_),
      proposals_allowed_(model_.name_tree_sound),
      moves_allowed_(model_.name_tree_sound &&
                     std::none_of(model_.words.begin(), model_.words.end(), begins_with_blank)) {}

const std::vector<LevelCounts>& SurveyState::count_levels() const {
  if (counted_) return counts_;
  counts_ = level_counts(model_);
  counted_ = true;
  return counts_;
}

const std::vector<LevelCounts>& SurveyState::counts_as_now() {
  const std::vector<LevelCounts>& counts = count_levels();
  counts_copy_.assign(counts.begin(), counts.end());
  return counts_copy_;
}

std::vector<SurveyState::Context> SurveyState::contexts(int level,
                                                        const std::vector<bool>& words) const {
  LevelWords at_level;
  at_level[static_cast<std::size_t>(level)] = words;
  return std::move(contexts(at_level)[static_cast<std::size_t>(level)]);
}

std::array<std::vector<SurveyState::Context>, kSurveyLevels + 1> SurveyState::contexts(
    const LevelWords& words) const {
  // Through the places of the words when they are few, else through all:
  // a place reached through its word is a read from anywhere in memory, a
  // look through all reads them in order, many times faster each. One look
  // serves every level that needs it.
  constexpr std::size_t kScattered = 16;
  const std::vector<LevelCounts>& counts = count_levels();
  std::array<KeySet, kSurveyLevels + 1> counted;
  auto count = [&](int level, const SurveyPlace& place) {
    const std::vector<bool>& of_level = words[static_cast<std::size_t>(level)];
    const unsigned n = place.at(level);
    if (n >= of_level.size() || !of_level[n]) return;
    unsigned above = 0;
    for (int up = level + 1; up <= kSurveyLevels && above == 0; ++up) above = place.at(up);
    // Both name numbers of 16 bits, as the places hold them.
    counted[static_cast<std::size_t>(level)].add(n << 16 | above);
  };
  std::vector<int> through_all;
  for (int level = 1; level <= kSurveyLevels; ++level) {
    const std::vector<bool>& of_level = words[static_cast<std::size_t>(level)];
    std::size_t reached = 0;
    for (unsigned n = 1; n < of_level.size(); ++n) {
      if (!of_level[n]) continue;
      for (int l = 1; l <= kSurveyLevels; ++l) reached += static_cast<std::size_t>(counts[n][l]);
    }
    if (reached == 0) continue;
    if (reached * kScattered >= model_.places.size()) {
      through_all.push_back(level);
      continue;
    }
    for (unsigned n = 1; n < of_level.size(); ++n) {
      if (!of_level[n]) continue;
      // A place that holds the word at another level counts as its level
      // does: count() looks at the word there.
      simulation_.each_place_holding(n, [&](std::size_t p) { count(level, model_.places[p]); });
    }
  }
  if (!through_all.empty()) {
    for (const SurveyPlace& place : model_.places) {
      for (int level : through_all) count(level, place);
    }
  }
  std::array<std::vector<Context>, kSurveyLevels + 1> lists;
  for (int level = 1; level <= kSurveyLevels; ++level) {
    std::vector<Context>& list = lists[static_cast<std::size_t>(level)];
    counted[static_cast<std::size_t>(level)].each([&](std::uint32_t key) {
      list.push_back({key >> 16, key & 0xFFFFu});
    });
    std::sort(list.begin(), list.end(), [](const Context& a, const Context& b) {
      return a.word != b.word ? a.word < b.word : a.above < b.above;
    });
  }
  return lists;
}

long SurveyState::propose(Finding finding, const RepairLine& line) {
  const bool move = line.kind == RepairLine::Kind::kMove;
  finding.lines = {line};
  if (!proposals_allowed_ || (move && !moves_allowed_) || !typable(line)) {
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
  // The words a line added have facts too, for the classes that come after.
  if (!outcome.added.empty()) facts_ = WordFacts(model_, form_, facts_.reference());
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
