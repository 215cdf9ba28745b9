/*
 * Decides what becomes of each key and holds the queued ones in the order typed. The latest key
 * wait or frame settles the taker, take passes the key through the stateless key_action and stores
 * it on kQueue alone, and next hands back the oldest. The deadline code at the end reads no clock:
 * callers pass the time in.
 */
#include "platform/key_intake.h"

#include <algorithm>
#include <utility>

namespace plaxel {

namespace {

constexpr std::string_view kCtrlC = "\x03";
constexpr std::string_view kCtrlZ = "\x1a";

}  // namespace

KeyAction key_action(const KeyScene& scene, std::string_view key, bool refused) {
  if (refused) return scene.notice_shown ? KeyAction::kDrop : KeyAction::kBeep;
  // Tested ahead of the notice and of ending, so Ctrl+Z suspends during both.
  if (key == kCtrlZ && scene.ctrl_z_suspends) return KeyAction::kSuspend;
  // While ending, Ctrl+C is treated like a letter: dropped at the notice, otherwise queued.
  if (key == kCtrlC && !scene.ending) {
    if (scene.taker == KeyTaker::kStart) return KeyAction::kRefuseStart;
    if (scene.notice_shown || scene.taker == KeyTaker::kFrameAfterFrame) {
      return KeyAction::kEndAsInterrupt;
    }
  }
  if (scene.notice_shown) return KeyAction::kDrop;
  return KeyAction::kQueue;
}

bool typed_ahead_interrupts(KeyTaker taker, bool ending, const std::deque<std::string>& queued) {
  return taker == KeyTaker::kFrameAfterFrame && !ending &&
         std::find(queued.begin(), queued.end(), kCtrlC) != queued.end();
}

KeyTaker KeyIntake::begin_frame() {
  const KeyTaker taker = after_frame_ ? KeyTaker::kFrameAfterFrame : KeyTaker::kFrameAfterKeyWait;
  // Stays set until begin_key_wait clears it. It starts out false, so the very first frame counts
  // as following a key wait.
  after_frame_ = true;
  return taker;
}

KeyAction KeyIntake::take(KeyTaker taker, bool notice_shown, bool ending, std::string key,
                          bool refused) {
  const KeyAction action =
      key_action({taker, notice_shown, ending, ctrl_z_suspends_}, key, refused);
  if (action == KeyAction::kQueue) queued_.push_back(std::move(key));
  return action;
}

bool KeyIntake::typed_ahead_interrupts(KeyTaker taker, bool ending) const {
  return plaxel::typed_ahead_interrupts(taker, ending, queued_);
}

bool KeyIntake::next(bool notice_shown, std::string* key) {
  if (queued_.empty() || notice_shown) return false;
  *key = std::move(queued_.front());
  queued_.pop_front();
  return true;
}

long long wait_within(long long wait_ms, long long deadline_ms, long long now_ms) {
  // std::clamp requires wait_ms to be at least 0.
  return std::clamp(deadline_ms - now_ms, 0LL, wait_ms);
}

KeyWaitDeadline::KeyWaitDeadline(int timeout_ms, long long now_ms)
    : unlimited_(timeout_ms < 0), deadline_ms_(now_ms + std::max(timeout_ms, 0)) {}

bool KeyWaitDeadline::passed(long long now_ms) const {
  return !unlimited_ && now_ms >= deadline_ms_;
}

long long KeyWaitDeadline::wait_ms(long long look_ms, long long now_ms) const {
  return unlimited_ ? look_ms : wait_within(look_ms, deadline_ms_, now_ms);
}

}  // namespace plaxel
