#include "undo/repair_log.h"

#include <gtest/gtest.h>

#include <string>

#include "database/record_layout.h"
#include "platform/failure.h"
#include "testing/faulty_file_system.h"
#include "testing/memory_file_system.h"
#include "testing/recording_file_system.h"
#include "undo/undo_folder.h"
#include "undo/undo_log.h"

namespace plaxel {
namespace {

constexpr char kDirectory[] = "C:\\PAF\\";
constexpr char kState[] = "D:/state";
constexpr int kStatement = 9990;

std::span<const std::uint8_t> bytes_of(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

class RepairLogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    memory.set_contents(std::string(kDirectory) + kIndividualFileName,
                        std::string(kIndividualLength * 11, 'i'));
    memory.set_contents(std::string(kDirectory) + kMarriageFileName,
                        std::string(kMarriageLength * 5, 'm'));
  }

  // One repair through a log: record 2 of INDIV2.DAT changed unless
  // `change` is false.
  StateProblem repair(FileSystem& fs, bool change = true, RepairExtent extent = {}) {
    Database db(fs);
    db.directory = kDirectory;
    RepairLog log(db, kState, "plaxel", "move 3,4 USA,USA", extent);
    if (log.started()) {
      db.open_file1(kIndividualFileName, kIndividualLength, kStatement);
      db.file1.get(2, kStatement);
      // Each change another byte, so that no repair finds its own.
      if (change)
        db.file1.write_bytes(kBirthPlace, std::string(1, static_cast<char>(++changes)), kStatement);
      db.file1.put(2, kStatement);
      db.close_files(kStatement);
      log.complete();
    }
    last_path = log.path();
    return log.problem();
  }

  UndoFolder folder() {
    UndoFolder found;
    EXPECT_EQ(find_undo_folder(memory, kState, kDirectory, false, &found).code, 0);
    return found;
  }
  UndoLogContents log_of(long number) {
    return parse_undo_log(bytes_of(memory.contents(undo_log_path(folder(), number))));
  }

  MemoryFileSystem memory;
  std::string last_path;
  int changes = 0;
};

TEST_F(RepairLogTest, EachRepairTakesTheNextNumberAndNoNumberIsGivenTwice) {
  ASSERT_FALSE(repair(memory));
  ASSERT_FALSE(repair(memory));
  EXPECT_EQ(last_path, undo_log_path(folder(), 2));
  EXPECT_EQ(read_undo_counter(memory, folder()), 2);
  // The newest log gone: its number is not given again.
  ASSERT_TRUE(memory.remove_file(undo_log_path(folder(), 2)) == 0);
  ASSERT_FALSE(repair(memory));
  EXPECT_EQ(last_path, undo_log_path(folder(), 3));
  // The oldest gone, and the counter too: the logs that are there tell.
  ASSERT_EQ(memory.remove_file(undo_log_path(folder(), 1)), 0);
  ASSERT_EQ(memory.remove_file(folder().path + "/last-repair"), 0);
  ASSERT_FALSE(repair(memory));
  EXPECT_EQ(last_path, undo_log_path(folder(), 4));
  EXPECT_TRUE(log_of(4).complete);
}

TEST_F(RepairLogTest, ARepairThatWritesNothingLeavesItsLogEmptyForTheNext) {
  ASSERT_FALSE(repair(memory));
  ASSERT_FALSE(repair(memory, false));
  EXPECT_EQ(last_path, undo_log_path(folder(), 2));
  EXPECT_EQ(memory.contents(last_path), "");
  ASSERT_FALSE(repair(memory));
  EXPECT_EQ(last_path, undo_log_path(folder(), 2));
  EXPECT_EQ(log_of(2).writes.size(), 1u);
}

TEST_F(RepairLogTest, TheFilesNotThereWhenTheRepairBeganAreRecorded) {
  ASSERT_FALSE(repair(memory));
  EXPECT_EQ(log_of(1).header.absent_files, 1u << 2);  // NAME2.DAT
  ASSERT_EQ(memory.remove_file(std::string(kDirectory) + kMarriageFileName), 0);
  memory.set_contents(std::string(kDirectory) + kNameFileName, "");
  ASSERT_FALSE(repair(memory));
  EXPECT_EQ(log_of(2).header.absent_files, 1u << 1);  // MARR2.DAT
}

// The room for the whole log is taken before the first write: a state
// folder without it is found then, and nothing is written anywhere.
TEST_F(RepairLogTest, WithoutRoomForTheWholeLogTheRepairGoesWithoutOne) {
  const std::string individuals = memory.contents(std::string(kDirectory) + kIndividualFileName);
  FaultyFileSystem faulty(memory);
  faulty.fail(FileOperation::kReserve, code::kDiskFull, 1, true);
  const StateProblem problem = repair(faulty);
  EXPECT_EQ(problem.code, code::kDiskFull);
  EXPECT_EQ(problem.text.rfind(std::string(kState) + ": no room for this repair's undo log (", 0),
            0u)
      << problem.text;
  EXPECT_NE(problem.text.find("the disk is full"), std::string::npos) << problem.text;
  EXPECT_EQ(memory.contents(std::string(kDirectory) + kIndividualFileName), individuals);
  EXPECT_EQ(memory.contents(last_path.empty() ? undo_log_path(folder(), 1) : last_path), "");
  // The next repair with room uses that same log.
  faulty.disarm();
  ASSERT_FALSE(repair(faulty));
  EXPECT_EQ(last_path, undo_log_path(folder(), 1));
}

// The room taken is enough for the most a repair can log: every place byte
// of every record changed in every pass, and every word added with its
// parent's link and the header.
TEST_F(RepairLogTest, TheRoomTakenHoldsTheMostARepairCanLog) {
  for (RepairExtent extent : {RepairExtent{1, 0}, RepairExtent{3, 2}}) {
    MemoryFileSystem fresh;
    const std::string individuals = std::string(kDirectory) + kIndividualFileName;
    const std::string marriages = std::string(kDirectory) + kMarriageFileName;
    const std::string names = std::string(kDirectory) + kNameFileName;
    fresh.set_contents(individuals, std::string(kIndividualLength * 11, 'i'));
    fresh.set_contents(marriages, std::string(kMarriageLength * 5, 'm'));
    fresh.set_contents(names, std::string(kNameLength * 3, 'n'));
    RecordingFileSystem recording(fresh);
    Database db(recording);
    db.directory = kDirectory;
    RepairLog log(db, kState, "plaxel", "move 3,4 USA,USA", extent);
    ASSERT_TRUE(log.started());
    db.open_file2(kNameFileName, kStatement);
    for (long w = 0; w < extent.words; ++w) {
      db.file2.write_bytes(1, std::string(kNameLength, static_cast<char>('a' + w)), kStatement);
      db.file2.put(4 + w, kStatement);  // the new word, past the end
      db.file2.get(2, kStatement);
      db.file2.write_bytes(kRightLink, std::string(1, static_cast<char>(7 + w)), kStatement);
      db.file2.put(2, kStatement);  // its parent's link
      db.file2.get(1, kStatement);
      db.file2.write_bytes(kHeaderCount, std::to_string(40 + w), kStatement);
      db.file2.put(1, kStatement);  // the header's count
    }
    for (int pass = 0; pass < extent.passes; ++pass) {
      const char fill = static_cast<char>('A' + pass);
      db.open_file1(kIndividualFileName, kIndividualLength, kStatement);
      for (long r = 2; r <= 11; ++r) {
        db.file1.get(r, kStatement);
        for (int place : kEventPlaces)
          db.file1.write_bytes(place, std::string(2 * kPlaceLevels, fill), kStatement);
        db.file1.put(r, kStatement);
      }
      db.open_file1(kMarriageFileName, kMarriageLength, kStatement);
      for (long r = 2; r <= 5; ++r) {
        db.file1.get(r, kStatement);
        db.file1.write_bytes(kMarriagePlace, std::string(2 * kPlaceLevels, fill), kStatement);
        db.file1.put(r, kStatement);
      }
    }
    db.close_files(kStatement);
    log.complete();
    std::uint64_t reserved = 0;
    for (const IoEvent& e : recording.events()) {
      if (e.kind == IoKind::kReserve) reserved = e.offset;
    }
    const std::uint64_t logged = fresh.contents(log.path()).size();
    EXPECT_EQ(log.writes(), extent.passes * 14 + 3 * extent.words);  // 10 + 4 records a pass
    EXPECT_GE(reserved, logged) << extent.passes << " passes, " << extent.words << " words";
    EXPECT_LT(reserved, 2 * logged) << "far more room than the log can need";
  }
}

// A list's later request takes room for itself on top of what the log
// holds, not for the whole list at once; where there is none it is told.
TEST_F(RepairLogTest, ALaterRequestOfAListTakesRoomForItselfOnTopOfTheLog) {
  const std::string individuals = std::string(kDirectory) + kIndividualFileName;
  auto last_reserve = [](const RecordingFileSystem& recording) {
    std::uint64_t end = 0;
    for (const IoEvent& e : recording.events()) {
      if (e.kind == IoKind::kReserve) end = e.offset;
    }
    return end;
  };
  // What one pass more asks for at the start: the room of one request.
  std::uint64_t start_for[3] = {};
  for (int passes : {1, 2}) {
    MemoryFileSystem fresh;
    fresh.set_contents(individuals, std::string(kIndividualLength * 11, 'i'));
    RecordingFileSystem recording(fresh);
    Database db(recording);
    db.directory = kDirectory;
    RepairLog log(db, kState, "plaxel-db", "apply list.txt", RepairExtent{passes, 0});
    ASSERT_TRUE(log.started());
    start_for[passes] = last_reserve(recording);
  }
  const std::uint64_t one_request = start_for[2] - start_for[1];

  MemoryFileSystem fresh;
  fresh.set_contents(individuals, std::string(kIndividualLength * 11, 'i'));
  RecordingFileSystem recording(fresh);
  FaultyFileSystem faulty(recording);
  Database db(faulty);
  db.directory = kDirectory;
  RepairLog log(db, kState, "plaxel-db", "apply list.txt", RepairExtent{1, 0});
  ASSERT_TRUE(log.started());
  log.begin_line("move 3,4 USA,USA");
  db.open_file1(kIndividualFileName, kIndividualLength, kStatement);
  for (long r = 2; r <= 11; ++r) {
    db.file1.get(r, kStatement);
    db.file1.write_bytes(kBirthPlace, "AB", kStatement);
    db.file1.put(r, kStatement);
  }
  db.close_files(kStatement);
  const std::uint64_t held = fresh.contents(log.path()).size();
  ASSERT_GT(held, 0u);
  EXPECT_FALSE(log.reserve_more(RepairExtent{1, 0}));
  EXPECT_EQ(last_reserve(recording), held + one_request);

  faulty.fail(FileOperation::kReserve, code::kDiskFull, 1, true);
  const StateProblem problem = log.reserve_more(RepairExtent{1, 0});
  EXPECT_EQ(problem.code, code::kDiskFull);
  EXPECT_NE(problem.text.find(": no room for this request's part of the list's undo log ("),
            std::string::npos)
      << problem.text;
}

}  // namespace
}  // namespace plaxel
