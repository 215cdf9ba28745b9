// RepairSimulation: the move and county repairs of plaxel-db, carried out on
// a SurveyModel instead of the files, place for place as the passes carry
// them out on the records, so that a plan can be worked out on the places as
// its earlier lines leave them.
//
// Words are found as the name file's search finds them in a sound tree: by
// search key, the word to move with the stored texts' leading blanks left
// out. A word to enter or a county that the model lacks is added, as the
// repair adds it, under the next name number.
#ifndef PLAXEL_SURVEY_REPAIR_SIMULATION_H_
#define PLAXEL_SURVEY_REPAIR_SIMULATION_H_

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "survey/survey_model.h"

namespace plaxel {

// One repair line, its words in code page 437 as typed.
struct RepairLine {
  enum class Kind { kMove, kCounty };
  Kind kind = Kind::kMove;
  // move FROM,TO PAIR...: each pair a word to move and a word to enter (cut
  // to 16 characters when it is entered), events left out as --exclude.
  int from_level = 0;
  int to_level = 0;
  std::vector<std::pair<std::string, std::string>> pairs;
  std::array<bool, 4> excluded{};  // BIRT, CHR, DEAT, BURI
  // county CITY COUNTY STATE --level L --policy bypass.
  std::string city, county, state;
  int county_level = 2;

  static RepairLine move(int from, int to, std::string from_word, std::string to_word);
  static RepairLine county_line(std::string city, std::string county, std::string state, int level);
};

class RepairSimulation {
 public:
  // Works on `model`, which it changes; the model must outlive it.
  explicit RepairSimulation(SurveyModel& model);
  // The same, with `counts` the model's level_counts, counted already.
  RepairSimulation(SurveyModel& model, const std::vector<LevelCounts>& counts);

  // What a line did.
  struct Outcome {
    bool refused = false;              // the repair would refuse it: nothing changed
    std::vector<std::size_t> changed;  // indices of the places whose levels it changed, in order
    // The levels each of them had before, in the same order.
    std::vector<SurveyLevels> before;
    std::vector<unsigned> added;  // name numbers of the words it added
  };

  // Carries out `line` on every place of the model, as plaxel-db would on
  // the database: a move in tens of pairs, each ten's words to move looked up
  // before its words to enter are added, every place of the ten's events
  // then changed pair after pair; a county into the places whose city and
  // state hold the line's words and whose county level is empty. Refused, as
  // the repair refuses it, when a word to enter or the county is blank, the
  // city or the state is missing, or a word to add would take a name number
  // that a place holds already, or none is left.
  Outcome apply(const RepairLine& line);

  // The name number the name file's search finds for `typed`, 0 for none.
  unsigned find(std::string_view typed, bool skip_leading_blanks) const;

  // Whether some place held a name number past the last word when the
  // simulation began.
  bool held_past_the_words() const { return !dangling_.empty(); }

  // The places that hold any of `numbers` at some level, in model order.
  std::vector<std::size_t> places_holding(const std::vector<unsigned>& numbers) const;
  // Calls `visit` with each place that holds `number` at some level, once
  // each, in no particular order.
  template <typename Visit>
  void each_place_holding(unsigned number, Visit visit) const;

 private:
  unsigned add_word(std::string text);
  // Sets one level of a place, keeping the lists of places by word.
  void set_level(std::size_t place, int level, unsigned number);
  bool numbers_free(std::size_t count) const;

  SurveyModel& model_;
  // Hashes of the words' search keys (and, where a word begins with a blank,
  // of the keys without leading blanks) beside their numbers, sorted; the
  // words added since, apart.
  std::vector<std::pair<std::uint64_t, unsigned>> by_key_, by_blankless_key_;
  bool blank_led_ = false;
  std::vector<unsigned> added_;
  // By name number, the places that hold it somewhere (with places that
  // held it once among them, passed over when read): those that did when
  // the simulation began, from held_from_[n] to held_from_[n + 1] of held_,
  // and those it has put there since; so that a line visits only the places
  // its words can change.
  std::vector<std::uint32_t> held_from_;
  std::vector<std::uint32_t> held_;
  std::vector<std::vector<std::uint32_t>> held_later_;
  std::vector<unsigned> dangling_;  // name numbers past the last word that places hold, sorted
};

template <typename Visit>
void RepairSimulation::each_place_holding(unsigned number, Visit visit) const {
  if (number == 0 || number >= held_later_.size()) return;
  auto holds = [&](std::uint32_t p) {
    const auto& levels = model_.places[p].levels;
    return std::find(levels.begin(), levels.end(), number) != levels.end();
  };
  // A place that holds it at two levels stands in the first list twice,
  // one after the other.
  std::uint32_t last = UINT32_MAX;
  if (number + 1 < held_from_.size()) {
    for (std::uint32_t i = held_from_[number]; i < held_from_[number + 1]; ++i) {
      if (held_[i] != last && holds(held_[i])) visit(static_cast<std::size_t>(held_[i]));
      last = held_[i];
    }
  }
  if (held_later_[number].empty()) return;
  // Those it came to since may be there already.
  std::vector<std::uint32_t> later = held_later_[number];
  std::sort(later.begin(), later.end());
  later.erase(std::unique(later.begin(), later.end()), later.end());
  const bool first_list = number + 1 < held_from_.size();
  for (std::uint32_t p : later) {
    const bool listed = first_list && std::binary_search(held_.begin() + held_from_[number],
                                                         held_.begin() + held_from_[number + 1], p);
    if (!listed && holds(p)) visit(static_cast<std::size_t>(p));
  }
}

}  // namespace plaxel

#endif  // PLAXEL_SURVEY_REPAIR_SIMULATION_H_
