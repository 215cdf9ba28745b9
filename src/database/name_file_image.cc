#include "database/name_file_image.h"

#include <algorithm>
#include <numeric>
#include <stdexcept>

#include "database/name_tree.h"
#include "database/name_tree_rules.h"
#include "database/record_layout.h"

namespace plaxel {

NameFileImage::NameFileImage(std::span<const std::string> words) {
  record_of_.assign(words.size(), 0);
  if (words.empty()) return;

  std::vector<std::string> keys;
  keys.reserve(words.size());
  for (const std::string& word : words) {
    if (word.size() > static_cast<std::size_t>(kMaxWordLength))
      throw std::invalid_argument("word longer than 16 bytes: " + word);
    keys.push_back(normalised_name(word));
  }

  // Word order, earlier list entries first among equals. std::string compares
  // bytes as unsigned values with a prefix the lower, as the name tree does.
  std::vector<std::size_t> order(words.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return keys[a] < keys[b]; });

  // The first of each run of equal words is the one inserted; a distinct word
  // gets its record in order of first appearance in the list.
  std::vector<std::size_t> firsts;  // list index of each distinct word, in word order
  for (std::size_t k = 0; k < order.size(); ++k) {
    if (k == 0 || keys[order[k]] != keys[order[k - 1]]) firsts.push_back(order[k]);
    record_of_[order[k]] = static_cast<long>(firsts.back());  // list index for now
  }
  if (firsts.size() > static_cast<std::size_t>(kMaxNameNumber))
    throw std::invalid_argument("more distinct words than a name file holds");

  std::vector<std::size_t> by_time = firsts;
  std::sort(by_time.begin(), by_time.end());
  std::vector<long> record_at(words.size(), 0);  // list index of a first -> record
  for (std::size_t t = 0; t < by_time.size(); ++t) record_at[by_time[t]] = static_cast<long>(t) + 2;
  for (long& r : record_of_) r = record_at[static_cast<std::size_t>(r)];

  // Nodes in word order, each with the record (its insertion time) it got.
  // A later insertion never becomes an ancestor of an earlier one, so the
  // tree is the one with in-order = word order and every parent of lower
  // record than its children: built with a stack along the right spine.
  const std::size_t n = firsts.size();
  std::vector<long> left(n + 2, 0), right(n + 2, 0), parent(n + 2, 0);
  std::vector<long> spine;  // records on the current right spine, root first
  for (std::size_t index : firsts) {
    long r = record_at[index];
    long last_popped = 0;
    while (!spine.empty() && spine.back() > r) {
      last_popped = spine.back();
      spine.pop_back();
    }
    if (last_popped != 0) {
      left[r] = last_popped;
      parent[last_popped] = r;
    }
    if (!spine.empty()) {
      right[spine.back()] = r;
      parent[r] = spine.back();
    }
    spine.push_back(r);
  }

  depth_.assign(n, 0);
  for (long r = 2; r < static_cast<long>(n) + 2; ++r)  // parents come first
    depth_[static_cast<std::size_t>(r - 2)] =
        parent[r] == 0 ? 1 : depth_[static_cast<std::size_t>(parent[r] - 2)] + 1;

  bytes_.assign((n + 1) * kNameLength, 0);
  // Header: byte 1 stays 0, then the word count in decimal digits.
  write_header_count(std::span<std::uint8_t>(bytes_).first(kNameLength), static_cast<long>(n));
  for (long r = 2; r < static_cast<long>(n) + 2; ++r) {
    std::size_t base = static_cast<std::size_t>(r - 1) * kNameLength;
    const std::string& word = words[by_time[static_cast<std::size_t>(r - 2)]];
    // Links hold name numbers: the record number less one, 0 for none.
    store_uint16(bytes_, base + kLeftLink - 1,
                 static_cast<unsigned>(left[r] == 0 ? 0 : left[r] - 1));
    std::copy(word.begin(), word.end(), bytes_.begin() + static_cast<long>(base) + kNameText - 1);
    store_uint16(bytes_, base + kRightLink - 1,
                 static_cast<unsigned>(right[r] == 0 ? 0 : right[r] - 1));
  }
}

}  // namespace plaxel
