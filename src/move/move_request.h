// MoveRequest: what the move dialogue collects, name resolution completes and
// the move pass carries out.
#ifndef PLAXEL_MOVE_MOVE_REQUEST_H_
#define PLAXEL_MOVE_MOVE_REQUEST_H_

#include <array>
#include <string>

namespace plaxel {

struct MovePair {
  std::string from_word;  // everything before the first comma, as typed
  std::string to_word;    // everything after it, as typed, at most 16 characters
  long from_record = 0;   // NAME2.DAT record of from_word, 0 when missing
  long to_record = 0;     // NAME2.DAT record of to_word, found or added
};

struct EventExclusions {
  bool birth = false;
  bool christening = false;
  bool death = false;
  bool burial = false;
};

inline constexpr int kMaxMovePairs = 10;

struct MoveRequest {
  int from_level = 0;
  int to_level = 0;
  int from_offset = 0;  // 2 * from_level - 2, within a PlaceField
  int to_offset = 0;    // 2 * to_level - 2
  EventExclusions exclusions;
  std::array<MovePair, kMaxMovePairs> pairs;
  int pair_count = 0;
  int missing_from_count = 0;  // set by name resolution
};

}  // namespace plaxel

#endif  // PLAXEL_MOVE_MOVE_REQUEST_H_
