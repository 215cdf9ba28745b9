// A console backend for tests: keys come from a script, frames are counted,
// sounds are recorded. Nothing waits.
//
// A key of the script is typed when the program waits for one: a wait takes
// it, a poll (a read without time) finds none. A key typed ahead is there
// before the program asks: a poll finds it too.
#ifndef PLAXEL_TESTING_SCRIPTED_BACKEND_H_
#define PLAXEL_TESTING_SCRIPTED_BACKEND_H_

#include <deque>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/console_backend.h"

namespace plaxel {

// Thrown when the program waits for a key after the script has run out, or
// polls without a key far more often than any dialogue would (a busy loop).
class ScriptExhausted : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

namespace key {
inline const std::string kEnter = "\r";
inline const std::string kEsc = "\x1b";
inline const std::string kBackspace = "\b";
inline const std::string kCtrlC = "\x03";
inline const std::string kUp = std::string("\0H", 2);
inline const std::string kDown = std::string("\0P", 2);
inline const std::string kLeft = std::string("\0K", 2);
inline const std::string kRight = std::string("\0M", 2);
inline const std::string kF1 = std::string("\0;", 2);
}  // namespace key

class ScriptedBackend : public ConsoleBackend {
 public:
  // Queues one key (one character, or an extended key of two).
  void press(std::string key) { keys_.push_back({std::move(key), false}); }
  // Queues every character of `text` as its own key.
  void type(std::string_view text);
  // Queues `text` followed by Enter.
  void type_line(std::string_view text);
  // As press and type, for keys typed ahead.
  void press_ahead(std::string key) { keys_.push_back({std::move(key), true}); }
  void type_ahead(std::string_view text);

  bool script_done() const { return keys_.empty(); }
  int beeps() const { return beeps_; }
  int tones() const { return tones_; }
  int presents() const { return presents_; }
  // Keys taken with a time limit (waits) and without one.
  int waits() const { return waits_; }
  const ScreenImage& last_frame() const { return last_frame_; }

  std::string read_key(int timeout_ms) override;
  void present(const ScreenImage& image) override;
  void beep() override { ++beeps_; }
  void tone(int, int) override { ++tones_; }

 private:
  struct Key {
    std::string text;
    bool ahead;
  };
  std::deque<Key> keys_;
  int beeps_ = 0;
  int tones_ = 0;
  int presents_ = 0;
  int waits_ = 0;
  long empty_polls_ = 0;
  ScreenImage last_frame_{};
};

}  // namespace plaxel

#endif  // PLAXEL_TESTING_SCRIPTED_BACKEND_H_
