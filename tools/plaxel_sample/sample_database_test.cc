/*
 * Writes databases into temporary directories and reads the files back as raw bytes, so that the
 * counts the writers promise are checked against a separate reading. read_places decodes the
 * stored name numbers, record_of resolves words through the real name tree, and the count helpers
 * combine the two to find how many places a request matches. expect_sound_tree follows the links
 * of the name file by itself. Tests of the sample get a fresh copy each from their fixture; the
 * large databases are tested in both word orders, with separate tests for the limits of the
 * options.
 */
#include "tools/plaxel_sample/sample_database.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <set>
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

unsigned u16(const std::string& bytes, std::size_t offset) {
  // Low byte first: the bytes 34 and 12 in hexadecimal give 0x1234. Going through unsigned char
  // keeps a byte of 0x80 or more from turning negative and filling the upper bits.
  return static_cast<unsigned char>(bytes[offset]) |
         static_cast<unsigned>(static_cast<unsigned char>(bytes[offset + 1])) << 8;
}

using Place = std::array<unsigned, 4>;  // name numbers, level 1 first

struct Places {
  std::vector<Place> individual;  // four per record, birth first
  std::vector<Place> marriage;
};

// record_offset counts bytes from 0 while level_position counts from 1 within the record, hence
// the - 1.
Place place_at(const std::string& bytes, std::size_t record_offset, int place) {
  Place levels;
  for (int level = 1; level <= 4; ++level)
    levels[static_cast<std::size_t>(level - 1)] =
        u16(bytes, record_offset + static_cast<std::size_t>(level_position(place, level) - 1));
  return levels;
}

Places read_places(const ScopedTempDir& dir) {
  Places places;
  std::string individuals = dir.read(kIndividualFileName);
  // Starting one record in skips the header, and the bound keeps a partial record at the end from
  // being read.
  for (std::size_t offset = kIndividualLength; offset + kIndividualLength <= individuals.size();
       offset += kIndividualLength)
    for (int place : kEventPlaces)
      places.individual.push_back(place_at(individuals, offset, place));
  std::string marriages = dir.read(kMarriageFileName);
  for (std::size_t offset = kMarriageLength; offset + kMarriageLength <= marriages.size();
       offset += kMarriageLength)
    places.marriage.push_back(place_at(marriages, offset, kMarriagePlace));
  return places;
}

// The record a request word resolves to, searched the way the program does.
long record_of(const ScopedTempDir& dir, std::string_view word, bool skip_leading_blanks) {
  // The result is a record number, or 0 when the word is absent. A place stores the name number,
  // which is one less, so callers add 1 to a stored number before they compare.
  NativeFileSystem fs;
  RecordFile file;
  NameTree tree(file);
  tree.open(fs, dir.data_directory(), kNameFileName, kStatement);
  return tree.find(word, skip_leading_blanks, kStatement).found_record;
}

template <class Test>
PlaceCount count_places(const Places& places, Test test) {
  PlaceCount count;
  for (const Place& place : places.individual) count.individual += test(place) ? 1 : 0;
  for (const Place& place : places.marriage) count.marriage += test(place) ? 1 : 0;
  return count;
}

// Places that the move changes: the from level holds the from word and the
// to level is empty, or it is the same level.
PlaceCount count_move(const ScopedTempDir& dir, const MoveExample& move) {
  // The from word of a move is searched with leading blanks skipped, unlike the words of a county
  // request.
  long from = record_of(dir, move.from_word, true);
  EXPECT_NE(from, 0) << move.from_word;
  auto from_level = static_cast<std::size_t>(move.from_level - 1);
  auto to_level = static_cast<std::size_t>(move.to_level - 1);
  return count_places(read_places(dir), [&](const Place& place) {
    // If from is 0, nothing matches, because the sum on the left is at least 1. The last condition
    // lets a rename through: in kSampleRename both levels are 2, so the to level holds the from
    // word and is not empty.
    return place[from_level] + 1 == static_cast<unsigned>(from) &&
           (place[to_level] == 0 || from_level == to_level);
  });
}

enum class CountyLevel { kEmpty, kOther, kHolding };

// Places of the request's city and state whose county level holds `what`.
PlaceCount count_county(const ScopedTempDir& dir, const CountyExample& county, CountyLevel what) {
  long city = record_of(dir, county.city, false);
  long state = record_of(dir, county.state, false);
  long word = record_of(dir, county.county, false);
  EXPECT_TRUE(city != 0 && state != 0 && word != 0) << county.city << county.state << county.county;
  // Index of the city's level; city, county and state stand on consecutive levels. A county at
  // level 2 gives 0, so levels 1, 2 and 3 are compared; a county at level 3 gives 1, so levels 2,
  // 3 and 4 are.
  auto first = static_cast<std::size_t>(county.county_level - 2);
  return count_places(read_places(dir), [&](const Place& place) {
    long c = place[first] + 1, k = place[first + 1] + 1, s = place[first + 2] + 1;
    if (c != city || s != state) return false;
    // An empty level holds 0, which the + 1 above turns into 1. That is the header's record
    // number, so it cannot be confused with a word. Each place of the city and state falls into
    // exactly one of the three groups.
    CountyLevel held = k == 1      ? CountyLevel::kEmpty
                       : k == word ? CountyLevel::kHolding
                                   : CountyLevel::kOther;
    return held == what;
  });
}

void expect_counts(const PlaceCount& actual, const PlaceCount& expected, const std::string& what) {
  EXPECT_EQ(actual.individual, expected.individual) << what << " in INDIV2.DAT";
  EXPECT_EQ(actual.marriage, expected.marriage) << what << " in MARR2.DAT";
}

// Walks the name tree from the root and checks that it is one sound ordered
// tree over every record with a header that counts its words. Returns the
// deepest path (in records).
long expect_sound_tree(const std::string& bytes) {
  EXPECT_EQ(bytes.size() % kNameLength, 0u);
  const long count = static_cast<long>(bytes.size() / kNameLength);
  EXPECT_GE(count, 2);
  // A failed EXPECT does not leave the function, so this return keeps the checks below from
  // running on a file without a single word record.
  if (count < 2) return 0;
  EXPECT_EQ(bytes[0], '\0') << "header byte 1";
  // The header keeps the count as decimal digits closed by a NUL: a file of 601 records must say
  // 600.
  std::string digits = std::to_string(count - 1);
  EXPECT_EQ(bytes.substr(kHeaderCount - 1, digits.size()), digits);
  EXPECT_EQ(bytes[kHeaderCount - 1 + digits.size()], '\0') << "digits end there";

  auto text_of = [&](long record) {
    std::string field = bytes.substr(
        static_cast<std::size_t>(record - 1) * kNameLength + kNameText - 1, kNameTextLength);
    // Without a NUL, find gives npos and substr takes the whole field, so the walk can go on after
    // the failure is noted.
    EXPECT_NE(field.find('\0'), std::string::npos) << "record " << record << " has no NUL";
    return normalised_name(field.substr(0, field.find('\0')));
  };
  auto link = [&](long record, int position) {
    // Links hold name numbers, not record numbers: 0 means no child and 5 leads to record 6. The
    // walk therefore adds 1 to a link that is not 0.
    return static_cast<long>(
        u16(bytes, static_cast<std::size_t>(record - 1) * kNameLength + position - 1));
  };

  // In-order walk without recursion: a sorted file is a chain as long as the
  // file, far too deep for the call stack.
  std::vector<bool> seen(static_cast<std::size_t>(count) + 1, false);
  std::vector<std::pair<long, long>> stack;  // record, depth
  std::string previous;
  bool first = true;
  long visited = 0, deepest = 0;
  // The root is the first word record, and depth counts records, so a tree of one word has depth
  // 1.
  long record = 2, depth = 1;
  while (record != 0 || !stack.empty()) {
    while (record != 0) {
      // Besides checking the links, this makes the walk end: no record can be entered twice, so a
      // link back up the tree is reported instead of being followed for ever. The range test comes
      // first because it guards the index into seen.
      if (record < 2 || record > count || seen[static_cast<std::size_t>(record)]) {
        ADD_FAILURE() << "link to record " << record << " out of range or seen twice";
        return deepest;
      }
      seen[static_cast<std::size_t>(record)] = true;
      stack.emplace_back(record, depth);
      deepest = std::max(deepest, depth);
      long left = link(record, kLeftLink);
      record = left == 0 ? 0 : left + 1;
      ++depth;
    }
    // The pair is copied, so its values outlive the pop.
    auto [node, node_depth] = stack.back();
    stack.pop_back();
    std::string text = text_of(node);
    // The order must be strictly ascending, so a name stored twice under the same normalised text
    // fails here as well.
    EXPECT_TRUE(first || previous < text) << "record " << node << " out of order";
    previous = text;
    first = false;
    ++visited;
    long right = link(node, kRightLink);
    record = right == 0 ? 0 : right + 1;
    // The descent to the left has moved depth on, so the depth of the right child is worked out
    // from the node itself.
    depth = node_depth + 1;
  }
  // As no record is counted twice, the total can be right only if every word record was reached
  // from the root.
  EXPECT_EQ(visited, count - 1) << "every record is in the tree";
  return deepest;
}

class SampleDatabaseTest : public ::testing::Test {
 protected:
  // Runs before each test, so each has a newly written sample and may rely on nothing a previous
  // test did.
  void SetUp() override { summary_ = write_sample_database(fs_, dir_.path()); }

  NativeFileSystem fs_;
  ScopedTempDir dir_;
  SampleSummary summary_;
};

TEST_F(SampleDatabaseTest, FilesHoldWholeRecordsOfTheStatedCounts) {
  EXPECT_EQ(summary_.individuals, kSampleIndividuals);
  EXPECT_EQ(summary_.marriages, kSampleMarriages);
  EXPECT_EQ(dir_.read(kIndividualFileName).size(), (kSampleIndividuals + 1) * kIndividualLength);
  EXPECT_EQ(dir_.read(kMarriageFileName).size(), (kSampleMarriages + 1) * kMarriageLength);
  EXPECT_EQ(dir_.read(kNameFileName).size(),
            static_cast<std::size_t>(summary_.words + 1) * kNameLength);
  Places places = read_places(dir_);
  // The summary counts the places dealt, this side the places that are not all zeros in the files.
  // A place written over another, or never stored, would show as a difference.
  EXPECT_EQ(summary_.places,
            count_places(places, [](const Place& p) { return p != Place{}; }).total());
}

TEST_F(SampleDatabaseTest, NameFileIsABalancedEnoughOrderedTree) {
  long deepest = expect_sound_tree(dir_.read(kNameFileName));
  // Shuffled insertion: nowhere near a chain of all the words.
  EXPECT_LT(deepest, summary_.words / 4);
}

TEST_F(SampleDatabaseTest, EveryPlaceLevelNamesAWordAndEveryWordIsUsed) {
  Places places = read_places(dir_);
  std::set<unsigned> used;
  for (const auto* list : {&places.individual, &places.marriage})
    for (const Place& place : *list)
      for (unsigned number : place) {
        EXPECT_LE(number, static_cast<unsigned>(summary_.words));
        if (number != 0) used.insert(number);
      }
  // The set holds distinct numbers other than 0, each checked above to be at most the number of
  // words. Reaching that size means that every number from 1 up occurs in some place.
  EXPECT_EQ(used.size(), static_cast<std::size_t>(summary_.words));
}

TEST_F(SampleDatabaseTest, AccentedNamesAreStoredAsCodePage437) {
  // The first literal is split because a hexadecimal escape takes in all the hexadecimal digits
  // that follow, and the c of che is one. In code page 437, 8a is an e with a grave accent, 93 an
  // o with a circumflex and 81 a u with a diaeresis.
  for (std::string_view word : {"Ard\x8a"
                                "che",
                                "Rh\x93ne-Alpes", "Baden-W\x81rttember"}) {
    long record = record_of(dir_, word, false);
    ASSERT_NE(record, 0) << word;
    PlaceCount uses = count_places(read_places(dir_), [&](const Place& place) {
      for (unsigned number : place)
        if (number + 1 == static_cast<unsigned>(record)) return true;
      return false;
    });
    EXPECT_GT(uses.total(), 0) << word;
  }
}

TEST_F(SampleDatabaseTest, DocumentedMovesChangePlacesInBothFiles) {
  for (const MoveExample& move : {kSampleMove, kSampleRename}) {
    std::string what = std::string(move.from_word) + "," + std::string(move.to_word);
    PlaceCount changed = count_move(dir_, move);
    expect_counts(changed, move.changed, what);
    EXPECT_GT(changed.individual, 0) << what;
    EXPECT_GT(changed.marriage, 0) << what;
    // The to word has to be in the name file already, so that the documented request needs no new
    // name record.
    EXPECT_NE(record_of(dir_, move.to_word, false), 0) << "nothing to add for " << what;
  }
  // The same words elsewhere, which the requests must leave: USA as the
  // country at level 4 and as a state's country at level 2; the misspelling
  // at level 3.
  for (auto [word, level] : {std::pair{"USA", 4}, {"USA", 2}, {"Berkshsire", 3}}) {
    // With both levels equal, count_move drops its condition on an empty to level and counts each
    // place that holds the word at that level.
    MoveExample elsewhere = {level, level, word, word, {}};
    EXPECT_GT(count_move(dir_, elsewhere).total(), 0) << word << " at level " << level;
  }
}

TEST_F(SampleDatabaseTest, DocumentedCountyRequestsFindTheirPlaces) {
  for (const CountyExample& county : {kSampleCounty, kSampleCountyLevel3}) {
    std::string what(county.city);
    expect_counts(count_county(dir_, county, CountyLevel::kEmpty), county.empty, what + " empty");
    expect_counts(count_county(dir_, county, CountyLevel::kOther), county.other, what + " other");
    expect_counts(count_county(dir_, county, CountyLevel::kHolding), county.holding,
                  what + " holding");
    EXPECT_GT(county.empty.individual, 0) << what;
    EXPECT_GT(county.empty.marriage, 0) << what;
  }
  // The replacement query has places to ask about in both files.
  EXPECT_GT(kSampleCounty.other.individual, 0);
  EXPECT_GT(kSampleCounty.other.marriage, 0);
  // A Boston in another state must not get the county.
  CountyExample new_york = kSampleCounty;
  new_york.state = "New York";
  // kHolding selects places with Boston, Suffolk and New York at levels 1 to 3, so the sample has
  // the same city and county words under a state that the request does not name.
  EXPECT_GT(count_county(dir_, new_york, CountyLevel::kHolding).total(), 0);
}

TEST_F(SampleDatabaseTest, UninterpretedBytesVaryFromRecordToRecord) {
  for (auto [name, length] :
       {std::pair{kIndividualFileName, kIndividualLength}, {kMarriageFileName, kMarriageLength}}) {
    std::string bytes = dir_.read(name);
    long records = static_cast<long>(bytes.size()) / length;
    // The counts of the sample, 300 and 120, fit into the two header bytes, so they can be
    // compared in full.
    EXPECT_EQ(u16(bytes, 0), static_cast<unsigned>(records - 1)) << name << " header";
    std::set<std::string> distinct;
    for (long r = 2; r <= records; ++r) {
      std::string record = bytes.substr(static_cast<std::size_t>((r - 1) * length),
                                        static_cast<std::size_t>(length));
      // Blank out the places: what remains is what the program never reads.
      auto places = name == kIndividualFileName
                        ? std::vector<int>(std::begin(kEventPlaces), std::end(kEventPlaces))
                        : std::vector<int>{kMarriagePlace};
      // Eight bytes are four levels of two bytes each. Without blanking them, differing places
      // could make two records distinct and hide that the rest is the same.
      for (int place : places) record.replace(static_cast<std::size_t>(place - 1), 8, 8, '\0');
      EXPECT_NE(record, std::string(static_cast<std::size_t>(length), '\0')) << name << " " << r;
      distinct.insert(record);
    }
    EXPECT_EQ(distinct.size(), static_cast<std::size_t>(records - 1)) << name;
  }
}

TEST_F(SampleDatabaseTest, IsTheSameEveryTime) {
  ScopedTempDir again;
  // The second run goes into another directory, so the bytes may depend neither on the path nor on
  // anything the first run left behind.
  write_sample_database(fs_, again.path());
  for (const char* name : {kIndividualFileName, kMarriageFileName, kNameFileName})
    EXPECT_EQ(again.read(name), dir_.read(name)) << name;
}

TEST(ExistingDatabaseFileTest, FindsAnyOfTheThreeWhateverTheLetterCase) {
  NativeFileSystem fs;
  ScopedTempDir dir;
  EXPECT_EQ(existing_database_file(fs, dir.path()), "");
  dir.write("unrelated.dat", "x");
  EXPECT_EQ(existing_database_file(fs, dir.path()), "");
  // The file is empty and in lower case, yet it counts as present, and the answer comes back in
  // the spelling of the constant.
  dir.write("name2.dat", "");
  EXPECT_EQ(existing_database_file(fs, dir.path()), kNameFileName);
}

// Rebuilds a name file by searching for and inserting its words one by one,
// in record order, with NameTree: the way the program would have built it.
std::string rebuilt_with_name_tree(const ScopedTempDir& source) {
  NativeFileSystem fs;
  std::string bytes = source.read(kNameFileName);
  ScopedTempDir target;
  RecordFile file;
  NameTree tree(file);
  tree.open(fs, target.data_directory(), kNameFileName, kStatement);
  // Records lie in the order in which their words were inserted, so feeding the words back in
  // record order must give the same links. The loop starts after the header; the word at offset
  // kNameLength has to become record 2 again.
  for (std::size_t offset = kNameLength; offset < bytes.size(); offset += kNameLength) {
    std::string field = bytes.substr(offset + kNameText - 1, kNameTextLength);
    std::string word = field.substr(0, field.find('\0'));
    NameSearchResult where = tree.find(word, false, kStatement);
    EXPECT_EQ(where.found_record, 0) << "a word stored twice: " << word;
    EXPECT_EQ(tree.insert(word, where, kStatement), static_cast<long>(offset / kNameLength) + 1);
  }
  // Closed before the file is read back by its path.
  file.close(kStatement);
  return target.read(kNameFileName);
}

class LargeDatabaseTest : public ::testing::TestWithParam<NameOrder> {
 protected:
  // The parameter decides the word order alone; sizes and seed stay the same, so both runs test
  // equal amounts of data.
  static LargeOptions small(NameOrder order) {
    LargeOptions options;
    options.individuals = 400;
    options.marriages = 150;
    options.words = 600;
    options.order = order;
    options.seed = 7;
    return options;
  }
  NativeFileSystem fs_;
};

TEST_P(LargeDatabaseTest, NameFileIsWhatInsertingWordByWordGives) {
  ScopedTempDir dir;
  LargeSummary summary = write_large_database(fs_, dir.path(), small(GetParam()));
  std::string bytes = dir.read(kNameFileName);
  EXPECT_EQ(bytes.size(), static_cast<std::size_t>(summary.words + 1) * kNameLength);
  // Compares the whole file, header and links included, so NameFileImage has to lay out exactly
  // the bytes that NameTree writes when it adds the words one at a time.
  EXPECT_EQ(rebuilt_with_name_tree(dir), bytes);
  long deepest = expect_sound_tree(bytes);
  EXPECT_EQ(summary.deepest, deepest);
  if (GetParam() == NameOrder::kSorted) {
    EXPECT_EQ(deepest, summary.words) << "sorted insertion makes one chain";
  } else {
    // The limit is 600 / 10 = 60 levels, against 600 for a chain.
    EXPECT_LT(deepest, summary.words / 10);
  }
}

TEST_P(LargeDatabaseTest, PrintedCountsAreThoseOfTheRecords) {
  ScopedTempDir dir;
  LargeSummary summary = write_large_database(fs_, dir.path(), small(GetParam()));
  EXPECT_EQ(dir.read(kIndividualFileName).size(), (400u + 1) * kIndividualLength);
  EXPECT_EQ(dir.read(kMarriageFileName).size(), (150u + 1) * kMarriageLength);

  // The summary was tallied while the places were being made, whereas these counts come from the
  // bytes on disk. A place tallied but not stored, or one that matches by accident, would show as
  // a difference.
  expect_counts(count_move(dir, summary.move), summary.move.changed, "move");
  const CountyExample& county = summary.county;
  expect_counts(count_county(dir, county, CountyLevel::kEmpty), county.empty, "empty");
  expect_counts(count_county(dir, county, CountyLevel::kOther), county.other, "other");
  expect_counts(count_county(dir, county, CountyLevel::kHolding), county.holding, "holding");

  // About one place in ten for each request: 1750 places, 175 expected.
  const long places = 400 * 4 + 150;
  for (long matches : {summary.move.changed.total(),
                       county.empty.total() + county.other.total() + county.holding.total()}) {
    // For 1750 places the bounds are 87 and 291, wide on both sides of the 175 expected. The seed
    // is fixed, so the outcome does not change from run to run.
    EXPECT_GT(matches, places / 20);
    EXPECT_LT(matches, places / 6);
  }
  EXPECT_GT(county.other.total(), 0);
  EXPECT_GT(summary.move.changed.marriage, 0);
  EXPECT_GT(county.empty.marriage, 0);

  Places all = read_places(dir);
  for (const auto* list : {&all.individual, &all.marriage})
    for (const Place& place : *list)
      for (unsigned number : place) ASSERT_LE(number, static_cast<unsigned>(summary.words));
}

TEST_P(LargeDatabaseTest, SeedDecidesEveryByte) {
  ScopedTempDir first, second, third;
  LargeOptions options = small(GetParam());
  write_large_database(fs_, first.path(), options);
  write_large_database(fs_, second.path(), options);
  options.seed = 8;
  write_large_database(fs_, third.path(), options);
  for (const char* name : {kIndividualFileName, kMarriageFileName, kNameFileName}) {
    EXPECT_EQ(first.read(name), second.read(name)) << name;
    // In sorted order the words are not shuffled, so the name files can differ through the
    // invented words alone. That needs a vocabulary larger than the request words and the curated
    // words together.
    EXPECT_NE(first.read(name), third.read(name)) << name;
  }
}

// Runs each TEST_P above once for each order; the lambda gives the two runs readable names.
INSTANTIATE_TEST_SUITE_P(BothOrders, LargeDatabaseTest,
                         ::testing::Values(NameOrder::kRandom, NameOrder::kSorted),
                         [](const auto& info) {
                           return info.param == NameOrder::kSorted ? "Sorted" : "Random";
                         });

TEST(LargeDatabaseLimitsTest, FullNameFileIsSoundInEitherOrder) {
  NativeFileSystem fs;
  for (NameOrder order : {NameOrder::kRandom, NameOrder::kSorted}) {
    ScopedTempDir dir;
    LargeOptions options;
    options.individuals = 50;
    options.marriages = 20;
    options.order = order;
    // options.words keeps its default, which the next line requires to be the largest name number.
    // At that size a sorted tree is a chain of 32767 records.
    LargeSummary summary = write_large_database(fs, dir.path(), options);
    EXPECT_EQ(summary.words, kMaxNameNumber);
    long deepest = expect_sound_tree(dir.read(kNameFileName));
    // Compares two truth values: the tree must be a full chain in sorted order and must not be one
    // in shuffled order.
    EXPECT_EQ(deepest == kMaxNameNumber, order == NameOrder::kSorted);
  }
}

TEST(LargeDatabaseLimitsTest, RefusesOptionsOutOfRangeBeforeWriting) {
  NativeFileSystem fs;
  ScopedTempDir dir;
  LargeOptions options;
  options.individuals = 10;
  options.marriages = 10;
  // These are 4 and 32768, one step outside either end. The long{} gives both elements the same
  // type, which the braced list of the loop needs.
  for (long words : {kLargeMinimumWords - 1, long{kMaxNameNumber} + 1}) {
    options.words = words;
    EXPECT_THROW(write_large_database(fs, dir.path(), options), std::invalid_argument) << words;
  }
  // Back to a valid word count, so that the number of marriages is the one thing left to refuse.
  options.words = kLargeMinimumWords;
  for (long marriages : {-1L, kLargeMaximumRecords + 1}) {
    options.marriages = marriages;
    EXPECT_THROW(write_large_database(fs, dir.path(), options), std::invalid_argument);
  }
  // The exceptions alone do not show when the options were refused; an empty answer here shows
  // that none of the calls got as far as making a file.
  EXPECT_EQ(existing_database_file(fs, dir.path()), "");
}

TEST(LargeDatabaseLimitsTest, SmallestNameFileStillServesBothRequests) {
  NativeFileSystem fs;
  ScopedTempDir dir;
  LargeOptions options;
  options.individuals = 200;
  options.marriages = 50;
  // Five words leave no fillers, so ordinary places come out empty and a place made for the move
  // is 0, 0, USA, 0. The tallies must still agree with the files.
  options.words = kLargeMinimumWords;
  LargeSummary summary = write_large_database(fs, dir.path(), options);
  expect_sound_tree(dir.read(kNameFileName));
  expect_counts(count_move(dir, summary.move), summary.move.changed, "move");
  expect_counts(count_county(dir, summary.county, CountyLevel::kEmpty), summary.county.empty,
                "empty");
  EXPECT_GT(summary.move.changed.total(), 0);
}

}  // namespace
}  // namespace plaxel
