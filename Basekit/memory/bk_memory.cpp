// bk_memory: the global allocation forms and the report's size format.
#include "bk_memory.h"

#include <cstdlib>

// [SECTION] the pool allocator's names
void* nedmalloc(size_t size) { return std::malloc(size); }
void nedfree(void* p) { std::free(p); }
struct mallinfo2 nedmallinfo() { return mallinfo2(); }
void* nedpmalloc(nedpool*, size_t size) { return nedmalloc(size); }
void nedpfree(nedpool*, void* mem) { nedfree(mem); }

// [SECTION] replaced global forms
// Sanitizer builds keep the sanitizer's own forms (see the header).
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define SKY_OWN_GLOBAL_NEW 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define SKY_OWN_GLOBAL_NEW 0
#endif
#endif
#ifndef SKY_OWN_GLOBAL_NEW
#define SKY_OWN_GLOBAL_NEW 1
#endif

#if SKY_OWN_GLOBAL_NEW
// [SECTION] allocation core
// A request of 0 bytes takes 1; after a failure the new-handler runs and the
// request is tried again, for as long as a handler is installed.
static void* allocate_or_throw(size_t size)
{
    const size_t n = size ? size : 1;
    for (;;) {
        if (void* p = nedmalloc(n)) return p;
        std::new_handler handler = std::get_new_handler();
        if (!handler) throw std::bad_alloc();
        handler();
    }
}

static void* allocate_or_null(size_t size) noexcept
{
    try {
        return allocate_or_throw(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void* operator new(size_t size) { return allocate_or_throw(size); }
void* operator new[](size_t size) { return allocate_or_throw(size); }
void* operator new(size_t size, const std::nothrow_t&) noexcept { return allocate_or_null(size); }
void* operator new[](size_t size, const std::nothrow_t&) noexcept { return allocate_or_null(size); }
void operator delete(void* p) noexcept { nedfree(p); }
void operator delete[](void* p) noexcept { nedfree(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { nedfree(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { nedfree(p); }
void operator delete(void* p, size_t) noexcept { nedfree(p); }
void operator delete[](void* p, size_t) noexcept { nedfree(p); }
#endif

// [SECTION] tagged forms
// They go through the global forms, so that memory from either kind may be
// given back through the other, in every build.
void* operator new(size_t size, const char*, int) { return ::operator new(size); }
void* operator new[](size_t size, const char*, int) { return ::operator new[](size); }
void* operator new(size_t size, const std::nothrow_t& nt, const char*, int) noexcept
{
    return ::operator new(size, nt);
}
void* operator new[](size_t size, const std::nothrow_t& nt, const char*, int) noexcept
{
    return ::operator new[](size, nt);
}
void operator delete(void* p, const char*, int) noexcept { ::operator delete(p); }
void operator delete[](void* p, const char*, int) noexcept { ::operator delete[](p); }
void operator delete(void* p, const std::nothrow_t& nt, const char*, int) noexcept { ::operator delete(p, nt); }
void operator delete[](void* p, const std::nothrow_t& nt, const char*, int) noexcept
{
    ::operator delete[](p, nt);
}

// [SECTION] size format
uint32_t mem_to_number(unsigned long long v)
{
    // A 64-bit size may not fit the 32-bit column even in gigabytes: show the
    // largest number rather than its low bits.
    if (v > 15032385536ull) return (v >> 30) > 0xFFFFFFFFull ? 0xFFFFFFFFu : uint32_t(v >> 30);
    if (double(v) > 1468006.4) return uint32_t(v >> 20);
    if (double(v) > 1433.6) return uint32_t(v >> 10);
    return uint32_t(v);
}

char mem_to_suffix(unsigned long long v)
{
    if (v > 15032385536ull) return 'G';
    if (double(v) > 1468006.4) return 'M';
    if (double(v) > 1433.6) return 'K';
    return 'B';
}

const char* sm_string(unsigned char mode)
{
    static const char* const names[8] = {"Unknown", "Copy-on-write", "Private", "Empty",
                                         "Shared", "True-Shared", "Private-Aliased", "Shared-Aliased"};
    return mode < 8 ? names[mode] : "Unknown";
}
