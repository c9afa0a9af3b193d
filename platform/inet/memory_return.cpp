#include "platform/inet/memory_return.h"

#include <malloc.h>

namespace inet {

void returnFreedMemory() { malloc_trim(0); }

} // namespace inet
