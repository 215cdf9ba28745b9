// WordFacts: what the survey knows of each word of a name file before it
// looks at any place: its comparison keys, what the reference data says it
// is, and the level that makes it under the form.
#ifndef PLAXEL_SURVEY_WORD_FACTS_H_
#define PLAXEL_SURVEY_WORD_FACTS_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "survey/finding.h"
#include "survey/place_form.h"
#include "survey/reference_data.h"
#include "survey/survey_model.h"

namespace plaxel {

struct WordFact {
  std::string spelling;                    // spelling_key
  std::optional<std::string> county_name;  // county_name_key
  // The two keys as numbers, equal where the keys are (of any words of the
  // file): what words are grouped by. No county key is kNoKey.
  std::uint32_t spelling_id = 0;
  std::uint32_t county_id = 0;
  bool code_like = false;  // written_as_code
  // Written as a code, and the code of a first-order subdivision ("MA"):
  // what level such a word belongs at the places alone cannot settle.
  bool subdivision_code = false;
  std::vector<std::size_t> named;  // reference entries it is a name of
  std::vector<std::size_t> coded;  // reference entries it is a code of
  // The level its own name gives it under the form: a county's word for
  // county, a country or a first-order subdivision of the reference, or a
  // country's three-letter code written in capitals. 0 for none, -1 where
  // the reference gives two (with `doubt` saying why).
  int level = 0;
  Doubt doubt = Doubt::kNone;
  std::optional<std::size_t> entry;  // the reference entry `level` rests on
};

class WordFacts {
 public:
  static constexpr std::uint32_t kNoKey = UINT32_MAX;

  // Facts of every word of `model`; `reference` may be null.
  WordFacts(const SurveyModel& model, const PlaceForm& form, const ReferenceData* reference);

  const WordFact& operator[](unsigned number) const { return facts_[number]; }
  const ReferenceData* reference() const { return reference_; }
  // How many distinct key numbers there are.
  std::uint32_t key_count() const { return key_count_; }

  // The countries (alpha-2 codes) that the word `number` names or is the
  // code of, for telling whether two spellings stand in one country.
  std::vector<std::string> countries_of(unsigned number) const;

 private:
  // Gives the spelling and county keys their numbers.
  void number_keys();

  std::vector<WordFact> facts_;
  const ReferenceData* reference_;
  std::uint32_t key_count_ = 0;
};

}  // namespace plaxel

#endif  // PLAXEL_SURVEY_WORD_FACTS_H_
