#pragma once

namespace inet {

// Hands memory that large transfers freed back to the system. The allocator keeps freed blocks of
// every worker thread's arena for later; after a few failed posters of many megabytes that is
// hundreds of megabytes that the program holds and never uses again.
void returnFreedMemory();

} // namespace inet
