// The survey on databases built from the four place tables of data/: its
// findings checked against what the tables hold, and its plans run through
// plaxel-db: every plan runs as it stands, changes exactly the places the
// survey planned to change, and is taken back byte for byte by undo.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "testing/place_table.h"
#include "testing/scoped_temp_dir.h"
#include "tools/plaxel_db/survey_test_support.h"

namespace plaxel {
namespace {

constexpr const char* kTables[] = {"pres2020", "washington", "kennedy", "royal92"};

using Rows = std::vector<PlaceRow>;

// The rows of `table` that `pick` picks.
long rows_where(const Rows& rows, const std::function<bool(const PlaceRow&)>& pick) {
  return static_cast<long>(std::count_if(rows.begin(), rows.end(), pick));
}

// The finding of `kind` whose first word is `word`, moving from `level`.
const Finding* find(const SurveyResult& result, FindingKind kind, const std::string& word,
                    int level) {
  for (const Finding& f : result.findings) {
    if (f.kind != kind || f.level != level) continue;
    for (const WordCount& w : f.words) {
      if (w.word == word) return &f;
    }
  }
  return nullptr;
}

SurveyResult survey_of(const Rows& rows, const ReferenceData* reference) {
  SurveyOptions options;
  options.reference = reference;
  return run_survey(survey_model(place_table_snapshot(rows)), options);
}

class SurveyTablesTest : public ::testing::Test {
 protected:
  void SetUp() override {
#ifdef _WIN32
    GTEST_SKIP() << "the Windows build is tested without the reference data";
#endif
    reference_ = installed_reference();
    if (reference_ == nullptr) {
      if (std::getenv("CI") != nullptr)
        FAIL() << "no iso-codes in " << installed_reference_folder();
      GTEST_SKIP() << "no iso-codes in " << installed_reference_folder();
    }
  }
  const ReferenceData* reference_ = nullptr;
};

TEST_F(SurveyTablesTest, Pres2020CountryAtLevels2And3AndStatesBelowIt) {
  const Rows rows = read_place_table(place_table_path("pres2020"));
  const SurveyResult result = survey_of(rows, reference_);
  auto at = [](const PlaceRow& r, int level) -> const std::string& { return r.levels[level - 1]; };

  const Finding* usa3 = find(result, FindingKind::kMove, "USA", 3);
  ASSERT_NE(usa3, nullptr);
  EXPECT_TRUE(usa3->proposal);
  EXPECT_EQ(usa3->places, rows_where(rows, [&](const PlaceRow& r) {
              return at(r, 3) == "USA" && at(r, 4).empty();
            }));
  EXPECT_EQ(usa3->places, 417);
  const Finding* usa2 = find(result, FindingKind::kMove, "USA", 2);
  ASSERT_NE(usa2, nullptr);
  EXPECT_EQ(usa2->places, rows_where(rows, [&](const PlaceRow& r) {
              return at(r, 2) == "USA" && at(r, 3).empty() && at(r, 4).empty();
            }));
  EXPECT_EQ(usa2->places, 134);
  EXPECT_EQ(usa3->at_levels[4], 1446);

  // Ohio below the country, freed by the move of USA to level 4.
  const Finding* ohio = find(result, FindingKind::kMove, "Ohio", 2);
  ASSERT_NE(ohio, nullptr);
  EXPECT_EQ(ohio->places, rows_where(rows, [&](const PlaceRow& r) {
              return at(r, 2) == "Ohio" && (at(r, 3).empty() || at(r, 3) == "USA") &&
                     at(r, 4).empty();
            }));
  EXPECT_EQ(ohio->places, 37);
  // Virginia at level 4 in colonial places, level 3 taken: told, not moved.
  const Finding* colonial = find(result, FindingKind::kLevelTaken, "Virginia", 4);
  ASSERT_NE(colonial, nullptr);
  EXPECT_FALSE(colonial->proposal);
  long virginia4 = 0;
  for (const WordCount& w : colonial->words) virginia4 += w.word == "Virginia" ? w.places : 0;
  EXPECT_EQ(virginia4, rows_where(rows, [&](const PlaceRow& r) {
              return at(r, 4) == "Virginia" && !at(r, 3).empty();
            }));
  // A state that is also a city of its own name here: asked, not moved.
  const Finding* new_york = find(result, FindingKind::kNamesake, "New York", 1);
  ASSERT_NE(new_york, nullptr);
  EXPECT_EQ(find(result, FindingKind::kMove, "New York", 1), nullptr);
  // The moves of a level run after those that empty it.
  auto position = [&](const Finding* f) { return f - result.findings.data(); };
  EXPECT_LT(position(usa3), position(ohio));
}

TEST_F(SurveyTablesTest, WashingtonCodesBesideTheirNames) {
  const Rows rows = read_place_table(place_table_path("washington"));
  const SurveyResult result = survey_of(rows, reference_);
  for (int level : {3, 4}) {
    const Finding* eng = find(result, FindingKind::kRename, "Eng", level);
    ASSERT_NE(eng, nullptr) << level;
    EXPECT_TRUE(eng->proposal);
    EXPECT_EQ(eng->words.front().word, "England");
    EXPECT_EQ(eng->link, SpellingLink::kCode);
    EXPECT_EQ(eng->places,
              rows_where(rows, [&](const PlaceRow& r) { return r.levels[level - 1] == "Eng"; }));
  }
  const Finding* va = find(result, FindingKind::kRename, "VA", 3);
  ASSERT_NE(va, nullptr);
  EXPECT_EQ(va->words.front().word, "Virginia");  // written out, though VA is the more common
  EXPECT_EQ(va->places, rows_where(rows, [](const PlaceRow& r) { return r.levels[2] == "VA"; }));
  EXPECT_GT(va->words[1].places, va->words[0].places);
  // England at levels 3 and 4: a country within a country, asked about.
  const Finding* england = find(result, FindingKind::kLevelUnclear, "England", 3);
  ASSERT_NE(england, nullptr);
  EXPECT_FALSE(england->proposal);
  EXPECT_EQ(england->doubt, Doubt::kCountryWithin);
  // One letter apart: a question, never a proposal.
  const Finding* berks = find(result, FindingKind::kOneLetterApart, "Berkshsire", 2);
  ASSERT_NE(berks, nullptr);
  EXPECT_FALSE(berks->proposal);
}

TEST_F(SurveyTablesTest, KennedyShiftedAsAWholeIsAQuestion) {
  const Rows rows = read_place_table(place_table_path("kennedy"));
  const SurveyResult result = survey_of(rows, reference_);
  EXPECT_TRUE(std::none_of(result.findings.begin(), result.findings.end(),
                           [](const Finding& f) { return f.proposal; }));
  const Finding* counties = find(result, FindingKind::kLevelsDisagree, "Suffolk County", 3);
  ASSERT_NE(counties, nullptr);
  EXPECT_EQ(counties->to_level, 2);
  EXPECT_EQ(counties->places, rows_where(rows, [](const PlaceRow& r) {
              const std::string& w = r.levels[2];
              const bool county = w.ends_with(" County") ||
                                  (w.size() == 16 && (w.ends_with(" Coun") ||
                                                      w.ends_with(" Count") || w.ends_with(" Co")));
              return county && r.levels[1].empty();
            }));
  const Finding* codes = find(result, FindingKind::kStateCode, "MA", 4);
  ASSERT_NE(codes, nullptr);
  long ma = 0;
  for (const WordCount& w : codes->words) ma += w.word == "MA" ? w.places : 0;
  EXPECT_EQ(ma, rows_where(rows, [](const PlaceRow& r) { return r.levels[3] == "MA"; }));
}

TEST_F(SurveyTablesTest, Royal92CountriesAtLevelTwoAreAQuestion) {
  const Rows rows = read_place_table(place_table_path("royal92"));
  const SurveyResult result = survey_of(rows, reference_);
  const Finding* countries = find(result, FindingKind::kLevelsDisagree, "France", 2);
  ASSERT_NE(countries, nullptr);
  EXPECT_FALSE(countries->proposal);
  long france = 0;
  for (const WordCount& w : countries->words) france += w.word == "France" ? w.places : 0;
  EXPECT_EQ(france, rows_where(rows, [](const PlaceRow& r) {
              return r.levels[1] == "France" && r.levels[3].empty();
            }));
  const Finding* russia = find(result, FindingKind::kMove, "Russia", 2);
  ASSERT_NE(russia, nullptr);
  EXPECT_TRUE(russia->proposal);
  EXPECT_EQ(find(result, FindingKind::kMove, "England", 4), nullptr);
}

// Every plan, with and without the reference data: apply --dry-run takes it
// as it stands and refuses nothing; applied, it changes exactly the places
// the survey planned, to the words it planned; undone line by line, newest
// first, it gives back the files byte for byte.
TEST_F(SurveyTablesTest, EveryPlanRunsChangesWhatItPlannedAndIsUndone) {
  for (const char* table : kTables) {
    for (bool with_reference : {true, false}) {
      SCOPED_TRACE(std::string(table) + (with_reference ? " with" : " without") + " reference");
      const Rows rows = read_place_table(place_table_path(table));
      ScopedTempDir dir;
      write_place_table_database(rows, dir.path());
      const std::string plan = dir.file("plan.txt");
      const ToolOutcome surveyed =
          write_survey_of(dir.path(), plan, with_reference ? installed_reference_folder() : "");
      ASSERT_EQ(surveyed.status, kToolOk) << surveyed.err;
      const std::vector<std::string> files = {kIndividualFileName, kMarriageFileName,
                                              kNameFileName};
      std::vector<std::string> before;
      for (const std::string& f : files) before.push_back(dir.read(f));

      const ToolOutcome dry = run_plaxel_db({"apply", dir.path(), plan, "--dry-run"});
      EXPECT_EQ(dry.status, kToolOk) << dry.err;
      EXPECT_EQ(dry.err, "");
      for (std::size_t i = 0; i < files.size(); ++i) EXPECT_EQ(dir.read(files[i]), before[i]);

      const ToolOutcome applied = run_plaxel_db({"apply", dir.path(), plan});
      ASSERT_EQ(applied.status, kToolOk) << applied.err;
      SurveyOptions options;
      options.reference = with_reference ? reference_ : nullptr;
      const SurveyResult result = run_survey(survey_model(place_table_snapshot(rows)), options);
      NativeFileSystem fs;
      EXPECT_EQ(places_in_words(read_database(fs, dir.path())), places_in_words(result.planned));

      // The whole plan is one repair: one undo takes it back.
      const bool changed =
          places_in_words(result.planned) != places_in_words(place_table_snapshot(rows));
      const ToolOutcome undone = run_plaxel_db({"undo", dir.path()});
      EXPECT_EQ(undone.status, changed ? kToolOk : kToolRefused) << undone.err;
      EXPECT_EQ(run_plaxel_db({"undo", dir.path()}).status, kToolRefused);
      for (std::size_t i = 0; i < files.size(); ++i)
        EXPECT_EQ(dir.read(files[i]), before[i]) << files[i];
    }
  }
}

}  // namespace
}  // namespace plaxel
