// bk_memory_report: the memory report "MemoryLog.txt". The machine's and the
// process's figures come from /proc/meminfo and /proc/self/status, the
// address-space map from /proc/self/smaps, the allocator's statistics from
// mallinfo2. A figure that cannot be read prints as 0.
#include "bk_memory.h"

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>

// [SECTION] internal helpers
// "Key:   1234 kB" from a /proc file, in bytes; 0 when absent.
static unsigned long long proc_kb(const char* path, const char* key)
{
    // Each call opens the file afresh and stops at the first matching line, so two figures from
    // the same file are read at slightly different moments and need not agree exactly.
    FILE* f = std::fopen(path, "r");
    if (!f) return 0;
    char line[256];
    const size_t key_len = std::strlen(key);
    unsigned long long kb = 0;
    while (std::fgets(line, sizeof line, f)) {
        // The colon check makes the key match whole: "Active" stops at "Active:" and passes over
        // "Active(anon):". Indexing key_len stays inside the text, since the comparison has just
        // matched that many characters.
        if (std::strncmp(line, key, key_len) == 0 && line[key_len] == ':') {
            // strtoull skips the padding before the number and stops at the space before "kB", so
            // the unit needs no parsing; the scaling to bytes follows at the return.
            kb = std::strtoull(line + key_len + 1, nullptr, 10);
            break;
        }
    }
    std::fclose(f);
    return kb * 1024ull;
}

// The format must hold one unsigned conversion and then one %c, in that order, because number and
// suffix are passed as a pair. For v = 4096 the pair is 4 and 'K', which "%5u%c" prints as "
// 4K".
static void size_line(FILE* out, const char* format, unsigned long long v)
{
    std::fprintf(out, format, mem_to_number(v), mem_to_suffix(v));
}

// [SECTION] system figures
static void write_system_info(FILE* out)
{
    // sysconf answers -1 on failure; the test below turns that into 0 before the value becomes
    // unsigned.
    const long page = sysconf(_SC_PAGESIZE);
    const unsigned long long swap_total = proc_kb("/proc/meminfo", "SwapTotal");
    const unsigned long long swap_free = proc_kb("/proc/meminfo", "SwapFree");
    std::fprintf(out, "OS X Info:\n");
    size_line(out, "    Page size:        %5u%c      This is the size of one virtual memory page.\n",
              page > 0 ? (unsigned long long)page : 0);
    size_line(out, "    Vsize (reported): %5u%c      This is the total virtual address space used by Skyrova (including empty regions).\n",
              proc_kb("/proc/self/status", "VmSize"));
    size_line(out, "    Rsize:            %5u%c      This is the total amount of real RAM used by Skyrova (virtual pages resident in RAM).\n",
              proc_kb("/proc/self/status", "VmRSS"));
    size_line(out, "    Free pages:       %5u%c      This is the total free RAM on the machine.\n",
              proc_kb("/proc/meminfo", "MemFree"));
    size_line(out, "    Active Pages:     %5u%c      This is the total actively used RAM among all apps - it probably can't be paged out without causing huge performance problems.\n",
              proc_kb("/proc/meminfo", "Active"));
    size_line(out, "    Inactive Pages:   %5u%c      This is the total inactive RAM from all apps - pages that is elligible to be paged out since it hasn't been used recently.\n",
              proc_kb("/proc/meminfo", "Inactive"));
    size_line(out, "    Wired Pages:      %5u%c      This is the total wired RAM - pages that are 'wired down' and cannot ever be paged out.\n",
              proc_kb("/proc/meminfo", "Unevictable"));
    size_line(out, "    Total Swap Pages: %5u%c\n", swap_total);
    size_line(out, "    Avail Swap Pages: %5u%c\n", swap_free);
    // The two swap figures come from separate reads, so free is checked against total first.
    // Without the check, a free figure 8 kB above the total would wrap round and print as
    // 4294967295G.
    size_line(out, "    Used  Swap Pages: %5u%c\n", swap_total > swap_free ? swap_total - swap_free : 0);
}

// [SECTION] address-space map
// The end of the user half of the x86-64 address space.
static const unsigned long long user_space_end = 1ull << 47;

namespace {
// One region of /proc/self/smaps.
struct region {
    // end is one past the last byte, so the size is end - start and an adjoining region starts
    // exactly at this end.
    unsigned long long start = 0, end = 0;
    // Four permission characters and the terminating NUL, as in "r-xp"; the fourth is 'p' for
    // private or 's' for shared.
    char perms[5] = {0};
    std::string image;                  // last component of the mapped path
    unsigned long long private_rss = 0;  // bytes resident and private
    unsigned long long shared_rss = 0;   // bytes resident and shared
};

struct map_totals {
    // Starting at 0 makes the space below the first region a gap: a first region at 0x400000 gives
    // a leading gap row of 4M.
    unsigned long long next = 0;  // where the next region is expected
    // vsize leaves out the regions of mode 3, which go into the empty totals instead; rsize is the
    // sum of shared and priv.
    unsigned long long vsize = 0, rsize = 0, shared = 0, priv = 0;
    unsigned long long largest_empty = 0, total_empty = 0, largest_gap = 0, total_gap = 0;
};
}  // namespace

// Linux has no sharing modes: a reserved region without access counts as
// "Empty", a shared mapping as "Shared", a private one with shared resident
// pages as "Copy-on-write", any other private one as "Private".
static unsigned char sharing_mode(const region& r)
{
    // This test must come first, because such a region is also private and would otherwise be
    // reported as mode 2. A "---p" region with resident pages falls through to the tests below.
    if (std::strcmp(r.perms, "---p") == 0 && r.private_rss + r.shared_rss == 0) return 3;
    if (r.perms[3] == 's') return 4;
    return r.shared_rss ? 1 : 2;
}

static void write_region(FILE* out, const region& r, map_totals& t)
{
    // Relies on regions arriving in ascending address order, as smaps lists them. With the last
    // end at 0x5000 and this start at 0x8000, a gap row for 0x5000 of 12K is printed ahead of the
    // region's own row; adjoining regions give none.
    if (r.start > t.next) {
        const unsigned long long gap = r.start - t.next;
        std::fprintf(out, "        0x%08llX      %5u%c               --------\n", t.next, mem_to_number(gap),
                     mem_to_suffix(gap));
        if (gap > t.largest_gap) t.largest_gap = gap;
        t.total_gap += gap;
    }
    const unsigned long long size = r.end - r.start;
    const unsigned char mode = sharing_mode(r);
    // The reference count in brackets is a constant 0; the column is kept only to match the
    // heading that write_map prints.
    std::fprintf(out, "        0x%08llX      %5u%c       %5u%c %5u%c   %20s (% 3d)       %s\n", r.start,
                 mem_to_number(size), mem_to_suffix(size), mem_to_number(r.private_rss),
                 mem_to_suffix(r.private_rss), mem_to_number(r.shared_rss), mem_to_suffix(r.shared_rss),
                 sm_string(mode), 0, r.image.c_str());
    if (mode == 3) {
        if (size > t.largest_empty) t.largest_empty = size;
        t.total_empty += size;
    } else {
        t.vsize += size;
    }
    t.priv += r.private_rss;
    t.shared += r.shared_rss;
    t.rsize += r.private_rss + r.shared_rss;
    // Must come after the gap test above, which still needs the previous region's end.
    t.next = r.end;
}

// A region header line: "start-end perms offset dev inode [path]".
static bool parse_header(const char* line, region& r)
{
    // Zeroed because an anonymous mapping has no path: sscanf then leaves this buffer alone and
    // the image name becomes empty.
    char path[512] = {0};
    unsigned long long offset = 0, inode = 0;
    char dev[32];
    // The widths 4, 31 and 511 each leave room for the NUL in their buffers. A field line such as
    // "Rss: 12 kB" fails at the first hexadecimal number or at the '-', which is how the caller
    // tells the two kinds of line apart.
    int got = std::sscanf(line, "%llx-%llx %4s %llx %31s %llu %511[^\n]", &r.start, &r.end, r.perms, &offset, dev,
                          &inode, path);
    // Six fields are enough, since the path is optional.
    if (got < 6) return false;
    // "/usr/lib/libc.so.6" becomes "libc.so.6"; a name without a slash, such as "[heap]", is kept
    // whole.
    const char* slash = std::strrchr(path, '/');
    r.image = slash ? slash + 1 : path;
    r.private_rss = r.shared_rss = 0;
    return true;
}

// Clean and dirty pages arrive on separate lines and are summed: Private_Clean 4 and Private_Dirty
// 8 make 12288 bytes. Other field lines match no pattern and change nothing.
static void add_field(const char* line, region& r)
{
    unsigned long long kb = 0;
    if (std::sscanf(line, "Private_Clean: %llu", &kb) == 1 || std::sscanf(line, "Private_Dirty: %llu", &kb) == 1)
        r.private_rss += kb * 1024ull;
    else if (std::sscanf(line, "Shared_Clean: %llu", &kb) == 1 || std::sscanf(line, "Shared_Dirty: %llu", &kb) == 1)
        r.shared_rss += kb * 1024ull;
}

static void write_map(FILE* out)
{
    std::fprintf(out, "    I will now print the entire map of virtual memory.\n");
    std::fprintf(out, "        Address           Size    r-private r-shared sharing-mode (ref count)\n");
    map_totals t;
    // When the map cannot be opened, the rows are skipped and the totals below print as 0.
    if (FILE* maps = std::fopen("/proc/self/smaps", "r")) {
        char line[1024];
        // The region being collected. Its header comes before its resident figures, so its row can
        // be written only once the next header or the end of the list is reached.
        region r;
        bool have = false;
        while (std::fgets(line, sizeof line, maps)) {
            // A scratch region, because parse_header may overwrite start even on a line it
            // rejects; parsing straight into r would damage the region being collected.
            region next;
            if (parse_header(line, next)) {
                // The page the kernel maps at the top ([vsyscall]) is not ours.
                if (next.start >= user_space_end) break;
                if (have) write_region(out, r, t);
                r = next;
                have = true;
            } else if (have) {
                add_field(line, r);
            }
        }
        // The last region has no header after it to trigger its row. This also covers leaving the
        // loop at the kernel's page, when r is still waiting.
        if (have) write_region(out, r, t);
        std::fclose(maps);
    }
    size_line(out, "    Total vsize:     %5u%c      This is the total non-empty virtual address space used by Skyrova.\n", t.vsize);
    size_line(out, "    Total rsize:     %5u%c      This is the total amount of real memory used by Skyrova (shared and exclusive).\n", t.rsize);
    size_line(out, "    Shared rsize:    %5u%c      This is the total amonut of real memory used by Skyrova that is shared with other processes.\n", t.shared);
    size_line(out, "    Private rsize:   %5u%c      This is the total amount of real memory used by Skyrova exclusively (private).\n", t.priv);
    size_line(out, "    Largest free:    %5u%c      This is the largest empty region in Skyrova's address space.\n", t.largest_empty);
    size_line(out, "    Total free:      %5u%c      This is the size of all empty regions in Skyrova's address space.\n", t.total_empty);
    size_line(out, "    Largest gap:     %5u%c      This is the size of the largest unused gap in Skyrova's address space.\n", t.largest_gap);
    size_line(out, "    Total gap:       %5u%c      This is the size of all of the gaps in Skyrova's address space - that is, total unused address space.\n", t.total_gap);
}

// [SECTION] allocator statistics
static void write_allocator_info(FILE* out)
{
    // The struct keyword is needed: glibc also has a function called mallinfo2, and its name hides
    // the type's.
    const struct mallinfo2 mi = nedmallinfo();
    // Reserved from any source: the main arena and the mapped chunks.
    const unsigned long long reserved = mi.arena + mi.hblkhd;
    const unsigned long long free_space = mi.fordblks;
    std::fprintf(out, "NED-MALLOC INFO:\n");
    std::fprintf(out, "    This version of Skyrova is using the NED allocator.\n");
    size_line(out, "    Arena:             %5u%c     This is the space NED is using that was not created using mmap.\n", mi.arena);
    // The count is wider than unsigned int in mallinfo2, so it is converted to the type %5u
    // expects.
    std::fprintf(out, "    Free Chunks:       %5u       \n", unsigned(mi.ordblks));
    size_line(out, "    Mapped Space:      %5u%c     This is the space NED has allocated for use via mmap.\n", mi.hblkhd);
    size_line(out, "    Max Alloc Space:   %5u%c     This is the most space NED ever had reserved from any source.\n", mi.usmblks);
    size_line(out, "    Total Alloc Space: %5u%c     This is the current space NED has reserved now from any source.\n", reserved);
    size_line(out, "    Total Free Space:  %5u%c     This is how much free space NED has in its reserves.\n", free_space);
    // Clamped: free space can exceed the reserve in the allocator's counts.
    size_line(out, "    Total Used Space:  %5u%c     This is how much space Skyrova has allocated fmor NED.\n",
              reserved > free_space ? reserved - free_space : 0);
    size_line(out, "    Releasable Space:  %5u%c     This is how much space NED could give back to the OS if desired.\n", mi.keepcost);
}

// [SECTION] report
void dump_mem_stats(const char* reason, std::ostream& log, const std::string& folder)
{
    // exchange hands back 1 to the first call and 0 to later ones, so one report of the run opens
    // the file with "w" and the rest with "a".
    static std::atomic<int> first_dump{1};
    // reason must not be null: it is streamed here and printed with %s below. This line is logged
    // before the file is opened, so it appears whether or not that succeeds.
    log << "OK check MemoryLog.txt! I just sent him a dump from " << reason << "\n";
    const bool first = first_dump.exchange(0) != 0;
    // Joined without a separator, so folder must carry its own trailing '/'; an empty folder means
    // the working directory.
    const std::string path = folder + "MemoryLog.txt";
    FILE* file = std::fopen(path.c_str(), first ? "w" : "a");
    // If the file cannot be opened, the whole report goes to standard output.
    FILE* out = file ? file : stdout;
    std::fprintf(out, "dump_mem_stats: %s\n", reason);
    write_system_info(out);
    write_map(out);
    write_allocator_info(out);
    // Only a file opened here is closed; standard output belongs to the whole process and is
    // merely flushed.
    if (file) std::fclose(file);
    else std::fflush(stdout);
}
