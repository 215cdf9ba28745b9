// Faults put at random into a clean database, of every class the survey
// proposes repairs for: words moved off their levels (a place shifted down
// a level, its county dropped), other spellings and codes of a name, and
// counties left out. Surveyed, its plan applied by plaxel-db: every fault is
// mended and no place that was right is changed.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "testing/place_table.h"
#include "testing/scoped_temp_dir.h"
#include "testing/test_random.h"
#include "tools/plaxel_db/survey_test_support.h"

namespace plaxel {
namespace {

struct State {
  const char* name;
  const char* code;
};
constexpr State kStates[] = {
    {"Massachusetts", "MA"}, {"Virginia", "VA"}, {"Ohio", "OH"}, {"Pennsylvania", "PA"}};
constexpr const char* kCountyNames[] = {"Alderney",  "Brimsdale", "Corvallan",  "Dunmorrow",
                                        "Elmsworth", "Farrowby",  "Glenharrow", "Holmcastle"};
constexpr const char* kCityNames[] = {"Ashcombe", "Bellhaven", "Cotterill", "Drayfield",
                                      "Edgemoor", "Fenwick",   "Gadsbury",  "Hartwell"};

enum class Fault { kNone, kShifted, kCode, kLetters, kCountyWord, kCountryLetters, kNoCounty };

struct CleanPlace {
  std::array<std::string, 4> levels;
  bool county_known;  // its city always stands with its county
};

// Cities with a county in every place, and cities that never have one, in
// four states of the United States; every word unique to its level.
std::vector<CleanPlace> clean_places() {
  std::vector<CleanPlace> places;
  for (std::size_t s = 0; s < std::size(kStates); ++s) {
    for (std::size_t k = 0; k < 2; ++k) {
      const std::string county = kCountyNames[2 * s + k];
      for (std::size_t c = 0; c < 4; ++c) {
        const std::string city = std::string(kCityNames[(2 * s + k + c) % 8]) + " " +
                                 std::string(1, static_cast<char>('A' + s)) +
                                 std::to_string(k * 4 + c);
        const bool county_known = c != 3;
        for (int n = 0; n < 8; ++n)
          places.push_back(
              {{city, county_known ? county : "", kStates[s].name, "USA"}, county_known});
      }
    }
  }
  return places;
}

// The place with `fault`, or nothing where this place cannot take it.
std::optional<std::array<std::string, 4>> with_fault(const CleanPlace& place, Fault fault) {
  std::array<std::string, 4> levels = place.levels;
  switch (fault) {
    case Fault::kNone:
      return levels;
    case Fault::kShifted:  // "C, , S, USA" written "C, S, USA", a county it has dropped
      return std::array<std::string, 4>{levels[0], levels[2], levels[3], ""};
    case Fault::kCode:
      for (const State& s : kStates) {
        if (levels[2] == s.name) levels[2] = s.code;
      }
      return levels;
    case Fault::kLetters:
      levels[0].replace(levels[0].find(' '), 1, "-");
      return levels;
    case Fault::kCountyWord:
      if (!place.county_known) return std::nullopt;
      levels[1] = (levels[1] + " County").substr(0, 16);  // cut as a stored word is
      return levels;
    case Fault::kCountryLetters:
      levels[3] = "U.S.A.";
      return levels;
    case Fault::kNoCounty:
      if (!place.county_known) return std::nullopt;
      levels[1].clear();
      return levels;
  }
  return std::nullopt;
}

std::vector<PlaceRow> rows_of(const std::vector<std::array<std::string, 4>>& places) {
  std::vector<PlaceRow> rows;
  for (std::size_t i = 0; i < places.size(); ++i)
    rows.push_back({'I', static_cast<long>(i) + 1, "BIRT", places[i]});
  return rows;
}

// Puts faults of `kinds` into about a quarter of the places, at most one per
// place, and leaves every word its main spelling and every city its county
// in enough places for the survey to be sure.
std::vector<Fault> inject(const std::vector<CleanPlace>& clean, const std::vector<Fault>& kinds,
                          std::uint64_t seed) {
  TestRandom random(seed);
  std::vector<Fault> faults(clean.size(), Fault::kNone);
  std::map<std::string, int> faulted_city;  // places of a city given a fault
  for (std::size_t p = 0; p < clean.size(); ++p) {
    if (!random.one_in(4)) continue;
    const Fault fault = kinds[random.below(kinds.size())];
    // At most two of a city's eight places: six keep its county and spelling.
    if (faulted_city[clean[p].levels[0]] >= 2 || !with_fault(clean[p], fault)) continue;
    ++faulted_city[clean[p].levels[0]];
    faults[p] = fault;
  }
  return faults;
}

class SurveyFaultsTest : public ::testing::Test {
 protected:
  // Surveys the database with `faults`, applies the plan and returns the
  // places as they are then.
  std::vector<PlaceWords> mend(const std::vector<CleanPlace>& clean,
                               const std::vector<Fault>& faults,
                               const std::string& reference_folder) {
    std::vector<std::array<std::string, 4>> places;
    for (std::size_t p = 0; p < clean.size(); ++p)
      places.push_back(*with_fault(clean[p], faults[p]));
    ScopedTempDir dir;
    write_place_table_database(rows_of(places), dir.path());
    const std::string plan = dir.file("plan.txt");
    const ToolOutcome surveyed = write_survey_of(dir.path(), plan, reference_folder);
    EXPECT_EQ(surveyed.status, kToolOk) << surveyed.err;
    const ToolOutcome applied = run_plaxel_db({"apply", dir.path(), plan, "--no-undo"});
    EXPECT_EQ(applied.status, kToolOk) << applied.err;
    NativeFileSystem fs;
    return places_in_words(read_database(fs, dir.path()));
  }
};

TEST_F(SurveyFaultsTest, EveryInjectedFaultIsMendedAndNoRightPlaceChanged) {
#ifdef _WIN32
  GTEST_SKIP() << "the Windows build is tested without the reference data";
#endif
  if (installed_reference() == nullptr) {
    if (std::getenv("CI") != nullptr) FAIL() << "no iso-codes in " << installed_reference_folder();
    GTEST_SKIP() << "no iso-codes in " << installed_reference_folder();
  }
  const std::vector<CleanPlace> clean = clean_places();
  std::vector<PlaceWords> expected;
  for (const CleanPlace& place : clean) expected.push_back(place.levels);
  const std::vector<Fault> none(clean.size(), Fault::kNone);
  // A clean database: nothing to mend.
  EXPECT_EQ(mend(clean, none, installed_reference_folder()), expected);

  const std::vector<Fault> kinds = {Fault::kShifted,    Fault::kCode,           Fault::kLetters,
                                    Fault::kCountyWord, Fault::kCountryLetters, Fault::kNoCounty};
  for (std::uint64_t seed = 1; seed <= 5; ++seed) {
    const std::vector<Fault> faults = inject(clean, kinds, seed);
    std::set<Fault> injected(faults.begin(), faults.end());
    EXPECT_EQ(injected.size(), kinds.size() + 1) << "seed " << seed << ": not every kind";
    const std::vector<PlaceWords> mended = mend(clean, faults, installed_reference_folder());
    ASSERT_EQ(mended.size(), expected.size());
    for (std::size_t p = 0; p < expected.size(); ++p) {
      EXPECT_EQ(mended[p], expected[p])
          << "seed " << seed << ", place " << p << ", fault " << static_cast<int>(faults[p]);
    }
  }
}

// Without the reference data the survey proposes only what the database
// alone shows (other spellings by their letters and county word, the
// country's level): those faults are mended, the others left as they were,
// and no right place is changed.
TEST_F(SurveyFaultsTest, WithoutTheReferenceTheSpellingsAreMendedAndNothingElseIsTouched) {
  const std::vector<CleanPlace> clean = clean_places();
  const std::vector<Fault> kinds = {Fault::kLetters, Fault::kCountyWord, Fault::kCountryLetters,
                                    Fault::kCode, Fault::kNoCounty};
  for (std::uint64_t seed = 1; seed <= 3; ++seed) {
    const std::vector<Fault> faults = inject(clean, kinds, seed);
    const std::vector<PlaceWords> mended = mend(clean, faults, "");
    for (std::size_t p = 0; p < clean.size(); ++p) {
      const bool mendable = faults[p] == Fault::kNone || faults[p] == Fault::kLetters ||
                            faults[p] == Fault::kCountyWord || faults[p] == Fault::kCountryLetters;
      const PlaceWords expected = mendable ? clean[p].levels : *with_fault(clean[p], faults[p]);
      EXPECT_EQ(mended[p], expected)
          << "seed " << seed << ", place " << p << ", fault " << static_cast<int>(faults[p]);
    }
  }
}

}  // namespace
}  // namespace plaxel
