#include "survey/spelling_groups.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <numeric>
#include <optional>
#include <set>
#include <unordered_map>

#include "survey/hash_sort.h"
#include "survey/word_keys.h"

namespace plaxel {

namespace {

// Words of one name at one level, the most used first.
struct Group {
  std::vector<unsigned> words;
  // The reference entry that its codes are codes of, and which words are
  // codes; none when no word is.
  std::optional<std::size_t> entry;
  std::vector<unsigned> codes;
};

struct Level {
  int level;
  std::vector<Group> groups;
  std::vector<std::pair<unsigned, std::vector<std::size_t>>> several;  // codes of several names
};

class UnionFind {
 public:
  explicit UnionFind(std::size_t size) : parent_(size) {
    std::iota(parent_.begin(), parent_.end(), 0);
  }
  std::size_t root(std::size_t x) {
    while (parent_[x] != x) x = parent_[x] = parent_[parent_[x]];
    return x;
  }
  void join(std::size_t a, std::size_t b) { parent_[root(a)] = root(b); }

 private:
  std::vector<std::size_t> parent_;
};

// The groups of the words that `level` holds.
Level groups_at(const SurveyState& state, const std::vector<LevelCounts>& counts, int level) {
  Level found{level, {}, {}};
  std::vector<unsigned> words;
  for (unsigned n = 1; n < counts.size(); ++n) {
    if (counts[n][level] > 0) words.push_back(n);
  }
  UnionFind joined(words.size());
  const WordFacts& facts = state.facts();
  // The first word of the level with each key: spelling keys first, then
  // reference entries.
  std::vector<std::int64_t> first_with(facts.key_count(), -1);
  std::unordered_map<std::size_t, std::size_t> naming;  // entry -> the first word naming it
  auto join_key = [&](std::int64_t& first, std::size_t i) {
    if (first < 0) {
      first = static_cast<std::int64_t>(i);
    } else {
      joined.join(i, static_cast<std::size_t>(first));
    }
  };
  for (std::size_t i = 0; i < words.size(); ++i) {
    const WordFact& fact = facts[words[i]];
    join_key(first_with[fact.spelling_id], i);
    if (fact.county_id != WordFacts::kNoKey) join_key(first_with[fact.county_id], i);
    for (std::size_t e : fact.named) {
      auto [at, inserted] = naming.emplace(e, i);
      if (!inserted) joined.join(i, at->second);
    }
  }
  std::unordered_map<unsigned, std::size_t> code_of;
  for (std::size_t i = 0; i < words.size(); ++i) {
    const WordFact& fact = facts[words[i]];
    if (!fact.named.empty()) continue;
    std::vector<std::size_t> named_here;
    for (std::size_t e : fact.coded) {
      if (naming.count(e) != 0) named_here.push_back(e);
    }
    if (named_here.size() == 1) {
      joined.join(i, naming[named_here.front()]);
      code_of[words[i]] = named_here.front();
    } else if (named_here.size() > 1) {
      found.several.emplace_back(words[i], named_here);
    }
  }
  // Groups only for roots that join two words or more: most words are alone.
  std::vector<std::uint32_t> size(words.size(), 0);
  for (std::size_t i = 0; i < words.size(); ++i) ++size[joined.root(i)];
  std::vector<std::int32_t> group_of(words.size(), -1);
  for (std::size_t i = 0; i < words.size(); ++i) {
    const std::size_t root = joined.root(i);
    if (size[root] < 2) continue;
    if (group_of[root] < 0) {
      group_of[root] = static_cast<std::int32_t>(found.groups.size());
      found.groups.emplace_back();
    }
    found.groups[static_cast<std::size_t>(group_of[root])].words.push_back(words[i]);
  }
  for (Group& group : found.groups) {
    std::stable_sort(group.words.begin(), group.words.end(),
                     [&](unsigned a, unsigned b) { return counts[a][level] > counts[b][level]; });
    std::set<std::size_t> entries;
    for (unsigned n : group.words) {
      if (auto c = code_of.find(n); c != code_of.end()) {
        group.codes.push_back(n);
        entries.insert(c->second);
      }
    }
    // Codes of two names in one group leave it without a written-out name.
    if (entries.size() == 1) group.entry = *entries.begin();
    if (entries.size() > 1) group.codes.clear();
  }
  return found;
}

// The main spelling of a group, or 0 when none is clear.
unsigned main_of(const SurveyState& state, const Group& group,
                 const std::vector<LevelCounts>& counts, int level) {
  if (group.entry) {
    for (unsigned n : group.words) {
      const std::vector<std::size_t>& named = state.facts()[n].named;
      if (std::find(named.begin(), named.end(), *group.entry) != named.end()) return n;
    }
  }
  const long main = counts[group.words[0]][level];
  const long next = counts[group.words[1]][level];
  if (main < kMainFewest || main < kMainMajority * next) return 0;
  return group.words[0];
}

SpellingLink link_of(const SurveyState& state, const Group& group, unsigned other, unsigned main) {
  if (std::find(group.codes.begin(), group.codes.end(), other) != group.codes.end())
    return SpellingLink::kCode;
  const WordFact& a = state.facts()[other];
  const WordFact& b = state.facts()[main];
  if (a.spelling == b.spelling) return SpellingLink::kLetters;
  return SpellingLink::kCountyWord;
}

// The words above `word`'s places at the level, by name number (0: none).
std::vector<unsigned> above(const std::vector<SurveyState::Context>& contexts, unsigned word) {
  std::vector<unsigned> words;
  auto first =
      std::lower_bound(contexts.begin(), contexts.end(), word,
                       [](const SurveyState::Context& c, unsigned w) { return c.word < w; });
  for (auto c = first; c != contexts.end() && c->word == word; ++c) words.push_back(c->above);
  return words;
}

// Whether `other`'s places stand where `main`'s do: every word above them
// is one that stands above `main` too (places with nothing above count as
// such only where nothing else is above).
bool same_surroundings(const std::vector<SurveyState::Context>& contexts, unsigned other,
                       unsigned main) {
  const std::vector<unsigned> theirs = above(contexts, other);
  const std::vector<unsigned> mains = above(contexts, main);
  auto among_mains = [&](unsigned w) {
    return std::find(mains.begin(), mains.end(), w) != mains.end();
  };
  const bool only_nothing =
      std::all_of(theirs.begin(), theirs.end(), [](unsigned w) { return w == 0; });
  if (only_nothing) return among_mains(0);
  return std::all_of(theirs.begin(), theirs.end(),
                     [&](unsigned w) { return w == 0 || among_mains(w); });
}

// Whether a code's places stand in the country of the name it is a code of:
// no word above them names another country.
bool in_country_of(const SurveyState& state, const std::vector<SurveyState::Context>& contexts,
                   unsigned code, std::size_t entry) {
  const std::string& country = state.facts().reference()->entry(entry).country;
  for (unsigned w : above(contexts, code)) {
    const std::vector<std::string> countries = state.facts().countries_of(w);
    if (!countries.empty() &&
        std::find(countries.begin(), countries.end(), country) == countries.end())
      return false;
  }
  return true;
}

Finding spelling_finding(const SurveyState& state, FindingKind kind,
                         const std::vector<unsigned>& words, const std::vector<LevelCounts>& counts,
                         int level) {
  Finding finding;
  finding.cls = FindingClass::kSpelling;
  finding.kind = kind;
  finding.level = level;
  finding.to_level = level;
  for (unsigned n : words) finding.words.push_back({state.model().words[n], counts[n][level]});
  finding.at_levels = counts[words.front()];
  return finding;
}

// Goes through the groups of `level`: proposes each rename that may be made
// (where `proposing`), and keeps the questions about the others as the
// level's questions, in place of those it had.
bool review_level(SurveyState& state, int level, bool proposing) {
  const std::vector<LevelCounts>& counts = state.counts_as_now();
  const Level found = groups_at(state, counts, level);
  const SurveyModel& model = state.model();
  std::vector<Finding>& questions = state.spelling_questions[static_cast<std::size_t>(level)];
  questions.clear();
  {
    for (const auto& [code, entries] : found.several) {
      Finding finding = spelling_finding(state, FindingKind::kCodeOfSeveral, {code}, counts, level);
      finding.link = SpellingLink::kCode;
      for (std::size_t e : entries) {
        // The names the code stands for, as words of the level.
        for (unsigned n = 1; n < counts.size(); ++n) {
          const std::vector<std::size_t>& named = state.facts()[n].named;
          if (counts[n][level] > 0 && std::find(named.begin(), named.end(), e) != named.end())
            finding.words.push_back({model.words[n], counts[n][level]});
        }
      }
      finding.places = counts[code][level];
      questions.push_back(std::move(finding));
    }
  }
  if (found.groups.empty()) return false;
  std::vector<bool> members(model.words.size(), false);
  for (const Group& group : found.groups) {
    for (unsigned n : group.words) members[n] = true;
  }
  const std::vector<SurveyState::Context> contexts = state.contexts(level, members);
  bool proposed = false;
  for (const Group& group : found.groups) {
    const unsigned main = main_of(state, group, counts, level);
    if (main == 0) {
      Finding finding =
          spelling_finding(state, FindingKind::kMainUnclear, group.words, counts, level);
      finding.places = 0;
      for (unsigned n : group.words) finding.places += counts[n][level];
      questions.push_back(std::move(finding));
      continue;
    }
    for (unsigned other : group.words) {
      if (other == main) continue;
      const SpellingLink link = link_of(state, group, other, main);
      const bool fits = link == SpellingLink::kCode
                            ? in_country_of(state, contexts, other, *group.entry)
                            : same_surroundings(contexts, other, main);
      Finding finding =
          spelling_finding(state, fits ? FindingKind::kRename : FindingKind::kOtherContext,
                           {main, other}, counts, level);
      finding.link = link;
      if (group.entry) finding.reference = state.facts().reference()->entry(*group.entry);
      const RepairLine line = RepairLine::move(level, level, model.words[other], model.words[main]);
      if (fits && proposing) {
        if (state.propose(std::move(finding), line) > 0) proposed = true;
      } else {
        // Not to be proposed now (the rounds are spent): asked, not lost.
        finding.places = counts[other][level];
        finding.lines = {line};
        questions.push_back(std::move(finding));
      }
    }
  }
  return proposed;
}

// The pairs of words one letter apart: the deletion hashes of every word
// long enough, each packed with its word's number into one number and all
// sorted, so that words one letter apart meet in a run of equal hashes.
// (A hash cut to its high bits brings more words together, never fewer;
// each pair met is checked letter by letter.)
std::vector<std::pair<unsigned, unsigned>> letter_neighbours(const SurveyState& state) {
  constexpr int kNumberBits = 16;  // holds every name number, up to 32767
  constexpr std::uint64_t kNumber = (1u << kNumberBits) - 1;
  // A hash that very many words share is no sign of a slip of the pen.
  constexpr std::size_t kCrowded = 32;
  // Equal hashes share their top bits: the packed hashes go by those into
  // buckets as they are made, each small enough to sort in the cache.
  constexpr int kBucketBits = 8;
  const std::size_t words = std::min<std::size_t>(state.model().words.size(), kNumber + 1);
  // The keys one after another in one text: the runs below compare many of
  // them, and the facts they come from are far apart.
  std::string keys;
  std::vector<std::uint32_t> key_from(words + 1, 0);
  std::vector<std::vector<std::uint64_t>> buckets(std::size_t{1} << kBucketBits);
  std::vector<std::uint64_t> hashes;
  for (unsigned n = 1; n < words; ++n) {
    const std::string& key = state.facts()[n].spelling;
    key_from[n] = static_cast<std::uint32_t>(keys.size());
    if (key.size() < kOneLetterShortest) continue;
    keys += key;
    hashes.clear();
    deletion_hashes(key, &hashes);
    for (std::uint64_t hash : hashes)
      buckets[hash >> (64 - kBucketBits)].push_back((hash & ~kNumber) | n);
  }
  key_from[words] = static_cast<std::uint32_t>(keys.size());
  auto key_of = [&](unsigned n) {
    return std::string_view(keys).substr(key_from[n], key_from[n + 1] - key_from[n]);
  };
  std::vector<std::pair<unsigned, unsigned>> pairs;
  for (std::vector<std::uint64_t>& packed : buckets) {
    sort_by_hash(
        packed, [](std::uint64_t v) { return v << kBucketBits; }, std::less<>());
    for (std::size_t start = 0; start < packed.size();) {
      std::size_t end = start + 1;
      while (end < packed.size() && (packed[end] & ~kNumber) == (packed[start] & ~kNumber)) ++end;
      for (std::size_t i = start; i < end && end - start <= kCrowded; ++i) {
        for (std::size_t j = i + 1; j < end; ++j) {
          const auto a = static_cast<unsigned>(packed[i] & kNumber);
          const auto b = static_cast<unsigned>(packed[j] & kNumber);
          if (a != b && one_letter_apart(key_of(a), key_of(b)))
            pairs.emplace_back(std::min(a, b), std::max(a, b));
        }
      }
      start = end;
    }
    packed = std::vector<std::uint64_t>();
  }
  // Two words meet in more than one run where they are two letters swapped.
  std::sort(pairs.begin(), pairs.end());
  pairs.erase(std::unique(pairs.begin(), pairs.end()), pairs.end());
  return pairs;
}

// The pairs of `neighbours` that stand at `level`, as (main, other): the
// main spelling far more common there.
std::vector<std::pair<unsigned, unsigned>> one_letter_pairs(
    const SurveyState& state, int level,
    const std::vector<std::pair<unsigned, unsigned>>& neighbours) {
  const std::vector<LevelCounts>& counts = state.count_levels();
  std::vector<std::pair<unsigned, unsigned>> pairs;
  for (auto [a, b] : neighbours) {
    if (counts[a][level] < counts[b][level]) std::swap(a, b);
    if (counts[b][level] == 0 || counts[a][level] < kOneLetterMajority * counts[b][level]) continue;
    // Two names the reference knows are two places.
    if (!state.facts()[a].named.empty() && !state.facts()[b].named.empty()) continue;
    pairs.emplace_back(a, b);
  }
  return pairs;
}

// Asks about the `pairs` of `level` whose other spelling stands below the
// words the main one does (`contexts`: the level's).
void ask_one_letter_apart(SurveyState& state, int level,
                          const std::vector<std::pair<unsigned, unsigned>>& pairs,
                          const std::vector<SurveyState::Context>& contexts) {
  const std::vector<LevelCounts>& counts = state.count_levels();
  const SurveyModel& model = state.model();
  for (const auto& [main, other] : pairs) {
    if (!same_surroundings(contexts, other, main)) continue;
    Finding finding =
        spelling_finding(state, FindingKind::kOneLetterApart, {main, other}, counts, level);
    finding.link = SpellingLink::kOneLetter;
    finding.places = counts[other][level];
    finding.lines = {RepairLine::move(level, level, model.words[other], model.words[main])};
    state.ask(std::move(finding));
  }
}

}  // namespace

bool propose_renames(SurveyState& state) {
  bool proposed = false;
  for (int level = kSurveyLevels; level >= 1; --level) {
    // A level whose places and those above it are as when it was last seen
    // has nothing new to propose.
    const std::size_t l = static_cast<std::size_t>(level);
    if (state.renames_reviewed[l] == state.changes_from(level)) continue;
    if (review_level(state, level, true)) {
      proposed = true;
    } else {
      state.renames_reviewed[l] = state.changes_from(level);
    }
  }
  return proposed;
}

void ask_about_spellings(SurveyState& state) {
  // Asking changes no place: the pairs of every level, and the words above
  // their places, are found before the first is asked.
  const std::vector<std::pair<unsigned, unsigned>> neighbours = letter_neighbours(state);
  std::array<std::vector<std::pair<unsigned, unsigned>>, kSurveyLevels + 1> pairs;
  SurveyState::LevelWords members;
  for (int level = 1; level <= kSurveyLevels; ++level) {
    const std::size_t l = static_cast<std::size_t>(level);
    pairs[l] = one_letter_pairs(state, level, neighbours);
    if (pairs[l].empty()) continue;
    members[l].assign(state.model().words.size(), false);
    for (const auto& [a, b] : pairs[l]) members[l][a] = members[l][b] = true;
  }
  const auto contexts = state.contexts(members);
  for (int level = kSurveyLevels; level >= 1; --level) {
    // The questions of the last look at the level hold, unless the places
    // changed since (the counties come after the renames).
    const std::size_t l = static_cast<std::size_t>(level);
    if (state.renames_reviewed[l] != state.changes_from(level)) review_level(state, level, false);
    for (Finding& question : state.spelling_questions[l]) state.ask(std::move(question));
    ask_one_letter_apart(state, level, pairs[l], contexts[l]);
  }
}

}  // namespace plaxel
