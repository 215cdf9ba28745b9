/*
 * Lowers letter case in one pass over a copy of the name, in place, since both forms of each pair
 * take equally many UTF-8 bytes.
 */
#include "platform/name_case.h"

namespace plaxel {

std::string fold_case(std::string_view name) {
  std::string folded(name);
  for (std::size_t i = 0; i < folded.size(); ++i) {
    auto byte = static_cast<unsigned char>(folded[i]);
    if (byte >= 'A' && byte <= 'Z') {
      folded[i] = static_cast<char>(byte - 'A' + 'a');
    } else if (i + 1 < folded.size()) {
      auto next = static_cast<unsigned char>(folded[i + 1]);
      if (byte == 0xC3 && next >= 0x80 && next <= 0x9E && next != 0x97) {
        // É, 0xC3 0x89, becomes 0xC3 0xA9; ++i steps past the second byte.
        folded[++i] = static_cast<char>(next + 0x20);  // U+00C0-U+00DE
      } else if (byte == 0xC5 && next == 0xB8) {
        folded[i] = static_cast<char>(0xC3);  // U+0178 to U+00FF
        folded[++i] = static_cast<char>(0xBF);
      }
    }
  }
  return folded;
}

}  // namespace plaxel
