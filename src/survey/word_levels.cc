#include "survey/word_levels.h"

#include <algorithm>
#include <optional>
#include <tuple>

namespace plaxel {

namespace {

struct Candidate {
  unsigned word;
  int from;
  int to;
};

int top_level(const LevelCounts& counts) {
  int top = 0;
  bool tie = false;
  for (int level = 1; level <= kSurveyLevels; ++level) {
    if (counts[level] > counts[top]) {
      top = level;
      tie = false;
    } else if (counts[level] > 0 && counts[level] == counts[top]) {
      tie = true;
    }
  }
  return tie ? 0 : top;
}

long most_elsewhere(const LevelCounts& counts, int level) {
  long most = 0;
  for (int other = 1; other <= kSurveyLevels; ++other) {
    if (other != level) most = std::max(most, counts[other]);
  }
  return most;
}

Finding level_finding(const SurveyState& state, FindingKind kind, unsigned word, int from, int to,
                      const LevelCounts& counts) {
  Finding finding;
  finding.cls = FindingClass::kWordLevel;
  finding.kind = kind;
  finding.words.push_back({state.model().words[word], counts[from]});
  finding.level = from;
  finding.to_level = to;
  finding.at_levels = counts;
  const WordFact& fact = state.facts()[word];
  if (fact.entry && state.facts().reference() != nullptr)
    finding.reference = state.facts().reference()->entry(*fact.entry);
  return finding;
}

// The places of the model that hold one of the candidates' words, by word.
std::vector<std::vector<std::size_t>> places_of(const SurveyModel& model,
                                                const std::vector<int>& slot_of) {
  int slots = 0;
  for (int s : slot_of) slots = std::max(slots, s + 1);
  std::vector<std::vector<std::size_t>> places(static_cast<std::size_t>(slots));
  for (std::size_t p = 0; p < model.places.size(); ++p) {
    for (unsigned n : model.places[p].levels) {
      if (n < slot_of.size() && slot_of[n] >= 0) {
        auto& list = places[static_cast<std::size_t>(slot_of[n])];
        if (list.empty() || list.back() != p) list.push_back(p);
      }
    }
  }
  return places;
}

bool nothing_between(const SurveyPlace& place, int from, int to) {
  for (int level = std::min(from, to) + 1; level < std::max(from, to); ++level) {
    if (place.at(level) != 0) return false;
  }
  return true;
}

// Whether `word` stands at the city level as a place of its own: somewhere
// its own level is taken, by another word or by itself ("New York, , New
// York": a city in a state of one name).
bool city_of_its_own(const SurveyModel& model, const std::vector<std::size_t>& places,
                     unsigned word, int from, int to) {
  return std::any_of(places.begin(), places.end(), [&](std::size_t p) {
    const SurveyPlace& place = model.places[p];
    return place.at(from) == word && place.at(to) != 0;
  });
}

// What to ask about one word, and at which level its places should stand.
struct Asking {
  FindingKind kind;
  int to;
  Doubt doubt = Doubt::kNone;
};

// Two levels, neither the city's, that each hold a good share of a word
// whose level nothing settles: "Berkshire" at both county levels.
bool split_between(const LevelCounts& counts, int top) {
  constexpr long kShare = 4;  // the smaller at least a quarter of the larger
  if (top < 2) return false;
  for (int level = 2; level <= kSurveyLevels; ++level) {
    if (level != top && counts[level] >= kLevelFewest && counts[level] * kShare >= counts[top])
      return true;
  }
  return false;
}

// The first-order subdivisions whose code the word `n` is.
std::vector<ReferenceEntry> subdivisions_coded(const SurveyState& state, unsigned n) {
  std::vector<ReferenceEntry> entries;
  for (std::size_t e : state.facts()[n].coded) {
    const ReferenceEntry& entry = state.facts().reference()->entry(e);
    if (entry.rank == ReferenceRank::kSubdivision) entries.push_back(entry);
  }
  return entries;
}

std::optional<Asking> asking_for(const SurveyState& state, unsigned word,
                                 const LevelCounts& counts) {
  const WordFact& fact = state.facts()[word];
  const WordLevel level = word_level(counts, fact, state.form());
  if (level.level > 0) return Asking{FindingKind::kOrderWouldChange, level.level};
  // A state of the reference that no place holds at the state level is
  // another place of that name (a city Tunis, a town Hanover).
  const bool named_state =
      fact.entry && state.facts().reference() != nullptr &&
      state.facts().reference()->entry(*fact.entry).rank == ReferenceRank::kSubdivision;
  if (fact.level > 0 && !(named_state && counts[fact.level] == 0))
    return Asking{FindingKind::kLevelsDisagree, fact.level};
  if (fact.level > 0) return std::nullopt;
  if (fact.subdivision_code && state.form().state != 0 && level.database_top != state.form().state)
    return Asking{FindingKind::kStateCode, state.form().state};
  if (fact.level < 0) {
    // The two levels the reference allows: the one holding more of it.
    const int state_level = state.form().state, country = state.form().country;
    const long at_state = state_level != 0 ? counts[state_level] : 0;
    const long at_country = country != 0 ? counts[country] : 0;
    if (at_state == 0 && at_country == 0) return std::nullopt;
    return Asking{FindingKind::kLevelUnclear, at_state > at_country ? state_level : country,
                  fact.doubt};
  }
  if (level.database_top == 0) return std::nullopt;
  if (split_between(counts, level.database_top))
    return Asking{FindingKind::kLevelUnclear, level.database_top, Doubt::kNotClear};
  return std::nullopt;
}

}  // namespace

WordLevel word_level(const LevelCounts& counts, const WordFact& fact, const PlaceForm& form) {
  WordLevel found;
  found.database_top = top_level(counts);
  const int top = found.database_top;
  if (fact.level < 0) return found;
  if (fact.level > 0) {
    // The name says what the word is; the database must hold it mostly there.
    if (top == fact.level) found.level = fact.level;
    return found;
  }
  if (fact.subdivision_code) return found;
  if (top != 0 && top == form.country && counts[top] >= kLevelFewest &&
      counts[top] >= kLevelMajority * most_elsewhere(counts, top))
    found.level = top;
  return found;
}

bool propose_level_moves(SurveyState& state) {
  const std::vector<LevelCounts>& counts = state.counts_as_now();
  const SurveyModel& model = state.model();
  std::vector<Candidate> candidates;
  std::vector<int> slot_of(model.words.size(), -1);
  int slots = 0;
  for (unsigned n = 1; n < model.words.size(); ++n) {
    const WordLevel level = word_level(counts[n], state.facts()[n], state.form());
    if (level.level == 0) continue;
    for (int from = 1; from <= kSurveyLevels; ++from) {
      if (from == level.level || counts[n][from] == 0) continue;
      candidates.push_back({n, from, level.level});
      if (slot_of[n] < 0) slot_of[n] = slots++;
    }
  }
  if (candidates.empty()) return false;
  std::sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
    return std::tie(b.to, a.from, a.word) < std::tie(a.to, b.from, b.word);
  });
  const std::vector<std::vector<std::size_t>> places = places_of(model, slot_of);
  bool proposed = false;
  for (const Candidate& c : candidates) {
    const std::vector<std::size_t>& holding = places[static_cast<std::size_t>(slot_of[c.word])];
    bool safe = true, any = false;
    for (std::size_t p : holding) {
      const SurveyPlace& place = model.places[p];
      if (place.at(c.from) != c.word || place.at(c.to) != 0) continue;
      any = true;
      safe = safe && nothing_between(place, c.from, c.to);
    }
    if (!any || !safe) continue;
    if (c.from == state.form().city && city_of_its_own(model, holding, c.word, c.from, c.to))
      continue;
    const std::string& text = model.words[c.word];
    Finding finding =
        level_finding(state, FindingKind::kMove, c.word, c.from, c.to, counts[c.word]);
    if (state.propose(std::move(finding), RepairLine::move(c.from, c.to, text, text)) > 0)
      proposed = true;
  }
  return proposed;
}

void ask_about_levels(SurveyState& state) {
  const std::vector<LevelCounts>& counts = state.count_levels();
  const SurveyModel& model = state.model();
  std::vector<std::optional<Asking>> asking(model.words.size());
  for (unsigned n = 1; n < model.words.size(); ++n) {
    // A word at one level alone is at its level by the places, and nothing
    // is asked about it unless its name says otherwise.
    const auto levels_held =
        std::count_if(counts[n].begin() + 1, counts[n].end(), [](long c) { return c > 0; });
    const WordFact& fact = state.facts()[n];
    if (levels_held > 1 || (levels_held == 1 && (fact.level != 0 || fact.subdivision_code)))
      asking[n] = asking_for(state, n, counts[n]);
  }

  // By word and level to move from: the places that could move, and those
  // whose level for the word is taken (a city of its own name, where the
  // level is the city's). The counts, counted for every place, apart from
  // the first three places of each, and the level each word goes to in a
  // list of its own: all three read for a place from anywhere in them, and
  // small enough so to stay in the cache. A bucket's first places are as
  // many as its count says, three at most.
  constexpr std::uint32_t kExamples = 3;
  using Examples = std::array<std::uint32_t, kExamples>;
  auto list = [](const Examples& places, std::uint32_t count) {
    return std::vector<std::size_t>(places.begin(),
                                    places.begin() + std::min<std::size_t>(count, places.size()));
  };
  struct Bucket {
    std::uint32_t movable = 0, taken = 0, unsafe = 0;
  };
  struct BucketExamples {
    Examples movable{}, taken{};
  };
  std::vector<std::int32_t> slot(model.words.size(), -1);
  std::vector<std::uint8_t> going_to(model.words.size(), 0);  // 0: nothing asked
  std::int32_t slots = 0;
  for (unsigned n = 1; n < model.words.size(); ++n) {
    if (!asking[n]) continue;
    slot[n] = slots++;
    going_to[n] = static_cast<std::uint8_t>(asking[n]->to);
  }
  const std::size_t kSlotLevels = kSurveyLevels + 1;
  std::vector<Bucket> buckets(static_cast<std::size_t>(slots) * kSlotLevels);
  std::vector<BucketExamples> examples(buckets.size());
  for (std::size_t p = 0; p < model.places.size(); ++p) {
    const SurveyPlace& place = model.places[p];
    for (int from = 1; from <= kSurveyLevels; ++from) {
      const unsigned n = place.at(from);
      if (n >= going_to.size() || going_to[n] == 0 || going_to[n] == from) continue;
      const std::size_t b =
          static_cast<std::size_t>(slot[n]) * kSlotLevels + static_cast<std::size_t>(from);
      Bucket& bucket = buckets[b];
      const int to = going_to[n];
      if (place.at(to) == 0) {
        if (bucket.movable < kExamples)
          examples[b].movable[bucket.movable] = static_cast<std::uint32_t>(p);
        ++bucket.movable;
        if (!nothing_between(place, from, to)) ++bucket.unsafe;
      } else {
        if (bucket.taken < kExamples)
          examples[b].taken[bucket.taken] = static_cast<std::uint32_t>(p);
        ++bucket.taken;
      }
    }
  }
  for (unsigned n = 1; n < model.words.size(); ++n) {
    if (!asking[n]) continue;
    for (int from = 1; from <= kSurveyLevels; ++from) {
      const std::size_t b =
          static_cast<std::size_t>(slot[n]) * kSlotLevels + static_cast<std::size_t>(from);
      const Bucket& bucket = buckets[b];
      const int to = asking[n]->to;
      const std::string& text = model.words[n];
      if (asking[n]->kind == FindingKind::kStateCode && bucket.movable + bucket.taken > 0) {
        Finding finding = level_finding(state, FindingKind::kStateCode, n, from, to, counts[n]);
        finding.candidates = subdivisions_coded(state, n);
        finding.places = bucket.movable + bucket.taken;
        finding.examples = bucket.movable > 0 ? list(examples[b].movable, bucket.movable)
                                              : list(examples[b].taken, bucket.taken);
        if (bucket.movable > 0) finding.lines = {RepairLine::move(from, to, text, text)};
        state.ask(std::move(finding));
        continue;
      }
      // Cities share their names with everything: no doubt of the database's
      // own is raised about a word at the city level.
      if (asking[n]->doubt == Doubt::kNotClear && from == state.form().city) continue;
      if (bucket.movable > 0) {
        FindingKind kind = asking[n]->kind;
        // A word whose level is settled and that was not moved: either the
        // move would pass a word between, or it is a city of its own name.
        if (kind == FindingKind::kOrderWouldChange && bucket.unsafe == 0) {
          if (from != state.form().city || bucket.taken == 0) continue;
          kind = FindingKind::kNamesake;
        }
        Finding finding = level_finding(state, kind, n, from, to, counts[n]);
        finding.doubt = asking[n]->doubt;
        finding.places = bucket.movable;
        finding.examples = list(examples[b].movable, bucket.movable);
        finding.lines = {RepairLine::move(from, to, text, text)};
        state.ask(std::move(finding));
      }
      if (bucket.taken > 0 && asking[n]->kind == FindingKind::kOrderWouldChange) {
        Finding finding = level_finding(state, FindingKind::kLevelTaken, n, from, to, counts[n]);
        finding.places = bucket.taken;
        finding.examples = list(examples[b].taken, bucket.taken);
        state.ask(std::move(finding));
      }
    }
  }
}

}  // namespace plaxel
