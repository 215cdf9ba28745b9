/*
 * Runs state_directory over tables of made-up environments, so the variables of the machine
 * running the tests play no part. Each platform compiles its own table, since the variables and
 * the path rules differ. Both tables go through one checker, which compares path and base exactly
 * but the problem only by a fragment.
 */
#include "platform/state_directory.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace plaxel {
namespace {

using Environment = std::map<std::string, std::string>;
struct Case {
  Environment environment;
  std::string path;
  std::string base = {};          // the folder that must be there already
  std::string problem_part = {};  // in the problem, where there is no folder
};

void expect_cases(std::initializer_list<Case> cases) {
  for (const Case& c : cases) {
    // An absent variable gives nullptr and one set to nothing gives "", so rows can test both. The
    // pointer stays valid because the case outlives the call.
    auto lookup = [&](const char* name) -> const char* {
      auto it = c.environment.find(name);
      return it == c.environment.end() ? nullptr : it->second.c_str();
    };
    const StateDirectory state = state_directory(lookup);
    EXPECT_EQ(state.path, c.path) << c.path;
    EXPECT_EQ(state.base, c.base) << c.path;
    // An empty fragment is found in any text, so a row without a folder must name one to check the
    // reason.
    if (c.path.empty()) {
      EXPECT_NE(state.problem.find(c.problem_part), std::string::npos) << state.problem;
    } else {
      EXPECT_EQ(state.problem, "") << c.path;
    }
  }
}

#ifdef _WIN32
// "C:state" is refused because its third character is no slash: it depends on the drive's current
// directory.
TEST(StateDirectoryTest, OwnVariableThenLocalAppData) {
  expect_cases({
      {{{"PLAXEL_STATE_DIR", "D:\\state"}, {"LOCALAPPDATA", "C:\\Users\\a\\AppData\\Local"}},
       "D:\\state"},
      {{{"PLAXEL_STATE_DIR", "\\\\server\\share\\state"}}, "\\\\server\\share\\state"},
      {{{"PLAXEL_STATE_DIR", "/tmp/state"}}, "/tmp/state"},
      {{{"LOCALAPPDATA", "C:\\Users\\a\\AppData\\Local"}, {"HOME", "/home/a"}},
       "C:\\Users\\a\\AppData\\Local\\plaxel",
       "C:\\Users\\a\\AppData\\Local"},
      {{{"HOME", "/home/a"}}, "", "", "LOCALAPPDATA"},
      // A folder that would depend on where the program was started.
      {{{"PLAXEL_STATE_DIR", "state"}, {"LOCALAPPDATA", "C:\\L"}}, "", "", "not an absolute path"},
      {{{"PLAXEL_STATE_DIR", "C:state"}}, "", "", "not an absolute path"},
  });
}
#else
// An unusable XDG_STATE_HOME falls through to HOME, but a relative PLAXEL_STATE_DIR is refused
// even with HOME set.
TEST(StateDirectoryTest, OwnVariableThenXdgThenHome) {
  expect_cases({
      {{{"PLAXEL_STATE_DIR", "/srv/state"}, {"XDG_STATE_HOME", "/x"}, {"HOME", "/home/a"}},
       "/srv/state"},
      {{{"PLAXEL_STATE_DIR", ""}, {"XDG_STATE_HOME", "/x"}, {"HOME", "/home/a"}}, "/x/plaxel"},
      {{{"XDG_STATE_HOME", "relative"}, {"HOME", "/home/a"}},
       "/home/a/.local/state/plaxel",
       "/home/a"},
      {{{"XDG_STATE_HOME", ""}, {"HOME", "/home/a"}}, "/home/a/.local/state/plaxel", "/home/a"},
      {{{"HOME", ""}}, "", "", "set PLAXEL_STATE_DIR or HOME"},
      {{}, "", "", "set PLAXEL_STATE_DIR or HOME"},
      // A folder that would depend on where the program was started.
      {{{"PLAXEL_STATE_DIR", "sd1"}, {"HOME", "/home/a"}}, "", "", "not an absolute path (sd1)"},
      {{{"PLAXEL_STATE_DIR", "./sd1"}}, "", "", "not an absolute path"},
  });
}
#endif

}  // namespace
}  // namespace plaxel
