// The keys of whole requests typed into the dialogue, and the screen as
// text: for tests that run the program through the console model, on any
// system.
#ifndef PLAXEL_TESTING_TYPED_REQUESTS_H_
#define PLAXEL_TESTING_TYPED_REQUESTS_H_

#include <string>
#include <utility>
#include <vector>

#include "console/console_screen.h"
#include "testing/scripted_backend.h"

namespace plaxel::reliability {

using WordPairs = std::vector<std::pair<std::string, std::string>>;

// A key at the banner, then `directory` at the directory prompt.
inline void type_start(ScriptedBackend& keys, const std::string& directory) {
  keys.press(" ");
  keys.type_line(directory);
}

// From the main menu: a move from level `from` to level `to`, no event
// excluded, with `pairs` and then END.
inline void type_move(ScriptedBackend& keys, int from, int to, const WordPairs& pairs) {
  keys.press("1");
  keys.type_line(std::to_string(from) + "," + std::to_string(to));
  keys.press("n");
  for (const auto& [move, enter] : pairs) keys.type_line(move + "," + enter);
  if (pairs.size() < 10) keys.type_line("END");
}

// From the main menu: a county request; `policy` is the menu digit (1
// bypass, 2 overwrite, 3 query).
inline void type_county(ScriptedBackend& keys, const std::string& city, const std::string& county,
                        const std::string& state, int level, int policy) {
  keys.press("2");
  keys.type_line(city);
  keys.type_line(county);
  keys.type_line(state);
  keys.press(std::to_string(level));
  keys.press(std::to_string(policy));
}

// The 25 rows, each without its trailing blanks, one per line.
inline std::string screen_text(const ConsoleScreen& console) {
  std::string text;
  for (int r = 1; r <= ConsoleScreen::kRows; ++r) {
    std::string row = console.row(r);
    row.erase(row.find_last_not_of(' ') + 1);
    text += row + "\n";
  }
  return text;
}

// True when some row of `screen` (as screen_text gives it) is exactly `row`.
inline bool shows_row(const std::string& screen, const std::string& row) {
  return ("\n" + screen).find("\n" + row + "\n") != std::string::npos;
}

}  // namespace plaxel::reliability

#endif  // PLAXEL_TESTING_TYPED_REQUESTS_H_
