#include "database/record_snapshot.h"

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
  std::string text;
  for (int p = position; p < position + width; ++p) {
    std::uint8_t b = byte_at(n, p);
    if (b == 0) break;
    text.push_back(static_cast<char>(b));
  }
  return text;
}

}  // namespace plaxel
