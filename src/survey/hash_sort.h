// sort_by_hash: the sort of the survey's many lists ordered by a hash
// first: hashes spread evenly, so the top bits alone all but sort them.
#ifndef PLAXEL_SURVEY_HASH_SORT_H_
#define PLAXEL_SURVEY_HASH_SORT_H_

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace plaxel {

// Sorts `items` by `less`, which orders them by `hash_of(item)` (64 bits)
// first: scattered into 256 buckets by the hash's top eight bits, each
// bucket into 256 more by the next eight (few buckets at a time keep the
// writes in the cache; a few thousand items take the first alone), and
// what little is left in each sorted by `less`. In time linear in their
// number where the hashes are spread evenly.
template <typename T, typename Hash, typename Less>
void sort_by_hash(std::vector<T>& items, Hash hash_of, Less less) {
  constexpr int kBits = 8;
  constexpr std::size_t kBuckets = std::size_t{1} << kBits;
  // A bucket's rest is sorted by insertion while it is small.
  constexpr std::size_t kInsertionMost = 32;
  using Starts = std::array<std::size_t, kBuckets + 1>;
  auto bucket_of = [&](const T& item, int shift) {
    return static_cast<std::size_t>(hash_of(item) >> shift) & (kBuckets - 1);
  };
  // Scatters from[0, count) into to[...] by the eight bits at `shift`;
  // *start gets where each bucket begins.
  auto scatter = [&](const T* from, std::size_t count, T* to, int shift, Starts* start) {
    start->fill(0);
    for (std::size_t i = 0; i < count; ++i) ++(*start)[bucket_of(from[i], shift) + 1];
    for (std::size_t b = 1; b <= kBuckets; ++b) (*start)[b] += (*start)[b - 1];
    Starts next = *start;
    for (std::size_t i = 0; i < count; ++i) to[next[bucket_of(from[i], shift)]++] = from[i];
  };
  // What is left in a bucket, sorted by insertion while it is small.
  auto finish = [&](T* first, T* last) {
    if (static_cast<std::size_t>(last - first) > kInsertionMost) {
      std::sort(first, last, less);
      return;
    }
    for (T* i = first + 1; i < last; ++i) {
      T item = *i;
      T* j = i;
      for (; j > first && less(item, *(j - 1)); --j) *j = *(j - 1);
      *j = item;
    }
  };
  if (items.size() <= kInsertionMost) {
    finish(items.data(), items.data() + items.size());
    return;
  }
  std::vector<T> scratch(items.size());
  Starts top, low;
  // Few items take one scatter: a second would cost more than it spares.
  if (items.size() <= kBuckets * kInsertionMost / 2) {
    scatter(items.data(), items.size(), scratch.data(), 64 - kBits, &top);
    for (std::size_t b = 0; b < kBuckets; ++b)
      finish(scratch.data() + top[b], scratch.data() + top[b + 1]);
    items.swap(scratch);
    return;
  }
  scatter(items.data(), items.size(), scratch.data(), 64 - kBits, &top);
  for (std::size_t b = 0; b < kBuckets; ++b) {
    T* bucket = items.data() + top[b];
    scatter(scratch.data() + top[b], top[b + 1] - top[b], bucket, 64 - 2 * kBits, &low);
    for (std::size_t l = 0; l < kBuckets; ++l) finish(bucket + low[l], bucket + low[l + 1]);
  }
}

}  // namespace plaxel

#endif  // PLAXEL_SURVEY_HASH_SORT_H_
