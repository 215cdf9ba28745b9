// RepairLog: the undo log of one repair of the open database, from before
// its first write (name resolution may add words) to the end of its pass.
#ifndef PLAXEL_UNDO_REPAIR_LOG_H_
#define PLAXEL_UNDO_REPAIR_LOG_H_

#include <cstdint>
#include <memory>
#include <string>

#include "database/database.h"
#include "platform/state_directory.h"
#include "undo/undo_folder.h"
#include "undo/undo_log.h"

namespace plaxel {

// How much a repair may write, so that its log can have room for all of
// it before the first write: the passes over the record files, and the
// words it may add.
struct RepairExtent {
  int passes = 1;
  long words = 0;
  std::uint64_t line_bytes = 0;  // of the requests of a list, for their starts
};

class RepairLog {
 public:
  // Starts the log of a repair of `db`, whose directory is set: finds or
  // makes the database's folder under the state folder `state`
  // (undo_folder.h), creates the next log there (a last log that holds no
  // repair, one whose request was abandoned or that was stopped before its
  // first write, is used again) and takes room on the disk for all that
  // `extent` may write, so that a state folder that cannot hold the log is
  // found now, before anything is written. From then on the log hears every
  // write to db's files 1 and 2, and logs each record whose bytes change
  // before it is written.
  //
  // When the log cannot be started (no state folder, one that cannot be
  // made or lies inside the database directory, a log that cannot be
  // created, no room for it) the repair goes without one: started() is
  // false and problem() says why. Nothing is written to the database's
  // directory either way. A listener the files had before hears every write
  // after the log has logged it, and has the files back when the log goes.
  RepairLog(Database& db, const StateDirectory& state, std::string program, std::string request,
            RepairExtent extent = {});
  // Stops listening (the listeners from before listen again); the log stays
  // as it is, complete or not, and gives back the room it did not use.
  ~RepairLog();
  RepairLog(const RepairLog&) = delete;
  RepairLog& operator=(const RepairLog&) = delete;

  bool started() const { return writer_ != nullptr; }
  const StateProblem& problem() const { return problem_; }
  // The log file, empty when not started.
  const std::string& path() const { return path_; }
  // The record writes logged so far.
  long writes() const { return writer_ ? writer_->writes() : 0; }

  // Where the repair is a list of requests, before a request after the
  // first: takes room for all that `extent` may write on top of what the log
  // holds (as the start took it for the first), so that a list needs room
  // for its largest request, not for all of them. Nothing without a log.
  StateProblem reserve_more(const RepairExtent& extent);

  // Where the repair is a list of requests: the writes from now on are
  // those of `request` (UndoLogWriter::begin_line).
  void begin_line(std::string request) {
    if (writer_) writer_->begin_line(std::move(request));
  }

  // The repair's pass ended and flushed its files: marks the log complete
  // and forces it onto the disk (see UndoLogWriter::complete); a repair
  // that wrote nothing leaves no entry. Does nothing without a log.
  void complete();

 private:
  // Hears a file's writes for the log first, then for the listener the file
  // had before.
  class Chain : public WriteListener {
   public:
    void before_write(const RecordFile& file, long record, std::span<const std::uint8_t> before,
                      std::span<const std::uint8_t> after, std::uint64_t old_length) override {
      log->before_write(file, record, before, after, old_length);
      if (next != nullptr) next->before_write(file, record, before, after, old_length);
    }
    UndoLogWriter* log = nullptr;
    WriteListener* next = nullptr;
  };

  StateProblem start(const StateDirectory& state, std::string program, std::string request,
                     RepairExtent extent);
  // Opens the log the repair is to use, numbering it; sets path_.
  StateProblem open_log(FileSystem& fs, const UndoFolder& folder, std::unique_ptr<File>* file);
  // The most that `extent` can log, over files of records_ records; and
  // the room taken for `bytes` of it, or why there is none.
  std::uint64_t room_for(const RepairExtent& extent) const;
  StateProblem take_room(std::uint64_t bytes, const std::string& whose);

  Database& db_;
  Chain chain1_, chain2_;
  std::unique_ptr<UndoLogWriter> writer_;
  std::string path_;
  std::string state_folder_;
  std::uint64_t records_[3] = {};  // of each file when the repair began
  StateProblem problem_;
};

}  // namespace plaxel

#endif  // PLAXEL_UNDO_REPAIR_LOG_H_
