// RecordSnapshot: a read-only copy of a whole record file, taken once.
//
// The database tool reads each file in one go through a file opened for
// reading only, under the shared lock, and then works on the copy, so
// nothing it does can reach the files. Records are numbered from 1 as in RecordFile; a record, or
// the part of one, beyond the end of the copy reads as zero bytes.
#ifndef PLAXEL_DATABASE_RECORD_SNAPSHOT_H_
#define PLAXEL_DATABASE_RECORD_SNAPSHOT_H_

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/file_system.h"

namespace plaxel {

class RecordSnapshot {
 public:
  // An empty file (length 0) of `record_length`-byte records.
  explicit RecordSnapshot(int record_length = 1) : record_length_(record_length) {}
  RecordSnapshot(int record_length, std::vector<std::uint8_t> bytes)
      : record_length_(record_length), bytes_(std::move(bytes)) {}

  // Opens `path` with OpenMode::kReadShared and copies the whole file. Throws
  // Failure with the file system's code and `statement` when the file cannot
  // be opened (code 70: another program holds it for writing) or read.
  static RecordSnapshot read(FileSystem& fs, const std::string& path, int record_length,
                             int statement);
  // Copies the whole of the open `file`; throws as `read` does.
  static RecordSnapshot copy(File& file, int record_length, int statement);

  int record_length() const { return record_length_; }
  std::uint64_t byte_length() const { return bytes_.size(); }
  // The file length divided by the record length, fraction dropped.
  long record_count() const { return static_cast<long>(bytes_.size() / record_length_); }
  // Bytes after the last whole record.
  int trailing_bytes() const { return static_cast<int>(bytes_.size() % record_length_); }
  bool has_record(long n) const { return n >= 1 && n <= record_count(); }

  // The byte at 1-based `position` of record n.
  std::uint8_t byte_at(long n, int position) const;
  // The unsigned little-endian 16-bit value at `position` of record n.
  unsigned uint16_at(long n, int position) const;
  // The `width` bytes from `position` of record n, up to the first NUL.
  std::string text_at(long n, int position, int width) const;
  // The whole copy, for comparing files byte for byte.
  std::span<const std::uint8_t> bytes() const { return bytes_; }

 private:
  int record_length_;
  std::vector<std::uint8_t> bytes_;
};

}  // namespace plaxel

#endif  // PLAXEL_DATABASE_RECORD_SNAPSHOT_H_
