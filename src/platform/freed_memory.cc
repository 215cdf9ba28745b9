#include "platform/freed_memory.h"

#include <cstdlib>  // defines __GLIBC__ where the C library is glibc

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace plaxel {

void keep_freed_memory() {
#if defined(__GLIBC__)
  // Blocks up to the largest size the C library allows come from its heap,
  // and the heap is not cut back; other C libraries keep their own ways.
  constexpr int kLargestHeapBlock = 32 * 1024 * 1024;
  constexpr int kKeptOnTop = 1024 * 1024 * 1024;
  mallopt(M_MMAP_THRESHOLD, kLargestHeapBlock);
  mallopt(M_TRIM_THRESHOLD, kKeptOnTop);
#endif
}

}  // namespace plaxel
