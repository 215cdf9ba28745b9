// What becomes of a key typed at the terminal or the console, the same for
// both backends: who takes it in (the start, a key wait, a frame), whether
// the size notice stands instead of the frame, and the key decide. Pure: the
// backend reads the input and does what the answer says (beeps, suspends,
// ends the program), and keeps the keys to be read here.
//
// The rules, in the order they apply:
// - A refused character (one code page 437 lacks) beeps, unless the notice
//   is up; it is never a key.
// - Ctrl+Z suspends where the backend suspends for it (the terminal, never
//   the console); it is never a key there, whoever takes it in.
// - Ctrl+C refuses the start when typed at the notice the program starts
//   at. Later it ends the program as SIGINT at the notice, and at a frame
//   that follows another frame with no key wait between (a pass, where
//   nothing reads keys). At a key wait, or at the first frame after one, it
//   is a key, so that line input typed ahead still answers it with
//   "*Break*". Once the end request has been made it ends nothing again.
// - Keys typed at the notice are dropped: it hides what they would act on.
// - Every other key is queued, to be read in the order typed.
// - A Ctrl+C queued (at a key wait or the frame after it) and still unread
//   when a frame follows another ends the program then: nothing is reading
//   keys any more.
#ifndef PLAXEL_PLATFORM_KEY_INTAKE_H_
#define PLAXEL_PLATFORM_KEY_INTAKE_H_

#include <deque>
#include <string>
#include <string_view>

namespace plaxel {

// Who takes in the keys typed.
enum class KeyTaker {
  kStart,              // the size notice, before the program begins
  kKeyWait,            // read_key
  kFrameAfterKeyWait,  // the first frame shown after a key wait
  kFrameAfterFrame,    // a frame after a frame with no key wait between
};

// What the backend does with a key.
enum class KeyAction {
  kQueue,           // keep it to be read
  kDrop,            // nothing
  kBeep,            // the short beep, and nothing else
  kSuspend,         // stop the program as the terminal driver would
  kEndAsInterrupt,  // Failure::end_request with SIGINT's number
  kRefuseStart,     // give the terminal back and throw TerminalUnavailable
};

// Where a key arrives.
struct KeyScene {
  KeyTaker taker = KeyTaker::kKeyWait;
  bool notice_shown = false;
  // The end request has been thrown already: the final frame and the way
  // out are not interrupted again.
  bool ending = false;
  // The backend suspends for Ctrl+Z (the terminal) instead of taking it as
  // a key (the console).
  bool ctrl_z_suspends = false;
};

// What to do with `key` (key text as read_key gives it), or with a refused
// character when `refused`.
KeyAction key_action(const KeyScene& scene, std::string_view key, bool refused);

// True when a frame taken in by `taker` must end the program as SIGINT for
// a Ctrl+C among the keys `queued` and not read.
bool typed_ahead_interrupts(KeyTaker taker, bool ending, const std::deque<std::string>& queued);

// The keys of one backend: who takes them in as key waits and frames come
// and go, the rules above applied to each, and the queue they wait in.
class KeyIntake {
 public:
  explicit KeyIntake(bool ctrl_z_suspends) : ctrl_z_suspends_(ctrl_z_suspends) {}

  // A key wait begins: until the next frame, keys are the wait's.
  void begin_key_wait() { after_frame_ = false; }
  // A frame is shown: returns who takes in what is typed while it is.
  KeyTaker begin_frame();

  // What to do with a key that `taker` takes in (key_action); a key to
  // queue is queued.
  KeyAction take(KeyTaker taker, bool notice_shown, bool ending, std::string key, bool refused);
  // Once a frame's keys are in: typed_ahead_interrupts for the queue.
  bool typed_ahead_interrupts(KeyTaker taker, bool ending) const;

  bool has_keys() const { return !queued_.empty(); }
  // Moves the oldest key to *key, unless the notice hides it; false when
  // none is given.
  bool next(bool notice_shown, std::string* key);

 private:
  bool ctrl_z_suspends_;
  // The call before was a frame, with no key wait between.
  bool after_frame_ = false;
  // Keys typed and not yet read, oldest first.
  std::deque<std::string> queued_;
};

// How long a wait for input may last: `wait_ms`, or less so that it ends by
// `deadline_ms` (never less than 0). For a decoder that keeps a key back
// until a time.
long long wait_within(long long wait_ms, long long deadline_ms, long long now_ms);

// The time limit of one key wait: read_key's `timeout_ms` (negative: none)
// from `now_ms`, on a millisecond clock that only moves forward.
class KeyWaitDeadline {
 public:
  KeyWaitDeadline(int timeout_ms, long long now_ms);

  // Never, without a limit.
  bool passed(long long now_ms) const;
  // How long the next wait for input may last: `look_ms` (how often the
  // backend looks at what no input reports), less when the limit is nearer.
  long long wait_ms(long long look_ms, long long now_ms) const;

 private:
  bool unlimited_;
  long long deadline_ms_;
};

}  // namespace plaxel

#endif  // PLAXEL_PLATFORM_KEY_INTAKE_H_
