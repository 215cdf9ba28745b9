#include "platform/state_directory.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace plaxel {
namespace {

using Environment = std::map<std::string, std::string>;
struct Case {
  Environment environment;
  std::string expected;
};

void expect_cases(std::initializer_list<Case> cases) {
  for (const Case& c : cases) {
    auto lookup = [&](const char* name) -> const char* {
      auto it = c.environment.find(name);
      return it == c.environment.end() ? nullptr : it->second.c_str();
    };
    EXPECT_EQ(state_directory(lookup), c.expected) << c.expected;
  }
}

#ifdef _WIN32
TEST(StateDirectoryTest, OwnVariableThenLocalAppData) {
  expect_cases({
      {{{"PLAXEL_STATE_DIR", "D:\\state"}, {"LOCALAPPDATA", "C:\\Users\\a\\AppData\\Local"}},
       "D:\\state"},
      {{{"LOCALAPPDATA", "C:\\Users\\a\\AppData\\Local"}, {"HOME", "/home/a"}},
       "C:\\Users\\a\\AppData\\Local\\plaxel"},
      {{{"HOME", "/home/a"}}, ""},
  });
}
#else
TEST(StateDirectoryTest, OwnVariableThenXdgThenHome) {
  expect_cases({
      {{{"PLAXEL_STATE_DIR", "/srv/state"}, {"XDG_STATE_HOME", "/x"}, {"HOME", "/home/a"}},
       "/srv/state"},
      {{{"PLAXEL_STATE_DIR", ""}, {"XDG_STATE_HOME", "/x"}, {"HOME", "/home/a"}}, "/x/plaxel"},
      {{{"XDG_STATE_HOME", "relative"}, {"HOME", "/home/a"}}, "/home/a/.local/state/plaxel"},
      {{{"XDG_STATE_HOME", ""}, {"HOME", "/home/a"}}, "/home/a/.local/state/plaxel"},
      {{{"HOME", ""}}, ""},
      {{}, ""},
  });
}
#endif

}  // namespace
}  // namespace plaxel
