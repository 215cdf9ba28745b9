// The survey: reads a whole database (as a SurveyModel) and finds what
// needs mending in its places, by class of finding, and plans the repairs
// that mend it as lines of plaxel-db's repair lists, each worked out on the
// places as the lines before it leave them, in an order in which they can
// run, until nothing more is proposed. It proposes only what it is sure of;
// the rest are questions, each with the line that would mend it where there
// is one.
//
// It is pure: it reads nothing and writes nothing. Its work grows with the
// places and the words, never with their product: words are compared
// through keys in hash maps, never each with each.
#ifndef PLAXEL_SURVEY_SURVEY_H_
#define PLAXEL_SURVEY_SURVEY_H_

#include <vector>

#include "survey/finding.h"
#include "survey/place_form.h"
#include "survey/reference_data.h"
#include "survey/survey_model.h"

namespace plaxel {

struct SurveyOptions {
  PlaceForm form;
  const ReferenceData* reference = nullptr;  // none: the database's evidence alone
};

struct SurveyResult {
  // The proposals, in the order their lines run, then the questions, by
  // class.
  std::vector<Finding> findings;
  // The places as the plan would leave them.
  SurveyModel planned;
};

// Surveys `model` (taken: pass a copy to keep it).
SurveyResult run_survey(SurveyModel model, const SurveyOptions& options);

}  // namespace plaxel

#endif  // PLAXEL_SURVEY_SURVEY_H_
