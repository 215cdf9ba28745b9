#include "tools/plaxel_db/repair_request.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>

#include "database/record_layout.h"
#include "testing/test_random.h"

namespace plaxel {
namespace {

using Words = std::vector<std::string>;

RepairRequest parsed(const char* command, const Words& words) {
  RepairRequest request;
  EXPECT_EQ(parse_repair_request(command, words, &request), "") << words[0];
  return request;
}

// A request as the programs write it in one line (the undo log, history),
// split as a repair list's line is split and parsed back: the same request,
// whatever its words hold.
class RequestLineRoundTrip {
 public:
  explicit RequestLineRoundTrip(std::uint64_t seed) : random_(seed) {}

  // A word of up to `most` characters in code page 437, `comma` telling
  // whether it may hold one: letters, what the shell or a line's comment
  // makes something of, the code page's other characters, and words that
  // start with a dash or are options whole.
  std::string word(long most, bool comma) {
    static constexpr std::string_view kShell = " \"'\\$`#*~;|&()<>!{}=,";
    static constexpr int kWeights[] = {4, 2, 2, 1, 1};
    std::string w;
    const long length = random_.between(0, most);
    for (long i = 0; i < length; ++i) {
      char c = 'a';
      switch (random_.weighted(kWeights)) {
        case 0:
          c = static_cast<char>(random_.one_in(2) ? random_.between('a', 'z')
                                                  : random_.between('A', 'Z'));
          break;
        case 1:
          c = kShell[random_.below(kShell.size())];
          break;
        case 2:
          c = static_cast<char>(random_.between(0x80, 0xFF));
          break;
        case 3:
          c = static_cast<char>(random_.between(0x20, 0x7E));
          break;
        default:  // the code page's pictures in place of control characters
          c = static_cast<char>(random_.one_in(8) ? 0x7F : random_.between(0x01, 0x1F));
      }
      if (c == ',' && !comma) c = '.';
      w.push_back(c);
    }
    if (random_.one_in(6)) w.insert(0, "-");
    if (random_.one_in(10)) {
      static constexpr const char* kOptions[] = {"--",        "-h",       "--help",    "--version",
                                                 "--level",   "--policy", "--exclude", "--dry-run",
                                                 "--no-undo", "-"};
      w = kOptions[random_.below(std::size(kOptions))];
    }
    if (static_cast<long>(w.size()) > most) w.resize(static_cast<std::size_t>(most));
    return w;
  }

  RepairRequest request() {
    RepairRequest r;
    if (random_.one_in(2)) {
      r.kind = RepairRequest::Kind::kMove;
      r.from_level = static_cast<int>(random_.between(1, 4));
      r.to_level = static_cast<int>(random_.between(1, 4));
      r.exclusions = {random_.one_in(3), random_.one_in(3), random_.one_in(3), random_.one_in(3)};
      const long pairs = random_.between(1, 12);
      for (long i = 0; i < pairs; ++i) {
        MovePair pair;
        pair.from_word = word(20, false);  // the first comma splits a pair
        pair.to_word = word(kMaxWordLength, true);
        r.pairs.push_back(pair);
      }
    } else {
      r.kind = RepairRequest::Kind::kCounty;
      r.county.city_word = word(20, true);
      r.county.county_word = word(kMaxWordLength, true);
      r.county.state_word = word(20, true);
      r.county.county_level = static_cast<int>(random_.between(2, 3));
      const OverwritePolicy policies[] = {OverwritePolicy::kBypass, OverwritePolicy::kOverwrite,
                                          OverwritePolicy::kQuery};
      r.county.policy = policies[random_.below(3)];
    }
    return r;
  }

 private:
  TestRandom random_;
};

bool same_request(const RepairRequest& a, const RepairRequest& b) {
  if (a.kind != b.kind) return false;
  if (a.kind == RepairRequest::Kind::kMove) {
    const EventExclusions &x = a.exclusions, &y = b.exclusions;
    if (a.from_level != b.from_level || a.to_level != b.to_level || x.birth != y.birth ||
        x.christening != y.christening || x.death != y.death || x.burial != y.burial ||
        a.pairs.size() != b.pairs.size())
      return false;
    for (std::size_t i = 0; i < a.pairs.size(); ++i) {
      if (a.pairs[i].from_word != b.pairs[i].from_word || a.pairs[i].to_word != b.pairs[i].to_word)
        return false;
    }
    return true;
  }
  const CountyRequest &c = a.county, &d = b.county;
  return c.city_word == d.city_word && c.county_word == d.county_word &&
         c.state_word == d.state_word && c.county_level == d.county_level && c.policy == d.policy;
}

// The line a request is recorded in (the undo log, history) reads back, as
// a line of apply's list, as the same request.
TEST(RepairRequestTest, EveryRequestLineParsesBackToItsRequest) {
  constexpr int kRequests = 20000;
  RequestLineRoundTrip random(20);
  int failed = 0;
  for (int i = 0; i < kRequests; ++i) {
    const RepairRequest request = random.request();
    const std::string line = repair_request_line(request);
    RepairRequest back;
    bool blank = false;
    std::string mistake = parse_repair_line(line, &back, &blank);
    if (mistake.empty() && (blank || !same_request(request, back))) mistake = "another request";
    if (!mistake.empty() && ++failed <= 5) ADD_FAILURE() << line << ": " << mistake;
  }
  EXPECT_EQ(failed, 0) << failed << " of " << kRequests << " requests did not come back";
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

// Levels in one form only, two digits from 1 to 4 and a comma, so that a
// blank or a sign that quoting let in is never taken for something else.
TEST(RepairRequestTest, LevelsAreTwoDigitsAndACommaAndNothingElse) {
  for (const char* levels : {"1,1", "1,4", "4,1", "3,4", "2,2"}) {
    RepairRequest request;
    EXPECT_EQ(parse_repair_request("move", Words{levels, "A,B"}, &request), "") << levels;
    EXPECT_EQ(request.from_level, levels[0] - '0');
    EXPECT_EQ(request.to_level, levels[2] - '0');
  }
  for (const char* levels : {"3,5", "0,1", "3", "3,4,", " 3,4", "3, 4", "3,4 ", "+3,4", "03,04",
                             "3,+4", "3;4", "34", "", ",", "3,4\t", "\xd9\xa3,4", "-3,4"}) {
    RepairRequest request;
    EXPECT_EQ(parse_repair_request("move", Words{"--", levels, "A,B"}, &request),
              "levels \"" + std::string(levels) +
                  "\": give FROM,TO as two digits from 1 to 4 and a comma, nothing else, as 3,4")
        << levels;
  }
}

}  // namespace
}  // namespace plaxel
