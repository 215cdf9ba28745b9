#include "bench/io_floor.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <system_error>
#include <vector>

#include "testing/scoped_temp_dir.h"

namespace plaxel::bench {
namespace {

// Every byte differs from its neighbours, so that a record written back at
// the wrong place shows.
std::string counting_bytes(std::size_t n) {
  std::string bytes(n, '\0');
  for (std::size_t i = 0; i < n; ++i) bytes[i] = static_cast<char>(i * 7 + 3);
  return bytes;
}

// Sets the file's modification time far into the past, so that any write
// shows as a new one.
void age(const std::string& path) {
  timespec old[2] = {{1000, 0}, {1000, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), old, 0), 0);
}

bool written_since_aged(const std::string& path) {
  struct stat st;
  EXPECT_EQ(::stat(path.c_str(), &st), 0);
  return st.st_mtim.tv_sec != 1000;
}

TEST(RewriteRecordsTest, RewritesWholeRecordsAfterTheHeaderAndChangesNoByte) {
  struct Row {
    std::size_t length;
    long rewritten;
    bool writes;
  };
  // Record length 10: header only, header and a partial record, three whole
  // records after the header and four trailing bytes.
  for (const Row& row : {Row{10, 0, false}, Row{19, 0, false}, Row{44, 3, true}}) {
    SCOPED_TRACE(row.length);
    ScopedTempDir dir;
    const std::string bytes = counting_bytes(row.length);
    dir.write("F.DAT", bytes);
    age(dir.file("F.DAT"));
    EXPECT_EQ(rewrite_records(dir.file("F.DAT"), 10), row.rewritten);
    EXPECT_EQ(dir.read("F.DAT"), bytes);
    EXPECT_EQ(written_since_aged(dir.file("F.DAT")), row.writes);
  }
}

TEST(RewriteRecordsTest, AMissingFileThrowsAndIsNotCreated) {
  ScopedTempDir dir;
  EXPECT_THROW(rewrite_records(dir.file("NONE.DAT"), 92), std::system_error);
  EXPECT_FALSE(dir.exists("NONE.DAT"));
}

TEST(ReplayEventsTest, MakesTheRecordedCallsWritingBackWhatItReadAndCreatingALog) {
  ScopedTempDir dir;
  const std::string bytes = counting_bytes(40);
  dir.write("F.DAT", bytes);
  auto event = [](IoKind kind, int file, std::uint64_t offset = 0, std::size_t count = 0) {
    return IoEvent{kind, file, OpenMode::kReadWrite, offset, count, 0};
  };
  std::vector<IoEvent> events = {
      event(IoKind::kOpen, 0),
      event(IoKind::kSize, 0),
      event(IoKind::kRead, 0, 10, 10),
      event(IoKind::kAppend, 1, 0, 25),
      event(IoKind::kOverwrite, 0, 10, 10),
      event(IoKind::kRead, 0, 30, 10),
      event(IoKind::kAppend, 1, 25, 25),
      event(IoKind::kWrite, 0, 30, 10),
      event(IoKind::kSync, 0),
      event(IoKind::kSync, 1),
      event(IoKind::kClose, 0),
  };
  // A call that failed in the run is not made again.
  IoEvent failed = event(IoKind::kWrite, 0, 0, 40);
  failed.result = 61;
  events.push_back(failed);
  EXPECT_EQ(replay_events({dir.file("F.DAT"), dir.file("LOG")}, events),
            10u + 25 + 10 + 10 + 25 + 10);
  EXPECT_EQ(dir.read("F.DAT"), bytes);
  EXPECT_EQ(dir.read("LOG").size(), 50u);
  EXPECT_THROW(replay_events({dir.file("NO/WHERE")}, events), std::system_error);
}

TEST(ReadBlocksTest, ReadsEachOffsetAndCountsShortReadsAtTheEnd) {
  ScopedTempDir dir;
  dir.write("N.DAT", counting_bytes(63));
  int fd = ::open(dir.file("N.DAT").c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  const std::vector<std::uint64_t> offsets = {21, 0, 50, 100};
  EXPECT_EQ(read_blocks(fd, offsets, 21), 21u + 21u + 13u);
  ::close(fd);
  EXPECT_THROW(read_blocks(-1, offsets, 21), std::system_error);
}

}  // namespace
}  // namespace plaxel::bench
