// ConsoleScreen: the 80-column by 25-row text console every dialogue talks
// through.
//
// The screen is plain data (cells and a cursor) kept here; a ConsoleBackend
// shows it and supplies keys. Rows 1 to 24 scroll, row 25 never does. After a
// character lands in column 80 the cursor waits in column 81 (pending wrap)
// until the next character or line end.
#ifndef PLAXEL_CONSOLE_CONSOLE_SCREEN_H_
#define PLAXEL_CONSOLE_CONSOLE_SCREEN_H_

#include <chrono>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/console_backend.h"

namespace plaxel {

class ConsoleScreen {
 public:
  static constexpr int kRows = kScreenRows;
  static constexpr int kColumns = kScreenColumns;
  static constexpr std::size_t kMaxLine = 255;

  explicit ConsoleScreen(ConsoleBackend& backend);

  // Blanks all 25 rows; cursor to row 1, column 1.
  void clear();
  // Moves the cursor; row 1..25, column 1..80.
  void locate(int row, int column);
  // Writes text at the cursor, no line end.
  void print(std::string_view text);
  // Writes text, then a line end.
  void print_line(std::string_view text = {});
  // Moves the cursor to row, column and writes text and a line end there.
  void print_line_at(int row, int column, std::string_view text);
  // Writes a sign position (blank or "-"), the digits and one trailing blank.
  void print_number(long value, bool line_end);
  // Writes text as rows of at most 80 columns from column 1, broken at
  // blanks (a word longer than a row is broken where the row ends), each
  // row with a line end.
  void print_paragraph(std::string_view text);

  // The oldest pending key, or the empty text at once. Ctrl+C, outside a
  // line input, is no key: it ends the program as SIGINT does
  // (Failure::end_request), here and in every wait below.
  std::string poll_key();
  // Shows the screen and sleeps until a key arrives; never spins.
  std::string wait_key();
  // As wait_key, but gives up after `limit` and returns the empty text.
  std::string wait_key_for(std::chrono::milliseconds limit);
  // Drops every key typed so far, unread, so that the next wait takes a key
  // typed from now on: for a prompt that must be seen before it is
  // answered. A Ctrl+C among them still ends the program.
  void drop_typed_keys();
  // Waits until one of `choices` arrives and returns its index in it: a
  // capital letter is taken in either case, anything else as it is. Every other key,
  // extended keys included, is ignored without a sign on the screen.
  std::size_t wait_choice(std::string_view choices);

  // Prompted line input with echo: printable keys, Backspace, Enter; at most
  // 255 characters, a further key is refused with a beep. Returns the line as
  // typed. Ctrl+C writes "*Break*" and throws Failure::end_request(0).
  std::string read_line(std::string_view prompt);

  // Accepts a line of `count` comma-separated whole numbers after the prompt
  // and "? "; a line that does not parse, or that `valid` refuses, is answered
  // with "Redo from start" and asked again.
  using NumbersCheck = std::function<bool(std::span<const long>)>;
  std::vector<long> read_numbers(std::string_view prompt, int count,
                                 const NumbersCheck& valid = nullptr);

  void tone(int hertz, int ticks);

  // Draws the current frame now, and also at most about 30 times a second
  // while the program writes without waiting.
  void present();

  const ScreenImage& image() const { return image_; }
  // Row r (1..25) as 80 bytes.
  std::string row(int r) const;
  int cursor_row() const { return image_.cursor_row; }
  int cursor_column() const { return image_.cursor_column; }

 private:
  void put_char(unsigned char c);
  void put_text(std::string_view text);
  void line_end();
  void present_if_due();
  // The next key from the backend, Ctrl+C included; `timeout_ms` as there.
  std::string next_key(int timeout_ms);

  ConsoleBackend& backend_;
  ScreenImage image_{};
  bool dirty_ = true;
  std::chrono::steady_clock::time_point last_present_{};
};

// True when `key` is the letter `capital` or its small form: how every
// letter answer is accepted.
inline bool is_letter_key(const std::string& key, char capital) {
  return key.size() == 1 && (key[0] == capital || key[0] == capital + ('a' - 'A'));
}

// Parses a line of `count` comma-separated whole numbers (optional sign,
// blanks before each item, none after one); false when the line does not fit.
bool parse_numbers(std::string_view line, int count, std::vector<long>* out);

}  // namespace plaxel

#endif  // PLAXEL_CONSOLE_CONSOLE_SCREEN_H_
