// ned_shim: the pool-allocator names the image code calls (nedmalloc,
// nedfree, nedpmalloc, nedpfree), served by the C library's malloc. A null
// pool is the default pool; there is no other pool here.
// Depends on: the C library. Threads: any thread.
#pragma once

#include <cstddef>

struct nedpool_t;
typedef nedpool_t nedpool;

void* nedmalloc(size_t size);
void  nedfree(void* mem);
void* nedpmalloc(nedpool* pool, size_t size);
void  nedpfree(nedpool* pool, void* mem);
