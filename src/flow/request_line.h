// A repair's request in one line, as the undo log records it and `plaxel-db
// history` shows it: in the words that follow the directory in `plaxel-db
// move` and `plaxel-db county`, so that a line can be typed again.
//
//   move 3,4 USA,USA "New York,NY" --exclude BIRT,CHR
//   county Boston Suffolk Massachusetts --level 2 --policy bypass
//
// Words are turned from code page 437 into UTF-8. A word that is empty or
// holds anything but letters, digits and , . - _ + / : @ % is put in double
// quotes, with a backslash before each " \ $ and ` inside, as the POSIX
// shell reads it. Where a word starts with a dash and would be read as an
// option, the options come first and "--" stands before the words:
//
//   move --exclude BURI -- 3,4 -USA,USA
//   county --level 2 --policy ask -- -Boston Suffolk Massachusetts
#ifndef PLAXEL_FLOW_REQUEST_LINE_H_
#define PLAXEL_FLOW_REQUEST_LINE_H_

#include <span>
#include <string>
#include <string_view>

#include "county/county_request.h"
#include "move/move_request.h"

namespace plaxel {

// The pairs as typed (missing words included), the levels, and the events
// left out (--exclude only when some are).
std::string move_request_line(const MoveRequest& request);
// The same for any number of pairs, as plaxel-db takes them.
std::string move_request_line(int from_level, int to_level, std::span<const MovePair> pairs,
                              const EventExclusions& exclusions);

// The city, county and state as typed, the county level and the policy
// (bypass, overwrite or ask).
std::string county_request_line(const CountyRequest& request);

// `word` (UTF-8) as one word of such a line.
std::string quoted_word(std::string_view word);

// Whether plaxel-db reads `word` as an option: a dash and more. The lines
// are written by it and read back by it.
bool like_an_option(std::string_view word);

}  // namespace plaxel

#endif  // PLAXEL_FLOW_REQUEST_LINE_H_
