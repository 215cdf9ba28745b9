// SampleRandom: the seeded number sequence behind the generated databases.
//
// SplitMix64 with our own bounded draw and shuffle, because the standard
// library's distributions and std::shuffle may differ between library
// versions: the same seed must give the same files everywhere, byte for byte.
#ifndef PLAXEL_PLATFORM_SAMPLE_RANDOM_H_
#define PLAXEL_PLATFORM_SAMPLE_RANDOM_H_

#include <cstdint>
#include <utility>
#include <vector>

namespace plaxel {

class SampleRandom {
 public:
  explicit SampleRandom(std::uint64_t seed) : state_(seed) {}

  std::uint64_t next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }

  // A number from 0 to bound - 1, every one equally likely; bound > 0.
  std::uint64_t below(std::uint64_t bound) {
    // Draws under `threshold` would favour the low results; they are redrawn.
    const std::uint64_t threshold = (0 - bound) % bound;
    for (;;) {
      std::uint64_t r = next();
      if (r >= threshold) return r % bound;
    }
  }

  // A number from low to high, both included.
  long between(long low, long high) {
    return low + static_cast<long>(below(static_cast<std::uint64_t>(high - low) + 1));
  }

  // True in `percent` cases out of 100.
  bool chance(int percent) { return below(100) < static_cast<std::uint64_t>(percent); }

  // Fisher-Yates over the whole vector.
  template <class T>
  void shuffle(std::vector<T>& items) {
    for (std::size_t i = items.size(); i > 1; --i) {
      std::size_t j = static_cast<std::size_t>(below(i));
      std::swap(items[i - 1], items[j]);
    }
  }

 private:
  std::uint64_t state_;
};

}  // namespace plaxel

#endif  // PLAXEL_PLATFORM_SAMPLE_RANDOM_H_
