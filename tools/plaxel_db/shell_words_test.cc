/*
 * Checks split_shell_words against two tables, one of lines with the words they give and one of
 * lines with the mistake they return; a failing row prints its line.
 */
#include "tools/plaxel_db/shell_words.h"

#include <gtest/gtest.h>

namespace plaxel {
namespace {

using Words = std::vector<std::string>;

TEST(ShellWordsTest, LinesSplitAsTheShellSplitsThem) {
  struct Case {
    const char* line;
    Words words;
  } cases[] = {
      {"move 3,4 USA,USA", {"move", "3,4", "USA,USA"}},
      {"  county\tBoston  Suffolk Massachusetts --level 2  ",
       {"county", "Boston", "Suffolk", "Massachusetts", "--level", "2"}},
      {"move 1,1 \"New York,New  York\"", {"move", "1,1", "New York,New  York"}},
      {"move 1,1 New\\ York,NY", {"move", "1,1", "New York,NY"}},
      {"move 1,1 'Saint \"Paul\",St. Paul'", {"move", "1,1", "Saint \"Paul\",St. Paul"}},
      {"a\"b c\"'d e'f", {"ab cd ef"}},
      // Inside double quotes a backslash escapes only $ ` " and itself.
      {"\"a\\\"b\\\\c\\d\\$\"", {"a\"b\\c\\d$"}},
      {"\"\" x ''", {"", "x", ""}},
      {"# a comment", {}},
      {"   # indented comment", {}},
      {"move 3,4 USA,USA # why", {"move", "3,4", "USA,USA"}},
      // A # inside a word, quoted or escaped, is a character.
      {"a#b \"#c\" \\#d", {"a#b", "#c", "#d"}},
      {"", {}},
      {"x\r", {"x"}},
      {"$HOME `ls` * ~", {"$HOME", "`ls`", "*", "~"}},
  };
  for (const Case& c : cases) {
    // Starting with a word in the vector shows that the call clears it: the rows that expect no
    // words would fail if "left over" stayed.
    Words words = {"left over"};
    EXPECT_EQ(split_shell_words(c.line, &words), "") << c.line;
    EXPECT_EQ(words, c.words) << c.line;
  }
}

// The mistakes are compared as whole texts, so a change of wording must be made here too. In the
// second row the last quote is escaped and so closes nothing. The words are not compared, as they
// are incomplete after a mistake.
TEST(ShellWordsTest, AnOpenQuoteOrATrailingBackslashIsNamed) {
  struct Case {
    const char* line;
    const char* mistake;
  } cases[] = {
      {"move 1,1 \"New York,NY", "a double quote is not closed"},
      {"move 1,1 \"New York\\\",NY", "a double quote is not closed"},
      {"move 1,1 'New York,NY", "a single quote is not closed"},
      {"move 1,1 New,York\\", "a backslash ends the line"},
  };
  for (const Case& c : cases) {
    Words words;
    EXPECT_EQ(split_shell_words(c.line, &words), c.mistake) << c.line;
  }
}

}  // namespace
}  // namespace plaxel
