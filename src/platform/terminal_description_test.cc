#include "platform/terminal_description.h"

#include <gtest/gtest.h>

namespace plaxel {
namespace {

TEST(TerminalDescriptionTest, KnownTypesAreFoundAndUnknownOnesAreNot) {
  // "dumb" is in every terminal database; the other names are in none.
  EXPECT_TRUE(has_terminal_description("dumb"));
  EXPECT_FALSE(has_terminal_description("plaxel-no-such-terminal"));
  EXPECT_FALSE(has_terminal_description(""));
  // Asking again after a refusal still works.
  EXPECT_TRUE(has_terminal_description("dumb"));
}

}  // namespace
}  // namespace plaxel
