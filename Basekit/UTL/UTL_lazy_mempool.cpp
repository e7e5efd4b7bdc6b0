// UTL_lazy_mempool: block chain and totals.
#include "UTL_lazy_mempool.h"

#include "UTL_stat.h"
#include "bk_globals.h"
#include "bk_memory.h"

// [SECTION] globals
float UTL_lazy_mempool::global_total = 0;
// The statistic shows global_total through its address, so it follows every block taken or freed.
// UTL_stat::reset_stats clears only a statistic's own value and leaves this total alone.
UTL_stat g_memory_used(&UTL_lazy_mempool::global_total, "memory/lazy_pools", stat_memory);

// The link word at the front of a block, rounded up to the alignment.
static const size_t block_header = 16;

// [SECTION] pool
UTL_lazy_mempool::UTL_lazy_mempool()
    : total_allocated(0), total_wasted(0), blocks(nullptr), cursor(0), total_ready(0)
{
}

UTL_lazy_mempool::~UTL_lazy_mempool()
{
    while (blocks) {
        // The link lives inside the block, so it must be read before the block is freed.
        void* next = *static_cast<void**>(blocks);
        nedfree(blocks);
        blocks = next;
        global_total -= float(block_bytes);
    }
}

void* UTL_lazy_mempool::allocate(size_t bytes)
{
    // The largest request is 32768 - 16 = 32752 bytes, itself a multiple of 16, so rounding up can
    // never push a piece past the end.
    if (bytes == 0 || bytes > block_bytes - block_header) return nullptr;
    // A request for 20 bytes takes 32.
    const size_t rounded = (bytes + 15) & ~size_t(15);
    if (!blocks || rounded > total_ready) {
        void* block = nedmalloc(block_bytes);
        if (!block) return nullptr;
        // Only the newest block serves requests, so the old block's remainder is given up here.
        if (blocks) total_wasted += total_ready;
        *static_cast<void**>(block) = blocks;
        blocks = block;
        cursor = block_header;
        total_ready = block_bytes - block_header;
        global_total += float(block_bytes);
    }
    void* p = static_cast<char*>(blocks) + cursor;
    cursor += rounded;
    total_ready -= rounded;
    // This counts the bytes asked for; the padding from rounding appears in neither this total nor
    // total_wasted.
    total_allocated += bytes;
    return p;
}

void UTL_lazy_mempool::dump()
{
    jer << "Total memory allocated: " << total_allocated << "\n";
    jer << "Total wasted memory: " << total_wasted << "\n";
    jer << "Total ready memory: " << total_ready << "\n";
}
