// The program's environment variables, read as the system keeps them.
#ifndef PLAXEL_PLATFORM_ENVIRONMENT_H_
#define PLAXEL_PLATFORM_ENVIRONMENT_H_

#include <functional>

namespace plaxel {

// The value of an environment variable, nullptr when it is not set.
using EnvironmentLookup = std::function<const char*(const char* name)>;

// The lookup of the program's own environment, values in UTF-8: on
// Windows read as Windows keeps them, UTF-16, since getenv gives the ANSI
// code page, in which a folder of another script cannot be named. A value
// it gives stays valid for the program's life.
EnvironmentLookup native_environment();

}  // namespace plaxel

#endif  // PLAXEL_PLATFORM_ENVIRONMENT_H_
