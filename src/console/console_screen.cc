#include "console/console_screen.h"

#include <time.h>

#include <algorithm>
#include <charconv>
#include <csignal>
#include <cstring>

#include "platform/failure.h"

namespace plaxel {

namespace {
constexpr auto kFrameInterval = std::chrono::milliseconds(33);
constexpr unsigned char kBlank = ' ';
constexpr char kCtrlC = 3;
constexpr char kBackspace = 8;
constexpr char kEnter = 13;
constexpr char kEsc = 27;

// The time for frame pacing. A pass asks for it once per record or more;
// the precise clock costs a fair share of what the pass itself does per
// record, while the coarse one (a few milliseconds fine, on the same
// monotonic scale) is plenty against a 33 ms frame interval.
std::chrono::steady_clock::time_point frame_clock_now() {
#ifdef CLOCK_MONOTONIC_COARSE
  timespec ts;
  if (clock_gettime(CLOCK_MONOTONIC_COARSE, &ts) == 0) {
    return std::chrono::steady_clock::time_point(std::chrono::seconds(ts.tv_sec) +
                                                 std::chrono::nanoseconds(ts.tv_nsec));
  }
#endif
  return std::chrono::steady_clock::now();
}
}  // namespace

ConsoleScreen::ConsoleScreen(ConsoleBackend& backend) : backend_(backend) {
  for (auto& r : image_.cells) r.fill(kBlank);
}

void ConsoleScreen::clear() {
  for (auto& r : image_.cells) r.fill(kBlank);
  image_.cursor_row = 1;
  image_.cursor_column = 1;
  dirty_ = true;
}

void ConsoleScreen::locate(int row, int column) {
  // Callers stay on the screen; a stray position must still not write
  // outside the cells.
  image_.cursor_row = std::clamp(row, 1, kRows);
  image_.cursor_column = std::clamp(column, 1, kColumns);
  dirty_ = true;
}

void ConsoleScreen::line_end() {
  if (image_.cursor_row >= kRows - 1) {
    // Rows 1 to 24 move up one; row 25 stays as it is.
    for (int r = 0; r < kRows - 2; ++r) image_.cells[r] = image_.cells[r + 1];
    image_.cells[kRows - 2].fill(kBlank);
    image_.cursor_row = kRows - 1;
  } else {
    ++image_.cursor_row;
  }
  image_.cursor_column = 1;
  dirty_ = true;
}

void ConsoleScreen::put_char(unsigned char c) {
  if (image_.cursor_column > kColumns) line_end();
  image_.cells[image_.cursor_row - 1][image_.cursor_column - 1] = c;
  ++image_.cursor_column;
  dirty_ = true;
}

void ConsoleScreen::put_text(std::string_view text) {
  // As put_char for each byte, a row's worth at a time.
  while (!text.empty()) {
    if (image_.cursor_column > kColumns) line_end();
    const std::size_t from = static_cast<std::size_t>(image_.cursor_column - 1);
    const std::size_t n = std::min(text.size(), static_cast<std::size_t>(kColumns) - from);
    std::copy_n(reinterpret_cast<const unsigned char*>(text.data()), n,
                image_.cells[image_.cursor_row - 1].begin() + static_cast<std::ptrdiff_t>(from));
    image_.cursor_column += static_cast<int>(n);
    text.remove_prefix(n);
    dirty_ = true;
  }
}

void ConsoleScreen::print(std::string_view text) {
  put_text(text);
  present_if_due();
}

void ConsoleScreen::print_line(std::string_view text) {
  put_text(text);
  line_end();
  present_if_due();
}

void ConsoleScreen::print_line_at(int row, int column, std::string_view text) {
  locate(row, column);
  print_line(text);
}

void ConsoleScreen::print_number(long value, bool line_end_wanted) {
  char digits[24];
  unsigned long magnitude =
      value < 0 ? 0UL - static_cast<unsigned long>(value) : static_cast<unsigned long>(value);
  auto [end, ec] = std::to_chars(digits, digits + sizeof digits, magnitude);
  (void)ec;  // 24 bytes hold any unsigned long
  put_char(value < 0 ? '-' : kBlank);
  put_text(std::string_view(digits, static_cast<std::size_t>(end - digits)));
  put_char(kBlank);
  if (line_end_wanted) line_end();
  present_if_due();
}

void ConsoleScreen::print_paragraph(std::string_view text) {
  const std::size_t width = kColumns;
  while (text.size() > width) {
    std::size_t cut = text.rfind(' ', width);
    if (cut == std::string_view::npos || cut == 0) cut = width;
    print_line(text.substr(0, cut));
    text.remove_prefix(cut);
    if (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  }
  print_line(text);
}

void ConsoleScreen::present() {
  backend_.present(image_);
  dirty_ = false;
  last_present_ = frame_clock_now();
}

void ConsoleScreen::present_if_due() {
  // A pass writes a number per record; drawing each one would cost more than
  // the record's I/O, so frames are limited to about 30 a second.
  auto now = frame_clock_now();
  if (dirty_ && now - last_present_ >= kFrameInterval) present();
}

namespace {
std::string unless_ctrl_c(std::string k) {
  if (k.size() == 1 && k[0] == kCtrlC) throw Failure::end_request(SIGINT);
  return k;
}
}  // namespace

std::string ConsoleScreen::poll_key() {
  present_if_due();
  return unless_ctrl_c(backend_.read_key(0));
}

void ConsoleScreen::drop_typed_keys() {
  while (!unless_ctrl_c(backend_.read_key(0)).empty()) {
  }
}

std::string ConsoleScreen::next_key(int timeout_ms) {
  if (dirty_) present();
  std::string k = backend_.read_key(timeout_ms);
  // What follows a key is drawn whole at the next wait or frame time, not
  // half-way through the rows it writes.
  last_present_ = frame_clock_now();
  return k;
}

std::string ConsoleScreen::wait_key() { return unless_ctrl_c(next_key(-1)); }

std::string ConsoleScreen::wait_key_for(std::chrono::milliseconds limit) {
  return unless_ctrl_c(next_key(static_cast<int>(limit.count())));
}

std::size_t ConsoleScreen::wait_choice(std::string_view choices) {
  for (;;) {
    std::string k = wait_key();
    if (k.size() != 1) continue;
    for (std::size_t i = 0; i < choices.size(); ++i) {
      const char c = choices[i];
      const bool capital = c >= 'A' && c <= 'Z';
      if (k[0] == c || (capital && is_letter_key(k, c))) return i;
    }
  }
}

std::string ConsoleScreen::read_line(std::string_view prompt) {
  print(prompt);
  std::string line;
  for (;;) {
    std::string k = next_key(-1);
    if (k.size() != 1) continue;  // extended keys do not edit this line
    char c = k[0];
    if (c == kEnter) break;
    if (c == kCtrlC) {
      print("*Break*");
      line_end();
      present();
      throw Failure::end_request(0);
    }
    if (c == kBackspace) {
      if (line.empty()) continue;
      line.pop_back();
      // Step back over the last echoed character, onto the row above when it
      // stood in column 80 of a wrapped row.
      if (image_.cursor_column > 1) {
        --image_.cursor_column;
      } else if (image_.cursor_row > 1) {
        --image_.cursor_row;
        image_.cursor_column = kColumns;
      }
      image_.cells[image_.cursor_row - 1][image_.cursor_column - 1] = kBlank;
      dirty_ = true;
      continue;
    }
    if (static_cast<unsigned char>(c) < 32 || c == kEsc || c == 127) continue;
    if (line.size() >= kMaxLine) {
      backend_.beep();
      continue;
    }
    line.push_back(c);
    put_char(static_cast<unsigned char>(c));
  }
  line_end();
  return line;
}

bool parse_numbers(std::string_view line, int count, std::vector<long>* out) {
  out->clear();
  std::size_t i = 0;
  auto skip_blanks = [&] {
    while (i < line.size() && line[i] == ' ') ++i;
  };
  for (int item = 0; item < count; ++item) {
    if (item > 0) {
      if (i >= line.size() || line[i] != ',') return false;
      ++i;
    }
    skip_blanks();
    std::size_t start = i;
    if (i < line.size() && (line[i] == '+' || line[i] == '-')) ++i;
    std::size_t digits = i;
    while (i < line.size() && line[i] >= '0' && line[i] <= '9') ++i;
    if (i == digits) return false;
    std::string_view item_text = line.substr(start, i - start);
    if (item_text[0] == '+') item_text.remove_prefix(1);
    long value = 0;
    auto [ptr, ec] = std::from_chars(item_text.data(), item_text.data() + item_text.size(), value);
    if (ec != std::errc() || ptr != item_text.data() + item_text.size()) return false;
    out->push_back(value);
  }
  // Blanks are skipped before an item only; nothing may follow the last.
  return i == line.size();
}

std::vector<long> ConsoleScreen::read_numbers(std::string_view prompt, int count,
                                              const NumbersCheck& valid) {
  std::vector<long> numbers;
  for (;;) {
    print(prompt);
    std::string line = read_line("? ");
    if (parse_numbers(line, count, &numbers) && (!valid || valid(numbers))) return numbers;
    line_end();
    print_line("Redo from start");
  }
}

void ConsoleScreen::tone(int hertz, int ticks) { backend_.tone(hertz, ticks); }

std::string ConsoleScreen::row(int r) const {
  const auto& cells = image_.cells[r - 1];
  return std::string(cells.begin(), cells.end());
}

}  // namespace plaxel
