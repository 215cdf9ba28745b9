#include "undo/undo_log.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "platform/failure.h"
#include "undo/undo_log_format.h"

namespace plaxel {

namespace {

// Eight tables, so that eight bytes are taken per step (slicing by eight):
// every changed record of a pass is summed, and a byte at a time the sums
// cost a good part of what the log adds to the pass.
using CrcTables = std::array<std::array<std::uint32_t, 256>, 8>;

constexpr CrcTables make_crc_tables() {
  CrcTables t{};
  for (std::uint32_t n = 0; n < 256; ++n) {
    std::uint32_t c = n;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    t[0][n] = c;
  }
  for (std::size_t k = 1; k < 8; ++k) {
    for (std::uint32_t n = 0; n < 256; ++n) t[k][n] = (t[k - 1][n] >> 8) ^ t[0][t[k - 1][n] & 0xFF];
  }
  return t;
}
constexpr CrcTables kCrc = make_crc_tables();

void store_uint(char* at, std::uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) at[i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

void put_uint(std::string& out, std::uint64_t value, int bytes) {
  char buffer[8];
  store_uint(buffer, value, bytes);
  out.append(buffer, static_cast<std::size_t>(bytes));
}

void put_text(std::string& out, std::string_view text, int length_bytes) {
  put_uint(out, text.size(), length_bytes);
  out.append(text);
}

// Starts an item at the end of `out`: room for its length and CRC, then the
// kind; returns where it starts.
std::size_t begin_item(std::string& out, char kind) {
  const std::size_t start = out.size();
  out.append(kUndoItemHeader, '\0');
  out.push_back(kind);
  return start;
}

// Fills in the length and CRC of the item that starts at `start` and runs
// to the end of `out`.
void end_item(std::string& out, std::size_t start) {
  const std::size_t payload = start + kUndoItemHeader;
  const std::uint32_t crc = undo_crc32(
      std::span(reinterpret_cast<const std::uint8_t*>(out.data()) + payload, out.size() - payload));
  store_uint(out.data() + start, out.size() - payload, 4);
  store_uint(out.data() + start + 4, crc, 4);
}

std::string framed(const std::string& payload) {
  std::string item;
  const std::size_t start = begin_item(item, payload[0]);
  item.append(payload, 1);
  end_item(item, start);
  return item;
}

// Calls emit(start, end) for each run of `after` that differs from `base`,
// in order, and returns how many there were. Runs a few equal bytes apart
// go in one, as a run's own start and count take four bytes.
template <class Emit>
std::size_t each_run(const std::uint8_t* base, const std::uint8_t* after, std::size_t length,
                     Emit emit) {
  constexpr std::size_t kJoin = 4;
  std::size_t runs = 0, i = 0;
  while (i < length) {
    if (after[i] == base[i]) {
      // Whole words alike are passed over at once.
      while (i + 8 <= length && std::memcmp(after + i, base + i, 8) == 0) i += 8;
      while (i < length && after[i] == base[i]) ++i;
      continue;
    }
    // A run, and the runs that follow it closely.
    std::size_t end = i + 1, gap = 0;
    for (std::size_t j = end; j < length && gap <= kJoin; ++j) {
      if (after[j] != base[j]) {
        end = j + 1;
        gap = 0;
      } else {
        ++gap;
      }
    }
    emit(i, end);
    ++runs;
    i = end;
  }
  return runs;
}

// What a record held, zeros past its end up to `length`: the bytes the runs
// of a write lie over. `room` is used when the record is short.
const std::uint8_t* base_of(std::span<const std::uint8_t> before, std::size_t length,
                            std::vector<std::uint8_t>& room) {
  if (before.size() >= length) return before.data();
  room.assign(length, 0);
  if (!before.empty()) std::memcpy(room.data(), before.data(), before.size());
  return room.data();
}

// The runs of a write, at most an item's worth: past that, one covers them
// all.
struct Runs {
  struct Run {
    std::uint16_t start, end;
  };
  Run at[kUndoMaxRuns];  // left unset past `count`: this is made for every record logged
  std::size_t count = 0;
  std::size_t bytes = 0;  // that the runs cover
};

// `after`'s runs over `base`; records are at most 65535 bytes long.
Runs runs_of(const std::uint8_t* base, std::span<const std::uint8_t> after) {
  Runs runs;
  std::size_t first = 0, last = 0;
  const std::size_t found =
      each_run(base, after.data(), after.size(), [&](std::size_t start, std::size_t end) {
        if (last == 0) first = start;  // runs are never empty: the first ends past 0
        last = end;
        if (runs.count < std::size(runs.at)) {
          runs.at[runs.count++] = {static_cast<std::uint16_t>(start),
                                   static_cast<std::uint16_t>(end)};
          runs.bytes += end - start;
        }
      });
  if (found > std::size(runs.at)) {
    runs.at[0] = {static_cast<std::uint16_t>(first), static_cast<std::uint16_t>(last)};
    runs.count = 1;
    runs.bytes = last - first;
  }
  return runs;
}

// Appends the W item of a write. Every record a repair changes passes
// here, so the item is sized first and filled in place.
void append_write(std::string& out, std::string_view file, long record, std::uint64_t old_length,
                  std::span<const std::uint8_t> before, std::span<const std::uint8_t> after) {
  std::size_t code = 0;
  while (code < std::size(kRepairFiles) && file != kRepairFiles[code].name) ++code;
  const bool named = code == std::size(kRepairFiles);
  const bool short_record = before.size() < after.size();
  std::vector<std::uint8_t> room;
  const std::uint8_t* base = base_of(before, after.size(), room);
  const Runs runs = runs_of(base, after);
  const std::size_t payload = 1 + (named ? 2 + file.size() : 1) + 4 + 2 + 2 +
                              (short_record ? 8 + before.size() : 0) + 4 + 1 + 4 * runs.count +
                              2 * runs.bytes;
  const std::size_t start = out.size();
  out.resize(start + kUndoItemHeader + payload);
  char* p = out.data() + start + kUndoItemHeader;
  auto put = [&p](std::uint64_t value, int bytes) {
    store_uint(p, value, bytes);
    p += bytes;
  };
  auto put_bytes = [&p](const void* bytes, std::size_t count) {
    if (count != 0) std::memcpy(p, bytes, count);
    p += count;
  };
  *p++ = kUndoWrite;
  if (named) {
    put(0, 1);
    put(file.size(), 1);
    put_bytes(file.data(), file.size());
  } else {
    put(code + 1, 1);
  }
  put(static_cast<std::uint64_t>(record), 4);
  put(after.size(), 2);
  put(before.size(), 2);
  if (short_record) {
    put(old_length, 8);
    put_bytes(before.data(), before.size());
  }
  put(undo_crc32(after), 4);
  put(runs.count, 1);
  for (std::size_t r = 0; r < runs.count; ++r) {
    const auto [from, to] = runs.at[r];
    put(from, 2);
    put(to - from, 2);
    put_bytes(base + from, to - from);
    put_bytes(after.data() + from, to - from);
  }
  end_item(out, start);
}

std::span<const std::uint8_t> bytes_of(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Reads the fields of a payload in order; any read past its end makes it
// bad, and every later read gives zeros.
class FieldReader {
 public:
  explicit FieldReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  std::uint64_t uint(int count) {
    if (!take(static_cast<std::size_t>(count))) return 0;
    std::uint64_t value = 0;
    for (int i = count - 1; i >= 0; --i) value = value << 8 | bytes_[at_ - count + i];
    return value;
  }
  std::string text(std::size_t count) {
    if (!take(count)) return {};
    return std::string(reinterpret_cast<const char*>(bytes_.data()) + at_ - count, count);
  }
  // True when every byte was read, none past the end.
  bool whole() const { return good_ && at_ == bytes_.size(); }

 private:
  bool take(std::size_t count) {
    if (!good_ || bytes_.size() - at_ < count) {
      good_ = false;
      return false;
    }
    at_ += count;
    return true;
  }

  std::span<const std::uint8_t> bytes_;
  std::size_t at_ = 0;
  bool good_ = true;
};

// The items of each kind, added to `log`; each returns false, with `log`
// as it was, for an item that cannot stand there.

bool take_header(UndoLogContents& log, FieldReader& in) {
  if (log.has_header) return false;
  const auto version = static_cast<int>(in.uint(1));
  if (version < kUndoLogFirstVersion || version > kUndoLogVersion) return false;
  const int text_length = version >= 3 ? 4 : 2;
  UndoHeader header;
  header.time = static_cast<std::int64_t>(in.uint(8));
  header.database = in.text(in.uint(text_length));
  header.program = in.text(in.uint(text_length));
  header.request = in.text(in.uint(text_length));
  if (version >= 3) header.absent_files = static_cast<std::uint8_t>(in.uint(1));
  if (!in.whole()) return false;
  log.version = version;
  log.header = std::move(header);
  log.has_header = true;
  return true;
}

bool take_slot(UndoLogContents& log, FieldReader& in, std::uint64_t at) {
  if (!log.has_header || log.version == kUndoLogFirstVersion || log.slot_offset != 0) return false;
  UndoSlot slot;
  slot.undo_state = static_cast<std::uint8_t>(in.uint(1));
  slot.undo_writes = static_cast<long>(in.uint(4));
  if (log.version >= 3) {
    const auto repair = in.uint(1);
    slot.writes = static_cast<long>(in.uint(4));
    if (repair > 1 || (repair == 0 && slot.writes != 0)) return false;
    slot.complete = repair == 1;
  }
  if (!in.whole() || slot.undo_state > kUndoSlotDone ||
      (slot.undo_state == kUndoSlotNone && slot.undo_writes != 0))
    return false;
  log.undo_writes = slot.undo_writes;
  log.undo_begun = slot.undo_state != kUndoSlotNone;
  log.undone = slot.undo_state == kUndoSlotDone;
  log.slot_offset = at;
  log.slot = slot;
  return true;
}

// Writes come after the slot (the first version's, before its undo's
// marks) and before the completion.
bool writes_may_come(const UndoLogContents& log) {
  const bool slotted = log.version != kUndoLogFirstVersion;
  return log.has_header && !log.complete && (slotted ? log.slot_offset != 0 : !log.undo_begun);
}

// The first version kept the record whole and the runs written over it.
bool take_first_version_write(UndoLogContents& log, FieldReader& in, const std::string& file,
                              long record, std::size_t length, std::size_t before_count,
                              std::uint64_t old_length) {
  std::string before = in.text(before_count);
  std::string after = before;
  after.resize(length, '\0');
  for (auto runs = in.uint(1); runs > 0; --runs) {
    const auto start = static_cast<std::size_t>(in.uint(2));
    const auto count = static_cast<std::size_t>(in.uint(2));
    if (start > length || count > length - start) return false;
    after.replace(start, count, in.text(count));
  }
  if (!in.whole()) return false;
  log.writes.push_back(logged_write(file, record, old_length, bytes_of(before), bytes_of(after)));
  return true;
}

bool take_write(UndoLogContents& log, FieldReader& in) {
  if (!writes_may_come(log)) return false;
  const auto code = static_cast<std::size_t>(in.uint(1));
  if (code > std::size(kRepairFiles)) return false;
  const std::string file = code == 0 ? in.text(in.uint(1)) : kRepairFiles[code - 1].name;
  const auto record = static_cast<long>(in.uint(4));
  const auto length = static_cast<std::size_t>(in.uint(2));
  const auto before_count = static_cast<std::size_t>(in.uint(2));
  if (file.empty() || record < 1 || length == 0 || before_count > length) return false;
  const bool short_record = before_count < length;
  const std::uint64_t old_length = short_record ? in.uint(8) : 0;
  if (log.version == kUndoLogFirstVersion)
    return take_first_version_write(log, in, file, record, length, before_count, old_length);
  LoggedWrite w;
  w.file = file;
  w.record = record;
  w.length = length;
  w.past_end = short_record;
  w.old_length = old_length;
  if (short_record) w.held = in.text(before_count);
  w.written_crc = static_cast<std::uint32_t>(in.uint(4));
  std::size_t end = 0;
  for (auto runs = in.uint(1); runs > 0; --runs) {
    ChangedRun run;
    run.start = static_cast<std::size_t>(in.uint(2));
    const auto count = static_cast<std::size_t>(in.uint(2));
    if (run.start < end || run.start > length || count > length - run.start) return false;
    end = run.start + count;
    run.before = in.text(count);
    run.after = in.text(count);
    w.runs.push_back(std::move(run));
  }
  if (!in.whole()) return false;
  log.writes.push_back(std::move(w));
  return true;
}

// Adds the item `payload`, which starts at `at` in the file, to `log`;
// false, with `log` as it was, when it is not one that can stand there.
bool take_item(UndoLogContents& log, std::span<const std::uint8_t> payload, std::uint64_t at) {
  FieldReader in(payload.subspan(1));
  const bool slotted = log.version != kUndoLogFirstVersion;
  switch (static_cast<char>(payload[0])) {
    case kUndoHeader:
      return take_header(log, in);
    case kUndoSlot:
      return take_slot(log, in, at);
    case kUndoWrite:
      return take_write(log, in);
    case kUndoComplete:
      if (!writes_may_come(log) || !in.whole()) return false;
      log.complete = true;
      return true;
    case kUndoLine: {
      if (!writes_may_come(log)) return false;
      LoggedLine line{in.text(in.uint(4))};
      if (!in.whole()) return false;
      log.lines.push_back(std::move(line));
      return true;
    }
    case kUndoBegun: {
      if (!log.has_header || slotted || log.undo_begun) return false;
      const auto writes = static_cast<long>(in.uint(4));
      if (!in.whole() || writes > static_cast<long>(log.writes.size())) return false;
      log.undo_writes = writes;
      log.undo_begun = true;
      return true;
    }
    case kUndoDone:
      if (slotted || !log.undo_begun || log.undone || !in.whole()) return false;
      log.undone = true;
      return true;
    default:
      return false;
  }
}

}  // namespace

std::uint32_t undo_crc32(std::span<const std::uint8_t> bytes) {
  std::uint32_t c = 0xFFFFFFFFu;
  const std::uint8_t* p = bytes.data();
  std::size_t n = bytes.size();
  for (; n >= 8; n -= 8, p += 8) {
    const std::uint32_t low =
        c ^ (static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
             static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24);
    c = kCrc[7][low & 0xFF] ^ kCrc[6][(low >> 8) & 0xFF] ^ kCrc[5][(low >> 16) & 0xFF] ^
        kCrc[4][low >> 24] ^ kCrc[3][p[4]] ^ kCrc[2][p[5]] ^ kCrc[1][p[6]] ^ kCrc[0][p[7]];
  }
  for (; n > 0; --n, ++p) c = kCrc[0][(c ^ *p) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

namespace {

// The length and CRC of the item framed at `at`, when its payload is all in
// `bytes` and its CRC matches; 0 otherwise.
std::uint64_t whole_item_at(std::span<const std::uint8_t> bytes, std::size_t at) {
  if (bytes.size() - at < kUndoItemHeader) return 0;
  FieldReader frame(bytes.subspan(at, kUndoItemHeader));
  const std::uint64_t length = frame.uint(4);
  const auto crc = static_cast<std::uint32_t>(frame.uint(4));
  const std::uint64_t most = at == 0 ? kUndoMaxHeaderPayload : kUndoMaxPayload;
  if (length == 0 || length > most || length > bytes.size() - at - kUndoItemHeader) return 0;
  const auto payload = bytes.subspan(at + kUndoItemHeader, static_cast<std::size_t>(length));
  return undo_crc32(payload) == crc ? length : 0;
}

// Whether a whole item starts anywhere in `bytes` after `from`: what a
// killed writer cannot leave behind the item it was cut short in.
bool item_follows(std::span<const std::uint8_t> bytes, std::size_t from) {
  // An item's length is not zero, so none starts past the last byte that
  // is not: the room after it is passed over at once.
  std::size_t end = bytes.size();
  while (end > from + 8 && std::memcmp(bytes.data() + end - 8, "\0\0\0\0\0\0\0\0", 8) == 0)
    end -= 8;
  while (end > from && bytes[end - 1] == 0) --end;
  for (std::size_t at = from + 1; at < end; ++at) {
    if (whole_item_at(bytes, at) != 0) return true;
  }
  return false;
}

void mark_damaged(UndoLogContents& log, std::uint64_t at, std::string why) {
  if (log.damaged) return;
  log.damaged = true;
  log.damaged_at = at;
  log.damage = std::move(why);
}

}  // namespace

UndoLogContents parse_undo_log(std::span<const std::uint8_t> bytes) {
  UndoLogContents log;
  std::size_t at = 0;
  while (bytes.size() - at >= kUndoItemHeader) {
    const std::uint64_t length = whole_item_at(bytes, at);
    if (length == 0) break;
    std::span<const std::uint8_t> payload =
        bytes.subspan(at + kUndoItemHeader, static_cast<std::size_t>(length));
    if (!take_item(log, payload, at)) {
      mark_damaged(log, at,
                   at == 0 ? "its header cannot be read"
                           : "an item at byte " + std::to_string(at) + " makes no sense");
      return log;
    }
    at += kUndoItemHeader + static_cast<std::size_t>(length);
    log.whole_length = at;
  }
  // A killed writer leaves the start of one item at most, then zeros; more
  // whole items after it mean bytes of the log were changed.
  if (at < bytes.size() && item_follows(bytes, at)) {
    mark_damaged(log, at,
                 at == 0 ? "its header cannot be read"
                         : "the bytes at byte " + std::to_string(at) + " are no item");
    return log;
  }
  // The slot is written before the writes it counts; an undo of more than
  // the log holds cannot be trusted.
  if (log.slot_offset != 0 && log.undo_writes > static_cast<long>(log.writes.size()))
    mark_damaged(log, log.slot_offset, "its undo counts more writes than it holds");
  if (log.slot.complete &&
      (!log.complete || log.slot.writes != static_cast<long>(log.writes.size())))
    mark_damaged(log, log.whole_length,
                 "it holds " + std::to_string(log.writes.size()) + " of the " +
                     std::to_string(log.slot.writes) + " writes of its complete repair");
  return log;
}

LoggedWrite logged_write(std::string file, long record, std::uint64_t old_length,
                         std::span<const std::uint8_t> before,
                         std::span<const std::uint8_t> after) {
  LoggedWrite w;
  w.file = std::move(file);
  w.record = record;
  w.length = after.size();
  w.past_end = before.size() < after.size();
  if (w.past_end) {
    w.old_length = old_length;
    w.held.assign(reinterpret_cast<const char*>(before.data()), before.size());
  }
  w.written_crc = undo_crc32(after);
  std::vector<std::uint8_t> room;
  const std::uint8_t* base = base_of(before, after.size(), room);
  const Runs runs = runs_of(base, after);
  for (std::size_t r = 0; r < runs.count; ++r) {
    const auto [from, to] = runs.at[r];
    w.runs.push_back({from, std::string(reinterpret_cast<const char*>(base) + from, to - from),
                      std::string(reinterpret_cast<const char*>(after.data()) + from, to - from)});
  }
  return w;
}

namespace {

// True when `record` holds the `after` (or `before`) bytes of every run.
bool holds_runs(const std::vector<ChangedRun>& runs, std::string_view record, bool after) {
  for (const ChangedRun& run : runs) {
    const std::string& bytes = after ? run.after : run.before;
    if (record.size() < run.start + bytes.size() ||
        record.compare(run.start, bytes.size(), bytes) != 0)
      return false;
  }
  return true;
}

// `record`, `length` bytes long (zeros past its end), with the `after` (or
// `before`) bytes of every run laid over it.
std::string laid_over(std::string record, std::size_t length, const std::vector<ChangedRun>& runs,
                      bool after) {
  record.resize(length, '\0');
  for (const ChangedRun& run : runs)
    record.replace(run.start, run.after.size(), after ? run.after : run.before);
  return record;
}

}  // namespace

bool LoggedWrite::wrote(std::string_view bytes) const {
  return bytes.size() == length && holds_runs(runs, bytes, true) &&
         undo_crc32(bytes_of(bytes)) == written_crc;
}

bool LoggedWrite::found(std::string_view bytes) const {
  if (past_end) return bytes == held;
  return bytes.size() == length && holds_runs(runs, bytes, false) &&
         undo_crc32(bytes_of(laid_over(std::string(bytes), length, runs, true))) == written_crc;
}

std::string LoggedWrite::written_over(std::string bytes) const {
  return laid_over(std::move(bytes), length, runs, true);
}

std::string LoggedWrite::found_under(std::string bytes) const {
  if (past_end) return held;
  return laid_over(std::move(bytes), length, runs, false);
}

std::string encode_undo_header(const UndoHeader& header) {
  std::string payload(1, kUndoHeader);
  put_uint(payload, kUndoLogVersion, 1);
  put_uint(payload, static_cast<std::uint64_t>(header.time), 8);
  put_text(payload, header.database, 4);
  put_text(payload, header.program, 4);
  put_text(payload, header.request, 4);
  put_uint(payload, header.absent_files, 1);
  return framed(payload);
}

std::string encode_undo_write(std::string_view file, long record, std::uint64_t old_length,
                              std::span<const std::uint8_t> before,
                              std::span<const std::uint8_t> after) {
  std::string item;
  append_write(item, file, record, old_length, before, after);
  return item;
}

std::string encode_undo_begun(long writes) {
  std::string payload(1, kUndoBegun);
  put_uint(payload, static_cast<std::uint64_t>(writes), 4);
  return framed(payload);
}

std::string encode_undo_mark(char kind) { return framed(std::string(1, kind)); }

std::string encode_undo_line(std::string_view request) {
  std::string payload(1, kUndoLine);
  put_text(payload, request, 4);
  return framed(payload);
}

std::string encode_undo_slot(const UndoSlot& slot, int version) {
  std::string payload(1, kUndoSlot);
  put_uint(payload, slot.undo_state, 1);
  put_uint(payload, static_cast<std::uint64_t>(slot.undo_writes), 4);
  if (version >= 3) {
    put_uint(payload, slot.complete ? 1 : 0, 1);
    put_uint(payload, static_cast<std::uint64_t>(slot.complete ? slot.writes : 0), 4);
  }
  return framed(payload);
}

std::uint64_t max_write_item_size(std::size_t length, std::size_t span, bool past_end) {
  // Kind, file, record, length, count, CRC and the count of runs; runs a
  // few bytes apart are joined, so those within `span` take at most one
  // start and count and twice the span.
  std::uint64_t size = kUndoItemHeader + 1 + 1 + 4 + 2 + 2 + 4 + 1 + 4 + 2 * span;
  if (past_end) size += 8 + length;
  return size;
}

std::uint64_t log_frame_size(const UndoHeader& header) {
  return encode_undo_header(header).size() + encode_undo_slot(UndoSlot{}).size() +
         encode_undo_mark(kUndoComplete).size();
}

std::uint64_t line_item_size(std::string_view request) { return encode_undo_line(request).size(); }

std::string logged_file_name(std::string_view path) {
  const std::size_t slash = path.find_last_of("\\/");
  std::string name(slash == std::string_view::npos ? path : path.substr(slash + 1));
  for (char& c : name) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return name;
}

UndoLogWriter::UndoLogWriter(std::unique_ptr<File> file, UndoHeader header)
    : file_(std::move(file)), header_(std::move(header)) {}

void UndoLogWriter::append(const std::string& items) {
  if (int code = file_->append_at(length_, items.data(), items.size()))
    throw Failure(code, stmt::kUndoLogAppend);
  header_written_ = true;
  length_ += items.size();
}

void UndoLogWriter::start_items() {
  item_.clear();
  if (!header_written_) {
    item_ = encode_undo_header(header_);
    slot_offset_ = item_.size();
    item_ += encode_undo_slot(UndoSlot{});
  }
  if (!pending_line_.empty()) {
    item_ += encode_undo_line(pending_line_);
    pending_line_.clear();
  }
}

void UndoLogWriter::before_write(const RecordFile& file, long record,
                                 std::span<const std::uint8_t> before,
                                 std::span<const std::uint8_t> after, std::uint64_t old_length) {
  if (before.size() == after.size() && std::memcmp(before.data(), after.data(), after.size()) == 0)
    return;
  if (&file != named_file_ || file.path() != named_path_) {
    named_file_ = &file;
    named_path_ = file.path();
    name_ = logged_file_name(named_path_);
  }
  start_items();
  append_write(item_, name_, record, old_length, before, after);
  append(item_);
  ++writes_;
}

void UndoLogWriter::complete() {
  if (completed_) return;
  completed_ = true;
  // Nothing written: no repair to list, nothing to sync.
  if (!header_written_) return;
  item_ = encode_undo_mark(kUndoComplete);
  append(item_);
  // The slot counts what the repair wrote, so that a log damaged later
  // cannot pass for one that was cut short.
  const std::string slot = encode_undo_slot(UndoSlot{kUndoSlotNone, 0, true, writes_});
  if (int code = file_->write_at(slot_offset_, slot.data(), slot.size()))
    throw Failure(code, stmt::kUndoLogAppend);
  if (int code = file_->sync()) throw Failure(code, stmt::kUndoLogSync);
}

}  // namespace plaxel
