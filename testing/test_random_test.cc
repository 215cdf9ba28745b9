#include "testing/test_random.h"

#include <gtest/gtest.h>

#include <array>
#include <set>
#include <vector>

namespace plaxel {
namespace {

TEST(TestRandomTest, WeightedDrawsFollowTheWeightsAndNeverPickAWeightOfZero) {
  TestRandom random(11);
  const std::array<int, 5> weights = {0, 1, 3, 0, 4};
  std::array<long, 5> drawn{};
  constexpr long kDraws = 80000;
  for (long i = 0; i < kDraws; ++i) ++drawn[random.weighted(weights)];
  EXPECT_EQ(drawn[0], 0);
  EXPECT_EQ(drawn[3], 0);
  // 1, 3 and 4 eighths, each within a twentieth of its share.
  for (std::size_t i : {1u, 2u, 4u}) {
    const long expected = kDraws * weights[i] / 8;
    EXPECT_NEAR(drawn[i], expected, expected / 20) << "weight " << weights[i];
  }
}

TEST(TestRandomTest, DrawsStayInTheirRangesAndReachBothEnds) {
  TestRandom random(3);
  std::set<long> values;
  std::set<int> bytes;
  for (int i = 0; i < 20000; ++i) {
    const long v = random.between(-2, 2);
    ASSERT_GE(v, -2);
    ASSERT_LE(v, 2);
    values.insert(v);
    bytes.insert(random.byte());
  }
  EXPECT_EQ(values.size(), 5u);
  EXPECT_EQ(bytes.size(), 256u);
}

// The stream a seed names is fixed: these are its first draws on every
// standard library, which a distribution of the library would not promise.
TEST(TestRandomTest, ASeedGivesTheSameStreamEverywhere) {
  TestRandom random(20240611);
  const std::array<int, 3> weights = {5, 1, 2};
  std::vector<long> stream;
  for (int i = 0; i < 4; ++i) stream.push_back(random.between(20, 400));
  for (int i = 0; i < 4; ++i) stream.push_back(static_cast<long>(random.weighted(weights)));
  for (int i = 0; i < 4; ++i) stream.push_back(random.byte());
  EXPECT_EQ(stream, (std::vector<long>{327, 199, 127, 223, 0, 2, 2, 0, 106, 124, 234, 110}));
}

}  // namespace
}  // namespace plaxel
