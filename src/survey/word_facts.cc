#include "survey/word_facts.h"

#include <algorithm>
#include <unordered_map>

#include "survey/word_keys.h"

namespace plaxel {

namespace {

// A country's alpha-3 code written as a code ("USA", "U.S.A."): the only
// codes taken for a level, as two-letter ones are also states' ("VA").
constexpr std::size_t kCountryCodeLength = 3;
// No code of ISO 3166 is longer.
constexpr std::size_t kLongestCode = 3;

void settle_level(const PlaceForm& form, const ReferenceData& reference, WordFact* fact) {
  if (fact->code_like) {
    for (std::size_t e : fact->coded) {
      if (reference.entry(e).rank == ReferenceRank::kSubdivision) fact->subdivision_code = true;
    }
  }
  std::vector<std::size_t> entries = fact->named;
  if (entries.empty() && fact->code_like && fact->spelling.size() == kCountryCodeLength) {
    for (std::size_t e : fact->coded) {
      const ReferenceEntry& entry = reference.entry(e);
      if (entry.rank == ReferenceRank::kCountry && entry.codes.size() > 1 &&
          spelling_key(entry.codes[1]) == fact->spelling)
        entries.push_back(e);
    }
  }
  bool country = false, subdivision = false, within = false;
  for (std::size_t e : entries) {
    switch (reference.entry(e).rank) {
      case ReferenceRank::kCountry:
        country = true;
        break;
      case ReferenceRank::kSubdivision:
        subdivision = true;
        break;
      case ReferenceRank::kCountryWithin:
        within = true;
        break;
    }
  }
  if (within || (country && subdivision)) {
    fact->level = -1;
    fact->doubt = within ? Doubt::kCountryWithin : Doubt::kReferenceBothWays;
  } else if (country || subdivision) {
    fact->level = country ? form.country : form.state;
  }
  if (!entries.empty()) fact->entry = entries.front();
}

}  // namespace

WordFacts::WordFacts(const SurveyModel& model, const PlaceForm& form,
                     const ReferenceData* reference)
    : facts_(model.words.size()), reference_(reference) {
  std::unordered_map<std::string, std::uint32_t> ids;
  ids.reserve(2 * model.words.size());
  auto id_of = [&](const std::string& key) {
    return ids.emplace(key, static_cast<std::uint32_t>(ids.size())).first->second;
  };
  for (std::size_t n = 1; n < model.words.size(); ++n) {
    const std::string& text = model.words[n];
    WordFact& fact = facts_[n];
    fact.spelling = spelling_key(text);
    fact.county_name = county_name_key(text);
    fact.spelling_id = id_of(fact.spelling);
    fact.county_id = fact.county_name ? id_of(*fact.county_name) : kNoKey;
    key_count_ = static_cast<std::uint32_t>(ids.size());
    fact.code_like = written_as_code(text);
    if (fact.county_name && form.county != 0) {
      fact.level = form.county;
      continue;
    }
    if (reference == nullptr) continue;
    for (std::size_t e : reference->named(search_key(text))) fact.named.push_back(e);
    if (fact.spelling.size() <= kLongestCode) {
      for (std::size_t e : reference->coded(fact.spelling)) fact.coded.push_back(e);
    }
    settle_level(form, *reference, &fact);
  }
}

std::vector<std::string> WordFacts::countries_of(unsigned number) const {
  std::vector<std::string> countries;
  if (reference_ == nullptr || number == 0 || number >= facts_.size()) return countries;
  const WordFact& fact = facts_[number];
  auto add = [&](std::size_t e) {
    const ReferenceEntry& entry = reference_->entry(e);
    if (entry.rank == ReferenceRank::kCountry &&
        std::find(countries.begin(), countries.end(), entry.country) == countries.end())
      countries.push_back(entry.country);
  };
  for (std::size_t e : fact.named) add(e);
  if (fact.code_like) {
    for (std::size_t e : fact.coded) add(e);
  }
  return countries;
}

}  // namespace plaxel
