#include "tools/plaxel_db/repair_runner.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "county/county_names.h"
#include "database/level_scan.h"
#include "database/name_tree.h"
#include "database/record_layout.h"
#include "flow/request_line.h"
#include "move/move_names.h"
#include "move/move_pass.h"
#include "platform/cp437.h"
#include "platform/name_case.h"
#include "tools/plaxel_db/database_tool.h"
#include "undo/repair_log.h"

namespace plaxel {

namespace {

// A dry run reads the files under the shared lock, held until it ends: no
// program repairs the database while the dry run computes what it would do.
constexpr OpenMode kDryRunReading = OpenMode::kReadShared;

std::string quoted(const std::string& text) { return "\"" + text + "\""; }
std::string shown_word(std::string_view stored) { return quoted(cp437_to_utf8(stored)); }

// The name file as each repair's dialogue names it: a missing one is created
// under this name.
const char* name_file_of(const RepairRequest& request) {
  return request.kind == RepairRequest::Kind::kMove ? kNameFileName : kCountyNameFile;
}

// The requests of a move, ten pairs each, as the dialogue would take them in
// turn.
std::vector<MoveRequest> move_runs(const RepairRequest& request) {
  std::vector<MoveRequest> runs;
  for (std::size_t start = 0; start < request.pairs.size(); start += kMaxMovePairs) {
    MoveRequest run;
    run.from_level = request.from_level;
    run.to_level = request.to_level;
    run.from_offset = level_offset(request.from_level);
    run.to_offset = level_offset(request.to_level);
    run.exclusions = request.exclusions;
    const std::size_t end = std::min(request.pairs.size(), start + kMaxMovePairs);
    for (std::size_t i = start; i < end; ++i) run.pairs[i - start] = request.pairs[i];
    run.pair_count = static_cast<int>(end - start);
    runs.push_back(run);
  }
  return runs;
}

// The words added by a carried-out plan.
void collect_added(std::span<const NameLookup> lookups, const NamePlan& plan,
                   std::vector<AddedName>* added) {
  for (std::size_t i : plan.additions)
    added->push_back({plan.records[i], std::string(lookups[i].word)});
}

// The whole name file as it stands, read through a file opened for reading
// only: the repair holds it for writing itself.
RecordSnapshot read_names(FileSystem& fs, const std::string& path, int statement) {
  std::unique_ptr<File> file;
  if (int result = fs.open(path, OpenMode::kReadOnly, &file)) throw Failure(result, statement);
  return RecordSnapshot::copy(*file, kNameLength, statement);
}

}  // namespace

struct RepairRunner::Resolved {
  std::vector<AddedName> added;  // as resolving on the copy added them
  std::string dropped;           // the lines that tell the pairs dropped
};

RepairRunner::RepairRunner(FileSystem& fs, std::string directory, bool dry_run,
                           QuestionSource& questions, std::ostream& out, std::ostream& err,
                           UndoLogging logging)
    : disk_(fs),
      dry_(dry_run ? std::make_unique<DryRunFileSystem>(fs, kDryRunReading) : nullptr),
      directory_(std::move(directory)),
      dry_run_(dry_run),
      questions_(questions),
      out_(out),
      err_(err),
      logging_(std::move(logging)),
      db_(dry_ ? *dry_ : fs) {
  db_.file1.set_listener(&recorder_);
  // The passes write every record back, as the dialogue's do; the records
  // a request leaves as they were need no call into the system here.
  db_.file1.set_skip_unchanged(true);
}

void RepairRunner::EndCheck::before_write(const RecordFile& file, long record,
                                          std::span<const std::uint8_t> before,
                                          std::span<const std::uint8_t> after,
                                          std::uint64_t old_length) {
  runner_.stop_if_asked();
  next->before_write(file, record, before, after, old_length);
}

void RepairRunner::stop_if_asked() const {
  if (!ends_) return;
  if (int signal_number = ends_->caught()) throw Failure::end_request(signal_number);
}

int RepairRunner::open() {
  std::string bytes, mistake;
  if (!utf8_to_cp437(directory_, &bytes, &mistake)) {
    err_ << "plaxel-db: directory " << quoted(directory_) << ": " << mistake << '\n';
    return kToolError;
  }
  if (bytes.empty()) bytes = ".";
  // Joined as the directory is written: "C:\PAF" takes a backslash.
  const bool dos = bytes.find('\\') != std::string::npos && bytes.find('/') == std::string::npos;
  if (bytes.back() != '/' && bytes.back() != '\\') bytes += dos ? '\\' : '/';
  db_.directory = bytes;

  const char* files[] = {kIndividualFileName, kMarriageFileName, kNameFileName};
  for (const char* name : files) {
    if (int result = disk_.check_writable(db_.path_of(name))) {
      err_ << "plaxel-db: " << db_.path_of(name) << ": cannot be written (" << failure_text(result)
           << "); nothing has been changed\n";
      return kToolError;
    }
  }
  std::unique_ptr<File> probe;
  if (int result = disk_.open(db_.path_of(kIndividualFileName), OpenMode::kReadOnly, &probe)) {
    err_ << "plaxel-db: "
         << (result == code::kPathNotFound ? directory_in_messages(directory_)
                                           : db_.path_of(kIndividualFileName))
         << ": " << failure_text(result) << '\n';
    return kToolError;
  }
  // Another program holds a file while it repairs; a file that is not there
  // is held by none.
  for (const char* name : files) {
    probe.reset();
    if (disk_.open(db_.path_of(name), OpenMode::kReadOnly, &probe) != 0) continue;
    probe.reset();
    const int result = db_.fs.open(db_.path_of(name), OpenMode::kReadWrite, &probe);
    if (result == code::kPermissionDenied) {
      err_ << "plaxel-db: the database in " << directory_in_messages(directory_)
           << " is in use by another program; nothing has been changed\n";
      return kToolError;
    }
    if (result != 0) {
      err_ << "plaxel-db: " << db_.path_of(name) << ": " << failure_text(result) << '\n';
      return kToolError;
    }
  }
  return kToolOk;
}

int RepairRunner::refuse(const std::string& where, const std::string& reason) {
  err_ << "plaxel-db: " << where << reason << '\n';
  return kToolRefused;
}

bool RepairRunner::resolve(const RepairRequest& request, const std::string& where,
                           Resolved* resolved) {
  // On a copy in memory of the name file as it stands, so that every ten of
  // a move finds the words the tens before it add.
  DryRunFileSystem copy(db_.fs, OpenMode::kReadOnly);
  RecordFile names;
  names.open(copy, db_.path_of(name_file_of(request)), kNameLength, stmt::kRepairPlanNames);
  auto stopped = [&](ResolutionStop stop, const std::string& word) {
    switch (stop) {
      case ResolutionStop::kMissing:
        refuse(where, shown_word(word) +
                          " not found: both City and State must already exist in name file "
                          "before a County name can be inserted; nothing has been changed");
        break;
      case ResolutionStop::kDamaged:
        refuse(where,
               "NAME2.DAT is damaged: a link of its word tree leads outside the file or into a "
               "loop; nothing has been changed. Run plaxel-db check " +
                   directory_in_messages(directory_) + " to see where.");
        break;
      case ResolutionStop::kFull:
        refuse(where, "NAME2.DAT is full: it holds 32767 words, the most it can; the word " +
                          shown_word(word) + " cannot be added, nothing has been changed");
        break;
      case ResolutionStop::kNone:
        break;
    }
    return false;
  };
  if (request.kind == RepairRequest::Kind::kCounty) {
    CountyRequest county = request.county;
    CountyNames planned = plan_county_names(names, county);
    if (planned.plan.stopped()) return stopped(planned.plan.stop, planned.stopped_word);
    add_county_names(names, planned, county);
    collect_added(planned.lookup, planned.plan, &resolved->added);
    return true;
  }
  for (MoveRequest run : move_runs(request)) {
    MoveNames planned = plan_move_names(names, console_, run);
    if (planned.plan.stopped()) return stopped(planned.plan.stop, planned.stopped_word);
    for (int i = 0; i < run.pair_count; ++i) {
      const MovePair& pair = run.pairs[static_cast<std::size_t>(i)];
      if (pair.from_record != 0) continue;
      const bool too_long = pair.from_word.size() > static_cast<std::size_t>(kMaxWordLength);
      resolved->dropped +=
          "plaxel-db: " + where + shown_word(pair.from_word) + " not found in NAME2.DAT" +
          (too_long ? " (no stored word is longer than 16 characters)" : "") + "; the pair " +
          shown_word(pair.from_word + "," + pair.to_word) + " is dropped\n";
    }
    add_move_names(names, planned, run);
    collect_added(planned.lookup, planned.plan, &resolved->added);
  }
  return true;
}

int RepairRunner::check_held_numbers(const Resolved& resolved, const std::string& where) {
  if (resolved.added.empty()) return kToolOk;
  long first = resolved.added.front().record - 1, last = first;
  for (const AddedName& name : resolved.added) {
    first = std::min(first, name.record - 1);
    last = std::max(last, name.record - 1);
  }
  const LevelUse use = find_levels_holding(db_, first, last, stmt::kRepairScanLevels);
  if (use.places == 0) return kToolOk;
  return refuse(where, levels_taken_over(use) + "; nothing has been changed. Run plaxel-db check " +
                           directory_in_messages(directory_) + " to see where.");
}

void RepairRunner::carry_out(const RepairRequest& request, ReplacementQuestion* question,
                             std::vector<AddedName>* added) {
  // The name file stays open from the first request on, as the dialogue
  // keeps it open through its pass: it is the database's lock.
  if (!db_.file2.is_open()) db_.open_file2(name_file_of(request), stmt::kRepairOpenNames);
  if (request.kind == RepairRequest::Kind::kCounty) {
    CountyRequest county = request.county;
    CountyNames planned = plan_county_names(db_.file2, county);
    // Resolved a moment ago on the same bytes, under the lock.
    if (planned.plan.stopped()) throw Failure(code::kIllegalFunctionCall, stmt::kRepairPlanNames);
    add_county_names(db_.file2, planned, county);
    collect_added(planned.lookup, planned.plan, added);
    run_county_pass(db_, console_, county, question);
    return;
  }
  for (MoveRequest run : move_runs(request)) {
    MoveNames planned = plan_move_names(db_.file2, console_, run);
    if (planned.plan.stopped()) throw Failure(code::kIllegalFunctionCall, stmt::kRepairPlanNames);
    add_move_names(db_.file2, planned, run);
    collect_added(planned.lookup, planned.plan, added);
    run_move_pass(db_, console_, run);
  }
}

void RepairRunner::begin_list(std::string request, RepairExtent extent) {
  list_ = true;
  list_request_ = std::move(request);
  list_extent_ = extent;
  log_.reset();
}

void RepairRunner::end_list() {
  // On the disk before the list's last word says it is done.
  if (log_) log_->complete();
  log_.reset();
  list_ = false;
}

int RepairRunner::run(const RepairRequest& request, const std::string& where) {
  writing_ = carried_out_ = false;
  added_.clear();
  if (!list_) log_.reset();
  if (request.kind == RepairRequest::Kind::kMove) {
    for (const MovePair& pair : request.pairs) {
      if (is_blank_word(pair.to_word))
        return refuse(where, "the pair " + shown_word(pair.from_word + "," + pair.to_word) +
                                 " has no word to enter; nothing has been changed");
    }
  } else if (is_blank_word(request.county.county_word)) {
    return refuse(where, "the county " + shown_word(request.county.county_word) +
                             " shows nothing; nothing has been changed");
  }
  // The county query, asked only while no signal has been caught: one that
  // came before the question is not lost in its wait.
  class Checked : public ReplacementQuestion {
   public:
    Checked(const RepairRunner& runner, std::unique_ptr<ReplacementQuestion> question)
        : runner_(runner), question_(std::move(question)) {}
    bool replace(RecordFile& names, long existing_record, const CountyRequest& county) override {
      runner_.stop_if_asked();
      return question_->replace(names, existing_record, county);
    }

   private:
    const RepairRunner& runner_;
    std::unique_ptr<ReplacementQuestion> question_;
  };
  std::unique_ptr<ReplacementQuestion> question;
  if (request.asks()) {
    std::string why;
    std::unique_ptr<ReplacementQuestion> asked = questions_.open(db_, &why);
    if (!asked)
      return refuse(
          where, "--policy ask needs a terminal to ask on: " + why + "; nothing has been changed");
    question = std::make_unique<Checked>(*this, std::move(asked));
  }

  Resolved resolved;
  if (!resolve(request, where, &resolved)) return kToolRefused;
  if (int refused = check_held_numbers(resolved, where)) return refused;

  // One log for the whole request, however many tens of pairs it runs; a
  // dry run keeps none.
  if (!dry_run_ && log_ && list_) {
    // A later request of a list: room for it on top of what the log holds.
    if (StateProblem problem = log_->reserve_more(repair_extent(request))) {
      err_ << "plaxel-db: " << where << "no undo log can be kept for this repair (" << problem.text
           << "); nothing of it has been changed.\n";
      return kToolError;
    }
  }
  if (!dry_run_ && !log_) {
    if (list_) {
      // Room for the first request, and for the starts of all of them.
      RepairExtent first = repair_extent(request);
      first.line_bytes = list_extent_.line_bytes;
      log_.emplace(db_, logging_.state_directory, "plaxel-db", list_request_, first);
    } else {
      log_.emplace(db_, logging_.state_directory, "plaxel-db", repair_request_line(request),
                   repair_extent(request));
    }
    if (!log_->started() && logging_.required) {
      err_ << "plaxel-db: " << where << "no undo log can be kept for this repair ("
           << log_->problem().text
           << "); nothing has been changed. Give --no-undo to repair without one.\n";
      return kToolError;
    }
  }
  line_first_write_ = log_ ? log_->writes() : 0;
  if (list_ && log_) log_->begin_line(repair_request_line(request));
  // Told only of a request that goes on: a refused one changes nothing.
  err_ << resolved.dropped;

  recorder_.clear();
  // From here on a signal stops the request between two records, and is
  // told; before it, and once the log is whole, it ends the program as it
  // always does.
  ends_.emplace();
  end_check_.next = db_.file1.listener();  // the log's, or the recorder
  db_.file1.set_listener(&end_check_);
  writing_ = true;
  carry_out(request, question.get(), &added_);
  carried_out_ = true;
  db_.file1.set_listener(end_check_.next);
  // On the disk before the summary says the repair is done; a list's
  // log, once the list is.
  if (log_ && !list_) log_->complete();
  ends_.reset();

  DatabaseSnapshot after;
  after.names = read_names(db_.fs, db_.path_of(kNameFileName), stmt::kRepairReportNames);
  write_repair_report(out_, after, recorder_.changes(), added_, dry_run_);
  writing_ = false;
  if (!list_) log_.reset();
  return kToolOk;
}

RepairExtent repair_extent(const RepairRequest& request) {
  if (request.kind == RepairRequest::Kind::kCounty) return RepairExtent{1, 1};
  const auto tens = static_cast<int>((request.pairs.size() + kMaxMovePairs - 1) / kMaxMovePairs);
  return RepairExtent{tens, static_cast<long>(request.pairs.size())};
}

bool RepairRunner::can_ask(std::string* why) { return questions_.open(db_, why) != nullptr; }

void RepairRunner::close() { db_.close_files(stmt::kRepairOpenNames); }

std::string RepairRunner::describe(const Failure& failure) const {
  const PassPosition& pass = db_.pass;
  std::string where, left;
  if (pass.in_pass) {
    where = db_.path_of(db_.held_name(pass.file_name));
    if (pass.record > 0) where += ", record " + std::to_string(pass.record);
    left = dry_run_ ? "; the dry run stopped there, nothing has been written"
                    : "; the repair stopped there: the records before it are repaired, the rest "
                      "are not";
  }
  if (failure.is_end_request()) {
    return "interrupted" + (where.empty() ? std::string() : " at " + where) +
           (left.empty() ? std::string("; nothing has been written") : left);
  }
  const std::string what =
      failure_text(failure.code()) + " (statement " + std::to_string(failure.statement()) + ")";
  // The log lives in the state folder, often on another disk than the
  // database: its failure is its own.
  if (is_undo_log_statement(failure.statement())) {
    const std::string log = log_ && log_->started() ? log_->path() : logging_.state_directory.path;
    std::string stopped;
    if (pass.in_pass) {
      stopped = "; the repair stopped at " + where +
                ": the records before it are repaired, the rest are not";
    } else if (carried_out_) {
      stopped = "; the repair itself is done";
    } else {
      stopped = "; the repair stopped while adding words to NAME2.DAT";
    }
    return "the undo log " + log + " cannot be written: " + what + stopped;
  }
  if (pass.in_pass) return where + ": " + what + left;
  if (failure.statement() == stmt::kRepairScanLevels)
    return directory_in_messages(directory_) + ": INDIV2.DAT or MARR2.DAT: " + what;
  return db_.path_of(kNameFileName) + ": " + what;
}

bool RepairRunner::write_stop(const Failure& failure) {
  ends_.reset();
  const PassPosition& pass = db_.pass;
  std::unique_ptr<File> file;
  if (writing_ && pass.in_pass && pass.record > 0 && db_.file1.is_open() &&
      db_.fs.open(db_.path_of(pass.file_name), OpenMode::kReadOnly, &file) == 0) {
    // The write of the record in hand was heard, and may have failed.
    const auto length = static_cast<std::size_t>(db_.file1.record_length());
    std::vector<std::uint8_t> record(length);
    std::size_t done = 0;
    if (file->read_at(static_cast<std::uint64_t>(pass.record - 1) * length, record.data(), length,
                      &done) == 0) {
      record.resize(done);
      recorder_.check_last(db_.file1, pass.record, record);
    }
  }
  const std::vector<PlaceChangeRecorder::Change> changes = recorder_.changes();
  if (writing_) {
    // The name file as it stands, for the words of the levels; a failure
    // here leaves the numbers alone to tell them.
    DatabaseSnapshot now;
    std::vector<std::uint8_t> bytes;
    if (db_.fs.open(db_.path_of(kNameFileName), OpenMode::kReadOnly, &file) == 0 &&
        read_from_start(*file, &bytes) == 0)
      now.names = RecordSnapshot(kNameLength, std::move(bytes));
    write_repair_report(out_, now, changes, added_, dry_run_);
  }
  out_.flush();
  err_ << "plaxel-db: " << describe(failure) << '\n';
  const bool logged = log_ && log_->started();
  const bool written =
      writing_ && !dry_run_ &&
      (logged ? log_->writes() > line_first_write_ : !changes.empty() || !added_.empty());
  if (logged && (written || (list_ && log_->writes() > 0))) {
    // A list's log holds the lines before this one too: the undo takes
    // them all back.
    err_ << "plaxel-db: plaxel-db undo " << directory_in_messages(directory_)
         << (list_ ? " takes back what the list changed\n"
                   : " takes back what this repair changed\n");
  } else if (written) {
    err_ << "plaxel-db: this repair kept no undo log: what it changed cannot be taken back\n";
  }
  return written;
}

}  // namespace plaxel
