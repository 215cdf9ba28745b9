/*
 * Loads a whole file into one byte vector and turns a record number and 1-based position into an
 * offset in it. read opens the file and hands it to copy, so the handle is gone once the bytes are
 * held. Numbers are read through byte_at, which holds the bounds checks; text_at makes its own and
 * copies straight from the vector.
 */
#include "database/record_snapshot.h"

#include <algorithm>
#include <cstring>

#include "platform/failure.h"

namespace plaxel {

RecordSnapshot RecordSnapshot::read(FileSystem& fs, const std::string& path, int record_length,
                                    int statement) {
  std::unique_ptr<File> file;
  if (int code = fs.open(path, OpenMode::kReadShared, &file)) throw Failure(code, statement);
  return copy(*file, record_length, statement);
}

RecordSnapshot RecordSnapshot::copy(File& file, int record_length, int statement) {
  std::vector<std::uint8_t> bytes;
  if (int code = read_from_start(file, &bytes)) throw Failure(code, statement);
  return RecordSnapshot(record_length, std::move(bytes));
}

std::uint8_t RecordSnapshot::byte_at(long n, int position) const {
  // A position past the record is refused, as its offset would land in the next one: with 4-byte
  // records, position 5 of record 1 would be offset 4, the first byte of record 2.
  if (n < 1 || position < 1 || position > record_length_) return 0;
  std::uint64_t offset =
      static_cast<std::uint64_t>(n - 1) * static_cast<std::uint64_t>(record_length_) +
      static_cast<std::uint64_t>(position - 1);
  return offset < bytes_.size() ? bytes_[offset] : 0;
}

unsigned RecordSnapshot::uint16_at(long n, int position) const {
  return static_cast<unsigned>(byte_at(n, position)) |
         static_cast<unsigned>(byte_at(n, position + 1)) << 8;
}

std::string RecordSnapshot::text_at(long n, int position, int width) const {
  // The bytes of the field that the record and the file hold, up to the
  // first NUL, found in one look: every word's text is read so.
  if (n < 1 || position < 1 || width < 1 || position > record_length_) return {};
  const int last = std::min(position + width - 1, record_length_);
  const std::uint64_t start =
      static_cast<std::uint64_t>(n - 1) * static_cast<std::uint64_t>(record_length_) +
      static_cast<std::uint64_t>(position - 1);
  if (start >= bytes_.size()) return {};
  // Cut a second time by what the file holds: in a 6-byte copy with 4-byte records, record 2
  // starts at offset 4, so a width of 4 gives 2 bytes. The check above keeps the subtraction from
  // wrapping.
  const auto length = static_cast<std::size_t>(std::min<std::uint64_t>(
      static_cast<std::uint64_t>(last - position + 1), bytes_.size() - start));
  const char* from = reinterpret_cast<const char*>(bytes_.data()) + start;
  const void* nul = std::memchr(from, 0, length);
  return std::string(from, nul != nullptr
                               ? static_cast<std::size_t>(static_cast<const char*>(nul) - from)
                               : length);
}

}  // namespace plaxel
