// NativeFileSystem: the real file system of the system the program is built
// for (PosixFileSystem, or Win32FileSystem on Windows), for the code that
// works on real files and need not know which: the programs' entry points
// and the tests that use temporary folders.
#ifndef PLAXEL_PLATFORM_NATIVE_FILE_SYSTEM_H_
#define PLAXEL_PLATFORM_NATIVE_FILE_SYSTEM_H_

#ifdef _WIN32
#include "platform/win32_file_system.h"
#else
#include "platform/posix_file_system.h"
#endif

namespace plaxel {

#ifdef _WIN32
using NativeFileSystem = Win32FileSystem;
#else
using NativeFileSystem = PosixFileSystem;
#endif

}  // namespace plaxel

#endif  // PLAXEL_PLATFORM_NATIVE_FILE_SYSTEM_H_
