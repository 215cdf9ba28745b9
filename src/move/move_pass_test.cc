/*
 * Runs the move rule on single buffers and the whole pass on real files in a temporary directory,
 * comparing complete contents so that a stray byte shows. Requests come from the real dialogue,
 * with record numbers put in as name resolution would. File calls go through a recording layer,
 * then a fault-injecting layer, then the native file system, which lets tests check the exact
 * order of calls and make a chosen one fail. Most tests build random files, place the words, write
 * the files, run the pass and compare with an expected copy.
 */
#include "move/move_pass.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "database/record_layout.h"
#include "move/move_dialogue.h"
#include "platform/failure.h"
#include "platform/native_file_system.h"
#include "testing/faulty_file_system.h"
#include "testing/recording_file_system.h"
#include "testing/scoped_temp_dir.h"
#include "testing/scripted_backend.h"
#include "testing/test_random.h"

namespace plaxel {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Levels = std::array<int, 4>;

// NAME2.DAT record numbers of three words; their name numbers are one less.
constexpr long kA = 11;
constexpr long kB = 12;
constexpr long kC = 13;
constexpr int kNameA = kA - 1;
constexpr int kNameB = kB - 1;
constexpr int kNameC = kC - 1;

// The request the move dialogue makes when `from_level`,`to_level` is typed,
// with `exclusions`, and the pairs' record numbers and the count of missing
// from words as name resolution fills them in.
MoveRequest make_request(int from_level, int to_level, std::vector<std::pair<long, long>> pairs,
                         int missing = 0, EventExclusions exclusions = {}) {
  // Going through the dialogue gives the request the same level offsets as a real run. The words
  // themselves stay empty, as the pass works by record number alone.
  ScriptedBackend typed;
  ConsoleScreen dialogue(typed);
  typed.type_line(std::to_string(from_level) + "," + std::to_string(to_level));
  typed.press("n");
  typed.type_line("END");
  MoveRequest request = run_move_dialogue(dialogue);
  // Assigned after the dialogue, whose "n" answer left the four flags false.
  request.exclusions = exclusions;
  for (std::size_t i = 0; i < pairs.size(); ++i) {
    request.pairs[i].from_record = pairs[i].first;
    request.pairs[i].to_record = pairs[i].second;
  }
  // Counts missing pairs too, as the dialogue does. Two pairs with one missing give 2 and 1, so
  // the pass still sees one that can match.
  request.pair_count = static_cast<int>(pairs.size());
  request.missing_from_count = missing;
  return request;
}

// Stores four levels as 16-bit values, low byte first: 10 becomes 0A 00 and -1 becomes FF FF. Both
// `record` and the position within it count from 1, hence the two subtractions; record 2 of the
// 92-byte file starts at index 92.
void set_place(Bytes& file, int length, long record, int place, const Levels& levels) {
  for (int level = 1; level <= kPlaceLevels; ++level) {
    std::size_t at =
        static_cast<std::size_t>((record - 1) * length + level_position(place, level) - 1);
    auto value = static_cast<std::uint16_t>(levels[level - 1]);
    file.at(at) = static_cast<std::uint8_t>(value & 0xFF);
    file.at(at + 1) = static_cast<std::uint8_t>(value >> 8);
  }
}

// `record` counts from 1 and must lie wholly inside `file`, as the iterators are not checked.
Bytes record_of(const Bytes& file, int length, long record) {
  auto begin = file.begin() + (record - 1) * length;
  return Bytes(begin, begin + length);
}

// Keeps a database over a temporary directory, with helpers to build files, start the pass as the
// program would and read the result back from disk.
class MovePassTest : public ::testing::Test {
 protected:
  // The database gets the directory with a backslash while host() joins with a slash; both have to
  // lead to the same file, or the read-back would miss what the pass wrote.
  void SetUp() override { db.directory = dir_ + "\\"; }

  // A test that stops halfway can leave either file open, so both are given up here whatever the
  // outcome.
  void TearDown() override {
    db.file1.abandon();
    db.file2.abandon();
  }

  std::string host(const std::string& name) const { return dir_ + "/" + name; }

  // Binary mode keeps random bytes that look like line ends unchanged, and truncation removes what
  // a longer earlier file left behind.
  void write_file(const std::string& name, const Bytes& bytes) {
    std::ofstream out(host(name), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
  }

  // A file that cannot be opened reads as empty, so tests for a missing file check its existence
  // separately.
  Bytes read_file(const std::string& name) const {
    std::ifstream in(host(name), std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  // `records` records of random bytes and `tail` more, every place level
  // holding a random value that is no word of the tests (0 a quarter of the
  // time, negative values too).
  Bytes random_file(int length, long records, std::span<const int> places, std::size_t tail = 0) {
    // The tail bytes come after the last whole record and get no place values of their own.
    Bytes bytes(static_cast<std::size_t>(length * records) + tail);
    for (auto& b : bytes) b = random_.byte();
    for (long r = 1; r <= records; ++r) {
      for (int place : places) {
        Levels levels;
        for (int& level : levels) {
          // Drawn again while the value is one of the three words, so that a match occurs only
          // where a test puts it. Values up to 65535 are drawn; the upper half reads back as
          // negative, 65535 as -1.
          do {
            level = random_.one_in(4) ? 0 : static_cast<int>(random_.below(0x10000));
          } while (level == kNameA || level == kNameB || level == kNameC);
        }
        set_place(bytes, length, r, place, levels);
      }
    }
    return bytes;
  }

  Bytes random_individuals(long records, std::size_t tail = 0) {
    return random_file(kIndividualLength, records, kEventPlaces, tail);
  }
  Bytes random_marriages(long records, std::size_t tail = 0) {
    return random_file(kMarriageLength, records, kMarriagePlaces, tail);
  }

  // As start-up leaves it: INDIV2.DAT open as file 1. Then the pass, with
  // the log cleared and nothing failing unless armed after this.
  void open_as_start_up() {
    // The open comes before the log is cleared, so the log of a pass begins with the close of this
    // file. Faults are disarmed here, so a test has to arm its fault after this call.
    db.file1.open(fs, db.path_of(kIndividualFileName), kIndividualLength, 0);
    fs.clear();
    faulty.disarm();
  }
  void run(const MoveRequest& request) {
    open_as_start_up();
    run_move_pass(db, console, request);
  }

  // Text of the screen at row r from column c on, `count` characters.
  std::string screen_at(int r, int c, std::size_t count) const {
    // Screen columns count from 1 and string positions from 0, so column 48 is index 47.
    return console.row(r).substr(static_cast<std::size_t>(c - 1), count);
  }
  std::string screen_from(int r, int c) const {
    return console.row(r).substr(static_cast<std::size_t>(c - 1));
  }

  // A fixed seed makes a failing case come out the same on the next run.
  TestRandom random_{20240611};
  ScopedTempDir temp_;
  std::string dir_ = temp_.path();
  ScriptedBackend keys;
  ConsoleScreen console{keys};
  // Each layer holds on to the one declared before it, so the order of these members matters:
  // native, faulty, recording, database.
  NativeFileSystem posix;
  FaultyFileSystem faulty{posix};
  RecordingFileSystem fs{faulty};
  Database db{fs};
};

// A single place in a random 92-byte buffer, through one pair.
TEST_F(MovePassTest, MoveRuleChangesOnlyTheTwoLevelsOfAMatchingPlace) {
  struct Case {
    int from_level, to_level;
    Levels before;
    long from_record, to_record;
    Levels after;
  };
  // In the first case level 2 holds 10, which is record 11 less one, and level 3 is 0. Level 2 is
  // therefore cleared and level 3 receives 12 - 1 = 11. In the rename from A to B that changes
  // nothing, A stands at levels 1, 2 and 4 but not at level 3.
  const std::vector<Case> cases = {
      {2, 3, {5, kNameA, 0, 7}, kA, kB, {5, 0, kNameB, 7}},
      {2, 3, {5, kNameA, 9, 7}, kA, kB, {5, kNameA, 9, 7}},            // to level occupied
      {2, 3, {5, kNameA, -1, 7}, kA, kB, {5, kNameA, -1, 7}},          // occupied by a negative
      {2, 3, {kNameA, 0, kNameA, 0}, kA, kB, {kNameA, 0, kNameA, 0}},  // word elsewhere
      {2, 3, {5, kNameA, 0, 7}, kA, kA, {5, 0, kNameA, 7}},            // moves the word itself
      {3, 3, {5, 6, kNameA, 7}, kA, kB, {5, 6, kNameB, 7}},            // rename in place
      {3, 3, {kNameA, kNameA, kNameC, kNameA}, kA, kB, {kNameA, kNameA, kNameC, kNameA}},
      {1, 4, {kNameA, 1, 2, 0}, kA, kB, {0, 1, 2, kNameB}},
      {4, 1, {0, 1, 2, kNameA}, kA, kB, {kNameB, 1, 2, 0}},
      {3, 2, {0, 0, kNameA, 0}, kA, kC, {0, kNameC, 0, 0}},
      {2, 3, {5, kNameA, 0, 7}, kA, 32768, {5, 0, 32767, 7}},  // the highest name number
      // A from word that was not found matches nothing, not even a level of -1.
      {2, 3, {5, -1, 0, 7}, 0, 0, {5, -1, 0, 7}},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    // The bytes around the place are random, and the whole buffer is compared, so a write next to
    // the place is caught as well.
    Bytes record(kIndividualLength);
    for (auto& b : record) b = random_.byte();
    set_place(record, kIndividualLength, 1, kDeathPlace, c.before);
    Bytes expected = record;
    set_place(expected, kIndividualLength, 1, kDeathPlace, c.after);

    // The file only provides a buffer of the right length; the record is copied into it and never
    // put to disk.
    RecordFile file;
    file.open(fs, host("RULE.DAT"), kIndividualLength, 0);
    std::copy(record.begin(), record.end(), file.buffer().begin());
    MoveRequest request = make_request(c.from_level, c.to_level, {{c.from_record, c.to_record}});
    apply_move_rule(file, kDeathPlace, request, request.pairs[0]);
    EXPECT_EQ(Bytes(file.buffer().begin(), file.buffer().end()), expected) << "case " << i;
  }
}

// The check comes before the buffer is touched, so a refused request must leave each byte as it
// was.
TEST_F(MovePassTest, MoveRuleRefusesOffsetsOutsideThePlaceField) {
  RecordFile file;
  file.open(fs, host("RULE.DAT"), kIndividualLength, 0);
  Bytes record(kIndividualLength, 0x5A);
  std::copy(record.begin(), record.end(), file.buffer().begin());
  // 8 lies past the last valid offset of 6, -2 lies before the place, and 3 and 1 would straddle
  // two levels. The pair {1, 1} shows that equal offsets, which mean a rename, are checked as
  // well.
  const std::vector<std::pair<int, int>> bad_offsets = {{8, 2}, {2, 8}, {-2, 0}, {0, 3}, {1, 1}};
  for (const auto& offsets : bad_offsets) {
    MoveRequest request = make_request(1, 1, {{kA, kB}});
    // Overwritten after the dialogue, which accepts levels 1 to 4 only and so would not produce
    // such offsets.
    request.from_offset = offsets.first;
    request.to_offset = offsets.second;
    try {
      apply_move_rule(file, kMarriagePlace, request, request.pairs[0]);
      // Reached only if the rule returned without throwing; it reports the offsets and lets the
      // loop go on to the next pair.
      ADD_FAILURE() << offsets.first << "," << offsets.second << " was accepted";
    } catch (const Failure& failure) {
      EXPECT_EQ(failure.code(), code::kIllegalFunctionCall);
      EXPECT_EQ(failure.statement(), stmt::kMoveRule);
    }
    EXPECT_EQ(Bytes(file.buffer().begin(), file.buffer().end()), record);
  }
}

TEST_F(MovePassTest, MovesTheWordInEveryEventAndMarriageAndKeepsEveryOtherByte) {
  // One header and four data records, random apart from the places set below, so nearly everything
  // has to come through unchanged.
  Bytes individuals = random_individuals(5);
  set_place(individuals, kIndividualLength, 2, kBirthPlace, {7, kNameA, 0, 9});
  // The from word is at level 2, but level 3 holds 33, so this place stays as it is.
  set_place(individuals, kIndividualLength, 2, kDeathPlace, {0, kNameA, 33, 0});
  // The word also stands at levels 1 and 4; only the one at level 2 may move.
  set_place(individuals, kIndividualLength, 3, kChristeningPlace, {kNameA, kNameA, 0, kNameA});
  set_place(individuals, kIndividualLength, 4, kBurialPlace, {1, kNameA, 0, 1});
  // Here the word already sits at level 3 and not at the from level, so nothing happens.
  set_place(individuals, kIndividualLength, 5, kBirthPlace, {0, 0, kNameA, 0});
  // The header is never interpreted, even when it looks like a place.
  set_place(individuals, kIndividualLength, 1, kBirthPlace, {0, kNameA, 0, 0});
  Bytes marriages = random_marriages(3);
  set_place(marriages, kMarriageLength, 2, kMarriagePlace, {5, kNameA, 0, 5});
  set_place(marriages, kMarriageLength, 3, kMarriagePlace, {0, kNameA, 4, 0});
  write_file(kIndividualFileName, individuals);
  write_file(kMarriageFileName, marriages);

  // Starts as a copy and takes over just the four moves that are due. The header, the occupied
  // place and the place with the word at another level keep their old bytes.
  Bytes expected_individuals = individuals;
  set_place(expected_individuals, kIndividualLength, 2, kBirthPlace, {7, 0, kNameB, 9});
  set_place(expected_individuals, kIndividualLength, 3, kChristeningPlace,
            {kNameA, 0, kNameB, kNameA});
  set_place(expected_individuals, kIndividualLength, 4, kBurialPlace, {1, 0, kNameB, 1});
  Bytes expected_marriages = marriages;
  set_place(expected_marriages, kMarriageLength, 2, kMarriagePlace, {5, 0, kNameB, 5});

  run(make_request(2, 3, {{kA, kB}}));

  EXPECT_EQ(read_file(kIndividualFileName), expected_individuals);
  EXPECT_EQ(read_file(kMarriageFileName), expected_marriages);
  // One read and one write per data record, nothing else per record.
  EXPECT_EQ(fs.calls_on(kIndividualFileName),
            "close open(rw) size read@92 overwrite@92 read@184 overwrite@184 "
            "read@276 overwrite@276 read@368 overwrite@368 sync close");
  // Records are 28 bytes long, so offsets 28 and 56 are records 2 and 3. There is no leading close
  // as in the other log, because this file was not open before the pass.
  EXPECT_EQ(fs.calls_on(kMarriageFileName),
            "open(rw) size read@28 overwrite@28 read@56 overwrite@56 sync close");
  // The pass ends with the marriages closed and nothing reopened as file 1.
  EXPECT_FALSE(db.file1.is_open());
}

TEST_F(MovePassTest, ExcludedEventsAreLeftAloneButEveryRecordIsStillWritten) {
  struct Case {
    EventExclusions exclusions;
    std::vector<int> moved;  // event places that change
  };
  // With all four events excluded the individuals stay as they were, yet the marriages still
  // change.
  const std::vector<Case> cases = {
      {{true, false, true, false}, {kChristeningPlace, kBurialPlace}},
      {{true, true, true, true}, {}},
      {{false, false, false, true}, {kBirthPlace, kChristeningPlace, kDeathPlace}},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    Bytes individuals = random_individuals(4);
    Bytes marriages = random_marriages(3);
    // Every event of every data record could match, so an unchanged place can only be due to its
    // exclusion.
    for (long r = 2; r <= 4; ++r) {
      for (int place : kEventPlaces)
        set_place(individuals, kIndividualLength, r, place, {0, kNameA, 0, 0});
    }
    for (long r = 2; r <= 3; ++r)
      set_place(marriages, kMarriageLength, r, kMarriagePlace, {0, kNameA, 0, 0});
    write_file(kIndividualFileName, individuals);
    write_file(kMarriageFileName, marriages);

    Bytes expected_individuals = individuals;
    for (long r = 2; r <= 4; ++r) {
      for (int place : cases[i].moved)
        set_place(expected_individuals, kIndividualLength, r, place, {0, 0, kNameB, 0});
    }
    // The same for all cases, since no exclusion applies to marriage places.
    Bytes expected_marriages = marriages;
    for (long r = 2; r <= 3; ++r)
      set_place(expected_marriages, kMarriageLength, r, kMarriagePlace, {0, 0, kNameB, 0});

    run(make_request(2, 3, {{kA, kB}}, 0, cases[i].exclusions));

    EXPECT_EQ(read_file(kIndividualFileName), expected_individuals) << "case " << i;
    EXPECT_EQ(read_file(kMarriageFileName), expected_marriages) << "case " << i;
    // Identical for the three cases, even the one where no individual changes: exclusions save no
    // reads or writes.
    EXPECT_EQ(fs.calls_on(kIndividualFileName),
              "close open(rw) size read@92 overwrite@92 read@184 overwrite@184 "
              "read@276 overwrite@276 sync close")
        << "case " << i;
    EXPECT_EQ(fs.calls_on(kMarriageFileName),
              "open(rw) size read@28 overwrite@28 read@56 overwrite@56 sync close")
        << "case " << i;
  }
}

// Each case runs two starting places through the same pair list, once within a single individual
// and once in separate marriage records.
TEST_F(MovePassTest, PairsActInOrderOnTheSameRecord) {
  using Change = std::pair<Levels, Levels>;  // a place before and after the pass
  struct Case {
    int from_level, to_level;
    std::vector<std::pair<long, long>> pairs;
    Change first, second;  // two places of the same record
  };
  // In the first case 10 becomes 11 by the first pair and then 12 by the second, as a rename
  // leaves the word at the level that is looked at again. In a move from 2 to 3 the first match
  // empties level 2 and the result stands at level 3, so later pairs find nothing to act on.
  const std::vector<Case> cases = {
      // Renames A to B, then B to C: A ends as C.
      {3,
       3,
       {{kA, kB}, {kB, kC}},
       {{1, 2, kNameA, 4}, {1, 2, kNameC, 4}},
       {{0, 0, kNameB, 0}, {0, 0, kNameC, 0}}},
      // B to C, then A to B: A ends as B, B as C.
      {3,
       3,
       {{kB, kC}, {kA, kB}},
       {{1, 2, kNameA, 4}, {1, 2, kNameB, 4}},
       {{0, 0, kNameB, 0}, {0, 0, kNameC, 0}}},
      // Two pairs with the same from word: only the first can act.
      {2,
       3,
       {{kA, kB}, {kA, kC}},
       {{0, kNameA, 0, 0}, {0, 0, kNameB, 0}},
       {{0, kNameA, 0, 0}, {0, 0, kNameB, 0}}},
      // B to C, then A to B, moving: each place takes one word.
      {2,
       3,
       {{kB, kC}, {kA, kB}},
       {{0, kNameA, 0, 0}, {0, 0, kNameB, 0}},
       {{0, kNameB, 0, 0}, {0, 0, kNameC, 0}}},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    Bytes individuals = random_individuals(2);
    set_place(individuals, kIndividualLength, 2, kBirthPlace, c.first.first);
    set_place(individuals, kIndividualLength, 2, kChristeningPlace, c.second.first);
    // A marriage has a single place, so the two starting places go into records 2 and 3 instead of
    // sharing one.
    Bytes marriages = random_marriages(3);
    set_place(marriages, kMarriageLength, 2, kMarriagePlace, c.first.first);
    set_place(marriages, kMarriageLength, 3, kMarriagePlace, c.second.first);
    write_file(kIndividualFileName, individuals);
    write_file(kMarriageFileName, marriages);

    run(make_request(c.from_level, c.to_level, c.pairs));

    // The files are already written and the pass is done, so the arrays can now be turned into the
    // expected contents.
    set_place(individuals, kIndividualLength, 2, kBirthPlace, c.first.second);
    set_place(individuals, kIndividualLength, 2, kChristeningPlace, c.second.second);
    set_place(marriages, kMarriageLength, 2, kMarriagePlace, c.first.second);
    set_place(marriages, kMarriageLength, 3, kMarriagePlace, c.second.second);
    EXPECT_EQ(read_file(kIndividualFileName), individuals) << "case " << i;
    EXPECT_EQ(read_file(kMarriageFileName), marriages) << "case " << i;
  }
}

TEST_F(MovePassTest, StopsAfterTheFirstRecordOfEachFileWhenNothingCanMatch) {
  struct Case {
    std::vector<std::pair<long, long>> pairs;
    int missing;
    bool whole_files;
  };
  // The pass goes on only when pair_count exceeds the missing count: 0 against 0, 1 against 1 and
  // 3 against 3 stop early, 2 against 1 does not.
  const std::vector<Case> cases = {
      {{}, 0, false},        // END at the first prompt
      {{{0, 0}}, 1, false},  // the only from word is missing
      {{{0, 0}, {0, 0}, {0, 0}}, 3, false},
      {{{0, 0}, {kA, kB}}, 1, true},  // one from word found: everything
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    Bytes individuals = random_individuals(4);
    // Level 2 of the one record still visited holds -1, the number a missing word's record 0 would
    // give after subtracting one. It must not be taken as a match.
    set_place(individuals, kIndividualLength, 2, kBirthPlace, {0, -1, 0, 0});
    // A real match in the last record, which changes only if the pass reads the whole file.
    set_place(individuals, kIndividualLength, 4, kBirthPlace, {0, kNameA, 0, 0});
    Bytes marriages = random_marriages(3);
    set_place(marriages, kMarriageLength, 3, kMarriagePlace, {0, kNameA, 0, 0});
    write_file(kIndividualFileName, individuals);
    write_file(kMarriageFileName, marriages);

    run(make_request(2, 3, cases[i].pairs, cases[i].missing));

    if (cases[i].whole_files) {
      set_place(individuals, kIndividualLength, 4, kBirthPlace, {0, 0, kNameB, 0});
      set_place(marriages, kMarriageLength, 3, kMarriagePlace, {0, 0, kNameB, 0});
      EXPECT_EQ(fs.calls_on(kIndividualFileName),
                "close open(rw) size read@92 overwrite@92 read@184 overwrite@184 "
                "read@276 overwrite@276 sync close");
      EXPECT_EQ(fs.calls_on(kMarriageFileName),
                "open(rw) size read@28 overwrite@28 read@56 overwrite@56 sync close");
      // The number is the record less the header, so record 4 shows as 3. It is printed with a
      // blank on both sides.
      EXPECT_EQ(screen_at(8, 48, 3), " 3 ");
      EXPECT_EQ(screen_at(10, 48, 3), " 2 ");
    } else {
      // The single record is written back even though nothing in it changed.
      EXPECT_EQ(fs.calls_on(kIndividualFileName),
                "close open(rw) size read@92 overwrite@92 sync close")
          << "case " << i;
      EXPECT_EQ(fs.calls_on(kMarriageFileName), "open(rw) size read@28 overwrite@28 sync close")
          << "case " << i;
      // Index 1 is the only digit, in column 49; a leftover or a second digit further right would
      // move the last non-blank.
      EXPECT_EQ(screen_from(8, 48).find_last_not_of(' '), 1u) << "case " << i;
      EXPECT_EQ(screen_at(8, 48, 3), " 1 ") << "case " << i;
      EXPECT_EQ(screen_at(10, 48, 3), " 1 ") << "case " << i;
    }
    // In the early-stop cases the arrays were not altered, so this also checks that the record
    // written back is the same as before.
    EXPECT_EQ(read_file(kIndividualFileName), individuals) << "case " << i;
    EXPECT_EQ(read_file(kMarriageFileName), marriages) << "case " << i;
  }
}

// The screen is inspected at the moment of each read, as a check after the pass could not tell
// whether the number came before or after its record.
TEST_F(MovePassTest, ShowsTheProgressScreenWithEachNumberBeforeItsRecordIsRead) {
  console.print_line("left over from the dialogue");
  // Puts old text to the right of the number on the progress row itself, where printing label and
  // number alone would leave it standing.
  console.locate(8, 60);
  console.print("xxxx");
  write_file(kIndividualFileName, random_individuals(12));
  write_file(kMarriageFileName, random_marriages(3));

  // Problems are gathered during the pass and reported afterwards, so the callback does not
  // interrupt it.
  std::vector<std::string> problems;
  int reads = 0;
  fs.set_callback([&](const IoEvent& io) {
    if (io.kind != IoKind::kRead) return;
    ++reads;
    bool individual = fs.is_on(io, kIndividualFileName);
    // The offset divided by the record length is the record number less one, which is the number
    // to be shown: 184 / 92 = 2 for record 3.
    long r = static_cast<long>(io.offset) / (individual ? kIndividualLength : kMarriageLength);
    std::string number = " " + std::to_string(r) + " ";
    // Everything from the number column to the end of the row, so remains of older text are
    // noticed too.
    std::string shown = screen_from(individual ? 8 : 10, 48);
    if (shown.substr(0, number.size()) != number ||
        shown.find_first_not_of(' ', number.size()) != std::string::npos)
      problems.push_back(fs.path_of(io) + " record " + std::to_string(r + 1) + " shows '" + shown +
                         "'");
    // The marriage label may only appear once the second phase begins.
    if (individual && console.row(10).find_first_not_of(' ') != std::string::npos)
      problems.push_back("row 10 written during the individuals");
  });
  run(make_request(1, 2, {{kA, kB}}));
  // The callback refers to local variables of this test, so it is removed before they go out of
  // scope.
  fs.set_callback(nullptr);

  for (const std::string& problem : problems) ADD_FAILURE() << problem;
  // Twelve individuals and three marriages less one header each. Without this count a callback
  // that was never called would pass unnoticed.
  EXPECT_EQ(reads, 11 + 2);
  for (int r : {1, 2, 3, 4, 6, 7, 9, 11}) {
    EXPECT_EQ(console.row(r).find_first_not_of(' '), std::string::npos) << "row " << r;
  }
  EXPECT_EQ(screen_from(5, 1), std::string(27, ' ') + "***** STANDBY *****" + std::string(34, ' '));
  // The label takes columns 24 to 46 and column 47 stays blank. The number starts in column 48
  // with its own leading blank, so "11" stands in columns 49 and 50. Together the parts make 80
  // columns.
  EXPECT_EQ(screen_from(8, 1),
            std::string(23, ' ') + "Checking/Modifying RIN#" + "  11 " + std::string(29, ' '));
  EXPECT_EQ(screen_from(10, 1),
            std::string(22, ' ') + "Checking/Modifying MRIN#" + "  2 " + std::string(30, ' '));
}

// With no data record in either file both labels still appear, but no number does.
TEST_F(MovePassTest, HeaderOnlyIndividualsAndMissingMarriagesEndNormally) {
  Bytes header = random_individuals(1);
  write_file(kIndividualFileName, header);
  // Guards the setup: the file must be absent for the test to show that the pass creates it.
  ASSERT_FALSE(std::filesystem::exists(host(kMarriageFileName)));

  run(make_request(2, 3, {{kA, kB}}));

  EXPECT_EQ(read_file(kIndividualFileName), header);
  // Without a record written there is no sync before the close.
  EXPECT_EQ(fs.calls_on(kIndividualFileName), "close open(rw) size close");
  EXPECT_EQ(fs.calls_on(kMarriageFileName), "open(rw) size close");
  ASSERT_TRUE(std::filesystem::exists(host(kMarriageFileName)));
  // Opening creates the file, and the pass leaves it empty without adding a header.
  EXPECT_EQ(std::filesystem::file_size(host(kMarriageFileName)), 0u);
  EXPECT_EQ(screen_at(8, 24, 23), "Checking/Modifying RIN#");
  // Columns 47 to 80 are 34 blanks, so no number was printed.
  EXPECT_EQ(screen_from(8, 47), std::string(34, ' '));
  EXPECT_EQ(screen_at(10, 23, 24), "Checking/Modifying MRIN#");
  EXPECT_EQ(screen_from(10, 47), std::string(34, ' '));
  EXPECT_FALSE(db.file1.is_open());
}

TEST_F(MovePassTest, TrailingPartOfARecordIsNeverReadOrWritten) {
  // Five whole records and 30 bytes of a sixth; the marriages below get 27 extra bytes, one short
  // of a full record.
  Bytes individuals = random_individuals(5, 30);
  set_place(individuals, kIndividualLength, 5, kBurialPlace, {0, kNameA, 0, 0});
  Bytes marriages = random_marriages(3, 27);
  set_place(marriages, kMarriageLength, 3, kMarriagePlace, {0, kNameA, 0, 0});
  // The partial record would match if it were taken as a record.
  individuals[5 * kIndividualLength + kBirthPlace + 1] = kNameA;
  // Completes the value 10 at level 2 of the partial record. The place position counts from 1, so
  // the two bytes of level 2 are at indexes kBirthPlace + 1 and + 2 from the start of the record,
  // low byte first.
  individuals[5 * kIndividualLength + kBirthPlace + 2] = 0;
  write_file(kIndividualFileName, individuals);
  write_file(kMarriageFileName, marriages);

  run(make_request(2, 3, {{kA, kB}}));

  set_place(individuals, kIndividualLength, 5, kBurialPlace, {0, 0, kNameB, 0});
  set_place(marriages, kMarriageLength, 3, kMarriagePlace, {0, 0, kNameB, 0});
  EXPECT_EQ(read_file(kIndividualFileName), individuals);
  EXPECT_EQ(read_file(kMarriageFileName), marriages);
  // Offset 368 is record 5, the last whole one. The partial record would begin at 460, and no call
  // goes there.
  EXPECT_EQ(fs.calls_on(kIndividualFileName),
            "close open(rw) size read@92 overwrite@92 read@184 overwrite@184 "
            "read@276 overwrite@276 read@368 overwrite@368 sync close");
  EXPECT_EQ(fs.calls_on(kMarriageFileName),
            "open(rw) size read@28 overwrite@28 read@56 overwrite@56 sync close");
}

// The name file is not part of the record loop; the pass only flushes it and leaves it open for
// its caller.
TEST_F(MovePassTest, LeavesTheNameFileOpenAndFlushed) {
  write_file(kIndividualFileName, random_individuals(2));
  write_file(kMarriageFileName, random_marriages(2));
  // As name resolution leaves it: open, with a word just appended.
  db.file2.open(fs, db.path_of(kNameFileName), kNameLength, 0);
  // Written before run(), which clears the log, so only what the pass itself does to this file is
  // recorded.
  db.file2.put(3, 0);

  run(make_request(2, 3, {{kA, kB}}));

  EXPECT_TRUE(db.file2.is_open());
  EXPECT_FALSE(db.file1.is_open());
  EXPECT_EQ(fs.calls_on(kNameFileName), "sync");
  ASSERT_FALSE(fs.events().empty());
  // The flush has to follow the sync and close of both record files.
  EXPECT_TRUE(fs.is_on(fs.events().back(), kNameFileName)) << "the flush comes last";
}

TEST_F(MovePassTest, WriteFailureMidPassCarriesItsCodeAndStatement) {
  Bytes individuals = random_individuals(5);
  for (long r = 2; r <= 5; ++r)
    set_place(individuals, kIndividualLength, r, kBirthPlace, {0, kNameA, 0, 0});
  Bytes marriages = random_marriages(2);
  write_file(kIndividualFileName, individuals);
  write_file(kMarriageFileName, marriages);

  open_as_start_up();
  // Armed after the start-up helper, which would disarm it again. The first write is record 2, so
  // the third is record 4.
  faulty.fail(FileOperation::kWrite, code::kDiskFull, 3);
  try {
    run_move_pass(db, console, make_request(2, 3, {{kA, kB}}));
    ADD_FAILURE() << "the pass ended normally";
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.code(), code::kDiskFull);
    EXPECT_EQ(failure.statement(), stmt::kMoveWriteRecord);
  }
  // The failure left the file open, and it is given up before its contents are read back.
  db.file1.abandon();

  // Records 2 and 3 were written, 4 failed, 5 was never reached.
  Bytes expected = individuals;
  set_place(expected, kIndividualLength, 2, kBirthPlace, {0, 0, kNameB, 0});
  set_place(expected, kIndividualLength, 3, kBirthPlace, {0, 0, kNameB, 0});
  EXPECT_EQ(read_file(kIndividualFileName), expected);
  // The failure ended the pass in its first phase, so the marriage file was neither opened nor
  // changed.
  EXPECT_EQ(read_file(kMarriageFileName), marriages);
  EXPECT_EQ(fs.calls_on(kMarriageFileName), "");
}

// Fails the first, second, third... call of each kind made by the pass until
// one run meets no fault: each run fails at the statement of the step whose
// call failed, and leaves every record either as it was or as the pass makes
// it.
TEST_F(MovePassTest, EveryFailedCallStopsThePassAtItsOwnStatement) {
  // Three individuals and two marriages can move, so a stop at any point leaves a visible boundary
  // between changed and unchanged records.
  Bytes individuals = random_individuals(4);
  for (long r = 2; r <= 4; ++r)
    set_place(individuals, kIndividualLength, r, kDeathPlace, {kNameA, 0, 0, 0});
  Bytes marriages = random_marriages(3);
  for (long r = 2; r <= 3; ++r)
    set_place(marriages, kMarriageLength, r, kMarriagePlace, {kNameA, 0, 0, 0});
  Bytes moved_individuals = individuals;
  for (long r = 2; r <= 4; ++r)
    set_place(moved_individuals, kIndividualLength, r, kDeathPlace, {0, kNameB, 0, 0});
  Bytes moved_marriages = marriages;
  for (long r = 2; r <= 3; ++r)
    set_place(moved_marriages, kMarriageLength, r, kMarriagePlace, {0, kNameB, 0, 0});

  // The statement of the step that made the call, as the fatal message is to
  // show it.
  auto expected_statement = [&](const IoEvent& io) {
    // The kind of call decides the statement, and for opening, size and sync the file does too.
    // Asking for the size is part of opening and shares its statement.
    switch (io.kind) {
      case IoKind::kOpen:
      case IoKind::kSize:
        return fs.is_on(io, kMarriageFileName) ? stmt::kMoveOpenMarriages
                                               : stmt::kMoveReopenIndividuals;
      case IoKind::kRead:
        return stmt::kMoveReadRecord;
      case IoKind::kWrite:
      case IoKind::kOverwrite:
        return stmt::kMoveWriteRecord;
      case IoKind::kSync:
        // The name file is flushed by a step of its own, while a sync of the record files belongs
        // to closing them.
        return fs.is_on(io, kNameFileName) ? stmt::kMoveFlushNameFile : stmt::kMoveCloseFile;
      case IoKind::kCheckWritable:
      case IoKind::kAppend:
      case IoKind::kTruncate:
      case IoKind::kReserve:
      case IoKind::kClose:
        break;
    }
    // Matches no statement, so a failure from one of these kinds shows up as a mismatch.
    return -1;
  };
  // Each record has to equal its old or its new form as a whole. A place cleared at the from level
  // but not yet filled at the to level would fit neither.
  auto check_records = [&](const std::string& name, const Bytes& before, const Bytes& after,
                           int length, const std::string& where) {
    Bytes now = read_file(name);
    // Checked first because record_of would run past the end of a shortened file.
    ASSERT_EQ(now.size(), before.size()) << name << ", " << where;
    for (long r = 1; r <= static_cast<long>(before.size()) / length; ++r) {
      Bytes record = record_of(now, length, r);
      EXPECT_TRUE(record == record_of(before, length, r) || record == record_of(after, length, r))
          << name << " record " << r << ", " << where;
    }
  };

  std::vector<int> statements_seen;
  for (FileOperation operation : {FileOperation::kOpen, FileOperation::kSize, FileOperation::kRead,
                                  FileOperation::kWrite, FileOperation::kSync}) {
    // Raises n until the pass makes fewer than n calls of this kind. With five data records, reads
    // 1 to 5 fail in turn and the sixth run meets no fault and ends the loop.
    for (long n = 1;; ++n) {
      const std::string where = "call " + std::to_string(n) + " of operation " +
                                std::to_string(static_cast<int>(operation)) + " failed";
      ASSERT_LT(n, 100) << "the pass never ends";
      // Written anew for each run, because the one before may have moved part of the records.
      write_file(kIndividualFileName, individuals);
      write_file(kMarriageFileName, marriages);
      // Gives the final flush a name file to work on. It is opened and written before the start-up
      // helper so that these calls are neither logged nor counted towards the fault.
      db.file2.open(fs, db.path_of(kNameFileName), kNameLength, 0);
      db.file2.put(2, 0);
      open_as_start_up();
      faulty.fail(operation, code::kDeviceIo, n);
      bool ended = false;
      try {
        run_move_pass(db, console, make_request(1, 2, {{kA, kB}}));
        ended = true;
      } catch (const Failure& failure) {
        // Exactly one call may have failed; a second fault would leave it open which of them the
        // statement belongs to.
        ASSERT_EQ(faulty.faults_fired(), 1) << where;
        // The log entry with a nonzero result is the call that failed, and its kind and file give
        // the statement to expect.
        auto failed = std::find_if(fs.events().begin(), fs.events().end(),
                                   [](const IoEvent& e) { return e.result != 0; });
        ASSERT_NE(failed, fs.events().end()) << where;
        EXPECT_EQ(failure.code(), code::kDeviceIo) << where;
        EXPECT_EQ(failure.statement(), expected_statement(*failed))
            << where << ": " << fs.calls_on(kIndividualFileName) << " | "
            << fs.calls_on(kMarriageFileName) << " | " << fs.calls_on(kNameFileName);
        statements_seen.push_back(failure.statement());
      }
      // Disarmed before the files are given up and read back, so the fault cannot strike outside
      // the pass.
      faulty.disarm();
      db.file1.abandon();
      db.file2.abandon();
      if (ended) {
        // A normal end is right only if no fault fired; otherwise the pass would have swallowed an
        // error.
        EXPECT_EQ(faulty.faults_fired(), 0) << where << " but the pass ended normally";
        // The run without a fault also has to complete each move in both files.
        EXPECT_EQ(read_file(kIndividualFileName), moved_individuals);
        EXPECT_EQ(read_file(kMarriageFileName), moved_marriages);
        break;
      }
      // Reached after a failed run only, since a completed one has left the loop above.
      check_records(kIndividualFileName, individuals, moved_individuals, kIndividualLength, where);
      check_records(kMarriageFileName, marriages, moved_marriages, kMarriageLength, where);
    }
  }
  // Every step of the pass that touches a file was made to fail once.
  for (int statement : {stmt::kMoveReopenIndividuals, stmt::kMoveReadRecord, stmt::kMoveWriteRecord,
                        stmt::kMoveCloseFile, stmt::kMoveOpenMarriages, stmt::kMoveFlushNameFile}) {
    // Keeps the sweep honest: if some kind of call were never made to fail, its loop would end at
    // once and the checks inside would not have run.
    EXPECT_NE(std::find(statements_seen.begin(), statements_seen.end(), statement),
              statements_seen.end())
        << statement;
  }
}

}  // namespace
}  // namespace plaxel
