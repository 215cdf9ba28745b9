#include "survey/survey.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

#include "survey/county_gaps.h"
#include "survey/spelling_groups.h"
#include "survey/survey_state.h"
#include "survey/word_levels.h"

namespace plaxel {

namespace {

// Rounds of renames and moves: each round works on the places as the last
// left them; a plan that still changes after this many has gone round in a
// circle.
constexpr int kMostRounds = 16;

Finding notice(FindingKind kind) {
  Finding finding;
  finding.cls = FindingClass::kNotice;
  finding.kind = kind;
  return finding;
}

// What a genealogist would want told that no repair mends: words no place
// holds, levels that name no word, a name file the survey cannot trust.
void add_notices(const SurveyModel& model, SurveyState& state) {
  if (!model.name_tree_sound) state.ask(notice(FindingKind::kTreeDamaged));
  Finding blank_led = notice(FindingKind::kBlankLedWords);
  // The places that hold each word, a place once for each level: the
  // counts by level, added up.
  const std::vector<LevelCounts>& counts = state.count_levels();
  std::vector<long> uses(model.words.size(), 0);
  for (unsigned n = 1; n < model.words.size(); ++n) {
    for (int level = 1; level <= kSurveyLevels; ++level) uses[n] += counts[n][level];
  }
  Finding without_word = notice(FindingKind::kLevelsWithoutWord);
  // A look through the places only where some hold such a number.
  for (std::size_t p = 0; state.held_past_the_words() && p < model.places.size(); ++p) {
    const SurveyLevels& levels = model.places[p].levels;
    if (std::none_of(levels.begin(), levels.end(),
                     [&](unsigned n) { return n != 0 && !model.has_word(n); }))
      continue;
    ++without_word.places;
    if (without_word.examples.size() < 3) without_word.examples.push_back(p);
  }
  if (without_word.places > 0) state.ask(std::move(without_word));
  Finding unused = notice(FindingKind::kUnusedWords);
  for (unsigned n = 1; n < model.words.size(); ++n) {
    const std::string& word = model.words[n];
    if (!word.empty() && word.front() == ' ') blank_led.words.push_back({word, uses[n]});
    if (uses[n] == 0) unused.words.push_back({word, 0});
  }
  unused.places = static_cast<long>(unused.words.size());
  if (!unused.words.empty()) state.ask(std::move(unused));
  blank_led.places = static_cast<long>(blank_led.words.size());
  if (model.name_tree_sound && !blank_led.words.empty()) state.ask(std::move(blank_led));
}

// The first three places that hold `word` at `level`, for the questions
// that found none of their own: all of them in one look through the places.
void add_examples(const SurveyModel& model, std::vector<Finding>& findings) {
  std::vector<Finding*> wanting;
  for (Finding& f : findings) {
    if (f.examples.empty() && !f.words.empty() && f.level > 0) wanting.push_back(&f);
  }
  if (wanting.empty()) return;
  std::unordered_map<std::string, std::vector<Finding*>> by_word;
  for (Finding* f : wanting) by_word[f->words.back().word].push_back(f);
  std::vector<std::vector<Finding*>> at(model.words.size());
  for (unsigned n = 1; n < model.words.size(); ++n) {
    auto found = by_word.find(model.words[n]);
    if (found != by_word.end()) at[n] = found->second;
  }
  // By word, a bit for each level at which a question still wants places:
  // most places are passed over on one byte of a small list.
  std::vector<std::uint8_t> wanted(model.words.size(), 0);
  for (unsigned n = 1; n < model.words.size(); ++n) {
    for (const Finding* f : at[n]) wanted[n] |= static_cast<std::uint8_t>(1u << f->level);
  }
  for (std::size_t p = 0; p < model.places.size(); ++p) {
    for (int level = 1; level <= kSurveyLevels; ++level) {
      const unsigned n = model.places[p].at(level);
      if (n >= wanted.size() || (wanted[n] >> level & 1u) == 0) continue;
      bool more = false;
      for (Finding* f : at[n]) {
        if (f->level != level) continue;
        if (f->examples.size() < 3) f->examples.push_back(p);
        more = more || f->examples.size() < 3;
      }
      if (!more) wanted[n] &= static_cast<std::uint8_t>(~(1u << level));
    }
  }
}

// The questions of the first class that differ only in their word, one
// question each: "these 30 counties stand at level 3", not 30 questions.
void group_level_questions(std::vector<Finding>& questions) {
  auto groups = [](const Finding& f) {
    return f.cls == FindingClass::kWordLevel && f.words.size() == 1;
  };
  auto rank = [](const Finding& f) {
    return f.reference ? static_cast<int>(f.reference->rank) : -1;
  };
  auto same = [&](const Finding& a, const Finding& b) {
    return a.kind == b.kind && a.level == b.level && a.to_level == b.to_level &&
           a.doubt == b.doubt && rank(a) == rank(b);
  };
  std::vector<Finding> grouped;
  std::vector<bool> taken(questions.size(), false);
  for (std::size_t i = 0; i < questions.size(); ++i) {
    if (taken[i]) continue;
    Finding first = std::move(questions[i]);
    if (!groups(first)) {
      grouped.push_back(std::move(first));
      continue;
    }
    std::vector<Finding> members;
    members.push_back(std::move(first));
    for (std::size_t j = i + 1; j < questions.size(); ++j) {
      if (!taken[j] && groups(questions[j]) && same(members.front(), questions[j])) {
        members.push_back(std::move(questions[j]));
        taken[j] = true;
      }
    }
    std::stable_sort(members.begin(), members.end(),
                     [](const Finding& a, const Finding& b) { return a.places > b.places; });
    Finding group = members.front();
    for (std::size_t m = 1; m < members.size(); ++m) {
      const Finding& member = members[m];
      group.words.push_back({member.words.front().word, member.places});
      group.places += member.places;
      group.lines.insert(group.lines.end(), member.lines.begin(), member.lines.end());
    }
    group.words.front().places = members.front().places;
    grouped.push_back(std::move(group));
  }
  questions = std::move(grouped);
}

}  // namespace

SurveyResult run_survey(SurveyModel model, const SurveyOptions& options) {
  SurveyState state(std::move(model), options.form, options.reference);
  // The notices are of the database as it was read.
  add_notices(state.model(), state);
  auto settle = [&state] {
    for (int round = 0; round < kMostRounds; ++round) {
      const bool renamed = propose_renames(state);
      const bool moved = propose_level_moves(state);
      if (!renamed && !moved) break;
    }
  };
  settle();
  // A county filled in can make a spelling the main one, or a word's level
  // clear: the renames and moves are looked at again on the places it leaves.
  if (review_counties(state)) settle();
  ask_about_levels(state);
  ask_about_spellings(state);

  SurveyResult result;
  result.findings = state.proposals();
  std::vector<Finding>& questions = state.questions();
  // By class, in the order asked within each: each question moved once.
  std::vector<Finding> by_class;
  by_class.reserve(questions.size());
  for (FindingClass cls : {FindingClass::kWordLevel, FindingClass::kSpelling,
                           FindingClass::kMissingCounty, FindingClass::kNotice}) {
    for (Finding& f : questions) {
      if (f.cls == cls) by_class.push_back(std::move(f));
    }
  }
  questions = std::move(by_class);
  group_level_questions(questions);
  add_examples(state.model(), questions);
  result.findings.insert(result.findings.end(), std::make_move_iterator(questions.begin()),
                         std::make_move_iterator(questions.end()));
  result.planned = state.take_model();
  return result;
}

}  // namespace plaxel
