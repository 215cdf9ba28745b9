// RepairLog: the undo log of one repair of the open database, from before
// its first write (name resolution may add words) to the end of its pass.
#ifndef PLAXEL_DATABASE_REPAIR_LOG_H_
#define PLAXEL_DATABASE_REPAIR_LOG_H_

#include <memory>
#include <string>

#include "database/database.h"
#include "database/undo_log.h"

namespace plaxel {

class RepairLog {
 public:
  // Starts the log of a repair of `db`, whose directory is set: finds or
  // makes the database's folder under `state_root` (undo_folder.h) and
  // creates the next log there; a last log that holds no repair (one whose
  // request was abandoned, or that was stopped before its first write) is
  // used again. From then on the log hears every write to db's files 1 and
  // 2, and logs each record whose bytes change before it is written.
  //
  // When the log cannot be started (an empty `state_root`, a folder that
  // cannot be made or lies inside the database directory, a log that cannot
  // be created) the repair goes without one: started() is false and
  // start_failure() gives the failure code. Nothing is written to the
  // database's directory either way. A listener the files had before hears
  // every write after the log has logged it, and has the files back when
  // the log goes.
  RepairLog(Database& db, const std::string& state_root, std::string program, std::string request);
  // Stops listening (the listeners from before listen again); the log stays
  // as it is, complete or not.
  ~RepairLog();
  RepairLog(const RepairLog&) = delete;
  RepairLog& operator=(const RepairLog&) = delete;

  bool started() const { return writer_ != nullptr; }
  int start_failure() const { return start_failure_; }
  // The log file, empty when not started.
  const std::string& path() const { return path_; }
  // The record writes logged so far.
  long writes() const { return writer_ ? writer_->writes() : 0; }

  // The repair's pass ended and flushed its files: marks the log complete
  // and forces it onto the disk (see UndoLogWriter::complete). Does nothing
  // without a log.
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

  int start(const std::string& state_root, std::string program, std::string request);

  Database& db_;
  Chain chain1_, chain2_;
  std::unique_ptr<UndoLogWriter> writer_;
  std::string path_;
  int start_failure_ = 0;
};

}  // namespace plaxel

#endif  // PLAXEL_DATABASE_REPAIR_LOG_H_
