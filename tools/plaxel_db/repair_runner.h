// RepairRunner: plaxel-db's move and county repairs of one database, on the
// passes and the name resolution of the dialogue, so that a repair from the
// command line leaves the files exactly as the same repair through the
// dialogue leaves them.
//
// A move of more than ten pairs is run as the dialogue runs it, ten at a
// time, each ten a request of its own that is resolved and passed before the
// next. Every request is first resolved on a copy of the name file in memory
// (all its tens), so that a damaged or full name file, a missing city or
// state or a name number that places already hold refuses the request before
// any byte of it is written.
//
// A dry run does all of it over a DryRunFileSystem: the same passes, the same
// report, nothing written. A real run keeps the undo log of each request
// (undo/repair_log.h), from before its first write to before its
// report's summary, so that `plaxel-db undo` can take it back.
//
// While a request writes, Ctrl+C and the termination signals are caught
// (platform/end_signals.h) and end it before its next record, as a Failure
// (Failure::end_request) does: write_stop then tells what it did.
#ifndef PLAXEL_TOOLS_PLAXEL_DB_REPAIR_RUNNER_H_
#define PLAXEL_TOOLS_PLAXEL_DB_REPAIR_RUNNER_H_

#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "console/console_screen.h"
#include "county/county_pass.h"
#include "county/question_source.h"
#include "database/database.h"
#include "platform/end_signals.h"
#include "platform/failure.h"
#include "platform/file_system.h"
#include "platform/state_directory.h"
#include "tools/plaxel_db/database_tool.h"
#include "tools/plaxel_db/dry_run_file_system.h"
#include "tools/plaxel_db/repair_report.h"
#include "tools/plaxel_db/repair_request.h"
#include "undo/repair_log.h"

namespace plaxel {

// Statement numbers of the runner's own steps, for the message of a failure;
// the passes and the name lookups keep their own.
namespace stmt {
inline constexpr int kRepairOpenNames = 7200;
inline constexpr int kRepairPlanNames = 7240;
inline constexpr int kRepairScanLevels = 7280;
inline constexpr int kRepairReportNames = 7360;
inline constexpr int kRepairConsoleKey = 7400;
}  // namespace stmt

// Where the repairs keep their undo logs.
struct UndoLogging {
  StateDirectory state_directory;  // the state folder
  bool required = true;            // false (--no-undo): a repair may go without one
};

// The console the passes draw on: nothing is shown, no sound is made, and a
// key is never asked for (asking fails).
class QuietBackend : public ConsoleBackend {
 public:
  std::string read_key(int) override {
    throw Failure(code::kIllegalFunctionCall, stmt::kRepairConsoleKey);
  }
  void present(const ScreenImage&) override {}
  void beep() override {}
  void tone(int, int) override {}
};

// How much `request` may write, for the room of its undo log.
RepairExtent repair_extent(const RepairRequest& request);

class RepairRunner {
 public:
  // Repairs the database in `directory` (as given, UTF-8) of `fs`; reports go
  // to `out`, refusals and dropped pairs to `err`; undo logs as `logging`
  // says.
  RepairRunner(FileSystem& fs, std::string directory, bool dry_run, QuestionSource& questions,
               std::ostream& out, std::ostream& err, UndoLogging logging);

  // Checks, before anything is written, that the database can be repaired:
  // its directory name fits the database's character set, every one of the
  // three files can be written (or, missing, created), INDIV2.DAT is there,
  // and no other program holds a file that is there. Returns 0, or writes
  // why on `err` and returns kToolError.
  int open();

  // Runs one request; its report goes to `out`. Returns 0, or kToolRefused
  // with the reason on `err` (after `where`, which names the request's line
  // of a repair list) when the request is refused, or kToolError when its
  // undo log cannot be started and one is required: then nothing of it has
  // been written. Failures of file access leave as Failure.
  int run(const RepairRequest& request, const std::string& where);

  // The requests run from now on are the lines of one list (plaxel-db
  // apply), `request` in one line, and one repair: one undo log for all of
  // them, started before the first line's first write with room for that
  // line and for the starts of all (`extent.line_bytes`), then given room
  // for each later line before its first write (a line the disk has no
  // room for is refused, the lines before it done); one undo takes them all
  // back. end_list() completes the log of the lines run.
  void begin_list(std::string request, RepairExtent extent);
  void end_list();

  // Closes the files, reporting a failed flush as Failure.
  void close();

  // Whether the county query of --policy ask can be asked; false, with the
  // reason in *why, where there is nowhere to ask.
  bool can_ask(std::string* why);

  // The one-line message for a failure that ended a command of this runner:
  // which file (the undo log's, for a failure of the log), which record when
  // a pass was running, what went wrong.
  std::string describe(const Failure& failure) const;

  // Tells what became of the request that `failure` ended, reading nothing
  // that could fail again: once it had begun to write, the places it changed
  // until then and the words it added on `out`, as its report tells them
  // (the words as the name file now holds them, marks where it cannot be
  // read); on `err` the line of describe, and, where it wrote something, that
  // `plaxel-db undo DIR` takes it back, or that no undo log was kept. Returns
  // true when something of it was written (never on a dry run).
  bool write_stop(const Failure& failure);

 private:
  struct Resolved;
  // Hears every record write of the passes first, before the undo log and
  // the report's recorder (`next`): a signal caught stops the pass there,
  // before anything of the write is logged or made.
  class EndCheck : public WriteListener {
   public:
    explicit EndCheck(RepairRunner& runner) : runner_(runner) {}
    void before_write(const RecordFile& file, long record, std::span<const std::uint8_t> before,
                      std::span<const std::uint8_t> after, std::uint64_t old_length) override;
    WriteListener* next = nullptr;

   private:
    RepairRunner& runner_;
  };

  int refuse(const std::string& where, const std::string& reason);
  bool resolve(const RepairRequest& request, const std::string& where, Resolved* resolved);
  int check_held_numbers(const Resolved& resolved, const std::string& where);
  void carry_out(const RepairRequest& request, ReplacementQuestion* question,
                 std::vector<AddedName>* added);
  // Throws Failure::end_request when a signal was caught.
  void stop_if_asked() const;

  FileSystem& disk_;  // the file system the repair is for
  std::unique_ptr<DryRunFileSystem> dry_;
  std::string directory_;
  bool dry_run_;
  QuestionSource& questions_;
  std::ostream& out_;
  std::ostream& err_;
  UndoLogging logging_;
  QuietBackend quiet_;
  ConsoleScreen console_{quiet_};
  PlaceChangeRecorder recorder_;
  EndCheck end_check_{*this};
  Database db_;  // over the dry run's file system on a dry run
  // The request in hand: whether it has begun to write, whether its passes
  // are done, the words it added, its log (after db_, whose files it hears),
  // and the signals caught while it writes.
  bool writing_ = false;
  bool carried_out_ = false;
  std::vector<AddedName> added_;
  std::optional<RepairLog> log_;
  // A list in hand: its request and extent, for its log.
  bool list_ = false;
  std::string list_request_;
  RepairExtent list_extent_;
  long line_first_write_ = 0;  // the log's writes before the request in hand
  std::optional<EndSignals> ends_;
};

}  // namespace plaxel

#endif  // PLAXEL_TOOLS_PLAXEL_DB_REPAIR_RUNNER_H_
