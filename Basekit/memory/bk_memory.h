// bk_memory: the program's global allocation forms and its memory report.
// Every global operator new and delete form is replaced: a request of 0
// bytes takes 1, a failed request calls the new-handler and retries, then
// throws std::bad_alloc (the nothrow forms answer null). The pool-allocator
// names nedmalloc, nedfree and nedmallinfo are served by glibc malloc.
// The memory report "MemoryLog.txt" (in the folder the caller names: the
// data-path prefix app_path) holds the process's and the machine's memory figures, the map of the
// address space and the allocator's statistics; the first report of a run
// empties the file, later ones append.
// Depends on: glibc malloc (mallinfo2), /proc. The caller names the log
// and the folder, so that the allocator stays at the bottom of the
// framework; the shell registers the remote command "Dump Memory Info".
// NOTE: sanitizer builds keep the sanitizer's own operator new and delete,
// so that its allocation-mismatch checks stay on; the behaviour callers see
// is the same.
// Threads: the allocation forms on any thread; the report on the main
// thread (it takes no lock).
#pragma once

#include <malloc.h>

#include <cstddef>
#include <cstdint>
#include <new>
#include <ostream>
#include <string>

// The pool allocator's names.
void* nedmalloc(size_t size);
void nedfree(void* p);
struct mallinfo2 nedmallinfo();
// The pool forms; a null pool is the default pool, the only one here.
struct nedpool_t;
typedef nedpool_t nedpool;
void* nedpmalloc(nedpool* pool, size_t size);
void nedpfree(nedpool* pool, void* mem);

// The tagged allocation forms: the tag and line are accepted and not used.
void* operator new(size_t size, const char* tag, int line);
void* operator new[](size_t size, const char* tag, int line);
void* operator new(size_t size, const std::nothrow_t&, const char* tag, int line) noexcept;
void* operator new[](size_t size, const std::nothrow_t&, const char* tag, int line) noexcept;
// Matching forms, used only when a constructor throws.
void operator delete(void* p, const char* tag, int line) noexcept;
void operator delete[](void* p, const char* tag, int line) noexcept;
void operator delete(void* p, const std::nothrow_t&, const char* tag, int line) noexcept;
void operator delete[](void* p, const std::nothrow_t&, const char* tag, int line) noexcept;

// Size format of the report: v as a number and a suffix ('G', 'M', 'K' or
// 'B'), printed with "% 5u%c".
uint32_t mem_to_number(unsigned long long v);
char mem_to_suffix(unsigned long long v);
// The text of a region's sharing mode (1 "Copy-on-write" .. 7
// "Shared-Aliased", else "Unknown").
const char* sm_string(unsigned char mode);

// Writes one memory report with the reason into folder + "MemoryLog.txt",
// and one line to log.
void dump_mem_stats(const char* reason, std::ostream& log, const std::string& folder);
