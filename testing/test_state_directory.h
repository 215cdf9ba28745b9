// The state folder of a test program: where the repairs its tests run keep
// their undo logs, instead of the state folder of whoever runs the tests.
// Made fresh once for the whole program and removed at its end.
#ifndef PLAXEL_TESTING_TEST_STATE_DIRECTORY_H_
#define PLAXEL_TESTING_TEST_STATE_DIRECTORY_H_

#include <string>

#include "testing/scoped_temp_dir.h"

namespace plaxel {

inline const std::string& test_state_directory() {
  static const ScopedTempDir dir;
  return dir.path();
}

}  // namespace plaxel

#endif  // PLAXEL_TESTING_TEST_STATE_DIRECTORY_H_
