// RepairRequest: a move or county repair as plaxel-db takes it, from its
// command line or from a line of a repair list, in the words that follow the
// directory:
//
//   move FROM,TO PAIR... [--exclude EVENTS]
//   county CITY COUNTY STATE --level 2|3 [--policy bypass|overwrite|ask]
//
// Words come in UTF-8 and are held in code page 437, as the dialogue holds
// what is typed, and a pair is split as the dialogue splits a typed line.
#ifndef PLAXEL_TOOLS_PLAXEL_DB_REPAIR_REQUEST_H_
#define PLAXEL_TOOLS_PLAXEL_DB_REPAIR_REQUEST_H_

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "county/county_request.h"
#include "move/move_request.h"

namespace plaxel {

struct RepairRequest {
  enum class Kind { kMove, kCounty };
  Kind kind = Kind::kMove;

  // A move: levels and exclusions as the dialogue asks them, and any number
  // of pairs (from word before the first comma, to word after it cut to 16
  // characters, as typed otherwise), to be run ten at a time. Record numbers
  // are left for name resolution.
  int from_level = 0;
  int to_level = 0;
  EventExclusions exclusions;
  std::vector<MovePair> pairs;

  // A county repair: the county cut to 16 characters, city and state as
  // given; record numbers left for name resolution.
  CountyRequest county;

  // True for a county repair that asks where the county level holds
  // another word (--policy ask).
  bool asks() const { return kind == Kind::kCounty && county.policy == OverwritePolicy::kQuery; }
};

// Parses `words`, the words after the directory of the command `command`
// ("move" or "county"), into *request. Returns the empty text, or what is
// wrong in one line: a missing or extra operand, levels other than FROM,TO
// written as two digits from 1 to 4 and a comma ("3,4", nothing more), a pair
// without a comma, an unknown event, level or policy, an unknown or repeated
// option, a character that code page 437 does not hold. A blank word to enter
// or county is no mistake here: the repair refuses it when it runs, as the
// dialogue does. Options stand anywhere; "--" ends them, and every word
// after it is an operand.
std::string parse_repair_request(std::string_view command, std::span<const std::string> words,
                                 RepairRequest* request);

// True for the options of the repairs that take the word after them as
// their value (--exclude, --level, --policy).
bool repair_option_takes_value(std::string_view word);

// Parses one line of a repair list: its words as the shell splits them
// (shell_words.h), the first "move" or "county" and the rest as
// parse_repair_request takes them. Sets *blank, and returns the empty text,
// for a line of no words (empty, blanks or a comment); otherwise returns
// what is wrong, as parse_repair_request does, or that the repair is
// unknown, or that --dry-run or --no-undo (options of apply) stands in it.
std::string parse_repair_line(std::string_view line, RepairRequest* request, bool* blank);

// The request in one line, as the undo log records it and history shows it
// (flow/request_line.h): parse_repair_line reads it back as the same request.
std::string repair_request_line(const RepairRequest& request);

}  // namespace plaxel

#endif  // PLAXEL_TOOLS_PLAXEL_DB_REPAIR_REQUEST_H_
