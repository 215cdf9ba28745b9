// A repair from plaxel-db's command line and the same repair typed into the
// dialogue leave the files byte for byte alike: seeded random requests run
// both ways, one after another, on two copies of seeded random databases;
// and a move of 25 pairs is three dialogue runs of 10, 10 and 5.
#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "console/console_screen.h"
#include "database/place_listing.h"
#include "database/record_layout.h"
#include "flow/program_flow.h"
#include "flow/session.h"
#include "move/move_request.h"
#include "platform/cp437.h"
#include "platform/sample_random.h"
#include "testing/memory_file_system.h"
#include "testing/reliability_support.h"
#include "testing/scripted_backend.h"
#include "testing/scripted_questions.h"
#include "testing/test_state_directory.h"
#include "tools/plaxel_db/database_tool.h"
#include "tools/plaxel_sample/sample_database.h"

namespace plaxel {
namespace {

using namespace reliability;

constexpr char kDirectory[] = "C:\\PAF";
constexpr const char* kFiles[] = {kIndividualFileName, kMarriageFileName, kNameFileName};

std::string path_in(const char* name) { return std::string(kDirectory) + "\\" + name; }

void copy_database(const MemoryFileSystem& from, MemoryFileSystem& to) {
  for (const char* name : kFiles) to.set_contents(path_in(name), from.contents(path_in(name)));
}

// One request both ways: the command line's words, and what the dialogue
// is typed, from the main menu back to it.
struct Request {
  std::vector<std::string> args;
  long pairs = 0;  // of a move
};

// The keys of a move, ten pairs a run, each run followed by a key at the
// notice that no undo log is kept and "run again" on the same database.
void type_move_runs(ScriptedBackend& keys, int from, int to, const EventExclusions& excluded,
                    const std::vector<std::string>& pair_lines) {
  const bool flags[] = {excluded.birth, excluded.christening, excluded.death, excluded.burial};
  for (std::size_t start = 0; start < pair_lines.size(); start += kMaxMovePairs) {
    keys.press("1");
    keys.type_line(std::to_string(from) + "," + std::to_string(to));
    if (flags[0] || flags[1] || flags[2] || flags[3]) {
      keys.press("y");
      for (bool flag : flags) keys.press(flag ? "Y" : "n");
    } else {
      keys.press("N");
    }
    const std::size_t end = std::min(pair_lines.size(), start + kMaxMovePairs);
    for (std::size_t i = start; i < end; ++i) keys.type_line(pair_lines[i]);
    if (end - start < kMaxMovePairs) keys.type_line("END");
    keys.press(" ");
    keys.press("r");
    keys.press("s");
  }
}

class RequestMaker {
 public:
  explicit RequestMaker(std::uint64_t seed) : random_(seed) {}

  // A random move or county request over the words of `db`, its keys put
  // into `keys` as the dialogue takes them. The county's answers and
  // whether it is refused are known only after the command line has run:
  // see finish_county.
  Request make(const DatabaseSnapshot& db, ScriptedBackend& keys) {
    words_.clear();
    for (long r = 2; r <= db.names.record_count(); ++r) words_.push_back(db.stored_text(r));
    return random_.chance(60) ? make_move(keys) : make_county(db, keys);
  }

  // The rest of a county request's keys: a key after the refusal, or at the
  // notice that no undo log is kept before the pass, then the answers the
  // command line gave and "run again" after the pass.
  void finish(ScriptedBackend& keys, const std::vector<bool>& answers, bool refused) {
    if (!county_) return;
    keys.press(" ");
    for (bool yes : answers) keys.press(yes ? "y" : "N");
    if (!refused) {
      keys.press("r");
      keys.press("s");
    }
  }

  bool draw_answer() { return random_.chance(50); }

 private:
  std::string letters(long shortest, long longest) {
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    std::string text;
    const long length = random_.between(shortest, longest);
    for (long i = 0; i < length; ++i) {
      text += random_.chance(8) && i > 0 ? (random_.chance(50) ? ' ' : '\x82')  // e acute
                                         : kLetters[random_.below(sizeof kLetters - 1)];
    }
    return text;
  }
  // A word of the database in another letter case now and then: the name
  // order matches without regard to it.
  std::string existing() {
    std::string word = words_[static_cast<std::size_t>(random_.below(words_.size()))];
    if (random_.chance(25)) {
      for (char& c : word) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
      }
    }
    return word;
  }
  std::string utf8(const std::string& cp437) { return cp437_to_utf8(cp437); }

  Request make_move(ScriptedBackend& keys) {
    county_ = false;
    const int from = static_cast<int>(random_.between(1, 4));
    const int to = random_.chance(30) ? from : static_cast<int>(random_.between(1, 4));
    EventExclusions excluded;
    if (random_.chance(30)) {
      excluded = {random_.chance(50), random_.chance(50), random_.chance(50), random_.chance(50)};
    }
    std::vector<std::string> lines, to_words;
    const long pairs = random_.chance(70) ? random_.between(1, 10) : random_.between(11, 25);
    for (long i = 0; i < pairs; ++i) {
      std::string move;
      if (!to_words.empty() && random_.chance(20)) {
        // A word an earlier pair enters, perhaps only added by it.
        move = to_words[static_cast<std::size_t>(random_.below(to_words.size()))];
      } else {
        move = random_.chance(85) ? existing() : letters(1, 12);
      }
      if (random_.chance(5)) move = " " + move;
      std::string enter = random_.chance(40) ? existing() : letters(1, 20);
      if (random_.chance(10)) enter = " " + enter;
      if (random_.chance(5)) enter += "," + letters(1, 3);
      to_words.push_back(enter.substr(0, kMaxWordLength));
      lines.push_back(move + "," + enter);
    }
    Request request;
    request.pairs = pairs;
    request.args = {"move", kDirectory, std::to_string(from) + "," + std::to_string(to)};
    for (const std::string& line : lines) request.args.push_back(utf8(line));
    std::string events;
    const char* names[] = {"BIRT", "CHR", "DEAT", "BURI"};
    const bool flags[] = {excluded.birth, excluded.christening, excluded.death, excluded.burial};
    for (int e = 0; e < 4; ++e) {
      if (flags[e]) events += (events.empty() ? "" : ",") + std::string(names[e]);
    }
    if (!events.empty()) {
      request.args.push_back("--exclude");
      request.args.push_back(events);
    }
    type_move_runs(keys, from, to, excluded, lines);
    return request;
  }

  Request make_county(const DatabaseSnapshot& db, ScriptedBackend& keys) {
    county_ = true;
    const int level = random_.chance(50) ? 2 : 3;
    // City and state of a random place that has both at the window's
    // levels, or, now and then, words the name file lacks.
    std::string city = letters(3, 8), state = letters(3, 8);
    const std::vector<PlaceEntry> places = collect_places(db, false);
    for (int tries = 0; tries < 50 && !places.empty(); ++tries) {
      const PlaceEntry& p = places[static_cast<std::size_t>(random_.below(places.size()))];
      const unsigned c = p.levels[static_cast<std::size_t>(level - 2)];
      const unsigned s = p.levels[static_cast<std::size_t>(level)];
      if (level_target(db, c) != NameNumberTarget::kRecord ||
          level_target(db, s) != NameNumberTarget::kRecord)
        continue;
      city = db.stored_text(c + 1);
      state = db.stored_text(s + 1);
      break;
    }
    if (random_.chance(10)) city = letters(3, 8);
    if (random_.chance(5)) state = letters(3, 8);
    std::string county = random_.chance(30) ? existing() : letters(1, 20);
    const int policy = static_cast<int>(random_.between(1, 3));
    const char* policies[] = {"bypass", "overwrite", "ask"};
    Request request;
    request.args = {"county",    kDirectory, utf8(city),           utf8(county),
                    utf8(state), "--level",  std::to_string(level)};
    if (policy != 1 || random_.chance(50)) {
      request.args.push_back("--policy");
      request.args.push_back(policies[policy - 1]);
    }
    type_county(keys, city, county, state, level, policy);
    return request;
  }

  SampleRandom random_;
  std::vector<std::string> words_;
  bool county_ = false;
};

std::string joined(const std::vector<std::string>& args) {
  std::string text;
  for (const std::string& a : args) text += (text.empty() ? "" : " ") + a;
  return text;
}

// Runs the dialogue over `files` with `keys`, from the banner: the keys
// hold everything from the main menu on, and "3" ends them.
void run_dialogue(MemoryFileSystem& files, ScriptedBackend& keys) {
  ConsoleScreen console(keys);
  Session session(console, files);
  run_program(session);
}

TEST(CommandLineRepairsTest, RandomRequestsLeaveTheFilesAsTheDialogueLeavesThem) {
  constexpr std::uint64_t kDatabases = 150;
  long requests = 0, pairs_over_ten = 0, asked = 0, refused = 0, changed = 0;
  for (std::uint64_t seed = 1; seed <= kDatabases; ++seed) {
    SCOPED_TRACE("database " + std::to_string(seed));
    MemoryFileSystem original, dialogue, command_line;
    LargeOptions options;
    options.individuals = 60 + static_cast<long>(seed * 7 % 200);
    options.marriages = 20 + static_cast<long>(seed * 3 % 60);
    options.words = 6 + static_cast<long>(seed % 40);
    options.seed = seed;
    write_large_database(original, kDirectory, options);
    copy_database(original, dialogue);
    copy_database(original, command_line);

    RequestMaker maker(seed * 1000 + 7);
    ScriptedBackend keys;
    type_start(keys, kDirectory);
    std::vector<std::string> shown;
    const long count = 1 + static_cast<long>(seed % 3);
    for (long k = 0; k < count; ++k) {
      const DatabaseSnapshot now = read_database(command_line, kDirectory);
      Request request = maker.make(now, keys);
      shown.push_back(joined(request.args));
      ScriptedQuestions questions([&] { return maker.draw_answer(); });
      std::ostringstream out, err;
      const int status = run_database_tool(request.args, command_line, out, err, questions,
                                           test_state_directory());
      ASSERT_TRUE(status == kToolOk || status == kToolRefused) << shown.back() << "\n" << err.str();
      if (status == kToolRefused) {
        // Only a county request whose city or state is missing is refused.
        ASSERT_EQ(request.args[0], "county") << err.str();
        ASSERT_NE(err.str().find("not found: both City and State must already exist"),
                  std::string::npos)
            << err.str();
      }
      maker.finish(keys, questions.answers, status == kToolRefused);
      ++requests;
      pairs_over_ten += request.pairs > kMaxMovePairs;
      asked += static_cast<long>(questions.answers.size());
      refused += status == kToolRefused;
    }
    keys.press("3");
    run_dialogue(dialogue, keys);
    EXPECT_TRUE(keys.script_done());

    std::string all;
    for (const std::string& s : shown) all += "\n  " + s;
    for (const char* name : kFiles) {
      ASSERT_EQ(dialogue.contents(path_in(name)), command_line.contents(path_in(name)))
          << name << " differs after:" << all;
    }
    for (const char* name : kFiles)
      changed += dialogue.contents(path_in(name)) != original.contents(path_in(name));
  }
  // The requests reached what they are meant to test.
  EXPECT_GT(pairs_over_ten, 5);
  EXPECT_GT(asked, 20);
  EXPECT_GT(refused, 0);
  EXPECT_GT(changed, kDatabases);
  std::cout << requests << " requests, " << pairs_over_ten << " with more than ten pairs, " << asked
            << " county questions, " << refused << " refused\n";
}

TEST(CommandLineRepairsTest, TwentyFivePairsAreThreeDialogueRunsOfTenTenAndFive) {
  MemoryFileSystem original, dialogue, command_line;
  write_sample_database(original, kDirectory);
  copy_database(original, dialogue);
  copy_database(original, command_line);

  // Renames at level 2 where the later runs build on the earlier ones: pair
  // 12 renames what pair 3 entered, pair 23 what pair 14 entered (a word
  // only pair 14 adds), and pair 25 moves back what pair 1 renamed. Planned
  // as one request, the words of pairs 12, 23 and 25 would be looked up
  // before the earlier runs changed anything.
  std::vector<std::string> lines;
  for (int i = 1; i <= 25; ++i) lines.push_back("Nowhere" + std::to_string(i) + ",X");
  lines[0] = "Berkshsire,Berkshire";
  lines[2] = "Suffolk,Suffolk Co.";
  lines[11] = "Suffolk Co.,Suffolk County";
  lines[13] = "Middlesex,Middlesex Cnty";
  lines[22] = "Middlesex Cnty,Middlesex";
  lines[24] = "Berkshire,Berkshsire";
  lines[5] = "Fairfax,Fairfax";
  std::vector<std::string> args = {"move", kDirectory, "2,2"};
  args.insert(args.end(), lines.begin(), lines.end());
  std::ostringstream out, err;
  ScriptedQuestions none;
  ASSERT_EQ(run_database_tool(args, command_line, out, err, none, test_state_directory()), kToolOk)
      << err.str();
  // 18 pairs name words that are not there, each reported once.
  const std::string reported = err.str();
  EXPECT_EQ(std::count(reported.begin(), reported.end(), '\n'), 18) << reported;

  ScriptedBackend keys;
  type_start(keys, kDirectory);
  type_move_runs(keys, 2, 2, {}, lines);
  keys.press("3");
  run_dialogue(dialogue, keys);
  EXPECT_TRUE(keys.script_done());
  for (const char* name : kFiles) {
    EXPECT_EQ(dialogue.contents(path_in(name)), command_line.contents(path_in(name))) << name;
  }
  // The runs did build on each other: Suffolk ends as "Suffolk County".
  const DatabaseSnapshot after = read_database(command_line, kDirectory);
  bool renamed_twice = false;
  for (const PlaceEntry& place : collect_places(after, false))
    renamed_twice |= level_word(after, place.levels[1]) == "Suffolk County";
  EXPECT_TRUE(renamed_twice) << out.str();
}

}  // namespace
}  // namespace plaxel
