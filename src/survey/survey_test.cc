/*
 * Runs the whole survey over small hand-built databases and checks the findings and the repaired
 * places that come out. A test lists rows of places in a ModelBuilder, hands its model to
 * survey(), or to run_survey with options of its own, then picks findings by kind, word and level
 * and reads repaired places back as comma-joined text. Places are told apart by their index in the
 * order they were added, so a row inserted or a count changed shifts the indices that later checks
 * use. Most thresholds are tested by how many times a row is repeated, which makes the repeat
 * counts part of what is tested.
 */
#include "survey/survey.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>

namespace plaxel {
namespace {

using Levels = std::array<std::string, 4>;

// A model built place by place, words numbered as they first come.
class ModelBuilder {
 public:
  // Appends `times` equal places and returns the builder, so rows can be chained. A place's index
  // is the sum of the counts before it: after rows of 8 and 4, the next row starts at index 12,
  // while its `number` starts at 13.
  ModelBuilder& place(const Levels& levels, int times = 1) {
    for (int i = 0; i < times; ++i) {
      SurveyPlace place;
      place.number = static_cast<long>(model_.places.size()) + 1;
      // The array counts from 0 and the levels from 1, so levels[0] is level 1, the city in the
      // usual form. An empty text becomes 0, the number for a level that holds nothing, and adds
      // no word.
      for (int l = 0; l < 4; ++l) place.levels[l] = levels[l].empty() ? 0 : word(levels[l]);
      model_.places.push_back(place);
    }
    return *this;
  }
  // Gives the number of `text`, adding it to the model's words if it is new. Called directly, it
  // adds a word that no place holds, as the last test does with "Unused".
  unsigned word(const std::string& text) {
    // The number offered is the size of the word list before the push, which is the index the word
    // then gets. For a text already known, emplace leaves the old number in place and nothing is
    // pushed, so the map and the list stay in step.
    auto [at, added] = numbers_.emplace(text, static_cast<unsigned>(model_.words.size()));
    if (added) model_.words.push_back(text);
    return at->second;
  }
  SurveyModel& model() { return model_; }

 private:
  SurveyModel model_;
  std::map<std::string, unsigned> numbers_;
};

ReferenceEntry entry(ReferenceRank rank, const std::string& name, std::vector<std::string> codes,
                     const std::string& country) {
  // Builds an entry with a single name. `country` is a country's code, not its name: "US" for
  // Virginia, "GB" for England.
  ReferenceEntry e;
  e.rank = rank;
  e.names = {name};
  e.codes = std::move(codes);
  e.country = country;
  return e;
}

const ReferenceData& reference() {
  // Built once, on the first call, and kept to the end of the run, so the pointer survey() puts in
  // the options stays good. The tests share it: an entry added here can change the counts they
  // expect.
  static const ReferenceData data = [] {
    ReferenceData d;
    d.add(entry(ReferenceRank::kCountry, "United States", {"US", "USA"}, "US"));
    d.add(entry(ReferenceRank::kCountry, "France", {"FR", "FRA"}, "FR"));
    d.add(entry(ReferenceRank::kSubdivision, "Virginia", {"VA"}, "US"));
    d.add(entry(ReferenceRank::kSubdivision, "Massachusetts", {"MA"}, "US"));
    d.add(entry(ReferenceRank::kSubdivision, "Minnesota", {"MN"}, "US"));
    d.add(entry(ReferenceRank::kSubdivision, "Ohio", {"OH"}, "US"));
    d.add(entry(ReferenceRank::kCountryWithin, "England", {"ENG"}, "GB"));
    d.add(entry(ReferenceRank::kSubdivision, "Georgia", {"GA"}, "US"));
    // GA is now a code of both Georgia and Gabon, which the test of a code with several names
    // rests on.
    d.add(entry(ReferenceRank::kCountry, "Gabon", {"GA", "GAB"}, "GA"));
    return d;
  }();
  return data;
}

SurveyResult survey(const SurveyModel& model, bool with_reference = true) {
  // The model is taken by const reference and the repaired places come back in the result, so one
  // builder can be surveyed again, with and without the reference data, from the same start.
  SurveyOptions options;
  options.reference = with_reference ? &reference() : nullptr;
  return run_survey(model, options);
}

// The findings of `kind` about `word` from `level`.
std::vector<const Finding*> findings(const SurveyResult& result, FindingKind kind,
                                     const std::string& word, int level) {
  std::vector<const Finding*> found;
  for (const Finding& f : result.findings) {
    // False for a finding that lists no words, so such a finding can be reached only with an empty
    // `word`.
    const bool names = std::any_of(f.words.begin(), f.words.end(),
                                   [&](const WordCount& w) { return w.word == word; });
    // An empty `word` lets through whatever words a finding has. The pointers lead into `result`,
    // so the result has to outlive them; a call on a temporary result may ask whether the list is
    // empty but must not keep it.
    if (f.kind == kind && f.level == level && (names || word.empty())) found.push_back(&f);
  }
  return found;
}

long proposals(const SurveyResult& result) {
  // Counts the findings marked as proposals. A question can have the same kind as a proposal, such
  // as kMove or kRename, so the kind alone doesn't tell them apart.
  return std::count_if(result.findings.begin(), result.findings.end(),
                       [](const Finding& f) { return f.proposal; });
}

std::string planned(const SurveyResult& result, std::size_t place) {
  // Joins the four words of the place at index `place`, counted from 0, as the plan leaves them.
  // An empty level has number 0, whose word prints as nothing: "Salem,,Massachusetts,USA" has
  // level 2 empty. Each level must name a word in the list, as the lookup isn't checked.
  std::string text;
  for (int l = 1; l <= 4; ++l)
    text += (l > 1 ? "," : "") + result.planned.words[result.planned.places[place].at(l)];
  return text;
}

// The order matters because Massachusetts can go to level 3 only once USA has left it for level 4.
// The second proposal therefore depends on the places as the first one left them.
TEST(SurveyTest, AShiftedPlaceIsMovedLevelByLevelTopFirst) {
  ModelBuilder b;
  b.place({"Boston", "Suffolk", "Massachusetts", "USA"}, 8)
      .place({"Springfield", "Hampden", "Massachusetts", "USA"}, 4)
      .place({"Salem", "Massachusetts", "USA", ""}, 3);
  const SurveyResult result = survey(b.model());
  ASSERT_EQ(proposals(result), 2);
  const Finding& usa = result.findings[0];
  EXPECT_EQ(usa.kind, FindingKind::kMove);
  EXPECT_EQ(usa.words.front().word, "USA");
  EXPECT_EQ(usa.level, 3);
  EXPECT_EQ(usa.to_level, 4);
  EXPECT_EQ(usa.places, 3);
  // Examples are indices from 0, not place numbers: 8 and 4 places come first, so the three of
  // Salem are 12 to 14.
  EXPECT_EQ(usa.examples, (std::vector<std::size_t>{12, 13, 14}));
  ASSERT_EQ(usa.lines.size(), 1u);
  const Finding& state = result.findings[1];
  EXPECT_EQ(state.words.front().word, "Massachusetts");
  EXPECT_EQ(state.level, 2);
  EXPECT_EQ(state.to_level, 3);
  EXPECT_EQ(planned(result, 14), "Salem,,Massachusetts,USA");

  // The places alone settle the country's level, not the state's.
  const SurveyResult alone = survey(b.model(), false);
  ASSERT_EQ(proposals(alone), 1);
  // USA stands 12 times at level 4 against 3 at level 3 and is still moved. Massachusetts stays at
  // level 2, leaving level 3 empty.
  EXPECT_EQ(planned(alone, 14), "Salem,Massachusetts,,USA");
}

// Several rows share one model, so each word's finding is looked up by name, and the closing count
// makes sure that Virginia's move is the only proposal among them.
TEST(SurveyTest, AWordIsMovedOnlyWhereNothingIsLostOrMisread) {
  ModelBuilder b;
  b.place({"Richmond", "Henrico", "Virginia", "USA"}, 10)
      // Virginia the state, written alone: moved to its level.
      .place({"Virginia", "", "", "USA"}, 2)
      // Virginia at level 4 with level 3 taken: told, not moved.
      .place({"Monticello", "Charlottesville", "Albemarle", "Virginia"}, 3)
      // Ohio past a word that stands between: asked.
      .place({"Dayton", "Montgomery", "Ohio", "USA"}, 6)
      .place({"Ohio", "Hamilton", "", "USA"}, 1)
      // A city of a state's name: asked, never moved off the city level.
      .place({"Minneapolis", "Hennepin", "Minnesota", "USA"}, 6)
      .place({"Minnesota", "", "", "USA"}, 2)
      .place({"Minnesota", "", "Minnesota", "USA"}, 1);
  const SurveyResult result = survey(b.model());
  ASSERT_EQ(findings(result, FindingKind::kMove, "Virginia", 1).size(), 1u);
  // Index 10 is the first place with Virginia at level 1, after the 10 of Richmond. Levels 2 and 3
  // were both empty there, so the move passes over no word.
  EXPECT_EQ(planned(result, 10), ",,Virginia,USA");
  const auto taken = findings(result, FindingKind::kLevelTaken, "Virginia", 4);
  ASSERT_EQ(taken.size(), 1u);
  EXPECT_EQ(taken[0]->places, 3);
  EXPECT_TRUE(findings(result, FindingKind::kMove, "Ohio", 1).empty());
  // Level 3 is free in this place, but Ohio would have to pass Hamilton at level 2, which would
  // then stand below it instead of above.
  EXPECT_EQ(findings(result, FindingKind::kOrderWouldChange, "Ohio", 1).size(), 1u);
  EXPECT_TRUE(findings(result, FindingKind::kMove, "Minnesota", 1).empty());
  const auto namesake = findings(result, FindingKind::kNamesake, "Minnesota", 1);
  ASSERT_EQ(namesake.size(), 1u);
  // Three places hold Minnesota at level 1, but the one that also has it at level 3 is not
  // counted. The question still carries a line that could be carried out.
  EXPECT_EQ(namesake[0]->places, 2);
  EXPECT_EQ(namesake[0]->lines.size(), 1u);
  EXPECT_EQ(proposals(result), 1);
}

// Here the places as a whole go against the reference data, or the level is in doubt, so no
// proposal may come out however many places agree.
TEST(SurveyTest, TheDatabaseAndTheReferenceDisagreeingIsAQuestion) {
  ModelBuilder b;
  b.place({"East Boston", "", "Suffolk County", "MA"}, 9)
      .place({"Cambridge", "", "Middlesex County", "MA"}, 3)
      .place({"Paris", "France", "", ""}, 5)
      .place({"London", "Middlesex", "England", ""}, 4)
      .place({"Bath", "Somerset", "", "England"}, 3);
  const SurveyResult result = survey(b.model());
  EXPECT_EQ(proposals(result), 0);
  const auto counties = findings(result, FindingKind::kLevelsDisagree, "Suffolk County", 3);
  ASSERT_EQ(counties.size(), 1u);
  EXPECT_EQ(counties[0]->to_level, 2);
  // The 9 places of Suffolk County and the 3 of Middlesex County are counted together, while the
  // repair takes two lines. Looking for either county's name finds this same question.
  EXPECT_EQ(counties[0]->places, 12);  // both counties, one question
  EXPECT_EQ(counties[0]->lines.size(), 2u);
  EXPECT_EQ(findings(result, FindingKind::kLevelsDisagree, "France", 2).size(), 1u);
  // England, a country within a country, more often at level 3 here.
  const auto england = findings(result, FindingKind::kLevelUnclear, "England", 4);
  ASSERT_EQ(england.size(), 1u);
  // England stands 4 times at level 3 and 3 times at level 4, so the question is about the less
  // common level and points to the other.
  EXPECT_EQ(england[0]->to_level, 3);
  EXPECT_EQ(england[0]->doubt, Doubt::kCountryWithin);
  const auto codes = findings(result, FindingKind::kStateCode, "MA", 4);
  ASSERT_EQ(codes.size(), 1u);
  EXPECT_EQ(codes[0]->places, 12);
  ASSERT_EQ(codes[0]->candidates.size(), 1u);
  EXPECT_EQ(codes[0]->candidates[0].names.front(), "Massachusetts");
}

// Covers which spelling is the main one, how clear its lead must be, and whether the words above
// agree. The main spelling comes first in a finding's words.
TEST(SurveyTest, SpellingsOfOneNameBecomeTheMainOneWhereTheyStandAlike) {
  ModelBuilder b;
  b.place({"Richmond", "Henrico", "VA", "USA"}, 5)
      .place({"Norfolk", "", "Virginia", "USA"}, 2)  // written out beats more common
      .place({"Ipswich", "Suffolk", "VA", "France"}, 1)
      .place({"St Louis", "", "Missouri", "USA"}, 3)
      .place({"St. Louis", "", "Missouri", "USA"}, 1)
      .place({"Kent", "", "Delaware", "USA"}, 2)
      .place({"Kent.", "", "Delaware", "USA"}, 1)
      .place({"Boston", "Suffolk County", "Massachusetts", "USA"}, 6)
      .place({"Ipswich", "Suffolk", "England", ""}, 2);
  const SurveyResult result = survey(b.model());
  const auto va = findings(result, FindingKind::kRename, "VA", 3);
  EXPECT_TRUE(va.empty());  // one of its places stands in another country
  const auto va_question = findings(result, FindingKind::kOtherContext, "VA", 3);
  ASSERT_EQ(va_question.size(), 1u);
  EXPECT_EQ(va_question[0]->words.front().word, "Virginia");

  const auto louis = findings(result, FindingKind::kRename, "St. Louis", 1);
  ASSERT_EQ(louis.size(), 1u);
  // 3 places against 1 settle the main spelling, while the 2 against 1 of Kent below do not.
  EXPECT_EQ(louis[0]->words.front().word, "St Louis");
  EXPECT_EQ(louis[0]->link, SpellingLink::kLetters);
  EXPECT_EQ(findings(result, FindingKind::kMainUnclear, "Kent", 1).size(), 1u);  // 2 against 1
  // Suffolk stands under France and England, Suffolk County under Massachusetts, so their being
  // alike in name is not enough for a rename.
  EXPECT_EQ(findings(result, FindingKind::kOtherContext, "Suffolk", 2).size(), 1u);

  // Without its one place abroad, VA is renamed to the name written out.
  ModelBuilder home;
  home.place({"Richmond", "Henrico", "VA", "USA"}, 5).place({"Norfolk", "", "Virginia", "USA"}, 2);
  const SurveyResult renamed = survey(home.model());
  const auto rename = findings(renamed, FindingKind::kRename, "VA", 3);
  // The 5 places with VA take the spelling that only 2 places have, as the name written out comes
  // before the more common code.
  ASSERT_EQ(rename.size(), 1u);
  EXPECT_TRUE(rename[0]->proposal);
  EXPECT_EQ(rename[0]->places, 5);
  EXPECT_EQ(rename[0]->link, SpellingLink::kCode);
  EXPECT_EQ(planned(renamed, 0), "Richmond,Henrico,Virginia,USA");
  // Without the reference data the code is no spelling of the name.
  EXPECT_TRUE(findings(survey(home.model(), false), FindingKind::kRename, "VA", 3).empty());
}

// Both spellings have 17 characters, one more than can be entered. 5 places against 1 would
// otherwise make the main one clear.
TEST(SurveyTest, AWordLongerThanCanBeTypedIsNeverProposedToEnter) {
  // The name file holds 17 characters a word, the repairs take 16: entered,
  // the main spelling would come out a word of its own, one letter short.
  ModelBuilder b;
  b.place({"Saint Petersburgh", "", "", "Russia"}, 5)
      .place({"Saint-Petersburgh", "", "", "Russia"}, 1);
  const SurveyResult result = survey(b.model());
  EXPECT_EQ(proposals(result), 0);
  const auto asked = findings(result, FindingKind::kRename, "Saint-Petersburgh", 1);
  ASSERT_EQ(asked.size(), 1u);
  // The finding keeps the kind kRename and only its proposal mark is off, so a check of the kind
  // alone would miss the difference.
  EXPECT_FALSE(asked[0]->proposal);
  EXPECT_EQ(planned(result, 5), "Saint-Petersburgh,,,Russia");
}

TEST(SurveyTest, AWordToMoveThatHoldsACommaIsNeverProposed) {
  // A move's pair is split at its first comma: "Old, Land,Old, Land" would
  // move the word "Old" of another place instead.
  ModelBuilder b;
  b.place({"Ay", "", "", "Old, Land"}, 4)
      .place({"Bee", "", "Old, Land", ""}, 1)
      .place({"Cee", "", "Old", ""}, 1);
  const SurveyResult result = survey(b.model(), false);
  EXPECT_EQ(proposals(result), 0);
  EXPECT_FALSE(findings(result, FindingKind::kMove, "Old, Land", 3).empty());
  // The comma after "Old" belongs to the word; planned() joins without quoting. The text shows the
  // word still at level 3 and level 4 still empty.
  EXPECT_EQ(planned(result, 4), "Bee,,Old, Land,");
  EXPECT_EQ(planned(result, 5), "Cee,,Old,");
}

// Suffolk County starts with 3 places against 2 for Suffolk. Filling in the two Boston places
// without a county makes it 5 against 2, so the rename must be judged again after the fill.
TEST(SurveyTest, ARenameThatAFilledCountyMakesCertainIsProposed) {
  // Before the county is filled in, "Suffolk County" is not twice as common
  // as "Suffolk"; after, it is, and the plan goes on from there.
  ModelBuilder b;
  b.place({"Boston", "Suffolk County", "Massachusetts", "USA"}, 3)
      .place({"Boston", "", "Massachusetts", "USA"}, 2)
      .place({"Chelsea", "Suffolk", "Massachusetts", "USA"}, 2);
  const SurveyResult result = survey(b.model());
  const auto filled = findings(result, FindingKind::kFillCounty, "", 2);
  ASSERT_EQ(filled.size(), 1u);
  EXPECT_TRUE(filled[0]->proposal);
  const auto renamed = findings(result, FindingKind::kRename, "Suffolk", 2);
  ASSERT_EQ(renamed.size(), 1u);
  EXPECT_TRUE(renamed[0]->proposal);
  EXPECT_EQ(planned(result, 3), "Boston,Suffolk County,Massachusetts,USA");
  EXPECT_EQ(planned(result, 5), "Chelsea,Suffolk County,Massachusetts,USA");
}

// Both Georgia and Gabon stand at level 4 here, so the places give no ground for choosing between
// them.
TEST(SurveyTest, ACodeOfSeveralNamesAtItsLevelIsAskedAboutNeverRenamed) {
  ModelBuilder b;
  b.place({"Atlanta", "", "", "Georgia"}, 3)
      .place({"Libreville", "", "", "Gabon"}, 3)
      .place({"Savannah", "", "", "GA"}, 2);
  const SurveyResult result = survey(b.model());
  EXPECT_EQ(proposals(result), 0);
  const auto asked = findings(result, FindingKind::kCodeOfSeveral, "GA", 4);
  ASSERT_EQ(asked.size(), 1u);
  std::vector<std::string> named;
  for (const WordCount& w : asked[0]->words) named.push_back(w.word);
  // The code comes first, followed by the names it may stand for.
  EXPECT_EQ(named, (std::vector<std::string>{"GA", "Georgia", "Gabon"}));
  EXPECT_EQ(planned(result, 6), "Savannah,,,GA");
}

// The survey runs without the reference data, which could otherwise settle where the word belongs.
TEST(SurveyTest, AWordHeldAtTwoLevelsInGoodSharesIsAQuestion) {
  // Neither level is the city's, and nothing else settles the word's level:
  // the other level must hold at least 3 places and a quarter as many.
  struct Case {
    int at_two, at_three;
    bool asked;
  };
  for (const Case c :
       {Case{8, 3, true}, Case{12, 3, true}, Case{13, 3, false}, Case{8, 2, false}}) {
    ModelBuilder b;
    b.place({"Reading", "Berkshire", "England", ""}, c.at_two)
        .place({"Windsor", "", "Berkshire", "England"}, c.at_three);
    const SurveyResult result = survey(b.model(), false);
    const auto asked = findings(result, FindingKind::kLevelUnclear, "Berkshire", 3);
    EXPECT_EQ(asked.size(), c.asked ? 1u : 0u) << c.at_two << " and " << c.at_three;
    // The size check above doesn't end the test, so this guards the access to the first finding
    // and lets the remaining cases run.
    if (c.asked && !asked.empty()) {
      EXPECT_EQ(asked[0]->doubt, Doubt::kNotClear);
      EXPECT_EQ(asked[0]->to_level, 2);
      EXPECT_FALSE(asked[0]->proposal);
    }
  }
}

TEST(SurveyTest, TheFormSaysWhereEachKindOfWordBelongs) {
  // A country at level 3: out of its level under the usual form, where it
  // belongs under city,county,country,-.
  ModelBuilder b;
  b.place({"Boston", "Suffolk", "USA", ""}, 4).place({"Salem", "Essex", "USA", ""}, 2);
  auto level_findings = [](const SurveyResult& result) {
    return std::count_if(result.findings.begin(), result.findings.end(),
                         [](const Finding& f) { return f.cls == FindingClass::kWordLevel; });
  };
  // Shows that the same places do give findings about levels under the usual form; without it, the
  // 0 below could pass for a survey that finds nothing here.
  EXPECT_GT(level_findings(survey(b.model())), 0);
  SurveyOptions options;
  options.reference = &reference();
  // An empty text means the form was read. A failure ends the test here, before a survey with a
  // form that was not set as meant.
  ASSERT_EQ(parse_place_form("city,county,country,-", &options.form), "");
  const SurveyResult shaped = run_survey(b.model(), options);
  EXPECT_EQ(level_findings(shaped), 0);
  EXPECT_EQ(proposals(shaped), 0);
}

// One letter may as well be a different name as a slip, so even 9 places against 3 give a question
// and not a rename.
TEST(SurveyTest, WordsOneLetterApartAreAskedAboutNeverRenamed) {
  ModelBuilder b;
  b.place({"Wokingham", "Berkshire", "England", ""}, 9)
      .place({"Binfield", "Berkshsire", "England", ""}, 3)  // 3 times as common: asked
      .place({"Warton", "Lancashire", "England", ""}, 2)
      .place({"Wharton", "Lancashire", "England", ""}, 1)  // not 3 times: not asked
      .place({"Bolton", "Worcester", "Massachusetts", ""}, 1)
      .place({"Boston", "Suffolk", "Massachusetts", ""}, 6);  // other words above: not asked
  const SurveyResult result = survey(b.model());
  const auto berks = findings(result, FindingKind::kOneLetterApart, "Berkshsire", 2);
  ASSERT_EQ(berks.size(), 1u);
  EXPECT_FALSE(berks[0]->proposal);
  EXPECT_EQ(berks[0]->lines.size(), 1u);
  EXPECT_TRUE(findings(result, FindingKind::kOneLetterApart, "Wharton", 1).empty());
  // Boston is 6 times as common as Bolton and in the same state, but their counties differ, and
  // that alone keeps the pair from being asked about.
  EXPECT_TRUE(findings(result, FindingKind::kOneLetterApart, "Bolton", 1).empty());
  EXPECT_EQ(proposals(result), 0);
}

// Each case has three Boston places without a county, which the check of `places` counts on. The
// first case alone is a proposal; the others each add or take away one thing that makes the county
// doubtful.
TEST(SurveyTest, AMissingCountyIsFilledOnlyOnFirmEvidence) {
  struct Case {
    const char* name;
    std::vector<std::pair<Levels, int>> places;
    FindingKind kind;
    Doubt doubt;
  };
  const Case cases[] = {
      {"one county, twice",
       {{{"Boston", "Suffolk", "Massachusetts", "USA"}, 2},
        {{"Boston", "", "Massachusetts", "USA"}, 3}},
       FindingKind::kFillCounty,
       Doubt::kNone},
      {"several counties",
       {{{"Boston", "Suffolk", "Massachusetts", "USA"}, 2},
        {{"Boston", "Middlesex", "Massachusetts", "USA"}, 1},
        {{"Boston", "", "Massachusetts", "USA"}, 3}},
       FindingKind::kSeveralCounties,
       Doubt::kNone},
      {"one place only",
       {{{"Boston", "Suffolk", "Massachusetts", "USA"}, 1},
        {{"Boston", "", "Massachusetts", "USA"}, 3}},
       FindingKind::kCountyUncertain,
       Doubt::kFewPlaces},
      {"the city's name",
       {{{"Boston", "Boston", "Massachusetts", "USA"}, 2},
        {{"Boston", "", "Massachusetts", "USA"}, 3}},
       FindingKind::kCountyUncertain,
       Doubt::kSameName},
      {"the city is a county",
       {{{"Boston", "Suffolk", "Massachusetts", "USA"}, 2},
        {{"Chelsea", "Boston", "Massachusetts", "USA"}, 1},
        {{"Boston", "", "Massachusetts", "USA"}, 3}},
       FindingKind::kCountyUncertain,
       Doubt::kCityIsCounty},
      {"the city stands with several counties in another state",
       {{{"Boston", "Suffolk", "Massachusetts", "USA"}, 2},
        {{"Boston", "Erie", "Ohio", "USA"}, 1},
        {{"Boston", "Summit", "Ohio", "USA"}, 1},
        {{"Boston", "", "Massachusetts", "USA"}, 3}},
       FindingKind::kCountyUncertain,
       Doubt::kCityOfSeveral},
  };
  for (const Case& c : cases) {
    ModelBuilder b;
    for (const auto& [levels, times] : c.places) b.place(levels, times);
    const SurveyResult result = survey(b.model());
    const auto found = findings(result, c.kind, "", 2);
    // A failure here ends the test, later cases included, because the lines after it read the
    // first finding.
    ASSERT_GE(found.size(), 1u) << c.name;
    const Finding& f = *found.front();
    EXPECT_EQ(f.city, "Boston") << c.name;
    EXPECT_EQ(f.state, "Massachusetts") << c.name;
    EXPECT_EQ(f.doubt, c.doubt) << c.name;
    EXPECT_EQ(f.proposal, c.kind == FindingKind::kFillCounty) << c.name;
    EXPECT_EQ(f.places, 3) << c.name;
    if (f.proposal) {
      EXPECT_EQ(f.lines.front().county, "Suffolk");
      // Index 2 is the first place without a county, after the two with Suffolk. This holds for
      // the first case, the only one to reach this line.
      EXPECT_EQ(planned(result, 2), "Boston,Suffolk,Massachusetts,USA");
    }
  }
  // A state the survey cannot tell for one: no finding at all.
  ModelBuilder b;
  b.place({"Boston", "Suffolk", "Massachusetts", "USA"}, 2)
      .place({"Boston", "", "Massachusetts", "USA"}, 3);
  EXPECT_TRUE(findings(survey(b.model(), false), FindingKind::kFillCounty, "", 2).empty());
}

// Checks two degrees of caution: a damaged name tree rules out every proposal, while a word led by
// a blank rules out moves but leaves a county to be filled in.
TEST(SurveyTest, ANameFileItCannotTrustTurnsEveryProposalIntoAQuestion) {
  ModelBuilder b;
  b.place({"Boston", "Suffolk", "Massachusetts", "USA"}, 6)
      .place({"Salem", "Massachusetts", "USA", ""}, 3)
      .place({"Boston", "", "Massachusetts", "USA"}, 2);
  b.word("Unused");
  // A copy, so the builder's model keeps its sound tree for the second half of the test.
  SurveyModel damaged = b.model();
  damaged.name_tree_sound = false;
  const SurveyResult asked = survey(damaged);
  EXPECT_EQ(proposals(asked), 0);
  EXPECT_EQ(findings(asked, FindingKind::kTreeDamaged, "", 0).size(), 1u);
  EXPECT_EQ(findings(asked, FindingKind::kMove, "USA", 3).size(), 1u);  // as a question
  const auto unused = findings(asked, FindingKind::kUnusedWords, "Unused", 0);
  ASSERT_EQ(unused.size(), 1u);
  // No place holds "Unused"; the count here is of words, not of places.
  EXPECT_EQ(unused[0]->places, 1);

  // A word that begins with a blank, which the lookup of a word to move
  // passes over: no move, but the county all the same.
  SurveyModel blank_led = b.model();
  blank_led.words.push_back(" Boston");
  // The list holds far fewer than 99 words, so this number lies past its end. It replaces USA in
  // the last Boston place, one of the two without a county.
  blank_led.places.back().levels[3] = 99;  // a level that names no word
  const SurveyResult moved = survey(blank_led);
  EXPECT_EQ(proposals(moved), 1);
  // Proposals stand ahead of questions in the findings, so the fill comes first although the moves
  // are still asked about.
  EXPECT_EQ(moved.findings.front().kind, FindingKind::kFillCounty);
  EXPECT_EQ(findings(moved, FindingKind::kBlankLedWords, " Boston", 0).size(), 1u);
  const auto without_word = findings(moved, FindingKind::kLevelsWithoutWord, "", 0);
  ASSERT_EQ(without_word.size(), 1u);
  EXPECT_EQ(without_word[0]->places, 1);
}

}  // namespace
}  // namespace plaxel
