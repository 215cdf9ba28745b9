#include "tools/plaxel_sample/sample_command.h"

#include <charconv>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <system_error>

#include "plaxel_version.h"
#include "tools/plaxel_sample/sample_database.h"

namespace plaxel {

namespace {

constexpr char kUsage[] =
    "usage: plaxel-sample DIR\n"
    "       plaxel-sample --large DIR [--individuals N] [--marriages M] [--words W]\n"
    "                     [--order random|sorted] [--seed S]\n"
    "       plaxel-sample --help | --version\n"
    "\n"
    "Writes INDIV2.DAT, MARR2.DAT and NAME2.DAT into DIR, making DIR if needed;\n"
    "refuses when DIR already holds any of them.\n"
    "\n"
    "Without --large: the sample database, always the same, 300 individuals and\n"
    "120 marriages with real place names that both repairs have work on.\n"
    "With --large: a database for benchmarks (defaults: 100000 individuals,\n"
    "40000 marriages, 32767 words, random order, seed 1; at most 1000000\n"
    "individuals and 1000000 marriages). About one place in ten matches the\n"
    "move request and one in ten the county request that it prints.\n"
    "--order sorted inserts the words in word order: a tree as deep as it has\n"
    "words, the slowest to search.\n";

template <class Number>
std::optional<Number> parse_number(const std::string& text) {
  Number value{};
  const char* end = text.data() + text.size();
  auto [stop, error] = std::from_chars(text.data(), end, value);
  if (text.empty() || error != std::errc() || stop != end) return std::nullopt;
  return value;
}

std::string counts(const PlaceCount& count) {
  return std::to_string(count.total()) + " (" + std::to_string(count.individual) + " individual, " +
         std::to_string(count.marriage) + " marriage)";
}

std::string describe(const MoveExample& move) {
  return "move: levels " + std::to_string(move.from_level) + "," + std::to_string(move.to_level) +
         ", pair " + std::string(move.from_word) + "," + std::string(move.to_word) +
         ", no events excluded: changes " + counts(move.changed) + " places";
}

std::string describe(const CountyExample& county) {
  return "county: city " + std::string(county.city) + ", county " + std::string(county.county) +
         ", state " + std::string(county.state) + ", level " + std::to_string(county.county_level) +
         ": fills " + counts(county.empty) + " empty county levels; " + counts(county.other) +
         " places hold another county (asked with policy 3, replaced with 2); " +
         counts(county.holding) + " already hold it";
}

int complain(std::ostream& err, const std::string& message) {
  err << "plaxel-sample: " << message << "\n";
  return 1;
}

}  // namespace

int run_sample_command(std::span<const std::string> args, FileSystem& fs, std::ostream& out,
                       std::ostream& err) {
  bool large = false;
  bool large_option = false;  // an option that only --large takes
  std::string directory;
  LargeOptions options;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--help" || arg == "-h") {
      out << kUsage;
      return 0;
    }
    if (arg == "--version") {
      out << "plaxel-sample " << kReleaseVersion << "\n" << kCopyrightNotice;
      return 0;
    }
    if (arg == "--large") {
      large = true;
      continue;
    }
    if (arg.rfind("--", 0) == 0) {
      if (arg != "--individuals" && arg != "--marriages" && arg != "--words" && arg != "--order" &&
          arg != "--seed")
        return complain(err, "unknown option " + arg + " (try --help)");
      if (i + 1 == args.size()) return complain(err, arg + " needs a value");
      const std::string& value = args[++i];
      large_option = true;
      if (arg == "--order") {
        if (value == "random") {
          options.order = NameOrder::kRandom;
        } else if (value == "sorted") {
          options.order = NameOrder::kSorted;
        } else {
          return complain(err, "--order takes random or sorted, not " + value);
        }
      } else if (arg == "--seed") {
        auto seed = parse_number<std::uint64_t>(value);
        if (!seed) return complain(err, "--seed takes a whole number, not " + value);
        options.seed = *seed;
      } else {
        auto number = parse_number<long>(value);
        if (!number || *number < 0) return complain(err, arg + " takes a count, not " + value);
        (arg == "--individuals" ? options.individuals
         : arg == "--marriages" ? options.marriages
                                : options.words) = *number;
      }
      continue;
    }
    if (!directory.empty()) return complain(err, "one directory only (try --help)");
    directory = arg;
  }
  if (directory.empty()) return complain(err, "no directory given (try --help)");
  if (large_option && !large) return complain(err, "size options need --large (try --help)");
  if (large && (options.words < kLargeMinimumWords || options.words > 32767))
    return complain(err,
                    "--words must be from " + std::to_string(kLargeMinimumWords) + " to 32767");
  if (large &&
      (options.individuals > kLargeMaximumRecords || options.marriages > kLargeMaximumRecords))
    return complain(err, "--individuals and --marriages must be at most " +
                             std::to_string(kLargeMaximumRecords));

  // The directory is UTF-8 text, as every path the file system is given; a
  // plain string would be taken in the ANSI code page on Windows.
  const std::filesystem::path host(std::u8string(directory.begin(), directory.end()));
  std::error_code error;
  std::filesystem::create_directories(host, error);
  if (error || !std::filesystem::is_directory(host))
    return complain(err, "cannot make directory " + directory +
                             (error ? ": " + error.message() : ": not a directory"));
  std::string existing = existing_database_file(fs, directory);
  if (!existing.empty())
    return complain(err, directory + " already holds " + existing + "; nothing written");

  if (!large) {
    SampleSummary summary = write_sample_database(fs, directory);
    out << "Sample database written to " << directory << ": " << summary.individuals
        << " individuals, " << summary.marriages << " marriages, " << summary.places << " places, "
        << summary.words << " words.\n";
    return 0;
  }
  LargeSummary summary = write_large_database(fs, directory, options);
  out << "Large database written to " << directory << ": " << summary.individuals
      << " individuals, " << summary.marriages << " marriages, " << summary.words << " words ("
      << (options.order == NameOrder::kSorted ? "sorted" : "random") << " order, seed "
      << options.seed << ").\n";
  out << describe(summary.move) << ".\n";
  out << describe(summary.county) << ".\n";
  out << "name tree depth: USA " << summary.depth_usa << ", Boston " << summary.depth_boston
      << ", Suffolk " << summary.depth_suffolk << ", Massachusetts " << summary.depth_massachusetts
      << "; deepest word " << summary.deepest << ".\n";
  return 0;
}

}  // namespace plaxel
