// NameFileImage: the bytes of a NAME2.DAT built in memory.
//
// The image is exactly the file that an empty name file becomes when each
// word of a list, in list order, is searched for (NameTree::find, no blanks
// skipped) and, when not found, inserted where the search ended
// (NameTree::insert): the same records, links, texts and header. A word equal
// to an earlier one by the normalised comparison adds nothing and refers to
// the earlier one's record.
//
// Sequential insertion into an unbalanced tree gives the tree whose in-order
// is the word order and whose every parent was inserted before its children;
// the image builds that tree directly in O(n log n), so a sorted list (one
// long right spine, the deepest possible tree) costs no more than a shuffled
// one. The large benchmark databases rely on this.
#ifndef PLAXEL_DATABASE_NAME_FILE_IMAGE_H_
#define PLAXEL_DATABASE_NAME_FILE_IMAGE_H_

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace plaxel {

class NameFileImage {
 public:
  // Throws std::invalid_argument when a word is longer than 16 bytes or the
  // distinct words are more than a name file can hold (32767).
  explicit NameFileImage(std::span<const std::string> words);

  // The whole file: header record, then one 21-byte record per distinct word
  // in the order of first appearance. Empty when `words` was empty.
  const std::vector<std::uint8_t>& bytes() const { return bytes_; }

  long word_count() const { return static_cast<long>(depth_.size()); }

  // The record that holds words[index] (or the earlier word equal to it).
  long record_of(std::size_t index) const { return record_of_[index]; }

  // How many records a search compares on its way to `record` (the root
  // counts 1), that is its depth in the tree.
  long depth_of(long record) const { return depth_[static_cast<std::size_t>(record - 2)]; }

 private:
  std::vector<std::uint8_t> bytes_;
  std::vector<long> record_of_;
  std::vector<long> depth_;  // by record - 2
};

}  // namespace plaxel

#endif  // PLAXEL_DATABASE_NAME_FILE_IMAGE_H_
