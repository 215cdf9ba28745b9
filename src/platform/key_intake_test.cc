/*
 * Checks the key rules at three levels: key_action alone from a table of scenes, KeyIntake through
 * scripted runs of key waits, frames and keys, and the deadline arithmetic with made-up times. The
 * run helper plays the backend's part: it carries the taker from the latest wait or frame to the
 * keys after it and stops at the first step that ends the program. No terminal or real clock is
 * involved, so the results follow from the tables.
 */
#include "platform/key_intake.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/pc_keys.h"

namespace plaxel {
namespace {

// Character arrays, because the tables copy these into std::string members and a std::string_view
// does not convert to std::string implicitly.
constexpr char kCtrlC[] = "\x03";
constexpr char kCtrlZ[] = "\x1a";

// Gives actions as words, so that a failed EXPECT_STREQ prints a readable name instead of a
// number. With no default case, a compiler that checks switches can point out an enumerator added
// later.
const char* name_of(KeyAction action) {
  switch (action) {
    case KeyAction::kQueue:
      return "queue";
    case KeyAction::kDrop:
      return "drop";
    case KeyAction::kBeep:
      return "beep";
    case KeyAction::kSuspend:
      return "suspend";
    case KeyAction::kEndAsInterrupt:
      return "end as SIGINT";
    case KeyAction::kRefuseStart:
      return "refuse the start";
  }
  return "?";
}

// One row per place a key can arrive at. Unless the key is Ctrl+Z, the
// answer is the same for the terminal, which suspends for Ctrl+Z, and the
// console, which does not: each such row is asked for both.
TEST(KeyActionTest, WhoTakesTheKeyAndTheNoticeDecideWhatItDoes) {
  using enum KeyTaker;
  using enum KeyAction;
  const std::string letter = "a";
  // Two characters, the first of them character 0, so the key has to travel as a std::string with
  // its length; read as a C string it would be empty.
  const std::string up = pc_key::extended(pc_key::kUp);
  struct Case {
    const char* what;
    KeyTaker taker;
    bool notice;
    bool ending;
    // Empty in the rows for refused characters, where key_action answers before it looks at the
    // key.
    std::string key;
    bool refused;
    KeyAction terminal;  // what the console does too, but for Ctrl+Z
    // Differs from the terminal's answer in the Ctrl+Z rows alone: kDrop where the notice is up,
    // kQueue where it is not.
    KeyAction console;
  } cases[] = {
      {"a letter at a key wait", kKeyWait, false, false, letter, false, kQueue, kQueue},
      {"an extended key at a key wait", kKeyWait, false, false, up, false, kQueue, kQueue},
      {"a letter at the first frame after a key wait", kFrameAfterKeyWait, false, false, letter,
       false, kQueue, kQueue},
      {"a letter in a pass", kFrameAfterFrame, false, false, letter, false, kQueue, kQueue},
      {"a letter at the notice", kKeyWait, true, false, letter, false, kDrop, kDrop},
      {"a letter at the notice in a pass", kFrameAfterFrame, true, false, letter, false, kDrop,
       kDrop},
      {"a letter at the notice the program starts at", kStart, true, false, letter, false, kDrop,
       kDrop},
      {"a letter at the start once the notice is gone", kStart, false, false, letter, false, kQueue,
       kQueue},
      {"a refused character at a key wait", kKeyWait, false, false, "", true, kBeep, kBeep},
      {"a refused character in a pass", kFrameAfterFrame, false, false, "", true, kBeep, kBeep},
      {"a refused character at the notice", kKeyWait, true, false, "", true, kDrop, kDrop},
      {"a refused character at the start", kStart, true, false, "", true, kDrop, kDrop},
      {"a refused character on the way out", kKeyWait, false, true, "", true, kBeep, kBeep},

      {"Ctrl+C at a key wait", kKeyWait, false, false, kCtrlC, false, kQueue, kQueue},
      {"Ctrl+C at the first frame after a key wait", kFrameAfterKeyWait, false, false, kCtrlC,
       false, kQueue, kQueue},
      {"Ctrl+C in a pass", kFrameAfterFrame, false, false, kCtrlC, false, kEndAsInterrupt,
       kEndAsInterrupt},
      {"Ctrl+C at the notice of a key wait", kKeyWait, true, false, kCtrlC, false, kEndAsInterrupt,
       kEndAsInterrupt},
      {"Ctrl+C at the notice after a key wait", kFrameAfterKeyWait, true, false, kCtrlC, false,
       kEndAsInterrupt, kEndAsInterrupt},
      {"Ctrl+C at the notice in a pass", kFrameAfterFrame, true, false, kCtrlC, false,
       kEndAsInterrupt, kEndAsInterrupt},
      {"Ctrl+C at the notice the program starts at", kStart, true, false, kCtrlC, false,
       kRefuseStart, kRefuseStart},
      {"Ctrl+C at the start once the notice is gone", kStart, false, false, kCtrlC, false,
       kRefuseStart, kRefuseStart},
      {"Ctrl+C in a pass on the way out", kFrameAfterFrame, false, true, kCtrlC, false, kQueue,
       kQueue},
      {"Ctrl+C at the notice on the way out", kKeyWait, true, true, kCtrlC, false, kDrop, kDrop},

      {"Ctrl+Z at a key wait", kKeyWait, false, false, kCtrlZ, false, kSuspend, kQueue},
      {"Ctrl+Z in a pass", kFrameAfterFrame, false, false, kCtrlZ, false, kSuspend, kQueue},
      {"Ctrl+Z at the notice", kKeyWait, true, false, kCtrlZ, false, kSuspend, kDrop},
      {"Ctrl+Z at the start", kStart, true, false, kCtrlZ, false, kSuspend, kDrop},
      {"Ctrl+Z on the way out", kKeyWait, false, true, kCtrlZ, false, kSuspend, kQueue},
  };
  for (const Case& c : cases) {
    // Filled by position, so the order must follow KeyScene's members. Notice and ending are both
    // bool: swapped, they would still compile.
    const KeyScene terminal{c.taker, c.notice, c.ending, /*ctrl_z_suspends=*/true};
    const KeyScene console{c.taker, c.notice, c.ending, /*ctrl_z_suspends=*/false};
    EXPECT_STREQ(name_of(key_action(terminal, c.key, c.refused)), name_of(c.terminal))
        << c.what << ", on the terminal";
    EXPECT_STREQ(name_of(key_action(console, c.key, c.refused)), name_of(c.console))
        << c.what << ", on the console";
  }
}

// A run of frames and key waits as the dialogue makes them, and the keys
// typed meanwhile: each string is one step, ">" a key wait that reads one
// key, "#" a frame, anything else a key typed (taken in by the key wait or
// frame before it).
struct Outcome {
  std::vector<std::string> read;  // the keys the key waits read
  // Holds all steps up to and including that one, joined together, such as ">##x^C"; empty when
  // the run reached its last step.
  std::string ended;              // the step the program ended at, if it did
};

// Plays the steps against one intake. The notice is never up here, and `ending` holds for the
// whole run, as if the end request had been made before the first step.
Outcome run(const std::vector<std::string>& steps, bool ending = false) {
  KeyIntake intake(/*ctrl_z_suspends=*/true);
  KeyTaker taker = KeyTaker::kKeyWait;
  Outcome outcome;
  std::string at;
  for (const std::string& step : steps) {
    // Spelled out so that the expected strings and the failure messages stay printable.
    at += step == "\x03" ? "^C" : step;
    if (step == ">") {
      intake.begin_key_wait();
      taker = KeyTaker::kKeyWait;
      std::string key;
      // A wait that finds the queue empty reads nothing and the run goes on. In the first case the
      // opening ">" gets no key, the second reads "x" and the third reads Ctrl+C.
      if (intake.next(false, &key)) outcome.read.push_back(key);
    } else if (step == "#") {
      taker = intake.begin_frame();
      // Has to use the taker begin_frame has just returned. With ">", Ctrl+C, "#", "#" the first
      // frame is kFrameAfterKeyWait and leaves the key queued; the second is kFrameAfterFrame,
      // finds it unread and ends the run.
      if (intake.typed_ahead_interrupts(taker, ending)) outcome.ended = at;
    } else if (intake.take(taker, false, ending, step, false) == KeyAction::kEndAsInterrupt) {
      outcome.ended = at;
    }
    // Later steps are not played: in "typed in a pass" the "y" after Ctrl+C is never taken in.
    if (!outcome.ended.empty()) break;
  }
  return outcome;
}

TEST(KeyIntakeTest, ACtrlCTypedAheadEndsTheSecondFrameThatFindsItUnread) {
  using Keys = std::vector<std::string>;
  struct Case {
    const char* what;
    std::vector<std::string> steps;
    Keys read;
    std::string ended;
  } cases[] = {
      {"typed at a key wait and read there", {">", "x", kCtrlC, ">", ">"}, {"x", kCtrlC}, ""},
      // Line input typed ahead: the line's own frames answer "*Break*".
      {"typed at a key wait, read after one frame", {">", kCtrlC, "#", ">"}, {kCtrlC}, ""},
      {"typed at a key wait, then a pass", {">", "x", kCtrlC, "#", "#"}, {}, ">x^C##"},
      {"typed at the first frame of a pass", {">", "#", kCtrlC, "#"}, {}, ">#^C#"},
      {"typed in a pass", {">", "#", "#", "x", kCtrlC, "y"}, {}, ">##x^C"},
      {"the keys before it are read, then frames",
       {">", "x", kCtrlC, ">", "#", "#"},
       {"x"},
       ">x^C>##"},
      {"read before the pass", {">", kCtrlC, "#", ">", "#", "#", "#"}, {kCtrlC}, ""},
      {"other keys typed ahead of a pass stay",
       {">", "x", "#", "y", "#", "#", ">", ">"},
       {"x", "y"},
       ""},
  };
  for (const Case& c : cases) {
    const Outcome outcome = run(c.steps);
    EXPECT_EQ(outcome.read, c.read) << c.what;
    EXPECT_EQ(outcome.ended, c.ended) << c.what;
  }
  // Once the end request is made, the final frames go on.
  EXPECT_EQ(run({">", kCtrlC, "#", "#", "#", kCtrlC, "#"}, /*ending=*/true).ended, "");
}

// The notice acts on both ends of the queue: take drops what is typed under it, while next refuses
// but leaves what was queued earlier.
TEST(KeyIntakeTest, TheNoticeHoldsBackKeysQueuedBeforeIt) {
  KeyIntake intake(/*ctrl_z_suspends=*/false);
  EXPECT_EQ(intake.take(KeyTaker::kKeyWait, false, false, "a", false), KeyAction::kQueue);
  EXPECT_EQ(intake.take(KeyTaker::kKeyWait, true, false, "b", false), KeyAction::kDrop);
  std::string key;
  EXPECT_FALSE(intake.next(/*notice_shown=*/true, &key));
  EXPECT_TRUE(intake.has_keys());
  // Asserted, because the check of the key's text below means nothing if next gave none.
  ASSERT_TRUE(intake.next(/*notice_shown=*/false, &key));
  EXPECT_EQ(key, "a");
  EXPECT_FALSE(intake.has_keys());
  // With the queue empty, next must return before it touches the front of the deque.
  EXPECT_FALSE(intake.next(false, &key));
}

TEST(KeyWaitDeadlineTest, AWaitEndsByItsLimitAndLooksAroundMeanwhile) {
  struct Case {
    const char* what;
    int timeout_ms;
    long long now_ms;  // since the wait began
    bool passed;
    long long wait_ms;  // the next wait, looking every 250 ms
  } cases[] = {
      {"no limit, at once", -1, 0, false, 250},
      {"no limit, much later", -1, 1000000, false, 250},
      {"a limit further than a look", 1000, 100, false, 250},
      {"a limit nearer than a look", 1000, 900, false, 100},
      {"a limit just not there", 1000, 999, false, 1},
      {"a limit reached", 1000, 1000, true, 0},
      {"a limit passed", 1000, 1500, true, 0},
      {"no time at all", 0, 0, true, 0},
      {"a negative limit other than -1 is none", -5, 5000, false, 250},
  };
  // Not 0, so that a limit mistaken for an absolute time would show. A timeout of 1000 gives a
  // deadline of 8000; at 7900 there are 100 ms left, less than the 250 of a look, so the wait is
  // 100.
  const long long start = 7000;
  for (const Case& c : cases) {
    const KeyWaitDeadline deadline(c.timeout_ms, start);
    // The limit itself counts as passed: at 7999 one millisecond is left, at 8000 none.
    EXPECT_EQ(deadline.passed(start + c.now_ms), c.passed) << c.what;
    EXPECT_EQ(deadline.wait_ms(250, start + c.now_ms), c.wait_ms) << c.what;
  }
  // A decoder's deadline, as a key kept back waits for it.
  EXPECT_EQ(wait_within(1000, 7025, 7000), 25);
  // The 25 ms left are more than the 10 asked for, so the 10 stand.
  EXPECT_EQ(wait_within(10, 7025, 7000), 10);
  // 7025 - 7030 is -5, which is raised to 0.
  EXPECT_EQ(wait_within(1000, 7025, 7030), 0);
}

}  // namespace
}  // namespace plaxel
