// UTL_lazy_mempool: a pool that hands out pieces of 32,768-byte blocks and
// gives everything back at once when it is destroyed. Pieces are never
// freed one by one.
// Owns: its chain of blocks; the static total of bytes in all pools' blocks
// (the statistic "memory/lazy_pools"). Depends on: nedmalloc/nedfree, the log.
// Does not: lock; one pool belongs to one thread at a time.
#pragma once

#include <cstddef>

class UTL_lazy_mempool {
public:
    static const size_t block_bytes = 32768;

    UTL_lazy_mempool();
    ~UTL_lazy_mempool();
    UTL_lazy_mempool(const UTL_lazy_mempool&) = delete;
    UTL_lazy_mempool& operator=(const UTL_lazy_mempool&) = delete;

    // bytes from the newest block (16-byte aligned), starting a new block
    // when it has too little left; null for 0 bytes or more than a block
    // can hold.
    void* allocate(size_t bytes);
    // Logs the allocated, wasted and ready totals.
    void dump();

    size_t total_allocated;  // bytes handed out
    size_t total_wasted;     // bytes left unused at the end of filled blocks
    void*  blocks;           // the newest block; each block's first word links to the next
    size_t cursor;           // offset of the next free byte in the newest block
    size_t total_ready;      // bytes still free in the newest block

    static float global_total;  // bytes in all pools' blocks
};
