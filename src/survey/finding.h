// Finding: one thing the survey found, with its evidence, and the repair
// line that mends it (a proposal) or that would mend it if the user judges
// so (a question). The engine gives findings as data; the program writes
// them out in words.
#ifndef PLAXEL_SURVEY_FINDING_H_
#define PLAXEL_SURVEY_FINDING_H_

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "survey/reference_data.h"
#include "survey/repair_simulation.h"

namespace plaxel {

enum class FindingClass {
  kWordLevel = 1,      // a word out of its level
  kSpelling = 2,       // one name, several spellings, at one level
  kMissingCounty = 3,  // a missing county
  kNotice = 4,         // whatever else a genealogist would want told
};

enum class FindingKind {
  // A word out of its level.
  kMove,            // proposal: its places moved to its level
  kLevelTaken,      // places that hold it elsewhere with its level taken: told, not moved
  kLevelsDisagree,  // question: the database holds it mostly at one level, the reference at another
  kLevelUnclear,    // question: neither the database nor the reference settles its level
  kNamesake,  // question: it also stands at that level as a place of its own (a city Virginia)
  kOrderWouldChange,  // question: the move would put it past a word that stands between
  kStateCode,         // question: a state's code, held at another level
  // One name, several spellings.
  kRename,          // proposal: the other spellings renamed to the main one where they stand
  kMainUnclear,     // question: no spelling is clearly the main one
  kOtherContext,    // question: the spelling stands under other words than the main one does
  kOneLetterApart,  // question: words one letter apart
  kCodeOfSeveral,   // question: a code the reference gives for several names that the level holds
  // A missing county.
  kFillCounty,       // proposal: the county put into the places of its city and state without it
  kSeveralCounties,  // question: the city and state stand with more than one county
  kCountyUncertain,  // question: one county, but too little or doubtful evidence
  // Notices.
  kUnusedWords,        // words no place holds
  kLevelsWithoutWord,  // place levels whose name number names no word (check reports them)
  kTreeDamaged,        // the name file's tree is damaged: nothing can be proposed
  kBlankLedWords,      // words that begin with a blank: no move can be proposed
};

// Why a spelling is taken for another of the same name.
enum class SpellingLink {
  kLetters,     // equal once blanks and punctuation are set aside
  kCountyWord,  // a county written with and without its word for county
  kCode,        // a code that the reference data gives for the name
  kOneLetter,   // one letter apart
};

// Why a finding's doubt stands, where its kind leaves a choice.
enum class Doubt {
  kNone,
  kFewPlaces,          // too few places show it
  kSameName,           // the county bears the city's or the state's name
  kCityIsCounty,       // the city's word is also a county of that state
  kCityOfSeveral,      // the city's word stands with several counties in one state
  kReferenceBothWays,  // the reference gives the name as a country and as a state
  kCountryWithin,      // the reference gives a country within a country (England)
  kNotClear,           // no level holds clearly most of its places
};

struct WordCount {
  std::string word;  // as stored, code page 437
  long places = 0;
};

struct Finding {
  FindingClass cls = FindingClass::kNotice;
  FindingKind kind = FindingKind::kUnusedWords;
  bool proposal = false;  // a line of the plan; otherwise a question, comments only

  // The words concerned, with how many places hold each where the finding
  // looks: for a move the word; for a rename the main spelling first; for a
  // county the counties that stand with the city and state (none for
  // "empty"); for a notice the words it names.
  std::vector<WordCount> words;
  int level = 0;     // the level the words stand at (a move's level to move from)
  int to_level = 0;  // a move's level to move to: the word's own level
  // The main word's places at each level, [1] to [4], as the survey found it.
  std::array<long, 5> at_levels{};
  // The reference data's entry for the main word (or the named one of a
  // code), where the finding rests on it.
  std::optional<ReferenceEntry> reference;
  SpellingLink link = SpellingLink::kLetters;
  Doubt doubt = Doubt::kNone;
  std::string city, state;  // a county finding's city and state

  long places = 0;  // the places the line changes, or that the finding concerns
  // Up to three of them: indices into the surveyed model's places, whose
  // levels are shown as they were read.
  std::vector<std::size_t> examples;
  // A proposal's line (one), in the plan's order; for a question the lines
  // that would mend it, where there are any (in the plan as comments only).
  std::vector<RepairLine> lines;
  // For a state's code: the first-order subdivisions the reference data
  // gives it for.
  std::vector<ReferenceEntry> candidates;
};

}  // namespace plaxel

#endif  // PLAXEL_SURVEY_FINDING_H_
