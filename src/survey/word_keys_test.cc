/*
 * Checks the word keys by tables of cases: which spellings fall together, which names count as a
 * county's, which words look like codes. The hash tests build on each other: one shows that a
 * deletion hash equals the hash of the shortened key, the other that pairs one letter apart
 * therefore meet in at least one hash. Each table's message prints the texts of the case that
 * failed.
 */
#include "survey/word_keys.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace plaxel {
namespace {

// Case is folded as well as punctuation dropped, so "Va." and "VA" agree, while "Ma?" keeps its
// mark and becomes "MA?".
TEST(WordKeysTest, SpellingKeysSetBlanksAndPunctuationAsideButNotMarksOfDoubt) {
  struct Case {
    const char* a;
    const char* b;
    bool same;
  };
  const Case cases[] = {
      {"U.S.A.", "USA", true},
      {"St. Louis", "St Louis", true},
      {"Leicester-House", "Leicester House", true},
      {"Bridge's Creek", "Bridges Creek", true},
      {"\"Whitehaven\"", "whitehaven", true},
      {"Va.", "VA", true},
      {"Ma?", "MA", false},  // the genealogist was unsure
      {"Kent (now)", "Kent", false},
      {"Saint Louis", "St Louis", false},
      {"Eng", "England", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(spelling_key(c.a) == spelling_key(c.b), c.same) << c.a << " / " << c.b;
}

// The cut forms " COUNT" and " COUN" count only in a text of exactly 16 characters, so "Ab Count",
// with 8, gives nothing. " Co" counts at any length. "County" has no blank before it, " County"
// leaves no name once the suffix is gone, and "County Wexford" has the word at the wrong end.
TEST(WordKeysTest, ACountysNameWithAndWithoutItsWord) {
  struct Case {
    const char* text;
    const char* key;  // nullptr: no county's name
  };
  const Case cases[] = {
      {"Suffolk County", "SUFFOLK"},
      {"Suffolk Co.", "SUFFOLK"},
      {"Lancaster Co", "LANCASTER"},
      {"St. Marys Co.", "STMARYS"},
      {"Barnstable Count", "BARNSTABLE"},  // 16 characters: cut where a word ends
      {"Los Angeles Coun", "LOSANGELES"},
      {"Santa Barbara Co", "SANTABARBARA"},
      {"Ab Count", nullptr},  // short: "Count" is a word of its own
      {"County", nullptr},
      {" County", nullptr},
      {"Suffolk", nullptr},
      {"County Wexford", nullptr},
      {"Cork", nullptr},
  };
  for (const Case& c : cases) {
    std::optional<std::string> key = county_name_key(c.text);
    if (c.key == nullptr) {
      EXPECT_FALSE(key) << c.text << ": " << key.value_or("");
    } else {
      // Must be an ASSERT: the next line dereferences the key, which would be undefined on an
      // empty optional.
      ASSERT_TRUE(key) << c.text;
      EXPECT_EQ(*key, c.key) << c.text;
    }
  }
}

// The whole key's hash comes first, so leaving out character i gives hashes[i + 1]: for
// "BERKSHIRE", hashes[1] must be the hash of "ERKSHIRE".
TEST(WordKeysTest, ADeletionHashIsTheHashOfTheShorterKey) {
  auto hashes_of = [](const std::string& key) {
    std::vector<std::uint64_t> hashes;
    deletion_hashes(key, &hashes);
    return hashes;
  };
  const std::string key = "BERKSHIRE";
  const std::vector<std::uint64_t> hashes = hashes_of(key);
  ASSERT_EQ(hashes.size(), key.size() + 1);
  for (std::size_t i = 0; i < key.size(); ++i) {
    const std::string shorter = key.substr(0, i) + key.substr(i + 1);
    EXPECT_EQ(hashes[i + 1], hashes_of(shorter).front()) << shorter;
  }
  // Order must count: a plain sum of the letters would pass the loop above and still give "AB" and
  // "BA" one hash.
  EXPECT_NE(hashes_of("AB").front(), hashes_of("BA").front());
}

// Only letters are counted, so the stops in "U.S.A." do no harm and "22209" fails with none.
TEST(WordKeysTest, CodesAreTwoOrThreeCapitals) {
  EXPECT_TRUE(written_as_code("VA"));
  EXPECT_TRUE(written_as_code("USA"));
  EXPECT_TRUE(written_as_code("U.S.A."));
  EXPECT_FALSE(written_as_code("Va."));
  EXPECT_FALSE(written_as_code("Eng"));
  EXPECT_FALSE(written_as_code("ENGLAND"));
  EXPECT_FALSE(written_as_code("A"));
  EXPECT_FALSE(written_as_code("22209"));
}

// "ABCDEF" and "BADCFE" differ by three swaps, where one is the limit.
TEST(WordKeysTest, OneLetterApartAndTheKeysThatFindIt) {
  struct Case {
    const char* a;
    const char* b;
    bool apart;
  };
  const Case cases[] = {
      {"BERKSHSIRE", "BERKSHIRE", true},         // one added
      {"WORKINGHAM", "WOKINGHAM", true},         // one added
      {"OVERSLY", "OVERSLEY", true},             // one left out
      {"GOWTHORPE", "GAWTHORPE", true},          // one changed
      {"SCRIVESLBY", "SCRIVELSBY", true},        // two swapped
      {"BERKSHIRE", "BERKSHIRE", false},         // the same
      {"HERTFORDSHIRE", "HEREFORDSHIRE", true},  // one changed: two counties all the same
      {"ABERDEEN", "ABERDARE", false},
      {"LANCASTER", "LANCASHIRE", false},
      {"ABCDEF", "BADCFE", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(one_letter_apart(c.a, c.b), c.apart) << c.a << " / " << c.b;
    // Asked both ways round, because one_letter_apart exchanges its arguments when the first is
    // shorter.
    EXPECT_EQ(one_letter_apart(c.b, c.a), c.apart) << c.b << " / " << c.a;
    // The promise runs one way: "ABC" and "BCD" share the hash of "BC" without being one letter
    // apart, so nothing is asked of the other pairs.
    if (!c.apart || std::string(c.a) == c.b) continue;
    // Such a pair always shares a hash: what lets the survey find it by
    // sorting the hashes.
    std::vector<std::uint64_t> a, b;
    deletion_hashes(c.a, &a);
    deletion_hashes(c.b, &b);
    // "SCRIVESLBY" and "SCRIVELSBY", for one, meet in "SCRIVELBY", each having left out the S of
    // its swapped pair.
    const bool meet = std::any_of(a.begin(), a.end(), [&](std::uint64_t h) {
      return std::find(b.begin(), b.end(), h) != b.end();
    });
    EXPECT_TRUE(meet) << c.a << " / " << c.b;
  }
}

}  // namespace
}  // namespace plaxel
