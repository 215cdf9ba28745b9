/*
 * Works out, before any place is looked at, what each word of the model says about itself. The
 * constructor makes a word's keys, gives a county's name its level at once, and otherwise gathers
 * the reference entries the word names or is a code of, from which settle_level picks a level.
 * Only when every fact has its keys does number_keys run, since it sorts the keys of the whole
 * file together. countries_of later reads the gathered entries back.
 */
#include "survey/word_facts.h"

#include <algorithm>
#include <tuple>
#include <unordered_map>

#include "survey/hash_sort.h"
#include "survey/word_keys.h"

namespace plaxel {

namespace {

// A country's alpha-3 code written as a code ("USA", "U.S.A."): the only
// codes taken for a level, as two-letter ones are also states' ("VA").
constexpr std::size_t kCountryCodeLength = 3;
// No code of ISO 3166 is longer.
constexpr std::size_t kLongestCode = 3;

// Needs `named`, `coded`, `spelling` and `code_like` filled in first. A level is given only when
// the entries agree on one; `entry` is set to the first of them even where they disagree.
void settle_level(const PlaceForm& form, const ReferenceData& reference, WordFact* fact) {
  if (fact->code_like) {
    for (std::size_t e : fact->coded) {
      if (reference.entry(e).rank == ReferenceRank::kSubdivision) fact->subdivision_code = true;
    }
  }
  std::vector<std::size_t> entries = fact->named;
  // Codes count only for a word that names nothing, and only against a country's second code:
  // "U.S.A." has the spelling "USA", three characters, and is compared with codes[1], hence the
  // size check before it.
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
  // kCountryWithin leaves the level open even when it is the sole rank found, and its doubt takes
  // precedence over a clash of country and subdivision.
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
  // Number 0 stands for an empty level in a place, so its fact keeps the defaults.
  for (std::size_t n = 1; n < model.words.size(); ++n) {
    const std::string& text = model.words[n];
    WordFact& fact = facts_[n];
    fact.spelling = spelling_key(text);
    fact.county_name = county_name_key(text);
    fact.code_like = written_as_code(text);
    // Skipping the rest leaves `named` and `coded` empty, so countries_of finds nothing for such a
    // word. Where the form has no county level, the word goes on to the reference like any other.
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
  number_keys();
}

void WordFacts::number_keys() {
  // Every key beside its hash, its word and which of the word's keys it is,
  // sorted: equal keys meet in a run of equal hashes, and take one number.
  struct Keyed {
    std::uint64_t hash;
    std::uint32_t word;
    bool county;
  };
  std::vector<Keyed> keyed;
  keyed.reserve(facts_.size() * 2);
  for (std::uint32_t n = 0; n < facts_.size(); ++n) {
    WordFact& fact = facts_[n];
    keyed.push_back({std::hash<std::string>()(fact.spelling), n, false});
    fact.county_id = kNoKey;
    // County keys share one numbering with the spellings, so the county_id of "Suffolk County"
    // equals the spelling_id of "Suffolk".
    if (fact.county_name) keyed.push_back({std::hash<std::string>()(*fact.county_name), n, true});
  }
  sort_by_hash(
      keyed, [](const Keyed& k) { return k.hash; },
      [](const Keyed& a, const Keyed& b) {
        return std::tie(a.hash, a.word, a.county) < std::tie(b.hash, b.word, b.county);
      });
  auto key = [&](const Keyed& k) -> const std::string& {
    return k.county ? *facts_[k.word].county_name : facts_[k.word].spelling;
  };
  auto id = [&](const Keyed& k) -> std::uint32_t& {
    return k.county ? facts_[k.word].county_id : facts_[k.word].spelling_id;
  };
  std::uint32_t next = 0;
  for (std::size_t start = 0; start < keyed.size();) {
    std::size_t end = start;
    while (end < keyed.size() && keyed[end].hash == keyed[start].hash) ++end;
    // Within a run, keys that differ all the same take numbers of their own.
    for (std::size_t i = start; i < end; ++i) {
      // Looks back through the run for an equal key, which already has its number as it stands
      // before i. If keys A, B, A shared a hash, they would take 0, 1, 0.
      std::size_t same = start;
      while (same < i && key(keyed[same]) != key(keyed[i])) ++same;
      id(keyed[i]) = same < i ? id(keyed[same]) : next++;
    }
    start = end;
  }
  key_count_ = next;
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
  // A word not written as a code may still have entries in `coded`, since those are looked up by
  // spelling alone; they are left out here.
  if (fact.code_like) {
    for (std::size_t e : fact.coded) add(e);
  }
  return countries;
}

}  // namespace plaxel
