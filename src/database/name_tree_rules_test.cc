#include "database/name_tree_rules.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace plaxel {
namespace {

TEST(NameNumberTargetTest, WhereANameNumberLeads) {
  struct Case {
    unsigned n;
    long records;
    NameNumberTarget target;
  } cases[] = {
      {0, 10, NameNumberTarget::kNone},
      {1, 10, NameNumberTarget::kRecord},
      {9, 10, NameNumberTarget::kRecord},  // the last record
      {10, 10, NameNumberTarget::kPastTheEnd},
      {1, 1, NameNumberTarget::kPastTheEnd},  // a header alone
      {32767, 32768, NameNumberTarget::kRecord},
      {32768, 40000, NameNumberTarget::kAboveNameNumbers},  // the record is there
      {65535, 10, NameNumberTarget::kAboveNameNumbers},
  };
  for (const Case& c : cases)
    EXPECT_EQ(name_number_target(c.n, c.records), c.target) << c.n << " of " << c.records;
}

// A tree given as its links, record by record; the walk tells what it meets
// in order.
struct Told {
  std::vector<std::string> events;
  bool stop_at_fault = false;
  bool reached(const TreeStep& s) {
    events.push_back(std::to_string(s.record) + " [" + std::to_string(s.lower) + "," +
                     std::to_string(s.upper) + "]");
    return true;
  }
  bool reached_again(const TreeStep& s) {
    events.push_back("again " + std::to_string(s.record) + " from " + std::to_string(s.from));
    return !stop_at_fault;
  }
  bool bad_link(const TreeStep& s, Side side, unsigned link, NameNumberTarget) {
    events.push_back("bad " + std::string(side == Side::kLeft ? "left " : "right ") +
                     std::to_string(link) + " of " + std::to_string(s.record));
    return !stop_at_fault;
  }
};

std::vector<std::string> walk(long records, std::map<long, std::pair<unsigned, unsigned>> links,
                              bool stop_at_fault = false) {
  Told told;
  told.stop_at_fault = stop_at_fault;
  walk_name_tree(
      records, [&](long r) { return links[r]; }, told);
  return told.events;
}

TEST(WalkNameTreeTest, LeftBranchFirstWithTheBoundsOfASearch) {
  // Record 2 (word 1) has 3 on its left and 4 on its right; 3 has 5 on its
  // right.
  EXPECT_EQ(walk(5, {{2, {2, 3}}, {3, {0, 4}}}),
            (std::vector<std::string>{"2 [0,0]", "3 [0,2]", "5 [3,2]", "4 [2,0]"}));
  EXPECT_TRUE(walk(1, {}).empty());
}

TEST(WalkNameTreeTest, LoopsSharedBranchesAndLinksOutsideAreToldAndWalkedPast) {
  EXPECT_EQ(walk(4, {{2, {2, 2}}, {3, {1, 40000}}}),
            (std::vector<std::string>{"2 [0,0]", "3 [0,2]", "bad right 40000 of 3",
                                      "again 2 from 3", "again 3 from 2"}));
  EXPECT_EQ(walk(3, {{2, {5, 0}}}), (std::vector<std::string>{"2 [0,0]", "bad left 5 of 2"}));
  // Told to stop at the first fault, the walk goes no further.
  EXPECT_EQ(walk(4, {{2, {2, 2}}, {3, {1, 0}}}, true),
            (std::vector<std::string>{"2 [0,0]", "3 [0,2]", "again 2 from 3"}));
}

TEST(HeaderCountTest, TheDigitsFromByteTwoReadAndWritten) {
  std::vector<std::uint8_t> header(kNameLength, 0);
  header[0] = 7;
  EXPECT_EQ(header_count_digits(header), "");
  write_header_count(header, 115);
  EXPECT_EQ(header_count_digits(header), "115");
  EXPECT_EQ(header[0], 7);  // byte 1 is not the count's
  write_header_count(header, 32767);
  EXPECT_EQ(header_count_digits(header), "32767");
  // A shorter count over a longer one keeps the digits after it, as an
  // insertion writes it.
  write_header_count(header, 5);
  EXPECT_EQ(header_count_digits(header), "52767");
  // The digits end at the first byte that is not one.
  header[2] = 'x';
  EXPECT_EQ(header_count_digits(header), "5");
}

}  // namespace
}  // namespace plaxel
