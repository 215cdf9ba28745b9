// What the program's standard output goes to, where it changes how output
// is best written.
#ifndef PLAXEL_PLATFORM_STANDARD_OUTPUT_H_
#define PLAXEL_PLATFORM_STANDARD_OUTPUT_H_

namespace plaxel {

// True when standard output is a terminal (a console window on Windows),
// which shows each line as it comes; false for a file or a pipe.
bool standard_output_is_terminal();

}  // namespace plaxel

#endif  // PLAXEL_PLATFORM_STANDARD_OUTPUT_H_
