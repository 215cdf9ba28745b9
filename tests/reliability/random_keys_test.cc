// Long seeded streams of random keys, biased towards the answers that lead
// into the repairs, drive the whole program over the sample database: it
// never crashes, never polls without end, and whatever it changed still
// passes the audit of what a repair may change.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "database/record_layout.h"
#include "flow/program_flow.h"
#include "testing/change_audit.h"
#include "testing/memory_file_system.h"
#include "testing/recording_file_system.h"
#include "testing/reliability_support.h"
#include "testing/scripted_backend.h"
#include "testing/test_random.h"
#include "tools/plaxel_sample/sample_database.h"

namespace plaxel {
namespace {

using namespace reliability;

constexpr char kDirectory[] = "C:\\PAF";

// The program waited for a key after the stream had run out: the normal end
// of a stream. Polls that find no key still count towards ScriptedBackend's
// busy-loop limit, so a loop that spins on them is still caught.
struct StreamEnded {};

class StreamBackend : public ScriptedBackend {
 public:
  std::string read_key(int timeout_ms) override {
    // A wait with a limit sleeps in the real terminal, as one without does.
    if (timeout_ms != 0 && script_done()) throw StreamEnded{};
    return ScriptedBackend::read_key(timeout_ms);
  }
};

// The passes that started in a run through `files`: the move pass opens
// MARR2.DAT by that name, the county pass as marr2.dat.
struct Passes {
  long moves = 0, counties = 0;
};
Passes passes_in(const RecordingFileSystem& files) {
  Passes passes;
  for (const IoEvent& e : files.events()) {
    if (e.kind != IoKind::kOpen) continue;
    if (files.path_of(e).ends_with(kMarriageFileName)) ++passes.moves;
    if (files.path_of(e).ends_with("marr2.dat")) ++passes.counties;
  }
  return passes;
}

// One token of a stream: a key, or a text typed key by key.
struct Token {
  int weight;
  std::vector<std::string> keys;
};

std::vector<std::string> keys_of(const std::string& text, bool enter) {
  std::vector<std::string> keys;
  for (char c : text) keys.emplace_back(1, c);
  if (enter) keys.push_back(key::kEnter);
  return keys;
}

// What the streams are made of. The texts are the answers that reach the
// repairs over the sample: its directory, levels, word pairs that match its
// places, and the city, counties and states of its county examples.
std::vector<Token> token_table() {
  std::vector<Token> table;
  auto add_keys = [&](int weight, std::initializer_list<std::string> keys) {
    for (const std::string& k : keys) table.push_back({weight, {k}});
  };
  auto add_lines = [&](int weight, std::initializer_list<const char*> lines) {
    for (const char* line : lines) table.push_back({weight, keys_of(line, true)});
  };
  // Keys for the menus and the letter questions.
  add_keys(12, {"1", "2"});
  add_keys(3, {"3", "4", "0", "5", "9", ",", "-"});
  add_keys(5, {"y", "n", "Y", "N", "r", "R", "s", "S"});
  add_keys(2, {"q", "Q"});
  add_keys(8, {key::kEnter});
  add_keys(2, {key::kEsc, key::kBackspace, "x", " ", "~", "\x7f", "\xe1", "\x01"});
  add_keys(2, {key::kUp, key::kDown, key::kLeft, key::kRight, key::kF1, std::string("\0\x85", 2)});
  add_keys(1, {key::kCtrlC});
  // Whole answers to the line prompts.
  add_lines(30, {kDirectory, "c:/paf"});
  add_lines(1, {"C:\\NOWHERE", ""});
  add_lines(16, {"3,4", "2,2", "2,3", "1,4", "3,3"});
  add_lines(1, {"5,1", "3", "x,y", "-1,2", "99999999999999999999,1"});
  add_lines(
      16, {"USA,United States", "USA,USA", "Berkshsire,Berkshire", "Boston,Boston", "END", "end"});
  add_lines(1, {"Massachusetts,", ",USA", "A,BCDEFGHIJKLMNOPQRSTUVWXYZ", "nothing here"});
  add_lines(
      14, {"Boston", "Suffolk", "Suffolk Co.", "Massachusetts", "Windsor", "Berkshire", "England"});
  add_lines(1, {"Bost0n", "A very long county name indeed"});
  // County requests from city to state, for the sample's two examples, with
  // and without the menu choice before them.
  for (const char* request :
       {"Boston\rSuffolk\rMassachusetts", "Boston\rSuffolk Co.\rMassachusetts",
        "Boston\rMiddlesex\rMassachusetts", "Windsor\rBerkshire\rEngland"}) {
    table.push_back({4, keys_of(request, true)});
    table.push_back({6, keys_of(std::string("2") + request, true)});
  }
  // Move requests from the menu choice to the first pair.
  for (const char* request : {"13,4\rnUSA,USA", "12,2\rnBerkshsire,Berkshire", "13,4\ryUSA,U.S."})
    table.push_back({6, keys_of(request, true)});
  return table;
}

// Makes stream `seed`: between 20 and 400 tokens.
std::vector<std::string> make_stream(std::uint32_t seed, const std::vector<Token>& table) {
  TestRandom random(seed);
  std::vector<int> weights;
  for (const Token& t : table) weights.push_back(t.weight);
  std::vector<std::string> keys = {" "};  // past the banner
  const long tokens = random.between(20, 400);
  for (long i = 0; i < tokens; ++i) {
    // Now and then a byte of any value, extended keys with any scan code.
    if (random.one_in(50)) {
      keys.emplace_back(1, static_cast<char>(random.between(1, 255)));
      continue;
    }
    if (random.one_in(80)) {
      keys.push_back(std::string(1, '\0') + static_cast<char>(random.between(1, 255)));
      continue;
    }
    const Token& t = table[random.weighted(weights)];
    keys.insert(keys.end(), t.keys.begin(), t.keys.end());
  }
  return keys;
}

// The stream as one line, for a failure message.
std::string shown(const std::vector<std::string>& keys) {
  std::string text;
  for (const std::string& k : keys) {
    for (unsigned char c : k) {
      if (c >= 32 && c < 127 && c != '\\') {
        text.push_back(static_cast<char>(c));
      } else {
        char escaped[8];
        std::snprintf(escaped, sizeof escaped, "\\x%02x", c);
        text += escaped;
      }
    }
  }
  return text;
}

// A stream that neither ends nor waits ends the test process, naming itself.
volatile sig_atomic_t g_stream = 0;
void on_alarm(int) {
  char text[64];
  int n = std::snprintf(text, sizeof text, "random keys: stream %d never ends\n",
                        static_cast<int>(g_stream));
  (void)!::write(STDERR_FILENO, text, static_cast<std::size_t>(n));
  ::_exit(1);
}

TEST(RandomKeysTest, NoStreamCrashesOrSpinsAndEveryChangeIsOneARepairCanMake) {
  constexpr std::uint32_t kStreams = 500;
  constexpr std::uint32_t kFirstSeed = 1;

  MemoryFileSystem sample;
  write_sample_database(sample, kDirectory);
  const DatabaseSnapshot before = read_database(sample, kDirectory);
  const std::vector<Token> table = token_table();

  ::signal(SIGALRM, on_alarm);
  ::alarm(120);
  long keys_fed = 0, runs = 0, changed = 0, grown = 0, ctrl_c = 0;
  long move_passes = 0, county_passes = 0;
  for (std::uint32_t seed = kFirstSeed; seed < kFirstSeed + kStreams; ++seed) {
    g_stream = static_cast<sig_atomic_t>(seed);
    MemoryFileSystem files;
    for (const char* name : {kIndividualFileName, kMarriageFileName, kNameFileName}) {
      const std::string path = std::string(kDirectory) + "\\" + name;
      files.set_contents(path, sample.contents(path));
    }
    RecordingFileSystem recorder(files);
    const std::vector<std::string> stream = make_stream(seed, table);
    keys_fed += static_cast<long>(stream.size());
    // The program is started again, over the same files, for as long as the
    // stream has keys: as a user would after quitting.
    StreamBackend keys;
    for (const std::string& k : stream) keys.press(k);
    ConsoleScreen console(keys);
    bool stream_left = true;
    while (stream_left) {
      ++runs;
      Session session(console, recorder);
      try {
        run_program(session);
        // Only Ctrl+C in a line input ends a run with this row.
        if (console.row(console.cursor_row() - 1).find("*Break*") != std::string::npos) ++ctrl_c;
      } catch (const StreamEnded&) {
        stream_left = false;
      } catch (const ScriptExhausted& e) {
        ADD_FAILURE() << "stream " << seed << ": " << e.what() << "\n"
                      << screen_text(console) << "keys: " << shown(stream);
        stream_left = false;
      } catch (const std::exception& e) {
        ADD_FAILURE() << "stream " << seed << ": " << e.what() << "\n"
                      << screen_text(console) << "keys: " << shown(stream);
        stream_left = false;
      }
      if (keys.script_done()) stream_left = false;
    }

    const DatabaseSnapshot seen = read_database(files, kDirectory);
    const AuditReport audit = audit_confined_changes(before, seen);
    EXPECT_TRUE(audit.clean()) << "stream " << seed << ":\n"
                               << audit.summary() << "keys: " << shown(stream);
    if (seen.names.byte_length() != before.names.byte_length()) ++grown;
    const Passes passes = passes_in(recorder);
    move_passes += passes.moves;
    county_passes += passes.counties;
    for (const char* name : {kIndividualFileName, kMarriageFileName}) {
      const std::string path = std::string(kDirectory) + "\\" + name;
      if (files.contents(path) != sample.contents(path)) {
        ++changed;
        break;
      }
    }
  }
  ::alarm(0);
  ::signal(SIGALRM, SIG_DFL);
  std::cout << "[ summary  ] " << kStreams << " streams, " << keys_fed << " keys, " << runs
            << " runs of the program (" << ctrl_c << " ended by Ctrl+C): " << changed
            << " streams changed places, " << grown << " added words; " << move_passes
            << " move passes, " << county_passes << " county passes\n";
  // The bias must bring many streams into the passes, or they prove little.
  EXPECT_GE(changed, static_cast<long>(kStreams) / 4);
  EXPECT_GE(move_passes, static_cast<long>(kStreams) / 4);
  EXPECT_GE(county_passes, static_cast<long>(kStreams) / 4);
}

}  // namespace
}  // namespace plaxel
