// The folder a program keeps its own data beside it in, where the system
// has programs do so.
#ifndef PLAXEL_PLATFORM_PROGRAM_FOLDER_H_
#define PLAXEL_PLATFORM_PROGRAM_FOLDER_H_

#include <string>

namespace plaxel {

// On Windows the folder of the running .exe (UTF-8, without a trailing
// backslash), where its release archive puts what it needs; elsewhere the
// empty text, as programs there find their data in the system's folders.
std::string program_folder();

}  // namespace plaxel

#endif  // PLAXEL_PLATFORM_PROGRAM_FOLDER_H_
