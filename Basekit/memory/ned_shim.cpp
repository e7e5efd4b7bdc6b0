// ned_shim: the pool-allocator names over malloc and free.
#include "ned_shim.h"

#include <cstdlib>

void* nedmalloc(size_t size) { return std::malloc(size ? size : 1); }
void  nedfree(void* mem) { std::free(mem); }
void* nedpmalloc(nedpool*, size_t size) { return nedmalloc(size); }
void  nedpfree(nedpool*, void* mem) { nedfree(mem); }
