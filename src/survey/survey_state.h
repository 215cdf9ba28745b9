// SurveyState: the survey's work in progress: the places as the plan's
// lines so far leave them, the findings made, and the counts and lookups the
// classes of finding share. Each class (word_levels, spelling_groups,
// county_gaps) reads it and adds to it.
#ifndef PLAXEL_SURVEY_SURVEY_STATE_H_
#define PLAXEL_SURVEY_SURVEY_STATE_H_

#include <array>
#include <cstddef>
#include <string>
#include <unordered_set>
#include <vector>

#include "survey/finding.h"
#include "survey/place_form.h"
#include "survey/repair_simulation.h"
#include "survey/survey_model.h"
#include "survey/word_facts.h"

namespace plaxel {

class SurveyState {
 public:
  // Works on `model`, which it takes.
  SurveyState(SurveyModel model, const PlaceForm& form, const ReferenceData* reference);
  SurveyState(const SurveyState&) = delete;
  SurveyState& operator=(const SurveyState&) = delete;

  // The places as the plan leaves them so far.
  const SurveyModel& model() const { return model_; }
  const PlaceForm& form() const { return form_; }
  const WordFacts& facts() const { return facts_; }

  // Whether some place of the model as it came held a name number past the
  // last word.
  bool held_past_the_words() const { return simulation_.held_past_the_words(); }

  // Places per level of every word, by name number, as the places stand
  // (counted again only after a proposal has changed them).
  const std::vector<LevelCounts>& count_levels() const;
  // A copy of them that proposals leave as it is, for a class that reads
  // the counts as they were while it proposes; valid until the next call
  // (its memory is taken once and kept).
  const std::vector<LevelCounts>& counts_as_now();

  // The word each place holds nearest above `level` (0 where none), for the
  // places whose `level` holds one of `words` (name numbers, marked true):
  // each word with each word found above it, once, as a sorted list of
  // (word, above).
  struct Context {
    unsigned word;
    unsigned above;
  };
  std::vector<Context> contexts(int level, const std::vector<bool>& words) const;
  // The same for every level at once: `words[level]` for each (empty where
  // none), in one look through the places.
  using LevelWords = std::array<std::vector<bool>, kSurveyLevels + 1>;
  std::array<std::vector<Context>, kSurveyLevels + 1> contexts(const LevelWords& words) const;

  // Carries `line` out on the places and adds `finding` with it to the plan;
  // the places it changed become the finding's count and examples. Where no
  // proposal may be made, the finding is a question instead and nothing
  // changes. Returns the number of places changed.
  long propose(Finding finding, const RepairLine& line);
  // Adds a question, once: a second one of the same kind, words and levels
  // is dropped.
  void ask(Finding finding);

  // How many times a proposal has changed a place's level `level` or one
  // above it: what a class that looks at a level and the words above it can
  // tell a level it has seen already by.
  long changes_from(int level) const;
  // Where the renames last found nothing to propose at each level, in
  // changes_from of that level (-1: never).
  std::array<long, kSurveyLevels + 1> renames_reviewed{-1, -1, -1, -1, -1};
  // The questions the last look at each level found, asked at the end.
  std::array<std::vector<Finding>, kSurveyLevels + 1> spelling_questions;

  // The places as the plan leaves them, taken out at the end.
  SurveyModel take_model() { return std::move(model_); }

  const std::vector<Finding>& proposals() const { return proposals_; }
  std::vector<Finding>& questions() { return questions_; }

 private:
  SurveyModel model_;
  PlaceForm form_;
  mutable std::vector<LevelCounts> counts_;
  mutable bool counted_ = false;
  WordFacts facts_;
  RepairSimulation simulation_;
  // Whether lines may be proposed at all (a sound name file), and moves too
  // (no stored word begins with a blank, which the word to move's lookup
  // would pass over): where not, a proposal is a question.
  bool proposals_allowed_;
  bool moves_allowed_;
  std::vector<Finding> proposals_;
  std::vector<Finding> questions_;
  std::unordered_set<std::string> asked_;
  std::array<long, kSurveyLevels + 1> changes_{};  // [level]: places whose level changed
  std::vector<LevelCounts> counts_copy_;
};

}  // namespace plaxel

#endif  // PLAXEL_SURVEY_SURVEY_STATE_H_
