#include "database/name_resolution.h"

#include <algorithm>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "database/name_tree.h"
#include "database/record_layout.h"
#include "platform/failure.h"

namespace plaxel {

namespace {

constexpr char kMustExist[] =
    "Both City and State must already exist in name file before a County name can be inserted. ";
constexpr char kDamaged[] =
    "NAME2.DAT is damaged: a link of its word tree leads outside the file or into a loop.";
constexpr char kFull[] = "NAME2.DAT is full: it holds 32767 words, the most it can.";
constexpr char kNothingChanged[] = "Nothing has been changed.";
constexpr char kPressAnyKey[] = "Press any key to continue...";

// A word to find, and to add when it is missing and may be added.
struct Target {
  std::string_view word;
  long* record;
  int find_statement;
  int insert_statement;
  bool must_exist;  // the city and the state of a county request are never added
};

enum class Stop { kNone, kMissing, kDamaged, kFull };

struct Outcome {
  Stop stop = Stop::kNone;
  std::string word;   // the word that stopped the run, as typed
  bool adds = false;  // a run without writing found a word to add
};

// The target-word steps: each word is found, or added below the record where
// its search ended. With `write` false nothing is added; the missing words are
// only counted, so that damage and a lack of room come to light before the
// first write. A word missing twice (by normalised name) is added once, since
// the second search finds the first's record, so it counts once.
Outcome run_target_steps(NameTree& tree, std::span<const Target> targets, bool write) {
  std::set<std::string> missing;
  long room = -1;  // words the file can still take; looked up at the first missing word
  for (const Target& target : targets) {
    NameSearchResult where = tree.find(target.word, false, target.find_statement);
    if (where.damaged) return {Stop::kDamaged, std::string(target.word)};
    if (where.found_record != 0) {
      *target.record = where.found_record;
      continue;
    }
    if (target.must_exist) return {Stop::kMissing, std::string(target.word)};
    if (!write) {
      // The dialogues cut these words to 16 bytes; a longer one would make the
      // insertion fail half-way through a request, so it fails here instead.
      if (target.word.size() > static_cast<std::size_t>(kMaxWordLength))
        throw Failure(code::kIllegalFunctionCall, target.insert_statement);
      if (room < 0) room = kMaxNameNumber - tree.word_count(target.insert_statement);
      missing.insert(normalised_name(target.word));
      if (static_cast<long>(missing.size()) > room) return {Stop::kFull, std::string(target.word)};
      continue;
    }
    long added = tree.insert(target.word, where, target.insert_statement);
    if (added == 0) return {Stop::kFull, std::string(target.word)};
    *target.record = added;
  }
  return {Stop::kNone, {}, !missing.empty()};
}

// Tells the user why the request ends, waits for a key, closes files 1 and 2.
Resolution abandon(Session& session, const Outcome& outcome, int close_statement) {
  ConsoleScreen& c = session.console;
  c.print_line();
  switch (outcome.stop) {
    case Stop::kMissing:
      c.print_line(outcome.word + "  not found");
      c.print_line();
      c.print_line(kMustExist);
      break;
    case Stop::kDamaged:
      c.print_line(kDamaged);
      c.print_line();
      c.print_line(kNothingChanged);
      break;
    case Stop::kFull:
      c.print_line(kFull);
      c.print_line("The word " + outcome.word + " cannot be added.");
      c.print_line();
      c.print_line(kNothingChanged);
      break;
    case Stop::kNone:
      break;
  }
  c.print_line();
  c.print_line(kPressAnyKey);
  c.wait_key();
  session.close_files(close_statement);
  return Resolution::kAbandoned;
}

// Runs the target steps once without writing and, when that met neither
// damage nor a lack of room nor a missing word that must exist, once more for
// real. Words are appended only to a well-formed tree: below a branch that
// two links reach, or where a link past the end would reach it, a new word
// would stand in two places.
Resolution resolve_targets(Session& session, NameTree& tree, std::span<const Target> targets,
                           int close_statement, int check_statement) {
  Outcome outcome = run_target_steps(tree, targets, false);
  if (outcome.stop == Stop::kNone && outcome.adds && !tree.well_formed(check_statement))
    outcome.stop = Stop::kDamaged;
  if (outcome.stop == Stop::kNone) outcome = run_target_steps(tree, targets, true);
  if (outcome.stop == Stop::kNone) return Resolution::kComplete;
  return abandon(session, outcome, close_statement);
}

}  // namespace

Resolution resolve_move_names(Session& session, MoveRequest& request) {
  NameTree tree(session.file2);
  tree.open(session.fs, session.data_directory, kNameFileName, stmt::kOpenNameFile);
  request.missing_from_count = 0;

  // Every from word is looked up before any to word is added.
  std::vector<Target> targets;
  const int pairs = std::clamp(request.pair_count, 0, kMaxMovePairs);
  for (int i = 0; i < pairs; ++i) {
    MovePair& pair = request.pairs[static_cast<std::size_t>(i)];
    NameSearchResult from = tree.find(pair.from_word, true, stmt::kFindFromWord);
    if (from.damaged)
      return abandon(session, {Stop::kDamaged, pair.from_word}, stmt::kMoveAbandonClose);
    pair.from_record = from.found_record;
    if (from.found_record == 0) {
      session.console.print_line(normalised_name(pair.from_word) + " not found. ");
      ++request.missing_from_count;
      continue;
    }
    targets.push_back(
        {pair.to_word, &pair.to_record, stmt::kFindToWord, stmt::kInsertToWord, false});
  }
  return resolve_targets(session, tree, targets, stmt::kMoveAbandonClose, stmt::kMoveCheckLinks);
}

Resolution resolve_county_names(Session& session, CountyRequest& request) {
  NameTree tree(session.file2);
  // The state before the county; only the county may be added.
  const Target targets[] = {
      {request.city_word, &request.city_record, stmt::kFindCity, stmt::kFindCity, true},
      {request.state_word, &request.state_record, stmt::kFindState, stmt::kFindState, true},
      {request.county_word, &request.county_record, stmt::kFindCounty, stmt::kInsertCounty, false},
  };
  return resolve_targets(session, tree, targets, stmt::kCountyAbandonClose,
                         stmt::kCountyCheckLinks);
}

}  // namespace plaxel
