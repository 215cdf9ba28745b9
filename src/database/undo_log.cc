#include "database/undo_log.h"

#include <array>
#include <cstring>

#include "database/undo_log_format.h"
#include "platform/failure.h"

namespace plaxel {

namespace {

constexpr std::array<std::uint32_t, 256> make_crc_table() {
  std::array<std::uint32_t, 256> table{};
  for (std::uint32_t n = 0; n < 256; ++n) {
    std::uint32_t c = n;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[n] = c;
  }
  return table;
}
constexpr std::array<std::uint32_t, 256> kCrcTable = make_crc_table();

void put_uint(std::string& out, std::uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

void put_text(std::string& out, std::string_view text, int length_bytes) {
  put_uint(out, text.size(), length_bytes);
  out.append(text);
}

// Frames a payload: its length, its CRC, the payload.
std::string framed(const std::string& payload) {
  std::string item;
  item.reserve(kUndoItemHeader + payload.size());
  put_uint(item, payload.size(), 4);
  put_uint(item, undo_crc32(std::span(reinterpret_cast<const std::uint8_t*>(payload.data()),
                                      payload.size())),
           4);
  item += payload;
  return item;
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
      w.file = in.text(in.uint(1));
      w.record = static_cast<long>(in.uint(4));
      const auto length = static_cast<std::size_t>(in.uint(2));
      const auto before = static_cast<std::size_t>(in.uint(2));
      w.old_length = in.uint(8);
      w.before = in.text(before);
      w.after = in.text(length);
      if (!in.whole() || w.record < 1 || length == 0 || before > length || w.file.empty())
        return false;
      log.writes.push_back(std::move(w));
      return true;
    }
    case kUndoComplete:
      if (!log.has_header || log.complete || log.undo_begun || !in.whole()) return false;
      log.complete = true;
      return true;
    case kUndoBegun:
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
  for (std::uint8_t b : bytes) c = kCrcTable[(c ^ b) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

UndoLogContents parse_undo_log(std::span<const std::uint8_t> bytes) {
  UndoLogContents log;
  std::size_t at = 0;
  while (bytes.size() - at >= kUndoItemHeader) {
    FieldReader frame(bytes.subspan(at, kUndoItemHeader));
    const std::uint64_t length = frame.uint(4);
    const auto crc = static_cast<std::uint32_t>(frame.uint(4));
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
  std::string payload;
  payload.reserve(1 + 1 + file.size() + 16 + before.size() + after.size());
  payload.push_back(kUndoWrite);
  put_text(payload, file, 1);
  put_uint(payload, static_cast<std::uint64_t>(record), 4);
  put_uint(payload, after.size(), 2);
  put_uint(payload, before.size(), 2);
  put_uint(payload, before.size() < after.size() ? old_length : 0, 8);
  payload.append(reinterpret_cast<const char*>(before.data()), before.size());
  payload.append(reinterpret_cast<const char*>(after.data()), after.size());
  return framed(payload);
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

void UndoLogWriter::append(std::string item) {
  if (!header_written_) item.insert(0, encode_undo_header(header_));
  // The log ends here: nothing is replaced, and a refused append is cut
  // back off.
  if (int code = file_->overwrite_at(length_, item.data(), item.size(), nullptr, 0))
    throw Failure(code, stmt::kUndoLogAppend);
  header_written_ = true;
  length_ += item.size();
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
  append(encode_undo_write(name_, record, old_length, before, after));
  ++writes_;
}

void UndoLogWriter::complete() {
  if (completed_) return;
  append(encode_undo_mark(kUndoComplete));
  completed_ = true;
  if (int code = file_->sync()) throw Failure(code, stmt::kUndoLogSync);
}

}  // namespace plaxel
