/*
 * Compares whole lines from the request functions, and single words from quoted_word(), with the
 * exact text expected. Most tests change one request step by step, so each expectation depends on
 * the fields set before it.
 */
#include "flow/request_line.h"

#include <gtest/gtest.h>

namespace plaxel {
namespace {

TEST(RequestLineTest, AMoveShowsLevelsPairsAsTypedAndTheEventsLeftOut) {
  MoveRequest request;
  request.from_level = 3;
  request.to_level = 4;
  request.pairs[0] = {"USA", "USA"};
  request.pairs[1] = {"New York", "NY"};
  request.pairs[2] = {"M\x81nchen", "  Munich"};  // code page 437 u-umlaut; leading blanks kept
  request.pair_count = 3;
  EXPECT_EQ(move_request_line(request),
            "move 3,4 USA,USA \"New York,NY\" \"M\xc3\xbc"
            "nchen,  Munich\"");
  // The second and third pairs stay filled in, so this also shows that the count decides what is
  // written.
  request.pair_count = 1;
  request.exclusions.birth = true;
  request.exclusions.burial = true;
  EXPECT_EQ(move_request_line(request), "move 3,4 USA,USA --exclude BIRT,BURI");
}

TEST(RequestLineTest, ACountyShowsItsWordsLevelAndPolicy) {
  CountyRequest request;
  request.city_word = "Boston";
  request.county_word = "Suffolk Co.";
  request.state_word = "Massachusetts";
  request.county_level = 3;
  const struct {
    OverwritePolicy policy;
    const char* name;
  } policies[] = {{OverwritePolicy::kBypass, "bypass"},
                  {OverwritePolicy::kOverwrite, "overwrite"},
                  {OverwritePolicy::kQuery, "ask"}};
  for (const auto& p : policies) {
    request.policy = p.policy;
    EXPECT_EQ(
        county_request_line(request),
        std::string("county Boston \"Suffolk Co.\" Massachusetts --level 3 --policy ") + p.name);
  }
}

// A word that starts with a dash would read as an option: the options go
// first and "--" before the words, and only then.
TEST(RequestLineTest, WordsThatStartWithADashComeAfterTwoDashes) {
  MoveRequest move;
  move.from_level = 3;
  move.to_level = 4;
  move.pairs[0] = {"USA", "USA"};
  move.pairs[1] = {"-US", "-US-"};
  move.pair_count = 2;
  // With no options to move, the "--" is still needed before the operands.
  EXPECT_EQ(move_request_line(move), "move -- 3,4 USA,USA -US,-US-");
  move.exclusions.christening = true;
  EXPECT_EQ(move_request_line(move), "move --exclude CHR -- 3,4 USA,USA -US,-US-");
  move.pairs[1] = {"US", "-US-"};  // the dash inside the word
  EXPECT_EQ(move_request_line(move), "move 3,4 USA,USA US,-US- --exclude CHR");
  // The empty first word leaves the comma in front, so the operand does not start with a dash and
  // the options stay last.
  move.pairs[1] = {"", "-"};  // ",-"
  EXPECT_EQ(move_request_line(move), "move 3,4 USA,USA ,- --exclude CHR");

  CountyRequest county;
  county.city_word = "Boston";
  county.county_word = "-";  // a dash alone is a word
  county.state_word = "--level";
  county.county_level = 2;
  county.policy = OverwritePolicy::kQuery;
  EXPECT_EQ(county_request_line(county), "county --level 2 --policy ask -- Boston - --level");
  // With "--level" gone, the lone "-" is the one dash word left, and it does not bring the options
  // forward.
  county.state_word = "MA";
  EXPECT_EQ(county_request_line(county), "county Boston - MA --level 2 --policy ask");
  // Needs both treatments: quotes for the blank, and "--" because quotes do not hide the dash.
  county.city_word = "-New York";
  EXPECT_EQ(county_request_line(county), "county --level 2 --policy ask -- \"-New York\" - MA");
}

TEST(RequestLineTest, WordsAreQuotedAsTheShellReadsThem) {
  // The expected texts carry C++ escapes on top of the shell's: a\b$c`d should come out as
  // "a\\b\$c\`d". The apostrophe and # call for quotes but get no backslash inside them.
  const struct {
    const char* word;
    const char* quoted;
  } cases[] = {
      {"USA", "USA"},
      {"St.Louis,MO", "St.Louis,MO"},
      {"", "\"\""},
      {"New York", "\"New York\""},
      {"say \"hi\"", "\"say \\\"hi\\\"\""},
      {"a\\b$c`d", "\"a\\\\b\\$c\\`d\""},
      {"it's", "\"it's\""},
      {"#1", "\"#1\""},
  };
  // The word is streamed so that a failure names its case.
  for (const auto& c : cases) EXPECT_EQ(quoted_word(c.word), c.quoted) << c.word;
}

}  // namespace
}  // namespace plaxel
