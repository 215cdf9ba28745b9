// Letter case in file names, the same on every system the program runs on.
//
// Names are UTF-8. The letters that have a case are those of ASCII and of
// the Latin-1 range, which between them hold every Latin letter of code page
// 437: A-Z against a-z, U+00C0-U+00DE (less U+00D7, the multiplication sign)
// against U+00E0-U+00FE, and U+0178 against U+00FF. The locale plays no part.
#ifndef PLAXEL_PLATFORM_NAME_CASE_H_
#define PLAXEL_PLATFORM_NAME_CASE_H_

#include <string>
#include <string_view>

namespace plaxel {

// `name` with every letter that has a case in lower case; every other byte,
// UTF-8 or not, stays as it is. Two names match without regard to letter
// case when these are equal.
std::string fold_case(std::string_view name);

}  // namespace plaxel

#endif  // PLAXEL_PLATFORM_NAME_CASE_H_
