#include "platform/terminal_description.h"

#include <gtest/gtest.h>

namespace plaxel {
namespace {

TEST(TerminalDescriptionTest, OnlyKnownTypesThatPlaceTheCursorWill) {
  struct Case {
    const char* type;
    bool driven;
  };
  // Every terminal database holds these types; the last two names are in
  // none.
  const Case cases[] = {
      {"xterm", true}, {"vt100", true}, {"vt52", true},
      {"linux", true}, {"dumb", false}, {"plaxel-no-such-terminal", false},
      {"", false},
  };
  for (const Case& c : cases) {
    std::string why = terminal_shortcoming(c.type);
    EXPECT_EQ(why.empty(), c.driven) << c.type << ": " << why;
    if (!c.driven) {
      EXPECT_NE(why.find("TERM"), std::string::npos) << c.type;
    }
  }
  EXPECT_NE(terminal_shortcoming("dumb").find("cursor"), std::string::npos);
  // Asking again after a refusal still works.
  EXPECT_EQ(terminal_shortcoming("vt100"), "");
}

}  // namespace
}  // namespace plaxel
