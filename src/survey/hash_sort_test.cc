#include "survey/hash_sort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <utility>
#include <vector>

namespace plaxel {
namespace {

using Item = std::pair<std::uint64_t, unsigned>;  // a hash and what it is of

// Every size takes its own way through: insertion alone, one scatter, two;
// hashes that share their top bits fill one bucket past insertion's reach;
// hashes that repeat must keep their ties in the order `less` gives.
TEST(SortByHashTest, SortsAsTheComparisonDoesWhateverTheHashesAre) {
  struct Case {
    const char* what;
    std::size_t size;
    std::uint64_t mask;  // the bits of a random hash kept
    unsigned repeats;    // times each hash comes
  };
  const Case cases[] = {
      {"none", 0, ~0ull, 1},
      {"a few", 7, ~0ull, 1},
      {"one scatter", 3000, ~0ull, 1},
      {"two scatters", 100000, ~0ull, 1},
      {"one top, many below", 5000, 0x0000FFFFFFFFFFFFull, 1},
      {"all alike", 2000, 0, 1},
      {"each thrice", 30000, ~0ull, 3},
  };
  std::mt19937_64 random(20261225);
  for (const Case& c : cases) {
    std::vector<Item> items;
    for (unsigned i = 0; items.size() < c.size; ++i) {
      const std::uint64_t hash = random() & c.mask;
      for (unsigned r = 0; r < c.repeats && items.size() < c.size; ++r)
        items.emplace_back(hash, static_cast<unsigned>(random() % 1000));
    }
    std::vector<Item> expected = items;
    std::sort(expected.begin(), expected.end());
    sort_by_hash(
        items, [](const Item& item) { return item.first; }, std::less<>());
    EXPECT_EQ(items, expected) << c.what;
  }
}

}  // namespace
}  // namespace plaxel
