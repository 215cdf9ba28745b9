// plaxel-bench: the two passes and the name tree's search on a large
// database, each beside its I/O floor in the same run.
//
// The passes run through the scripted console over the real file system, on
// a database put back byte for byte before every run; only the pass itself
// is timed. A floor does exactly the reads, writes and flushes that the
// program was seen to do (one run of each through a recording file system
// before the timed runs) with bare POSIX calls on the same files in the same
// page-cache state. Google Benchmark's usual output goes to stderr; stdout
// gets a table of the median of each case and its ratio to its floor.
//
// Takes Google Benchmark's flags, e.g. --benchmark_repetitions=5
// --benchmark_enable_random_interleaving=true.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <iostream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_database.h"
#include "bench/io_floor.h"
#include "console/console_screen.h"
#include "county/county_pass.h"
#include "county/county_request.h"
#include "database/name_tree.h"
#include "database/record_layout.h"
#include "flow/program_flow.h"
#include "flow/repair_names.h"
#include "flow/session.h"
#include "move/move_names.h"
#include "move/move_pass.h"
#include "move/move_request.h"
#include "platform/failure.h"
#include "platform/posix_file_system.h"
#include "testing/memory_file_system.h"
#include "testing/recording_file_system.h"
#include "testing/scoped_temp_dir.h"
#include "testing/scripted_backend.h"
#include "undo/repair_log.h"

namespace plaxel::bench {
namespace {

using Clock = std::chrono::steady_clock;

// Sorts above every stored text (bytes above 96 all fall to 223, and no word
// of the generated name file is made of them): the search runs down the
// right-hand edge of the tree, through every word of the sorted tree.
const std::string kMissingWord(kMaxWordLength, '\xff');

BenchDatabase& database(NameOrder order) {
  static auto make = [](NameOrder o) {
    LargeOptions options;  // 100,000 individuals, 40,000 marriages, 32,767 words
    options.order = o;
    return std::make_unique<BenchDatabase>(options);
  };
  static std::unique_ptr<BenchDatabase> random;
  static std::unique_ptr<BenchDatabase> sorted;
  std::unique_ptr<BenchDatabase>& db = order == NameOrder::kRandom ? random : sorted;
  if (!db) db = make(order);
  return *db;
}

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// One run of the program as far as a pass needs it: the scripted console,
// a session over `fs` with INDIV2.DAT open as file 1, as the main menu
// leaves it.
struct ProgramRun {
  ProgramRun(FileSystem& fs, const BenchDatabase& db) : console(backend), session(console, fs) {
    session.db.directory = db.data_directory();
    session.db.open_file1(kIndividualFileName, kIndividualLength, stmt::kOpenIndividuals);
  }

  // The database's move request, resolved; file 2 is left open.
  MoveRequest move_request(const MoveExample& example) {
    MoveRequest request;
    request.from_level = example.from_level;
    request.to_level = example.to_level;
    request.from_offset = 2 * example.from_level - 2;
    request.to_offset = 2 * example.to_level - 2;
    request.pairs[0].from_word = std::string(example.from_word);
    request.pairs[0].to_word = std::string(example.to_word);
    request.pair_count = 1;
    if (resolve_move_request(session, request) != Resolution::kComplete ||
        request.pairs[0].from_record == 0)
      throw std::runtime_error("the move request does not resolve");
    return request;
  }

  // The database's county request with the overwrite policy, resolved.
  CountyRequest county_request(const CountyExample& example) {
    CountyRequest request;
    request.city_word = std::string(example.city);
    request.county_word = std::string(example.county);
    request.state_word = std::string(example.state);
    request.county_level = example.county_level;
    request.policy = OverwritePolicy::kOverwrite;
    if (resolve_county_request(session, request) != Resolution::kComplete)
      throw std::runtime_error("the county request does not resolve");
    return request;
  }

  ScriptedBackend backend;
  ConsoleScreen console;
  Session session;
};

void report_io(benchmark::State& state, const RecordingFileSystem& fs) {
  state.counters["reads"] = static_cast<double>(fs.count(IoKind::kRead));
  state.counters["writes"] =
      static_cast<double>(fs.count(IoKind::kWrite) + fs.count(IoKind::kOverwrite));
  state.counters["syncs"] = static_cast<double>(fs.count(IoKind::kSync));
  if (long appends = fs.count(IoKind::kAppend))
    state.counters["appends"] = static_cast<double>(appends);
}

enum class Pass { kMove, kCounty };

// Runs the pass once over `fs` on the database as `db` wrote it (restored
// by the caller); only the pass is timed. Returns its time in seconds. With
// a `recorder` (the file system `fs` or one it forwards to), what it logged
// before the pass starts is dropped.
double run_pass(Pass pass, FileSystem& fs, BenchDatabase& db,
                RecordingFileSystem* recorder = nullptr) {
  ProgramRun run(fs, db);
  if (pass == Pass::kMove) {
    MoveRequest request = run.move_request(db.summary().move);
    if (recorder) recorder->clear();
    auto start = Clock::now();
    run_move_pass(run.session.db, run.console, request);
    return seconds_since(start);
  }
  CountyRequest request = run.county_request(db.summary().county);
  if (recorder) recorder->clear();
  auto start = Clock::now();
  run_county_pass(run.session.db, run.console, request);
  // The pass forces its files onto the disk itself; the closing that the
  // completion prompt does afterwards has nothing left to write.
  return seconds_since(start);
}

// How many places the pass is to change on the database as written.
long places_to_change(Pass pass, const LargeSummary& summary) {
  if (pass == Pass::kMove) return summary.move.changed.total();
  return summary.county.empty.total() + summary.county.other.total();  // overwrite
}

// The places of `after` whose eight bytes differ from `before`: the four
// event places of each individual record, the place of each marriage record.
long changed_places(const std::string& name, const std::string& before, const std::string& after) {
  const bool individuals = name == kIndividualFileName;
  const std::size_t length = individuals ? kIndividualLength : kMarriageLength;
  std::vector<int> places;
  if (individuals) {
    places.assign(std::begin(kEventPlaces), std::end(kEventPlaces));
  } else {
    places.push_back(kMarriagePlace);
  }
  long changed = 0;
  for (std::size_t record = length; record + length <= before.size(); record += length) {
    for (int place : places) {
      const std::size_t at = record + static_cast<std::size_t>(place) - 1;
      if (before.compare(at, 8, after, at, 8) != 0) ++changed;
    }
  }
  return changed;
}

// Fails the case unless the last run changed exactly the places it should,
// so that what is timed is a pass doing all of its work.
bool check_changes(benchmark::State& state, Pass pass, const BenchDatabase& db,
                   const std::function<std::string(const std::string&)>& bytes_now) {
  long changed = 0;
  for (const auto& [name, bytes] : db.original()) {
    if (name != kNameFileName) changed += changed_places(name, bytes, bytes_now(name));
  }
  state.counters["places"] = static_cast<double>(changed);
  if (changed == places_to_change(pass, db.summary())) return true;
  state.SkipWithError("the pass did not change the places it should");
  return false;
}

void pass_benchmark(benchmark::State& state, Pass pass) {
  BenchDatabase& db = database(NameOrder::kRandom);
  PosixFileSystem posix;
  {
    // Once through the recorder, to show what I/O the pass does.
    RecordingFileSystem recorder(posix);
    db.restore();
    run_pass(pass, recorder, db, &recorder);
    report_io(state, recorder);
    if (!check_changes(state, pass, db, [&](const std::string& name) { return db.current(name); }))
      return;
  }
  for (auto _ : state) {
    db.restore();
    state.SetIterationTime(run_pass(pass, posix, db));
  }
}

// The same pass on files held in memory: no I/O at all, only the program's
// own work, which is what it adds to the floor.
void memory_pass_benchmark(benchmark::State& state, Pass pass) {
  BenchDatabase& db = database(NameOrder::kRandom);
  MemoryFileSystem memory;
  for (auto _ : state) {
    for (const auto& [name, bytes] : db.original())
      memory.set_contents(db.data_directory() + name, bytes);
    state.SetIterationTime(run_pass(pass, memory, db));
  }
  check_changes(state, pass, db, [&](const std::string& name) {
    return memory.contents(db.data_directory() + name);
  });
}

// The state folder of the logged runs, emptied before each, so that every
// run writes its log from the start.
const ScopedTempDir& state_folder() {
  static const ScopedTempDir dir;
  return dir;
}

void empty_state_folder() {
  for (const auto& entry : std::filesystem::directory_iterator(state_folder().path()))
    std::filesystem::remove_all(entry.path());
}

struct LoggedMove {
  double seconds = 0;
  std::uint64_t log_bytes = 0;
  std::string log_path;
};

// The move as the dialogue runs it with its undo log: the log started
// before name resolution, the pass, and the log marked complete and forced
// onto the disk before "All Done."; the pass and the completion are timed.
LoggedMove run_logged_move(FileSystem& fs, BenchDatabase& db,
                           RecordingFileSystem* recorder = nullptr) {
  empty_state_folder();
  ProgramRun run(fs, db);
  RepairLog log(run.session.db, state_folder().path(), "plaxel", "move 3,4 USA,USA");
  if (!log.started()) throw std::runtime_error("the undo log cannot be started");
  MoveRequest request = run.move_request(db.summary().move);
  if (recorder) recorder->clear();
  auto start = Clock::now();
  run_move_pass(run.session.db, run.console, request);
  log.complete();
  LoggedMove move;
  move.seconds = seconds_since(start);
  move.log_path = log.path();
  std::unique_ptr<File> written;
  if (fs.open(log.path(), OpenMode::kReadOnly, &written) != 0 ||
      written->size(&move.log_bytes) != 0)
    throw std::runtime_error("the undo log cannot be measured");
  return move;
}

// One logged move through the recorder: the I/O that its floor repeats,
// with the log redirected to a scratch file of the floor's own.
struct LoggedIo {
  std::vector<IoEvent> events;
  std::vector<std::string> paths;  // host paths
  std::string floor_log;
  std::uint64_t log_bytes = 0;
  long log_writes = 0;
};

const LoggedIo& logged_io() {
  static const LoggedIo io = [] {
    static const ScopedTempDir scratch;
    BenchDatabase& db = database(NameOrder::kRandom);
    PosixFileSystem posix;
    RecordingFileSystem recorder(posix);
    db.restore();
    const LoggedMove move = run_logged_move(recorder, db, &recorder);
    LoggedIo result;
    result.events = recorder.events();
    result.floor_log = scratch.file("floor.log");
    for (const std::string& path : recorder.paths()) {
      const bool log = path == move.log_path;
      // The state folder's other files (the counter of the logs) are the
      // floor's own too: that folder is emptied before every run.
      const bool state_file = !log && path.starts_with(state_folder().path());
      result.paths.push_back(log ? result.floor_log
                             : state_file
                                 ? scratch.file("state-" + std::to_string(result.paths.size()))
                                 : resolve_path(path));
      if (!log) continue;
      const int index = static_cast<int>(result.paths.size()) - 1;
      result.log_writes = static_cast<long>(std::count_if(
          result.events.begin(), result.events.end(),
          [&](const IoEvent& e) { return e.file == index && e.kind == IoKind::kAppend; }));
    }
    result.log_bytes = move.log_bytes;
    return result;
  }();
  return io;
}

void logged_pass_benchmark(benchmark::State& state) {
  BenchDatabase& db = database(NameOrder::kRandom);
  PosixFileSystem posix;
  {
    RecordingFileSystem recorder(posix);
    db.restore();
    const LoggedMove move = run_logged_move(recorder, db, &recorder);
    report_io(state, recorder);
    state.counters["log_bytes"] = static_cast<double>(move.log_bytes);
    if (!check_changes(state, Pass::kMove, db,
                       [&](const std::string& name) { return db.current(name); }))
      return;
  }
  for (auto _ : state) {
    db.restore();
    state.SetIterationTime(run_logged_move(posix, db).seconds);
  }
}

// The logged move on files held in memory, the log too: the program's own
// work with the log, beside that of the move without it.
void logged_memory_benchmark(benchmark::State& state) {
  BenchDatabase& db = database(NameOrder::kRandom);
  for (auto _ : state) {
    MemoryFileSystem memory;
    for (const auto& [name, bytes] : db.original())
      memory.set_contents(db.data_directory() + name, bytes);
    state.SetIterationTime(run_logged_move(memory, db).seconds);
  }
}

void logged_floor_benchmark(benchmark::State& state) {
  BenchDatabase& db = database(NameOrder::kRandom);
  const LoggedIo& io = logged_io();
  for (auto _ : state) {
    db.restore();
    std::filesystem::remove(io.floor_log);
    auto start = Clock::now();
    benchmark::DoNotOptimize(replay_events(io.paths, io.events));
    state.SetIterationTime(seconds_since(start));
  }
  long reads = 0, writes = 0, appends = 0, syncs = 0;
  for (const IoEvent& e : io.events) {
    reads += e.kind == IoKind::kRead;
    writes += e.kind == IoKind::kWrite || e.kind == IoKind::kOverwrite;
    appends += e.kind == IoKind::kAppend;
    syncs += e.kind == IoKind::kSync;
  }
  state.counters["reads"] = static_cast<double>(reads);
  state.counters["writes"] = static_cast<double>(writes);
  state.counters["appends"] = static_cast<double>(appends);
  state.counters["syncs"] = static_cast<double>(syncs);
  state.counters["log_bytes"] = static_cast<double>(io.log_bytes);
}

void record_floor_benchmark(benchmark::State& state) {
  BenchDatabase& db = database(NameOrder::kRandom);
  long records = 0;
  for (auto _ : state) {
    db.restore();
    auto start = Clock::now();
    records = rewrite_records(db.file(kIndividualFileName), kIndividualLength) +
              rewrite_records(db.file(kMarriageFileName), kMarriageLength);
    state.SetIterationTime(seconds_since(start));
  }
  state.counters["reads"] = static_cast<double>(records);
  state.counters["writes"] = static_cast<double>(records);
  state.counters["syncs"] = 2;
}

// The reads of one search for kMissingWord: the offsets, in order.
std::vector<std::uint64_t> search_path(const BenchDatabase& db) {
  PosixFileSystem posix;
  RecordingFileSystem recorder(posix);
  RecordFile file;
  NameTree tree(file);
  tree.open(recorder, db.data_directory(), kNameFileName, stmt::kOpenNameFile);
  NameSearchResult result = tree.find(kMissingWord, false, stmt::kFindToWord);
  if (result.found_record != 0 || result.damaged)
    throw std::runtime_error("the missing word is there, or the tree is damaged");
  std::vector<std::uint64_t> offsets;
  for (const IoEvent& e : recorder.events()) {
    if (e.kind == IoKind::kRead) offsets.push_back(e.offset);
  }
  return offsets;
}

void find_benchmark(benchmark::State& state, NameOrder order) {
  BenchDatabase& db = database(order);
  // Learnt first: the name file takes one opening for writing at a time.
  const double steps = static_cast<double>(search_path(db).size());
  PosixFileSystem posix;
  RecordFile file;
  NameTree tree(file);
  tree.open(posix, db.data_directory(), kNameFileName, stmt::kOpenNameFile);
  for (auto _ : state) {
    auto start = Clock::now();
    NameSearchResult result = tree.find(kMissingWord, false, stmt::kFindToWord);
    state.SetIterationTime(seconds_since(start));
    benchmark::DoNotOptimize(result);
  }
  state.counters["reads"] = steps;
}

void path_floor_benchmark(benchmark::State& state, NameOrder order) {
  BenchDatabase& db = database(order);
  const std::vector<std::uint64_t> path = search_path(db);
  const std::string name = db.file(kNameFileName);
  int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    state.SkipWithError("cannot open the name file");
    return;
  }
  for (auto _ : state) {
    auto start = Clock::now();
    benchmark::DoNotOptimize(read_blocks(fd, path, kNameLength));
    state.SetIterationTime(seconds_since(start));
  }
  ::close(fd);
  state.counters["reads"] = static_cast<double>(path.size());
}

// A case of the summary table and the floor it is set against.
struct Case {
  const char* name;   // the benchmark's name
  const char* label;  // its row in the table
  const char* floor;  // the name of its floor
};

constexpr Case kCases[] = {
    {"move_pass", "move pass, in-process", "record_floor"},
    {"county_pass_overwrite", "county pass (overwrite), in-process", "record_floor"},
    {"record_floor", "floor: pread+pwrite per record, fsync", "record_floor"},
    {"move_pass/logged", "move pass with undo log, in-process", "logged_floor"},
    {"logged_floor", "floor: the same I/O, log appends too", "logged_floor"},
    {"move_pass/memory", "move pass, files in memory (no I/O)", "record_floor"},
    {"move_pass/logged/memory", "move pass with log, in memory (no I/O)", "logged_floor"},
    {"county_pass_overwrite/memory", "county pass, files in memory (no I/O)", "record_floor"},
    {"find_missing/random", "find missing word, random tree", "path_floor/random"},
    {"path_floor/random", "floor: one pread per step, random", "path_floor/random"},
    {"find_missing/sorted", "find missing word, sorted tree", "path_floor/sorted"},
    {"path_floor/sorted", "floor: one pread per step, sorted", "path_floor/sorted"},
};

void register_cases() {
  auto manual = [](benchmark::internal::Benchmark* b) {
    b->UseManualTime()->Unit(benchmark::kMillisecond);
  };
  manual(benchmark::RegisterBenchmark("move_pass", pass_benchmark, Pass::kMove));
  manual(benchmark::RegisterBenchmark("county_pass_overwrite", pass_benchmark, Pass::kCounty));
  manual(benchmark::RegisterBenchmark("record_floor", record_floor_benchmark));
  manual(benchmark::RegisterBenchmark("move_pass/logged", logged_pass_benchmark));
  manual(benchmark::RegisterBenchmark("logged_floor", logged_floor_benchmark));
  manual(benchmark::RegisterBenchmark("move_pass/memory", memory_pass_benchmark, Pass::kMove));
  manual(benchmark::RegisterBenchmark("move_pass/logged/memory", logged_memory_benchmark));
  manual(benchmark::RegisterBenchmark("county_pass_overwrite/memory", memory_pass_benchmark,
                                      Pass::kCounty));
  for (auto [suffix, order] :
       {std::pair{"random", NameOrder::kRandom}, std::pair{"sorted", NameOrder::kSorted}}) {
    std::string find = std::string("find_missing/") + suffix;
    std::string floor = std::string("path_floor/") + suffix;
    benchmark::RegisterBenchmark(find.c_str(), find_benchmark, order)
        ->UseManualTime()
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(floor.c_str(), path_floor_benchmark, order)
        ->UseManualTime()
        ->Unit(benchmark::kMicrosecond);
  }
}

// The console output as usual, and the times of every run kept by name.
class MedianReporter : public benchmark::ConsoleReporter {
 public:
  MedianReporter() : ConsoleReporter(isatty(STDERR_FILENO) ? OO_Defaults : OO_Tabular) {
    SetOutputStream(&std::cerr);
    SetErrorStream(&std::cerr);
  }

  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.error_occurred) continue;
      std::string name = run.run_name.function_name;
      double seconds = run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
      if (run.run_type == Run::RT_Iteration) times_[name].push_back(seconds);
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
        medians_[name] = seconds;
    }
  }

  // The median over the repetitions, 0 when the case did not run.
  double median(const std::string& name) const {
    if (auto m = medians_.find(name); m != medians_.end()) return m->second;
    auto t = times_.find(name);
    if (t == times_.end() || t->second.empty()) return 0;
    std::vector<double> v = t->second;
    std::sort(v.begin(), v.end());
    std::size_t n = v.size();
    return n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
  }

 private:
  std::map<std::string, std::vector<double>> times_;
  std::map<std::string, double> medians_;
};

std::string format_time(double seconds) {
  char text[32];
  if (seconds >= 1) {
    std::snprintf(text, sizeof text, "%.3f s", seconds);
  } else if (seconds >= 1e-3) {
    std::snprintf(text, sizeof text, "%.2f ms", seconds * 1e3);
  } else {
    std::snprintf(text, sizeof text, "%.1f us", seconds * 1e6);
  }
  return text;
}

void print_summary(const MedianReporter& reporter) {
  std::printf("\n%-40s %12s  %s\n", "case", "median", "ratio to floor");
  for (const Case& c : kCases) {
    double time = reporter.median(c.name);
    double floor = reporter.median(c.floor);
    if (time == 0) continue;
    if (floor == 0) {
      std::printf("%-40s %12s  %s\n", c.label, format_time(time).c_str(), "-");
    } else {
      std::printf("%-40s %12s  %.2f\n", c.label, format_time(time).c_str(), time / floor);
    }
  }
  const double plain = reporter.median("move_pass"), logged = reporter.median("move_pass/logged");
  if (plain > 0 && logged > 0) {
    const LoggedIo& io = logged_io();
    std::printf("%-40s %12s  %.2f\n", "  move pass with the log / without", "", logged / plain);
    std::printf("  undo log of the move: %llu bytes, %ld records logged\n",
                static_cast<unsigned long long>(io.log_bytes), io.log_writes);
  }
}

}  // namespace
}  // namespace plaxel::bench

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  plaxel::bench::register_cases();
  plaxel::bench::MedianReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  plaxel::bench::print_summary(reporter);
  benchmark::Shutdown();
  return 0;
}
