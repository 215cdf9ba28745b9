#include "tools/plaxel_db/repair_request.h"

#include <gtest/gtest.h>

namespace plaxel {
namespace {

using Words = std::vector<std::string>;

RepairRequest parsed(const char* command, const Words& words) {
  RepairRequest request;
  EXPECT_EQ(parse_repair_request(command, words, &request), "") << words[0];
  return request;
}

TEST(RepairRequestTest, PairsSplitAsTheDialogueSplitsATypedLine) {
  RepairRequest r = parsed("move", {"3,4", "USA,USA", "  Salt Lake, Salt Lake City Co.,X",
                                    ",Nowhere", "a,b,c", "Z\xc3\xbcrich,Z\xc3\xbcrich",
                                    // e and a combining acute: e acute, byte 0x82
                                    "Cafe\xcc\x81,Caf\xc3\xa9"});
  EXPECT_EQ(r.kind, RepairRequest::Kind::kMove);
  EXPECT_EQ(r.from_level, 3);
  EXPECT_EQ(r.to_level, 4);
  ASSERT_EQ(r.pairs.size(), 6u);
  EXPECT_EQ(r.pairs[0].from_word, "USA");
  EXPECT_EQ(r.pairs[0].to_word, "USA");
  // Leading blanks kept on both sides; the word to enter cut to 16.
  EXPECT_EQ(r.pairs[1].from_word, "  Salt Lake");
  EXPECT_EQ(r.pairs[1].to_word, " Salt Lake City ");
  EXPECT_EQ(r.pairs[2].from_word, "");
  EXPECT_EQ(r.pairs[2].to_word, "Nowhere");
  // The first comma splits; the rest belongs to the word to enter.
  EXPECT_EQ(r.pairs[3].from_word, "a");
  EXPECT_EQ(r.pairs[3].to_word, "b,c");
  // Held in code page 437: u with diaeresis is byte 0x81.
  EXPECT_EQ(r.pairs[4].from_word, "Z\x81rich");
  EXPECT_EQ(r.pairs[4].to_word, "Z\x81rich");
  EXPECT_EQ(r.pairs[5].from_word, "Caf\x82");
  EXPECT_EQ(r.pairs[5].to_word, "Caf\x82");
  EXPECT_FALSE(r.exclusions.birth || r.exclusions.christening || r.exclusions.death ||
               r.exclusions.burial);
}

TEST(RepairRequestTest, OptionsStandAnywhereAfterTheCommand) {
  RepairRequest m = parsed("move", {"--exclude", "buri,BIRT", "2,2", "A,B"});
  EXPECT_TRUE(m.exclusions.birth);
  EXPECT_FALSE(m.exclusions.christening);
  EXPECT_FALSE(m.exclusions.death);
  EXPECT_TRUE(m.exclusions.burial);
  // After "--" a word that starts with a dash is a pair.
  RepairRequest dash = parsed("move", {"1,1", "--", "-A,B"});
  ASSERT_EQ(dash.pairs.size(), 1u);
  EXPECT_EQ(dash.pairs[0].from_word, "-A");

  RepairRequest c = parsed("county", {"Boston", "--level", "3", "A very long county name",
                                      "Massachusetts", "--policy", "ask"});
  EXPECT_EQ(c.kind, RepairRequest::Kind::kCounty);
  EXPECT_EQ(c.county.city_word, "Boston");
  EXPECT_EQ(c.county.county_word, "A very long coun");
  EXPECT_EQ(c.county.state_word, "Massachusetts");
  EXPECT_EQ(c.county.county_level, 3);
  EXPECT_EQ(c.county.policy, OverwritePolicy::kQuery);
  struct Policy {
    const char* word;
    OverwritePolicy policy;
  } policies[] = {{"bypass", OverwritePolicy::kBypass},
                  {"overwrite", OverwritePolicy::kOverwrite},
                  {"ask", OverwritePolicy::kQuery}};
  for (const Policy& p : policies) {
    EXPECT_EQ(parsed("county", {"a", "b", "c", "--level", "2", "--policy", p.word}).county.policy,
              p.policy);
  }
  EXPECT_EQ(parsed("county", {"a", "b", "c", "--level", "2"}).county.policy,
            OverwritePolicy::kBypass);
}

TEST(RepairRequestTest, MistakesAreNamedInOneLine) {
  struct Case {
    const char* command;
    Words words;
    const char* mistake;
  } cases[] = {
      {"move", {"3,4"}, "move takes the levels FROM,TO and at least one pair"},
      {"move", {"3,5", "A,B"}, "levels \"3,5\": give two levels from 1 to 4, as 3,4"},
      {"move", {"0,1", "A,B"}, "levels \"0,1\": give two levels from 1 to 4, as 3,4"},
      {"move", {"3", "A,B"}, "levels \"3\": give two levels from 1 to 4, as 3,4"},
      {"move", {"3,4,", "A,B"}, "levels \"3,4,\": give two levels from 1 to 4, as 3,4"},
      {"move", {"3,4", "USA"}, "pair \"USA\" has no comma: give \"word to move,word to enter\""},
      {"move",
       {"3,4", "A,B", "--exclude", "BIRT,MARR"},
       "--exclude: unknown event \"MARR\" (BIRT, CHR, DEAT or BURI)"},
      {"move",
       {"3,4", "A,B", "--exclude", ""},
       "--exclude: unknown event \"\" (BIRT, CHR, DEAT or BURI)"},
      {"move", {"3,4", "A,B", "--exclude"}, "--exclude needs a value"},
      {"move", {"3,4", "A,B", "--exclude", "BIRT", "--exclude", "CHR"}, "--exclude is given twice"},
      {"move", {"3,4", "A,B", "--level", "2"}, "unknown option --level for move"},
      {"move",
       {"3,4", "A,\xe2\x82\xac"},
       "\"A,\xe2\x82\xac\": the character \"\xe2\x82\xac\" has no form in code page 437, the "
       "character set of the database"},
      {"move", {"3,4", "A,\xc3"}, "\"A,\xc3\": not UTF-8 text"},
      {"move", {"3,4", "A,\xc0\xa0"}, "\"A,\xc0\xa0\": not UTF-8 text"},
      {"move", {"3,4", "A,B\tC"}, "\"A,B\tC\": holds a control character"},
      // x has no accented form in the code page; a mark alone has none.
      {"move",
       {"3,4", "A,x\xcc\x81"},
       "\"A,x\xcc\x81\": the character \"\xcc\x81\" has no form in code page 437, the "
       "character set of the database"},
      {"county",
       {"Boston", "Suffolk", "Massachusetts"},
       "county takes CITY COUNTY STATE and --level 2 or 3"},
      {"county",
       {"Boston", "Suffolk", "--level", "2"},
       "county takes CITY COUNTY STATE and --level 2 or 3"},
      {"county",
       {"a", "b", "c", "d", "--level", "2"},
       "county takes CITY COUNTY STATE and --level 2 or 3"},
      {"county", {"a", "b", "c", "--level", "4"}, "--level \"4\": the county is at level 2 or 3"},
      {"county",
       {"a", "b", "c", "--level", "2", "--policy", "query"},
       "--policy \"query\": give bypass, overwrite or ask"},
      {"county",
       {"a", "b", "c", "--level", "2", "--exclude", "BIRT"},
       "unknown option --exclude for county"},
  };
  for (const Case& c : cases) {
    RepairRequest request;
    EXPECT_EQ(parse_repair_request(c.command, c.words, &request), c.mistake) << c.mistake;
  }
}

}  // namespace
}  // namespace plaxel
