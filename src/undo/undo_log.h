// The undo log of one repair (layout in undo_log_format.h): written ahead of
// every record the repair changes, read back to list and undo repairs.
#ifndef PLAXEL_UNDO_UNDO_LOG_H_
#define PLAXEL_UNDO_UNDO_LOG_H_

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "database/record_file.h"
#include "platform/file_system.h"
#include "undo/undo_log_format.h"

namespace plaxel {

namespace stmt {
inline constexpr int kUndoLogAppend = 5120;  // an item written ahead of a record, or a mark
inline constexpr int kUndoLogSync = 5160;    // the log forced onto the disk
}  // namespace stmt

// Whether a failure at `statement` is the undo log's, in the state folder,
// rather than the database's.
constexpr bool is_undo_log_statement(int statement) {
  return statement == stmt::kUndoLogAppend || statement == stmt::kUndoLogSync;
}

// What the header of a log says.
struct UndoHeader {
  std::int64_t time = 0;  // seconds since 1970 UTC, when the repair began
  std::string database;   // canonical path of the database directory
  std::string program;    // "plaxel", "plaxel-db"
  std::string request;    // the request in one line
  // The files not there when the repair began: bit i for kRepairFiles[i].
  std::uint8_t absent_files = 0;
};

// What the slot after a log's header holds.
struct UndoSlot {
  std::uint8_t undo_state = 0;  // kUndoSlot*
  long undo_writes = 0;         // with an undo begun: the writes it takes back, from the first
  bool complete = false;        // the repair completed (not in logs before version 3)
  long writes = 0;              // with complete: the writes the repair logged
};

// One run of bytes that a write changed: where it starts in the record,
// what the record held there and what was written over it.
struct ChangedRun {
  std::size_t start = 0;
  std::string before, after;
};

// One record write of a repair. The log keeps what changed, not the record:
// the runs that differ, and the CRC-32 of the whole record written, by which
// the record is known again as the write left it.
struct LoggedWrite {
  std::string file;  // the file's name in upper case: "INDIV2.DAT"
  long record = 0;
  std::size_t length = 0;  // the record's length
  // True where the file ended inside the record (or before it); then what
  // the record held there (fewer bytes than `length`, none for a record
  // appended) and the file's length before the write. The runs then lie
  // over `held` and zeros.
  bool past_end = false;
  std::string held;
  std::uint64_t old_length = 0;
  std::uint32_t written_crc = 0;
  std::vector<ChangedRun> runs;

  std::uint64_t offset() const { return static_cast<std::uint64_t>(record - 1) * length; }
  // True when `record` holds what this write wrote.
  bool wrote(std::string_view record) const;
  // True when `record` held what this write found: the old bytes of every
  // run, and the rest as the write left it (by the CRC of what it wrote).
  bool found(std::string_view record) const;
  // The record this write wrote over `record`, the bytes it found.
  std::string written_over(std::string record) const;
  // The bytes the write found under `record`, the bytes it wrote; for a
  // record past the end of the file, what it held there.
  std::string found_under(std::string record) const;
};

// The write of `after` over `before` (the record's bytes before it, fewer
// where the file ended inside it; then `old_length` is the file's length),
// as the log keeps it.
LoggedWrite logged_write(std::string file, long record, std::uint64_t old_length,
                         std::span<const std::uint8_t> before, std::span<const std::uint8_t> after);

// One request of a repair that is a list of them.
struct LoggedLine {
  std::string request;
};

struct UndoLogContents {
  bool has_header = false;  // false: the log holds no repair (nothing was written)
  UndoHeader header;
  std::vector<LoggedWrite> writes;  // in the order they were made
  std::vector<LoggedLine> lines;    // of a list, those that wrote something
  bool complete = false;            // the pass ended
  bool undo_begun = false;
  long undo_writes = 0;  // with undo_begun: the writes it takes back, from the first
  bool undone = false;
  // Bytes of the items that were written whole; what follows was cut short.
  std::uint64_t whole_length = 0;
  // The log cannot be trusted from `damaged_at` on, and was read no
  // further: an item that makes no sense (an unknown kind, fields that do
  // not fit), a header that cannot be read, items found after bytes that
  // are none, or fewer items than its slot counts. `damage` says which.
  bool damaged = false;
  std::uint64_t damaged_at = 0;
  std::string damage;
  int version = 0;  // the header's
  // Where the slot item starts; 0 in a log without one (version 1), whose
  // undo appends its marks.
  std::uint64_t slot_offset = 0;
  UndoSlot slot;  // as read, where there is one

  // True when the log holds something: a repair, or what is left of one.
  bool holds_repair() const { return has_header || damaged; }
};

// The most bytes a log can take for one write: of a record of `length`
// bytes whose changed bytes all lie within `span` bytes of each other, or
// (`past_end`) of a record written where the file ends inside it or before.
std::uint64_t max_write_item_size(std::size_t length, std::size_t span, bool past_end);
// The bytes a log takes besides its writes: the header with its request,
// the slot and the completion mark.
std::uint64_t log_frame_size(const UndoHeader& header);
// The bytes the start of a list's request `request` takes.
std::uint64_t line_item_size(std::string_view request);

// The CRC-32 of `bytes` (the polynomial of zip and PNG).
std::uint32_t undo_crc32(std::span<const std::uint8_t> bytes);

// Reads the items of a log's bytes.
UndoLogContents parse_undo_log(std::span<const std::uint8_t> bytes);

// One item, framed, as it is appended: the header, a write, a version 1
// undo's beginning (taking back the first `writes` writes), or a mark (C,
// and a version 1 undo's U) with no fields.
std::string encode_undo_header(const UndoHeader& header);
std::string encode_undo_write(std::string_view file, long record, std::uint64_t old_length,
                              std::span<const std::uint8_t> before,
                              std::span<const std::uint8_t> after);
std::string encode_undo_begun(long writes);
// The slot, as a log of `version` (2 or 3) has it; it goes after the
// header, and the repair's end and an undo write it over in place.
std::string encode_undo_slot(const UndoSlot& slot, int version = kUndoLogVersion);
std::string encode_undo_mark(char kind);
// The start of a request of a list.
std::string encode_undo_line(std::string_view request);

// Writes a repair's log ahead of its records: told of every record write,
// it appends the bytes that change, old and new, before the write goes
// ahead, and nothing for a record written back unchanged. The header and
// the slot go in with the first item, so a repair that writes nothing
// leaves the file empty, also once complete: it leaves no repair to list.
//
// Items are appended at the log's end with one write each and not forced
// onto the disk: a program that is killed leaves every item it wrote, and
// complete() syncs once at the end. An append that fails takes itself back
// and throws Failure with its code and stmt::kUndoLogAppend, so the record
// it was for is not written.
class UndoLogWriter : public WriteListener {
 public:
  // `file` is the log, open for writing; it must be empty.
  UndoLogWriter(std::unique_ptr<File> file, UndoHeader header);

  void before_write(const RecordFile& file, long record, std::span<const std::uint8_t> before,
                    std::span<const std::uint8_t> after, std::uint64_t old_length) override;

  // The writes from now on are those of the request `request` of a list:
  // its start goes in before the first of them (and nowhere, should it
  // write nothing).
  void begin_line(std::string request) { pending_line_ = std::move(request); }

  // Takes room on the disk for `bytes` more of log than it holds now
  // (File::reserve): returns 0, or 61 when the disk has not that much left.
  int reserve(std::uint64_t bytes) { return file_->reserve(length_ + bytes); }

  // The repair's pass ended: where anything was logged, appends the
  // completion mark, marks the slot complete with the writes logged, and
  // forces the log onto the disk (stmt::kUndoLogSync). Only the first call
  // does anything.
  void complete();

  // Record writes logged so far.
  long writes() const { return writes_; }

 private:
  // Empties the item buffer, and puts the header in when not yet written.
  void start_items();
  // Appends the buffer's items to the log with one write.
  void append(const std::string& items);

  std::unique_ptr<File> file_;
  UndoHeader header_;
  bool header_written_ = false;
  bool completed_ = false;
  std::uint64_t slot_offset_ = 0;
  std::string pending_line_;  // a list's request whose start is not in yet
  std::uint64_t length_ = 0;
  long writes_ = 0;
  std::string item_;  // the items of one append, kept for its room
  // The upper-case name of the file last heard from, by the path it had.
  const RecordFile* named_file_ = nullptr;
  std::string named_path_;
  std::string name_;
};

// The last component of `path` (after the last slash or backslash), its
// letters in upper case: the name a log gives a database file.
std::string logged_file_name(std::string_view path);

}  // namespace plaxel

#endif  // PLAXEL_UNDO_UNDO_LOG_H_
