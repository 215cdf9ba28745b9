/*
 * Encodes, parses and writes the undo log: a row of items, each with a length and a CRC before a
 * payload whose first byte is its kind. UndoLogWriter turns a record write into one item holding
 * the old bytes and patches to the new ones, and appends it, with the header ahead of the first.
 * parse_undo_log checks each frame and has take_item rebuild the writes, refusing items out of
 * order. The encoders and take_item must agree field by field, as the payload carries no field
 * names.
 */
#include "database/undo_log.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "database/undo_log_format.h"
#include "platform/failure.h"

namespace plaxel {

namespace {

// Eight tables, so that eight bytes are taken per step (slicing by eight):
// every changed record of a pass is summed, and a byte at a time the sums
// cost a good part of what the log adds to the pass.
using CrcTables = std::array<std::array<std::uint32_t, 256>, 8>;

// Table 0 is the CRC-32 step for one byte, lowest bit first: entry 128 shifts down seven times to
// 1, and the eighth step leaves 0xEDB88320. Table k holds the effect of the same byte followed by
// k zero bytes.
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

// Lowest byte first, higher bits dropped: 300 in 2 bytes is stored as 2C 01, which
// FieldReader::uint turns back into 300.
void store_uint(char* at, std::uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) at[i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

void put_uint(std::string& out, std::uint64_t value, int bytes) {
  char buffer[8];
  store_uint(buffer, value, bytes);
  out.append(buffer, static_cast<std::size_t>(bytes));
}

// The length field must be wide enough for the text, since put_uint drops the higher bits while
// the whole text is still appended: 255 bytes at most with a 1-byte length, 65535 with 2.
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

// Appends the runs of `after` that differ from `before` (zeros past its
// end) as patches, after their count. Runs a few equal bytes apart go in
// one patch, as a patch's own start and length take four bytes; past the
// most patches an item holds, one patch covers them all.
void put_patches(std::string& out, std::span<const std::uint8_t> before,
                 std::span<const std::uint8_t> after) {
  // Runs with up to four equal bytes between them are joined. Changes at bytes 10 and 15 make one
  // patch with start 10 and length 6; changes at 10 and 16 have five equal bytes between them and
  // make two.
  constexpr std::size_t kJoin = 4;
  // What the record held, zeros past its end: the base the patches go over.
  std::uint8_t base_room[256];
  std::vector<std::uint8_t> base_big;
  std::uint8_t* base = base_room;
  if (after.size() > sizeof base_room) {
    base_big.resize(after.size());
    base = base_big.data();
  }
  // before must not be longer than after, the size the base has room for.
  if (!before.empty()) std::memcpy(base, before.data(), before.size());
  std::fill(base + before.size(), base + after.size(), std::uint8_t{0});
  const std::uint8_t* a = after.data();
  auto differs = [&](std::size_t i) { return a[i] != base[i]; };
  const std::size_t count_at = out.size();
  out.push_back('\0');
  std::size_t patches = 0, first = 0, last = 0;
  std::size_t i = 0;
  while (i < after.size()) {
    if (!differs(i)) {
      // Whole words alike are passed over at once.
      while (i + 8 <= after.size() && std::memcmp(a + i, base + i, 8) == 0) i += 8;
      while (i < after.size() && !differs(i)) ++i;
      continue;
    }
    // A run, and the runs that follow it closely.
    std::size_t end = i + 1, gap = 0;
    for (std::size_t j = end; j < after.size() && gap <= kJoin; ++j) {
      if (differs(j)) {
        end = j + 1;
        gap = 0;
      } else {
        ++gap;
      }
    }
    if (patches == 0) first = i;
    last = end;
    ++patches;
    put_uint(out, i, 2);
    put_uint(out, end - i, 2);
    out.append(reinterpret_cast<const char*>(after.data()) + i, end - i);
    i = end;
  }
  // first and last were kept for this case: the patches written so far are cut off behind the
  // count byte, and one from the first changed byte to the last takes their place.
  if (patches > static_cast<std::size_t>(kUndoMaxPatches)) {
    out.resize(count_at + 1);
    patches = 1;
    put_uint(out, first, 2);
    put_uint(out, last - first, 2);
    out.append(reinterpret_cast<const char*>(after.data()) + first, last - first);
  }
  // The count may be 0: a new record of zeros differs from its base nowhere, and take_item
  // rebuilds it by padding with zeros.
  out[count_at] = static_cast<char>(patches);
}

void append_write(std::string& out, std::string_view file, long record, std::uint64_t old_length,
                  std::span<const std::uint8_t> before, std::span<const std::uint8_t> after) {
  const std::size_t start = begin_item(out, kUndoWrite);
  std::size_t code = 0;
  while (code < std::size(kUndoFileCodes) && file != kUndoFileCodes[code]) ++code;
  if (code == std::size(kUndoFileCodes)) {
    put_uint(out, 0, 1);
    put_text(out, file, 1);
  } else {
    put_uint(out, code + 1, 1);
  }
  put_uint(out, static_cast<std::uint64_t>(record), 4);
  put_uint(out, after.size(), 2);
  put_uint(out, before.size(), 2);
  // Needed only when the record was not wholly in the file before; take_item makes the same
  // comparison to know whether the field is there.
  if (before.size() < after.size()) put_uint(out, old_length, 8);
  if (!before.empty()) out.append(reinterpret_cast<const char*>(before.data()), before.size());
  put_patches(out, before, after);
  end_item(out, start);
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
    // at_ stays within the span, so the subtraction cannot wrap. Once good_ is false it stays so,
    // and a caller can read several fields and ask whole() once at the end.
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

// Adds the item `payload` to `log`; false when it is not one that can stand
// there.
bool take_item(UndoLogContents& log, std::span<const std::uint8_t> payload) {
  FieldReader in(payload.subspan(1));
  switch (static_cast<char>(payload[0])) {
    case kUndoHeader: {
      if (log.has_header) return false;
      if (in.uint(1) != kUndoLogVersion) return false;
      log.header.time = static_cast<std::int64_t>(in.uint(8));
      log.header.database = in.text(in.uint(2));
      log.header.program = in.text(in.uint(2));
      log.header.request = in.text(in.uint(2));
      log.has_header = true;
      return in.whole();
    }
    case kUndoWrite: {
      if (!log.has_header || log.complete || log.undo_begun) return false;
      LoggedWrite w;
      const auto code = static_cast<std::size_t>(in.uint(1));
      if (code > std::size(kUndoFileCodes)) return false;
      w.file = code == 0 ? in.text(in.uint(1)) : kUndoFileCodes[code - 1];
      w.record = static_cast<long>(in.uint(4));
      const auto length = static_cast<std::size_t>(in.uint(2));
      const auto before = static_cast<std::size_t>(in.uint(2));
      if (w.file.empty() || w.record < 1 || length == 0 || before > length) return false;
      if (before < length) w.old_length = in.uint(8);
      w.before = in.text(before);
      w.after = w.before;
      w.after.resize(length, '\0');
      for (auto patches = in.uint(1); patches > 0; --patches) {
        const auto start = static_cast<std::size_t>(in.uint(2));
        const auto count = static_cast<std::size_t>(in.uint(2));
        // start is tested first, so that length - start cannot wrap. With length 92 and start 90,
        // a count of 2 passes and 3 fails.
        if (start > length || count > length - start) return false;
        w.after.replace(start, count, in.text(count));
      }
      if (!in.whole()) return false;
      log.writes.push_back(std::move(w));
      return true;
    }
    case kUndoComplete:
      if (!log.has_header || log.complete || log.undo_begun || !in.whole()) return false;
      log.complete = true;
      return true;
    case kUndoBegun:
      // A complete mark is not required, so the log of a repair that stopped midway can take this
      // item as well.
      if (!log.has_header || log.undo_begun) return false;
      log.undo_writes = static_cast<long>(in.uint(4));
      if (!in.whole() || log.undo_writes > static_cast<long>(log.writes.size())) return false;
      log.undo_begun = true;
      return true;
    case kUndoDone:
      if (!log.undo_begun || log.undone || !in.whole()) return false;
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
  // The running sum is mixed into the first four bytes, then each byte is looked up by how many
  // follow it in the block: p[0] has seven behind it and uses table 7, p[7] has none and uses
  // table 0.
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

UndoLogContents parse_undo_log(std::span<const std::uint8_t> bytes) {
  UndoLogContents log;
  std::size_t at = 0;
  while (bytes.size() - at >= kUndoItemHeader) {
    FieldReader frame(bytes.subspan(at, kUndoItemHeader));
    const std::uint64_t length = frame.uint(4);
    const auto crc = static_cast<std::uint32_t>(frame.uint(4));
    // A length that cannot be right, or that runs past the end, is taken as the end of the log, as
    // is a wrong CRC below: an item cut short while being appended looks so. Neither sets damaged;
    // that is for an item with a right CRC that take_item refuses.
    if (length == 0 || length > kUndoMaxPayload || length > bytes.size() - at - kUndoItemHeader)
      break;
    std::span<const std::uint8_t> payload =
        bytes.subspan(at + kUndoItemHeader, static_cast<std::size_t>(length));
    if (undo_crc32(payload) != crc) break;
    if (!take_item(log, payload)) {
      log.damaged = true;
      break;
    }
    at += kUndoItemHeader + static_cast<std::size_t>(length);
    log.whole_length = at;
  }
  return log;
}

std::string encode_undo_header(const UndoHeader& header) {
  std::string payload(1, kUndoHeader);
  put_uint(payload, kUndoLogVersion, 1);
  put_uint(payload, static_cast<std::uint64_t>(header.time), 8);
  put_text(payload, header.database, 2);
  put_text(payload, header.program, 2);
  put_text(payload, header.request, 2);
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

// length_ and header_written_ change only after a successful append, so after a failure the next
// try writes at the same place and sends the header again.
void UndoLogWriter::append(const std::string& items) {
  if (int code = file_->append_at(length_, items.data(), items.size()))
    throw Failure(code, stmt::kUndoLogAppend);
  header_written_ = true;
  length_ += items.size();
}

void UndoLogWriter::start_items() {
  // The header goes into the same buffer as the first item, so one append carries both; until then
  // the writer puts nothing in the file.
  item_.clear();
  if (!header_written_) item_ = encode_undo_header(header_);
}

void UndoLogWriter::before_write(const RecordFile& file, long record,
                                 std::span<const std::uint8_t> before,
                                 std::span<const std::uint8_t> after, std::uint64_t old_length) {
  // run_record_pass puts back unchanged records too; they need no undoing and add nothing to the
  // log.
  if (before.size() == after.size() && std::memcmp(before.data(), after.data(), after.size()) == 0)
    return;
  // The address alone would not do: a pass opens INDIV2.DAT and then MARR2.DAT in the same
  // RecordFile, so the path is compared as well before the kept name is used again.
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
  start_items();
  item_ += encode_undo_mark(kUndoComplete);
  append(item_);
  // Set once the mark is in the file, because take_item refuses a second one.
  completed_ = true;
  if (int code = file_->sync()) throw Failure(code, stmt::kUndoLogSync);
}

}  // namespace plaxel
