#include "move/move_dialogue.h"

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "console/console_screen.h"
#include "database/name_tree.h"
#include "database/record_layout.h"

namespace plaxel {

namespace {

// Only levels 1 to 4 exist in a PlaceField; anything else is bad input like
// a missing number, so the pass never sees an offset outside the field.
bool levels_in_range(std::span<const long> levels) {
  for (long level : levels) {
    if (level < 1 || level > kPlaceLevels) return false;
  }
  return true;
}

bool is_end_mark(std::string_view line) { return line == "END" || line == "end" || line == "End"; }

// Asks one exclusion question; only "Y" or "y" excludes, any other key
// (extended keys too) is an answer that leaves the event included.
bool ask_exclusion(ConsoleScreen& console, std::string_view question) {
  console.print_line(question);
  return is_letter_key(console.wait_key(), 'Y');
}

// Reads lines until one is an end mark (returns false) or holds a comma with
// a word after it, which is split into `pair`. A line without a comma, or
// with nothing but blanks after it, is asked again.
bool read_pair(ConsoleScreen& console, MovePair& pair) {
  for (;;) {
    std::string line = console.read_line("");
    if (is_end_mark(line)) return false;
    std::size_t comma = line.find(',');
    std::string to_word =
        comma == std::string::npos ? std::string() : line.substr(comma + 1, kMaxWordLength);
    if (is_blank_word(to_word)) {
      console.print_line("Re-Enter : ");
      continue;
    }
    pair.from_word = line.substr(0, comma);
    pair.to_word = std::move(to_word);
    return true;
  }
}

}  // namespace

MoveRequest run_move_dialogue(ConsoleScreen& console) {
  MoveRequest request;

  console.print_line();
  console.print_line("Enter levels to move from and to separated by a comma");
  console.print_line("To change a name without moving it enter the same level twice.");
  console.print_line("Examples:   2,3     or   3,3");
  std::vector<long> levels = console.read_numbers("", 2, levels_in_range);
  request.from_level = static_cast<int>(levels[0]);
  request.to_level = static_cast<int>(levels[1]);
  request.from_offset = level_offset(request.from_level);
  request.to_offset = level_offset(request.to_level);

  console.print_line();
  console.print_line("Do you wish to exclude any events from these changes ? [Y/N] ");
  if (console.wait_choice("YN") == 0) {
    EventExclusions& ex = request.exclusions;
    console.print_line();
    ex.birth = ask_exclusion(console, "Do you wish to exclude the BIRTH field ? [Y/N] ");
    ex.christening = ask_exclusion(console, "Do you wish to exclude the CHRISTENING field ? [Y/N ");
    ex.death = ask_exclusion(console, "Do you wish to exclude the DEATH field ? [Y/N] ");
    ex.burial = ask_exclusion(console, "Do you wish to exclude the BURIAL field ? [Y/N] ");
  }

  console.print_line();
  console.print_line("Enter name to move and name to enter separated by a comma");
  console.print_line("Examples:   Clark,Clarke    or     Douglas,Douglas");
  console.print_line(" Enter up to 10 moves.  Enter END (no comma) if less than ten.");
  for (int k = 1; k <= kMaxMovePairs; ++k) {
    console.print_number(k, false);
    console.print(": ");
    if (!read_pair(console, request.pairs[k - 1])) {
      request.pair_count = k - 1;
      return request;
    }
  }
  request.pair_count = kMaxMovePairs;
  return request;
}

}  // namespace plaxel
