// Fuzzes the reading of undo logs: a log is a file in the state folder that
// a crash, a full disk or a hand can leave in any shape, and the undo acts
// on what it reads.
//
// Input: one byte, then
//   - when it is even, the bytes of a log as they stand;
//   - when it is odd, the payloads of items, each ended by kItemSeparator
//     but the last, which the fuzzer frames with their length and CRC:
//     mutations of a framed item fail its CRC, and these reach the reading
//     of every field, growing and shrinking payloads as they go.
//
// What must hold, or the fuzzer stops with a message:
//   - reading ends, and what it reads lies within the bytes given;
//   - the items read whole, and only those, give the same log again;
//   - every write names a record from 1 on, of a length from 1 on, and its
//     runs lie inside the record, in order, each as long before as after;
//     a write past the end of the file held fewer bytes than the record;
//   - a write gives back what it found from what it wrote, and knows what
//     it wrote from what it found; where the log gives its CRC rightly;
//   - an undo never takes back more writes than the log holds, unless the
//     log is called damaged (and so not undone);
//   - a log that its slot calls complete holds the writes the slot counts
//     and its completion, unless it is called damaged;
//   - damage is told with where it lies, inside the bytes, and why.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "undo/undo_log.h"

namespace {

using plaxel::LoggedWrite;
using plaxel::UndoLogContents;

// Found in no payload of the seeds.
constexpr std::string_view kItemSeparator = "\xffITEM\xff";

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "undo log fuzzer: %s\n", what);
  std::abort();
}
void require(bool holds, const char* what) {
  if (!holds) fail(what);
}

bool same_write(const LoggedWrite& a, const LoggedWrite& b) {
  if (a.file != b.file || a.record != b.record || a.length != b.length ||
      a.past_end != b.past_end || a.held != b.held || a.old_length != b.old_length ||
      a.written_crc != b.written_crc || a.runs.size() != b.runs.size())
    return false;
  for (std::size_t i = 0; i < a.runs.size(); ++i) {
    if (a.runs[i].start != b.runs[i].start || a.runs[i].before != b.runs[i].before ||
        a.runs[i].after != b.runs[i].after)
      return false;
  }
  return true;
}

bool same_log(const UndoLogContents& a, const UndoLogContents& b) {
  if (a.has_header != b.has_header || a.header.time != b.header.time ||
      a.header.database != b.header.database || a.header.program != b.header.program ||
      a.header.request != b.header.request || a.header.absent_files != b.header.absent_files ||
      a.complete != b.complete || a.slot.complete != b.slot.complete ||
      a.slot.writes != b.slot.writes || a.undo_begun != b.undo_begun ||
      a.undo_writes != b.undo_writes || a.undone != b.undone || a.whole_length != b.whole_length ||
      a.version != b.version || a.slot_offset != b.slot_offset ||
      a.writes.size() != b.writes.size())
    return false;
  for (std::size_t i = 0; i < a.writes.size(); ++i) {
    if (!same_write(a.writes[i], b.writes[i])) return false;
  }
  return true;
}

void check_write(const LoggedWrite& w) {
  require(w.record >= 1, "a write of record 0");
  require(w.length >= 1 && w.length <= 65535, "a write of a record of no length, or too long");
  require(!w.past_end || w.held.size() < w.length, "a write past the end held the whole record");
  std::size_t end = 0;
  for (const plaxel::ChangedRun& run : w.runs) {
    require(run.start >= end, "runs out of order or overlapping");
    require(run.before.size() == run.after.size(), "a run longer before than after");
    require(run.start + run.after.size() <= w.length, "a run past the end of its record");
    end = run.start + run.after.size();
  }
  // The record the write found: what the file held there (zeros past it),
  // or zeros, with the old bytes of the runs laid over.
  const std::string found = w.past_end ? w.held : w.found_under(std::string(w.length, '\0'));
  const std::string written = w.written_over(found);
  require(written.size() == w.length, "a record written of another length");
  require(w.found_under(written) == found, "what a write found is not given back");
  // The CRC is the log's word; where it is right, it is believed both ways.
  const auto crc = plaxel::undo_crc32(
      std::span(reinterpret_cast<const std::uint8_t*>(written.data()), written.size()));
  if (crc == w.written_crc) {
    require(w.wrote(written), "the record written is not known by its CRC");
    require(w.found(found), "the record found is not known");
  } else {
    require(!w.wrote(written), "a record is known by a CRC it does not have");
  }
}

// The log of the input (see above).
std::vector<std::uint8_t> log_of(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return {};
  if ((data[0] & 1) == 0) return std::vector<std::uint8_t>(data + 1, data + size);
  const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  std::vector<std::uint8_t> log;
  for (std::size_t at = 0; at <= rest.size();) {
    std::size_t end = rest.find(kItemSeparator, at);
    if (end == std::string_view::npos) end = rest.size();
    const auto payload =
        std::span(reinterpret_cast<const std::uint8_t*>(rest.data()) + at, end - at);
    const std::uint32_t crc = plaxel::undo_crc32(payload);
    for (int i = 0; i < 4; ++i) log.push_back(static_cast<std::uint8_t>(payload.size() >> (8 * i)));
    for (int i = 0; i < 4; ++i) log.push_back(static_cast<std::uint8_t>(crc >> (8 * i)));
    log.insert(log.end(), payload.begin(), payload.end());
    at = end + kItemSeparator.size();
  }
  return log;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::uint8_t> input = log_of(data, size);
  const std::span<const std::uint8_t> bytes(input);
  const UndoLogContents log = plaxel::parse_undo_log(bytes);
  require(log.whole_length <= bytes.size(), "read past the bytes given");
  require(log.slot_offset < log.whole_length || log.slot_offset == 0, "a slot outside the log");
  require(log.damaged || !log.undo_begun || log.undo_writes <= static_cast<long>(log.writes.size()),
          "an undo of more writes than the log holds, not called damaged");
  require(!log.undone || log.undo_begun, "undone without an undo begun");
  require(log.has_header || log.writes.empty(), "writes without a header");
  require(log.damaged || !log.slot.complete ||
              (log.complete && log.slot.writes == static_cast<long>(log.writes.size())),
          "a complete slot that the log does not bear out, not called damaged");
  require(!log.damaged || (log.damaged_at <= bytes.size() && !log.damage.empty()),
          "damage without its place or its reason");
  for (const LoggedWrite& w : log.writes) check_write(w);

  UndoLogContents whole = plaxel::parse_undo_log(bytes.first(log.whole_length));
  // Damage read no further is left out; what the items say together stays.
  require(!whole.damaged || log.damaged, "the items read whole are damaged on their own");
  whole.damaged = log.damaged;
  require(same_log(whole, log), "the items read whole give another log");
  return 0;
}
