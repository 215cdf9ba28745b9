#include "database/name_file_image.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "database/name_tree.h"
#include "database/record_file.h"
#include "database/record_layout.h"
#include "platform/native_file_system.h"
#include "testing/scoped_temp_dir.h"

namespace plaxel {
namespace {

constexpr int kStatement = 9000;

struct Built {
  std::string bytes;
  std::vector<long> records;  // the record each word ended up in
};

// Each word searched for and, when missing, inserted: the program's way.
Built built_with_name_tree(const std::vector<std::string>& words) {
  NativeFileSystem fs;
  ScopedTempDir dir;
  Built built;
  {
    RecordFile file;
    NameTree tree(file);
    tree.open(fs, dir.data_directory(), kNameFileName, kStatement);
    for (const std::string& word : words) {
      NameSearchResult where = tree.find(word, false, kStatement);
      built.records.push_back(where.found_record != 0 ? where.found_record
                                                      : tree.insert(word, where, kStatement));
    }
    file.close(kStatement);
  }
  built.bytes = dir.read(kNameFileName);
  return built;
}

struct Case {
  const char* name;
  std::vector<std::string> words;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class NameFileImageTest : public ::testing::TestWithParam<Case> {};

TEST_P(NameFileImageTest, SameBytesAndRecordsAsInsertingOneByOne) {
  const std::vector<std::string>& words = GetParam().words;
  NameFileImage image(words);
  Built expected = built_with_name_tree(words);
  EXPECT_EQ(std::string(image.bytes().begin(), image.bytes().end()), expected.bytes);
  for (std::size_t i = 0; i < words.size(); ++i)
    EXPECT_EQ(image.record_of(i), expected.records[i]) << words[i];
  EXPECT_EQ(image.word_count(),
            words.empty() ? 0 : static_cast<long>(expected.bytes.size() / kNameLength) - 1);
}

std::vector<std::string> many(int count, int stride) {
  std::vector<std::string> words;
  for (int i = 0; i < count; ++i) words.push_back("W" + std::to_string((i * stride) % count));
  return words;
}

INSTANTIATE_TEST_SUITE_P(
    Lists, NameFileImageTest,
    ::testing::Values(
        Case{"Empty", {}}, Case{"One", {"Boston"}},
        // Equal by the normalised comparison: only the first spelling is stored.
        Case{"LetterCase", {"Clark", "CLARK", "clark", "Adams", "ADAMS"}},
        Case{"Prefixes", {"Clarke", "Clark", "Clar", "Clarkes", "C"}},
        // ~ equals ^, { equals [, byte 128 equals the grave accent; 129 and up
        // sort above the letters.
        Case{"FoldedBytes", {"a~", "A^", "b{", "B[", "c\x80", "C`", "\x81z", "\x9a", "zz"}},
        Case{"EmptyWordAndBlanks", {"M", "", " M", "M ", ""}},
        Case{"Sorted", {"A", "B", "C", "D", "E", "F", "G", "H"}},
        Case{"Reversed", {"H", "G", "F", "E", "D", "C", "B", "A"}},
        Case{"Interleaved", many(300, 37)},
        Case{"SixteenBytes", {"Independent Citi", "District of Colu", "Barnstable Count"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(NameFileImageDepthTest, DepthIsTheLengthOfTheSearchPath) {
  // Inserted in this order: D at the root, B and F below it, then A C E G.
  NameFileImage balanced(std::vector<std::string>{"D", "B", "F", "A", "C", "E", "G"});
  EXPECT_EQ(balanced.depth_of(2), 1);
  EXPECT_EQ(balanced.depth_of(3), 2);
  EXPECT_EQ(balanced.depth_of(8), 3);
  NameFileImage chain(std::vector<std::string>{"A", "B", "C", "D"});
  for (long record = 2; record <= 5; ++record) EXPECT_EQ(chain.depth_of(record), record - 1);
}

TEST(NameFileImageLimitsTest, RefusesWhatNoNameFileHolds) {
  EXPECT_THROW(NameFileImage(std::vector<std::string>{"Seventeen letters"}), std::invalid_argument);
  std::vector<std::string> too_many;
  for (int i = 0; i <= kMaxNameNumber; ++i) too_many.push_back(std::to_string(i));
  EXPECT_THROW(NameFileImage{too_many}, std::invalid_argument);
  too_many.back() = "0";  // now a repeat: exactly as many distinct words as fit
  EXPECT_EQ(NameFileImage{too_many}.word_count(), kMaxNameNumber);
}

}  // namespace
}  // namespace plaxel
