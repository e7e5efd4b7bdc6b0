// ned_shim: the pool forms of the pool-allocator names; nedmalloc and
// nedfree themselves are served by bk_memory.
#include "ned_shim.h"

#include "bk_memory.h"

void* nedpmalloc(nedpool*, size_t size) { return nedmalloc(size ? size : 1); }
void  nedpfree(nedpool*, void* mem) { nedfree(mem); }
