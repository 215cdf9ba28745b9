// RecordFile: a file of fixed-length records addressed by 1-based record
// number, through one record buffer.
//
// Record n occupies bytes (n - 1) * length up to n * length - 1 of the file.
// Buffer positions are 1-based. Every call that can fail takes the statement
// number of the caller's step and throws Failure with it.
#ifndef PLAXEL_DATABASE_RECORD_FILE_H_
#define PLAXEL_DATABASE_RECORD_FILE_H_

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_system.h"

namespace plaxel {

class RecordFile;

// Told of every record a RecordFile is about to write, before any byte of it
// reaches the file: the undo log and the reports of what a repair changes
// listen here.
class WriteListener {
 public:
  virtual ~WriteListener() = default;
  // `file` is about to write `after` as record `record`. `before` is what the
  // file holds there now: a whole record, or fewer bytes (none for an append)
  // when the file ends inside it; then `old_length` is the file's length, and
  // 0 otherwise. A listener that throws stops the write: nothing of it
  // reaches the file.
  virtual void before_write(const RecordFile& file, long record,
                            std::span<const std::uint8_t> before,
                            std::span<const std::uint8_t> after, std::uint64_t old_length) = 0;
};

class RecordFile {
 public:
  RecordFile() = default;
  RecordFile(const RecordFile&) = delete;
  RecordFile& operator=(const RecordFile&) = delete;
  ~RecordFile() { abandon(); }

  // Opens `path` for reading and writing (a missing file is created empty).
  // A file already open here is closed first.
  void open(FileSystem& fs, const std::string& path, int record_length, int statement);
  // Flushes what was written and closes; closing a closed file does nothing.
  void close(int statement);
  // Closes without reporting anything; for the error trap and unwinding.
  void abandon() noexcept;
  // Forces what was written onto the disk.
  void flush(int statement);

  bool is_open() const { return file_ != nullptr; }
  const std::string& path() const { return path_; }
  int record_length() const { return record_length_; }

  // File length divided by the record length, fraction dropped.
  long record_count(int statement);

  // Reads record n into the buffer; bytes beyond the end of the file read as
  // zero and the file is not changed.
  void get(long n, int statement);
  // Writes the buffer as record n; at record_count + 1 this appends.
  void put(long n, int statement);

  int read_int16(int position, int statement) const;
  unsigned read_uint16(int position, int statement) const;
  // Stores value (-32768..65535) low byte first, in the buffer only.
  void write_int16(int position, long value, int statement);
  std::string read_bytes(int position, int count, int statement) const;
  void write_bytes(int position, std::string_view bytes, int statement);

  std::span<std::uint8_t> buffer() { return buffer_; }
  std::span<const std::uint8_t> buffer() const { return buffer_; }

  // Every later put tells `listener` first (nullptr: nobody). Kept across
  // open and close.
  void set_listener(WriteListener* listener) { listener_ = listener; }
  WriteListener* listener() const { return listener_; }

  // With `skip`, a put of a whole record whose bytes are what the file
  // holds there (as the get before it read them) writes nothing; the
  // listener is told of it all the same. The file's bytes come out alike;
  // only the calls into the system are fewer. Kept across open and close.
  void set_skip_unchanged(bool skip) { skip_unchanged_ = skip; }

 private:
  void require_open(int statement) const;
  void require_range(int position, int count, int statement) const;

  std::unique_ptr<File> file_;
  std::string path_;
  int record_length_ = 0;
  std::vector<std::uint8_t> buffer_;
  bool written_ = false;  // something was written since the last flush
  // What the file holds at record `before_record_` (its first `before_count_`
  // bytes; fewer when the file ends there), known from the last get or put,
  // so that a refused write can be taken back without reading first.
  std::vector<std::uint8_t> before_;
  long before_record_ = 0;
  std::size_t before_count_ = 0;
  WriteListener* listener_ = nullptr;
  bool skip_unchanged_ = false;
};

}  // namespace plaxel

#endif  // PLAXEL_DATABASE_RECORD_FILE_H_
