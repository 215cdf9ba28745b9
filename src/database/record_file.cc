/*
 * Moves fixed-length records between an open file and one buffer: get fills the buffer, the read
 * and write helpers touch only the buffer, and put sends it to the file. Beside the buffer runs an
 * image of what the file holds at one record, refreshed by get and put; the listener, the skipping
 * of unchanged records and the overwriting of known bytes all draw on it. A flag raised by put
 * decides whether flush, close and abandon sync. Error results of the file system become Failure
 * exceptions with the caller's statement number.
 */
#include "database/record_file.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "database/record_layout.h"
#include "platform/failure.h"

namespace plaxel {

namespace {
void check(int result, int statement) {
  if (result != 0) throw Failure(result, statement);
}
}  // namespace

// The old file is released before the new one is tried, so a failed open leaves the object closed.
void RecordFile::open(FileSystem& fs, const std::string& path, int record_length, int statement) {
  abandon();
  std::unique_ptr<File> file;
  check(fs.open(path, OpenMode::kReadWrite, &file), statement);
  file_ = std::move(file);
  path_ = path;
  record_length_ = record_length;
  buffer_.assign(static_cast<std::size_t>(record_length), 0);
  written_ = false;
  // Record numbers start at 1, so 0 matches none: the image left from a previous file cannot pass
  // for a record of this one.
  before_record_ = 0;
}

void RecordFile::flush(int statement) {
  require_open(statement);
  if (!written_) return;
  check(file_->sync(), statement);
  // Reached only after a successful sync; after a failed one the flag stays up and a later flush
  // or close tries again.
  written_ = false;
}

void RecordFile::close(int statement) {
  if (!file_) return;
  // The file is released even when the flush fails; the failure still
  // reaches the trap.
  int result = written_ ? file_->sync() : 0;
  file_.reset();
  written_ = false;
  check(result, statement);
}

void RecordFile::abandon() noexcept {
  // The result is dropped because the destructor comes through here and nothing may be thrown.
  if (file_ && written_) file_->sync();
  file_.reset();
  written_ = false;
}

void RecordFile::require_open(int statement) const {
  if (!file_) throw Failure(code::kBadFileNumber, statement);
}

// With 92-byte records, 2 bytes at position 91 end at 92 and pass; at position 92 they would end
// at 93 and fail.
void RecordFile::require_range(int position, int count, int statement) const {
  // In 64 bits (long has 32 on Windows), so that a position near the top of
  // int cannot wrap round.
  if (position < 1 || count < 0 || static_cast<std::int64_t>(position) - 1 + count > record_length_)
    throw Failure(code::kIllegalFunctionCall, statement);
}

long RecordFile::record_count(int statement) {
  require_open(statement);
  std::uint64_t length = 0;
  check(file_->size(&length), statement);
  return static_cast<long>(length / static_cast<std::uint64_t>(record_length_));
}

void RecordFile::get(long n, int statement) {
  require_open(statement);
  if (n < 1) throw Failure(code::kBadRecordNumber, statement);
  std::size_t done = 0;
  check(file_->read_at(static_cast<std::uint64_t>(n - 1) * record_length_, buffer_.data(),
                       buffer_.size(), &done),
        statement);
  std::fill(buffer_.begin() + static_cast<std::ptrdiff_t>(done), buffer_.end(), 0);
  before_ = buffer_;
  before_record_ = n;
  // The count really read, without the zeros filled in above, lets put tell a partial record from
  // a whole one.
  before_count_ = done;
}

void RecordFile::put(long n, int statement) {
  require_open(statement);
  if (n < 1) throw Failure(code::kBadRecordNumber, statement);
  const auto offset = static_cast<std::uint64_t>(n - 1) * record_length_;
  if (listener_ != nullptr) {
    // The listener is told what the write replaces: known from the last get
    // or put of this record, or read now.
    if (n != before_record_) {
      before_.assign(buffer_.size(), 0);
      check(file_->read_at(offset, before_.data(), before_.size(), &before_count_), statement);
      before_record_ = n;
    }
    std::uint64_t old_length = 0;
    if (before_count_ < buffer_.size()) check(file_->size(&old_length), statement);
    listener_->before_write(*this, n, std::span(before_.data(), before_count_), buffer_,
                            old_length);
  }
  const bool before_known = n == before_record_;
  // A partial record is written even when it equals its zero-filled image, because the write
  // lengthens the file: with 4 of 92 bytes present, before_count_ is 4 and the test fails.
  if (skip_unchanged_ && before_known && before_count_ == buffer_.size() && before_ == buffer_)
    return;
  written_ = true;
  // The image is given up before the write and taken anew after it, so a write that throws leaves
  // no claim about what the file holds.
  before_record_ = 0;
  check(before_known ? file_->overwrite_at(offset, buffer_.data(), buffer_.size(), before_.data(),
                                           before_count_)
                     : file_->write_at(offset, buffer_.data(), buffer_.size()),
        statement);
  before_ = buffer_;
  before_record_ = n;
  before_count_ = buffer_.size();
}

unsigned RecordFile::read_uint16(int position, int statement) const {
  require_open(statement);
  require_range(position, 2, statement);
  return load_uint16(buffer_, static_cast<std::size_t>(position - 1));
}

int RecordFile::read_int16(int position, int statement) const {
  unsigned u = read_uint16(position, statement);
  return u >= 0x8000 ? static_cast<int>(u) - 0x10000 : static_cast<int>(u);
}

void RecordFile::write_int16(int position, long value, int statement) {
  require_open(statement);
  require_range(position, 2, statement);
  // Signed and unsigned values share the two bytes: -1 and 65535 are both stored as FF FF, which
  // read_int16 returns as -1 and read_uint16 as 65535.
  if (value < -32768 || value > 65535) throw Failure(code::kOverflow, statement);
  store_uint16(buffer_, static_cast<std::size_t>(position - 1),
               static_cast<unsigned>(value & 0xFFFF));
}

std::string RecordFile::read_bytes(int position, int count, int statement) const {
  require_open(statement);
  require_range(position, count, statement);
  return std::string(reinterpret_cast<const char*>(buffer_.data()) + position - 1,
                     static_cast<std::size_t>(count));
}

void RecordFile::write_bytes(int position, std::string_view bytes, int statement) {
  require_open(statement);
  require_range(position, static_cast<int>(bytes.size()), statement);
  std::memcpy(buffer_.data() + position - 1, bytes.data(), bytes.size());
}

}  // namespace plaxel
