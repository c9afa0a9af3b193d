#pragma once

namespace inet {

// Hands memory that large transfers freed back to the system. The allocator keeps freed blocks of
// every worker thread's arena for later; after a few failed posters of many megabytes that is
// hundreds of megabytes that the program holds and never uses again.
void returnFreedMemory();

// Makes every block from 128 KiB up a mapping of its own, given back when freed. By default the
// allocator raises that threshold after the first large block is freed, and from then on keeps
// each worker's 16 MiB poster buffers in its arena. Called once at start, before any thread.
void returnLargeBlocksWhenFreed();

} // namespace inet
