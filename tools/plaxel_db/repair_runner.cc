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

// The request in one line, as its log records it.
std::string request_line(const RepairRequest& request) {
  if (request.kind == RepairRequest::Kind::kCounty) return county_request_line(request.county);
  return move_request_line(request.from_level, request.to_level, request.pairs, request.exclusions);
}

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
      resolved->dropped += "plaxel-db: " + where + shown_word(pair.from_word) +
                           " not found in NAME2.DAT; the pair " +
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

int RepairRunner::run(const RepairRequest& request, const std::string& where) {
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
  std::unique_ptr<ReplacementQuestion> question;
  if (request.kind == RepairRequest::Kind::kCounty &&
      request.county.policy == OverwritePolicy::kQuery) {
    std::string why;
    question = questions_.open(db_, &why);
    if (!question)
      return refuse(
          where, "--policy ask needs a terminal to ask on: " + why + "; nothing has been changed");
  }

  Resolved resolved;
  if (!resolve(request, where, &resolved)) return kToolRefused;
  if (int refused = check_held_numbers(resolved, where)) return refused;

  // One log for the whole request, however many tens of pairs it runs; a
  // dry run keeps none.
  std::optional<RepairLog> log;
  if (!dry_run_) {
    const bool county = request.kind == RepairRequest::Kind::kCounty;
    const auto tens = static_cast<int>((request.pairs.size() + kMaxMovePairs - 1) / kMaxMovePairs);
    log.emplace(
        db_, logging_.state_directory, "plaxel-db", request_line(request),
        RepairExtent{county ? 1 : tens, county ? 1L : static_cast<long>(request.pairs.size())});
    if (!log->started() && logging_.required) {
      err_ << "plaxel-db: " << where << "no undo log can be kept for this repair ("
           << log->problem().text
           << "); nothing has been changed. Give --no-undo to repair without one.\n";
      return kToolError;
    }
  }
  // Told only of a request that goes on: a refused one changes nothing.
  err_ << resolved.dropped;

  recorder_.clear();
  std::vector<AddedName> added;
  carry_out(request, question.get(), &added);
  // On the disk before the summary says the repair is done.
  if (log) log->complete();

  DatabaseSnapshot after;
  after.names = read_names(db_.fs, db_.path_of(kNameFileName), stmt::kRepairReportNames);
  write_repair_report(out_, after, recorder_.changes(), added, dry_run_);
  return kToolOk;
}

void RepairRunner::close() { db_.close_files(stmt::kRepairOpenNames); }

std::string RepairRunner::describe(const Failure& failure) const {
  const PassPosition& pass = db_.pass;
  std::string where, left;
  if (pass.in_pass) {
    where = db_.path_of(pass.file_name);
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
  if (pass.in_pass) return where + ": " + what + left;
  if (failure.statement() == stmt::kRepairScanLevels)
    return directory_in_messages(directory_) + ": INDIV2.DAT or MARR2.DAT: " + what;
  return db_.path_of(kNameFileName) + ": " + what;
}

}  // namespace plaxel
