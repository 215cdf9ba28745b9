#include "testing/scripted_backend.h"

namespace plaxel {

namespace {
// No dialogue polls this often without a key in between; more means a loop
// that forgot to wait.
constexpr long kMaxEmptyPolls = 100000;
}  // namespace

void ScriptedBackend::type(std::string_view text) {
  for (char c : text) press(std::string(1, c));
}

void ScriptedBackend::type_ahead(std::string_view text) {
  for (char c : text) press_ahead(std::string(1, c));
}

void ScriptedBackend::type_line(std::string_view text) {
  type(text);
  press(key::kEnter);
}

std::string ScriptedBackend::read_key(int timeout_ms) {
  if (timeout_ms != 0) ++waits_;
  if (!keys_.empty() && (timeout_ms != 0 || keys_.front().ahead)) {
    empty_polls_ = 0;
    std::string k = std::move(keys_.front().text);
    keys_.pop_front();
    return k;
  }
  if (timeout_ms < 0) throw ScriptExhausted("waiting for a key after the script ended");
  if (++empty_polls_ > kMaxEmptyPolls) throw ScriptExhausted("polling without end");
  return {};
}

void ScriptedBackend::present(const ScreenImage& image) {
  ++presents_;
  last_frame_ = image;
}

}  // namespace plaxel
