// What becomes of the memory a program frees.
#ifndef PLAXEL_PLATFORM_FREED_MEMORY_H_
#define PLAXEL_PLATFORM_FREED_MEMORY_H_

namespace plaxel {

// Asks the C library to keep the memory the program frees for its next
// allocations instead of handing it back to the system at once. The C
// library on Linux maps each large block on its own and unmaps it when it
// is freed, so a command that makes and drops large working lists again and
// again (the survey) pays for their pages each time afresh: about a tenth of
// its time on the large sample. For short commands only: what is freed stays
// with the process until it ends.
void keep_freed_memory();

}  // namespace plaxel

#endif  // PLAXEL_PLATFORM_FREED_MEMORY_H_
