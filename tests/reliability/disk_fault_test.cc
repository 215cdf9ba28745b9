// Refused writes, failed reads and full disks during a repair end the program
// with the fatal message, and leave the files as far as the repair got: every
// record before the failure repaired, every record after it as it was, no
// file longer or shorter than whole records allow.
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "county/county_names.h"
#include "county/county_pass.h"
#include "database/database_check.h"
#include "database/record_layout.h"
#include "flow/program_flow.h"
#include "move/move_names.h"
#include "move/move_pass.h"
#include "platform/failure.h"
#include "platform/posix_file_system.h"
#include "testing/change_audit.h"
#include "testing/faulty_file_system.h"
#include "testing/memory_file_system.h"
#include "testing/reliability_support.h"
#include "testing/scoped_temp_dir.h"
#include "testing/scripted_backend.h"
#include "tools/plaxel_sample/sample_database.h"

namespace plaxel {
namespace {

using namespace reliability;

constexpr char kFatalRow[] = "UNKNOWN INTERNAL ERROR--Program Terminated";

struct Fatal {
  int code;
  int statement;
};

// The numbers of the fatal message on `screen`, if it shows one.
std::optional<Fatal> fatal_numbers(const std::string& screen) {
  std::istringstream rows(screen);
  std::string row;
  while (std::getline(rows, row)) {
    if (row != kFatalRow) continue;
    Fatal fatal{};
    // Both numbers in the console number format: a sign blank, the digits
    // and a blank each.
    if (std::getline(rows, row) &&
        std::sscanf(row.c_str(), "%d %d", &fatal.code, &fatal.statement) == 2 &&
        row == " " + std::to_string(fatal.code) + "  " + std::to_string(fatal.statement))
      return fatal;
  }
  return std::nullopt;
}

// A repair and the statement numbers of its two writing steps.
struct Repair {
  const char* name;
  std::function<void(ScriptedBackend&)> type;  // from the main menu on
  int insert_statement;
  int write_statement;
};

// Both add a word to NAME2.DAT before their pass changes places.
const Repair kRepairs[] = {
    {"move",
     [](ScriptedBackend& keys) {
       type_move(keys, 3, 4, {{"USA", "United States"}});
     },
     stmt::kInsertToWord, stmt::kMoveWriteRecord},
    {"county",
     [](ScriptedBackend& keys) {
       type_county(keys, "Boston", "Suffolk Co.", "Massachusetts", 2, 2);
     },
     stmt::kInsertCounty, stmt::kCountyWriteRecord},
};

// Runs `repair` from the banner to Q at the completion prompt over
// `directory` of `files`, and returns the screen.
std::string run_repair(FileSystem& files, const std::string& directory, const Repair& repair) {
  ScriptedBackend keys;
  ConsoleScreen console(keys);
  type_start(keys, directory);
  repair.type(keys);
  keys.press(" ");  // at the notice that no undo log is kept
  keys.press("q");
  Session session(console, files);
  run_program(session);
  return screen_text(console);
}

// The records of INDIV2.DAT and then MARR2.DAT that a repair changes, in pass
// order, as (file, record number).
std::vector<std::pair<std::string, long>> changed_records(const DatabaseSnapshot& before,
                                                          const DatabaseSnapshot& after) {
  std::vector<std::pair<std::string, long>> changed;
  auto scan = [&](const char* file, const RecordSnapshot& was, const RecordSnapshot& now) {
    for (long n = 2; n <= was.record_count(); ++n) {
      for (int p = 1; p <= was.record_length(); ++p) {
        if (was.byte_at(n, p) != now.byte_at(n, p)) {
          changed.emplace_back(file, n);
          break;
        }
      }
    }
  };
  scan(kIndividualFileName, before.individuals, after.individuals);
  scan(kMarriageFileName, before.marriages, after.marriages);
  return changed;
}

// How many of `changed` come before record `n` of `file` in pass order.
long changed_before(const std::vector<std::pair<std::string, long>>& changed,
                    const std::string& file, long n) {
  long count = 0;
  for (const auto& [f, r] : changed) {
    if (f == file ? r < n : f == kIndividualFileName) ++count;
  }
  return count;
}

// A small generated database in memory, at C:\PAF: every call of a run is
// made to fail in turn, so it holds no more records than it takes for both
// repairs to change places in both record files.
class InMemorySample {
 public:
  static constexpr char kDirectory[] = "C:\\PAF";

  InMemorySample() {
    LargeOptions options;
    options.individuals = 80;
    options.marriages = 30;
    options.words = 40;
    write_large_database(files_, kDirectory, options);
    before_ = read_database(files_, kDirectory);
  }
  // A fresh copy of the sample.
  MemoryFileSystem copy() const {
    MemoryFileSystem fs;
    for (const char* name : {kIndividualFileName, kMarriageFileName, kNameFileName}) {
      std::string path = std::string(kDirectory) + "\\" + name;
      fs.set_contents(path, files_.contents(path));
    }
    return fs;
  }
  const DatabaseSnapshot& before() const { return before_; }

 private:
  MemoryFileSystem files_;
  DatabaseSnapshot before_;
};

TEST(DiskFaultTest, EveryRefusedWriteEndsWithItsStatementAndLeavesTheRecordsBeforeItRepaired) {
  const InMemorySample sample;
  long runs = 0;
  for (const Repair& repair : kRepairs) {
    MemoryFileSystem clean = sample.copy();
    run_repair(clean, InMemorySample::kDirectory, repair);
    const DatabaseSnapshot after = read_database(clean, InMemorySample::kDirectory);
    ASSERT_EQ(after.names.record_count(), sample.before().names.record_count() + 1) << repair.name;
    // Records change in both files, so that faults fall before, among and
    // after them.
    const auto changed = changed_records(sample.before(), after);
    ASSERT_GT(changed_before(changed, kMarriageFileName, 1), 10) << repair.name;
    ASSERT_GT(static_cast<long>(changed.size()), changed_before(changed, kMarriageFileName, 1))
        << repair.name;

    for (const char* file : {kNameFileName, kIndividualFileName, kMarriageFileName}) {
      for (int failure_code : {code::kDiskFull, code::kDeviceIo}) {
        for (long nth = 1;; ++nth) {
          MemoryFileSystem memory = sample.copy();
          FaultyFileSystem faulty(memory);
          faulty.fail(FileOperation::kWrite, failure_code, nth, false, file);
          const std::string screen = run_repair(faulty, InMemorySample::kDirectory, repair);
          if (faulty.faults_fired() == 0) break;
          ++runs;
          const std::string where = std::string(repair.name) + ": write " + std::to_string(nth) +
                                    " to " + file + " fails with " + std::to_string(failure_code);

          std::optional<Fatal> fatal = fatal_numbers(screen);
          ASSERT_TRUE(fatal.has_value()) << where << "\n" << screen;
          const bool names = std::string(file) == kNameFileName;
          EXPECT_EQ(fatal->code, failure_code) << where;
          EXPECT_EQ(fatal->statement, names ? repair.insert_statement : repair.write_statement)
              << where;

          const DatabaseSnapshot seen = read_database(memory, InMemorySample::kDirectory);
          const AuditReport audit = audit_interrupted_repair(sample.before(), after, seen);
          ASSERT_TRUE(audit.clean()) << where << "\n" << audit.summary();
          // The pass's nth write is record nth + 1 of its file.
          const long expected = names ? 0 : changed_before(changed, file, nth + 1);
          ASSERT_EQ(audit.repaired, expected) << where;
        }
      }
    }
  }
  std::cout << "[ summary  ] " << runs << " runs with a refused write, each audited\n";
}

TEST(DiskFaultTest, EveryOtherFailedCallEndsTheProgramWithoutAnyHalfDoneRecord) {
  const InMemorySample sample;
  long runs = 0;
  for (const Repair& repair : kRepairs) {
    MemoryFileSystem clean = sample.copy();
    run_repair(clean, InMemorySample::kDirectory, repair);
    const DatabaseSnapshot after = read_database(clean, InMemorySample::kDirectory);

    for (FileOperation operation :
         {FileOperation::kOpen, FileOperation::kSize, FileOperation::kRead, FileOperation::kSync}) {
      // The first open is the existence test, whose every failure leads to
      // the missing-files recovery; the flow tests cover it.
      for (long nth = operation == FileOperation::kOpen ? 2 : 1;; ++nth) {
        MemoryFileSystem memory = sample.copy();
        FaultyFileSystem faulty(memory);
        faulty.fail(operation, code::kDeviceIo, nth);
        const std::string screen = run_repair(faulty, InMemorySample::kDirectory, repair);
        if (faulty.faults_fired() == 0) break;
        ++runs;
        const std::string where = std::string(repair.name) + ": call " + std::to_string(nth) +
                                  " of operation " + std::to_string(static_cast<int>(operation)) +
                                  " fails";

        std::optional<Fatal> fatal = fatal_numbers(screen);
        ASSERT_TRUE(fatal.has_value()) << where << "\n" << screen;
        EXPECT_EQ(fatal->code, code::kDeviceIo) << where;
        const DatabaseSnapshot seen = read_database(memory, InMemorySample::kDirectory);
        const AuditReport audit = audit_interrupted_repair(sample.before(), after, seen);
        ASSERT_TRUE(audit.clean()) << where << "\n" << audit.summary();
      }
    }
  }
  std::cout << "[ summary  ] " << runs << " runs with a failed open, size, read or sync\n";
}

// The sample on disk, and the move of the first repair run to its end on a
// copy of it.
class OnDiskSample {
 public:
  OnDiskSample() {
    PosixFileSystem posix;
    write_sample_database(posix, original_.path());
    copy_database(original_.path(), repaired_.path());
    run_repair(posix, repaired_.data_directory(), kRepairs[0]);
    before_ = snapshot_of(original_.path());
    after_ = snapshot_of(repaired_.path());
  }
  const std::string& path() const { return original_.path(); }
  const DatabaseSnapshot& before() const { return before_; }
  const DatabaseSnapshot& after() const { return after_; }

 private:
  ScopedTempDir original_, repaired_;
  DatabaseSnapshot before_, after_;
};

// Where in INDIV2.DAT the move empties one level and fills another: the file
// offset of the first filled level, in the first record it changes that lies
// wholly beyond `after_offset`. 0 when there is none.
std::uint64_t offset_between_levels(const OnDiskSample& sample, std::uint64_t after_offset) {
  const RecordSnapshot& was = sample.before().individuals;
  const RecordSnapshot& now = sample.after().individuals;
  for (long n = 2; n <= was.record_count(); ++n) {
    const std::uint64_t start = static_cast<std::uint64_t>(n - 1) * kIndividualLength;
    if (start <= after_offset) continue;
    for (int place : kEventPlaces) {
      const int from = level_position(place, 3), to = level_position(place, 4);
      if (was.uint16_at(n, from) != 0 && now.uint16_at(n, from) == 0 && was.uint16_at(n, to) == 0 &&
          now.uint16_at(n, to) != 0)
        return start + static_cast<std::uint64_t>(to - 1);
    }
  }
  return 0;
}

TEST(DiskFaultTest, AFileSizeLimitCuttingThroughARecordOrANewWordChangesNoByteOfIt) {
  const OnDiskSample sample;
  const auto changed = changed_records(sample.before(), sample.after());
  const std::uint64_t names_length = sample.before().names.byte_length();
  // Past the end of NAME2.DAT with its new word, so that the word goes in.
  const std::uint64_t cut = offset_between_levels(sample, names_length + kNameLength);
  ASSERT_NE(cut, 0u);
  const long cut_record = static_cast<long>(cut / kIndividualLength) + 1;
  const std::uint64_t cut_record_start = (cut_record - 1) * kIndividualLength;

  struct Case {
    const char* name;
    std::uint64_t limit;  // bytes a file may reach
    int statement;
    long repaired;  // records of the pass that reach the file
  } cases[] = {
      {"between the level the move empties and the one it fills", cut, stmt::kMoveWriteRecord,
       changed_before(changed, kIndividualFileName, cut_record)},
      {"at the start of that record", cut_record_start, stmt::kMoveWriteRecord,
       changed_before(changed, kIndividualFileName, cut_record)},
      {"inside the new word", names_length + 10, stmt::kInsertToWord, 0},
      {"right before the new word", names_length, stmt::kInsertToWord, 0},
  };
  for (const Case& c : cases) {
    ScopedTempDir copy;
    copy_database(sample.path(), copy.path());
    ChildOutcome child = run_in_child([&](int report_fd) {
      // The limit must come back as a refused write (EFBIG), not as the
      // signal that ends a process by default.
      ::signal(SIGXFSZ, SIG_IGN);
      struct rlimit limit = {c.limit, c.limit};
      if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return 77;
      PosixFileSystem posix;
      report_text(report_fd, run_repair(posix, copy.data_directory(), kRepairs[0]));
      return 0;
    });
    ASSERT_TRUE(child.exited && child.status == 0) << c.name << ": " << child.status;
    std::optional<Fatal> fatal = fatal_numbers(child.report);
    ASSERT_TRUE(fatal.has_value()) << c.name << "\n" << child.report;
    EXPECT_EQ(fatal->code, code::kDiskFull) << c.name;
    EXPECT_EQ(fatal->statement, c.statement) << c.name;

    const AuditReport audit =
        audit_interrupted_repair(sample.before(), sample.after(), snapshot_of(copy.path()));
    EXPECT_TRUE(audit.clean()) << c.name << "\n" << audit.summary();
    EXPECT_EQ(audit.repaired, c.repaired) << c.name;
  }
}

// Runs `body` in a child with a private mount namespace in which `directory`
// is a fresh tmpfs of `bytes`. The child's status is 77 when the namespace or
// the mount cannot be had.
ChildOutcome run_on_tmpfs(const std::string& directory, std::size_t bytes,
                          const std::function<int(int report_fd)>& body) {
  return run_in_child([&](int report_fd) {
    if (::unshare(CLONE_NEWNS) != 0) return 77;
    // Nothing mounted here reaches the test's own namespace, and the mount
    // goes when the child does.
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return 77;
    std::string options = "size=" + std::to_string(bytes);
    if (::mount("plaxel-test", directory.c_str(), "tmpfs", 0, options.c_str()) != 0) return 77;
    return body(report_fd);
  });
}

// Fills the file system that holds `directory` to its last block.
void fill_up(const std::string& directory) {
  std::ofstream filler(directory + "/FILLER", std::ios::binary);
  const std::string block(4096, 'f');
  while (filler.write(block.data(), static_cast<std::streamsize>(block.size()))) {
    filler.flush();
  }
}

TEST(DiskFaultTest, AFullDiskRefusingTheNewWordLeavesTheNameFileAsItWas) {
  // A name file of (words + 1) records of 21 bytes: the new word either needs
  // a page of its own or crosses from the last page into a new one.
  long straddling = 0;
  for (long words = 2000; straddling == 0; ++words) {
    if ((words + 1) * kNameLength % 4096 > 4096 - kNameLength) straddling = words;
  }
  struct Case {
    const char* name;
    long words;
  } cases[] = {{"the new word starts a page", 4095},
               {"the new word crosses into a page", straddling}};

  for (const Case& c : cases) {
    ScopedTempDir original, mount_point, out;
    PosixFileSystem posix;
    LargeOptions options;
    options.individuals = 2000;
    options.marriages = 800;
    options.words = c.words;
    write_large_database(posix, original.path(), options);
    const DatabaseSnapshot before = snapshot_of(original.path());

    ChildOutcome child = run_on_tmpfs(mount_point.path(), 1 << 20, [&](int report_fd) {
      copy_database(original.path(), mount_point.path());
      fill_up(mount_point.path());
      PosixFileSystem files;
      report_text(report_fd, run_repair(files, mount_point.data_directory(), kRepairs[0]));
      copy_database(mount_point.path(), out.path());
      return 0;
    });
    if (child.exited && child.status == 77) GTEST_SKIP() << "no tmpfs can be mounted here";
    ASSERT_TRUE(child.exited && child.status == 0) << c.name << ": " << child.status << "\n"
                                                   << child.report;
    std::optional<Fatal> fatal = fatal_numbers(child.report);
    ASSERT_TRUE(fatal.has_value()) << c.name << "\n" << child.report;
    EXPECT_EQ(fatal->code, code::kDiskFull) << c.name;
    EXPECT_EQ(fatal->statement, stmt::kInsertToWord) << c.name;

    const DatabaseSnapshot seen = snapshot_of(out.path());
    const AuditReport audit = audit_interrupted_repair(before, before, seen);
    EXPECT_TRUE(audit.clean()) << c.name << "\n" << audit.summary();
    EXPECT_EQ(seen.names.byte_length(), before.names.byte_length()) << c.name;
  }
}

}  // namespace
}  // namespace plaxel
