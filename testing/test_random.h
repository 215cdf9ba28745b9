// TestRandom: the seeded random numbers of the tests: random fixture bytes,
// key streams, delays.
//
// The standard library's distributions (uniform_int_distribution,
// discrete_distribution and the rest) may turn the same engine output into
// different numbers on different libraries, so a seed would not name the
// same case everywhere. This draws through SampleRandom, whose generator and
// bounded draw are our own, and gives the same stream on every library.
#ifndef PLAXEL_TESTING_TEST_RANDOM_H_
#define PLAXEL_TESTING_TEST_RANDOM_H_

#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/sample_random.h"

namespace plaxel {

class TestRandom {
 public:
  explicit TestRandom(std::uint64_t seed) : random_(seed) {}

  // A number from 0 to bound - 1, every one equally likely; bound > 0.
  std::uint64_t below(std::uint64_t bound) { return random_.below(bound); }
  // A number from low to high, both included.
  long between(long low, long high) { return random_.between(low, high); }
  // Any byte value, every one equally likely.
  std::uint8_t byte() { return static_cast<std::uint8_t>(random_.below(256)); }
  // True once in `n` draws, on average.
  bool one_in(std::uint64_t n) { return random_.below(n) == 0; }

  // An index into `weights`, each drawn in proportion to its weight. The
  // weights are not negative and at least one is above 0.
  std::size_t weighted(std::span<const int> weights) {
    std::uint64_t total = 0;
    for (int w : weights) total += static_cast<std::uint64_t>(w);
    std::uint64_t draw = random_.below(total);
    for (std::size_t i = 0;; ++i) {
      const auto w = static_cast<std::uint64_t>(weights[i]);
      if (draw < w) return i;
      draw -= w;
    }
  }

 private:
  SampleRandom random_;
};

}  // namespace plaxel

#endif  // PLAXEL_TESTING_TEST_RANDOM_H_
