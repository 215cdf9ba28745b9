#include "platform/name_case.h"

#include <gtest/gtest.h>

namespace plaxel {
namespace {

TEST(NameCaseTest, LettersOfAsciiAndLatinOneFoldAndNothingElseChanges) {
  struct Case {
    const char* name;
    const char* folded;
  } cases[] = {
      {"INDIV2.DAT", "indiv2.dat"},
      {"GÉNÉALOGIE", "généalogie"},
      {"ÀÁÂÃÄÅÆÇÈÉÊËÌÍÎÏÐÑÒÓÔÕÖØÙÚÛÜÝÞ", "àáâãäåæçèéêëìíîïðñòóôõöøùúûüýþ"},
      {"àéß×÷ÿ", "àéß×÷ÿ"},  // lower case already, or no case at all
      {"Ÿ", "ÿ"},
      {"ΣΓ Œ", "ΣΓ Œ"},  // beyond Latin-1: left as it is
      {"\xC3", "\xC3"},  // a sequence cut short
      {"A\xFF\x80Z", "a\xFF\x80z"},
      {"@[`{", "@[`{"},  // beside A-Z and a-z
  };
  for (const Case& c : cases) EXPECT_EQ(fold_case(c.name), c.folded) << c.name;
}

}  // namespace
}  // namespace plaxel
