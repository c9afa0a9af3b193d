/*
 * Thin wrappers that tune the C allocator to give freed memory back.
 */
#include "platform/inet/memory_return.h"

#include <malloc.h>

namespace inet {

void returnFreedMemory() { malloc_trim(0); }

void returnLargeBlocksWhenFreed() { mallopt(M_MMAP_THRESHOLD, 128 * 1024); }

} // namespace inet
