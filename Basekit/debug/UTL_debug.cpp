// UTL_debug: crash handler and memory-inspection helpers.
// NOTE: everything the handler reaches (sections "signal-safe output",
// "memory map", "symbols", "stack", "handler") uses only async-signal-safe
// calls: open, fstat, read, write, close, and dladdr/backtrace, whose
// library is loaded by UTL_debug_init before any crash.
#include "UTL_debug.h"

#include <dlfcn.h>
#include <execinfo.h>
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <ucontext.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>

#include "bk_alert.h"

// [SECTION] globals
// Puts the log's pending lines on disk and answers the descriptor the log
// is written through (-1: the run keeps no log). Optional: a program
// without a log has none. (Reading it is an atomic load, safe in the
// handler.)
static MACIBM_hook<int (*)()> g_log_for_note("the log's descriptor for the crash note", MACIBM_hook_optional);
static const size_t alt_stack_bytes = 128 * 1024;  // room for the report on a full stack
alignas(16) static char g_main_alt_stack[alt_stack_bytes];

// [SECTION] signal-safe output
// A small formatter over a fixed buffer that writes to a descriptor.
namespace {
struct sig_out {
    int    fd;
    char   buf[512];
    size_t n = 0;

    explicit sig_out(int f) : fd(f) {}
    ~sig_out() { flush(); }
    void flush()
    {
        size_t done = 0;
        while (done < n) {
            ssize_t w = write(fd, buf + done, n - done);
            if (w <= 0) break;
            done += size_t(w);
        }
        n = 0;
    }
    void ch(char c)
    {
        if (n == sizeof buf) flush();
        buf[n++] = c;
    }
    void str(const char* s)
    {
        while (s && *s) ch(*s++);
    }
    void udec(unsigned long long v)
    {
        char t[24];
        int k = 0;
        do { t[k++] = char('0' + v % 10); v /= 10; } while (v);
        while (k) ch(t[--k]);
    }
    void dec(long long v)
    {
        if (v < 0) { ch('-'); udec(0ull - (unsigned long long)v); }
        else udec((unsigned long long)v);
    }
    // "0x" and at least min_digits hex digits; 64-bit values printed whole.
    void hex(unsigned long long v, int min_digits = 8)
    {
        char t[20];
        int k = 0;
        do { t[k++] = "0123456789abcdef"[v & 15]; v >>= 4; } while (v);
        str("0x");
        for (int i = k; i < min_digits; ++i) ch('0');
        while (k) ch(t[--k]);
    }
};
}  // namespace

static const char* last_component(const char* path)
{
    const char* last = path;
    for (const char* p = path; *p; ++p)
        if (*p == '/' || *p == '\\') last = p + 1;
    return last;
}

static void copy_text(char* dst, const char* src, size_t cap)
{
    size_t i = 0;
    for (; src && src[i] && i + 1 < cap; ++i) dst[i] = src[i];
    dst[i] = 0;
}

// [SECTION] memory map
namespace {
// Reads /proc/self/maps line by line without allocating.
struct maps_reader {
    int     fd;
    char    buf[4096];
    ssize_t len = 0, pos = 0;

    maps_reader() : fd(open("/proc/self/maps", O_RDONLY | O_CLOEXEC)) {}
    ~maps_reader() { if (fd >= 0) close(fd); }
    int get()
    {
        if (pos == len) {
            len = fd >= 0 ? read(fd, buf, sizeof buf) : -1;
            pos = 0;
            if (len <= 0) return -1;
        }
        return (unsigned char)buf[pos++];
    }
    // The first cap - 1 characters of the next line; false at the end.
    bool line(char* out, size_t cap)
    {
        size_t k = 0;
        int c = get();
        if (c < 0) return false;
        for (; c >= 0 && c != '\n'; c = get())
            if (k + 1 < cap) out[k++] = char(c);
        out[k] = 0;
        return true;
    }
};
}  // namespace

static const char* parse_hex(const char* p, uintptr_t* v)
{
    *v = 0;
    for (;; ++p) {
        char c = *p;
        if (c >= '0' && c <= '9') *v = *v * 16 + uintptr_t(c - '0');
        else if (c >= 'a' && c <= 'f') *v = *v * 16 + uintptr_t(c - 'a' + 10);
        else return p;
    }
}

int UTL_valid_memory(const void* start, size_t size, int need_read, int need_write)
{
    uintptr_t a = uintptr_t(start);
    uintptr_t end = a + size;
    if (end <= a) return 1;
    maps_reader maps;
    char text[128];
    while (maps.line(text, sizeof text)) {
        uintptr_t lo, hi;
        const char* p = parse_hex(text, &lo);
        if (*p != '-') return 0;
        p = parse_hex(p + 1, &hi);
        if (*p != ' ') return 0;
        if (hi <= a) continue;
        if (lo > a) return 0;  // a gap
        if ((need_read && p[1] != 'r') || (need_write && p[2] != 'w')) return 0;
        a = hi;
        if (a >= end) return 1;
    }
    return 0;
}

// [SECTION] symbols
void UTL_get_debug_symbol(void* address, symbol_info* info)
{
    info->image[0] = info->symbol[0] = info->source_file[0] = 0;
    info->image_base = info->symbol_addr = 0;
    info->source_line = -1;
    Dl_info dl;
    if (!address || dladdr(address, &dl) == 0) return;
    copy_text(info->image, dl.dli_fname, sizeof info->image);
    info->image_base = uintptr_t(dl.dli_fbase);
    copy_text(info->symbol, dl.dli_sname, sizeof info->symbol);
    info->symbol_addr = uintptr_t(dl.dli_saddr);
}

void print_symbol(int fd, void* address)
{
    symbol_info info;
    UTL_get_debug_symbol(address, &info);
    const uintptr_t a = uintptr_t(address);
    sig_out out(fd);
    if (info.symbol_addr == 0) {
        out.hex(a);
    } else {
        if (info.symbol[0]) out.str(info.symbol);
        else out.hex(info.symbol_addr);
        out.str(" + ");
        out.dec((long long)(a - info.symbol_addr));
    }
    if (info.source_file[0]) {
        out.str(" (");
        out.str(last_component(info.source_file));
        out.ch(':');
        out.dec(info.source_line);
        out.ch(')');
    }
    if (info.image_base == 0) {
        out.str(" (?\?\?)\n");
        return;
    }
    out.str(" (");
    if (info.image[0]) out.str(last_component(info.image));
    else out.hex(info.image_base);
    out.str(" + ");
    out.dec((long long)(a - info.image_base));
    out.str(")\n");
}

// [SECTION] stack
static void write_line_number(int fd, int n)
{
    sig_out out(fd);
    out.str("  ");
    out.dec(n);
    out.str(") ");
}

void UTL_dump_stack(int fd, stack_frame* frame, void* pc)
{
    int n = 0;
    if (pc) {
        write_line_number(fd, 0);
        print_symbol(fd, pc);
        n = 1;
    }
    stack_frame* f = frame ? frame : static_cast<stack_frame*>(__builtin_frame_address(0));
    while (f) {
        if (!UTL_valid_memory(f, sizeof(stack_frame), 1, 1)) break;
        if (n > 99) break;
        if (uintptr_t(f->prev) <= uintptr_t(f)) break;  // the chain must rise strictly
        write_line_number(fd, n);
        print_symbol(fd, f->ret_addr);
        f = f->prev;
        ++n;
    }
}

// The unwinder's listing from the faulting address on; false when it does
// not reach that address (the frame-pointer chain serves then).
static bool dump_unwound_stack(int fd, void* pc)
{
    void* frames[128];
    int count = backtrace(frames, 128);
    int first = 0;
    while (first < count && frames[first] != pc) ++first;
    if (first == count) return false;
    for (int n = 0; first + n < count && n < 100; ++n) {
        write_line_number(fd, n);
        print_symbol(fd, frames[first + n]);
    }
    return true;
}

// [SECTION] handler
void UTL_write_crash_report(int fd, int sig, const siginfo_t* info, void* context)
{
    {
        sig_out out(fd);
        const char* name = sig >= 0 && sig <= 31 ? sigabbrev_np(sig) : nullptr;
        if (name) {
            out.str(name);
            out.str(" (");
            out.str(sigdescr_np(sig));
            out.str(")\n");
        } else {
            out.str("An unknown signal ");
            out.dec(sig);
            out.str(" has been caught.\n");
        }
        out.str("Sig no: ");
        out.dec(info ? info->si_signo : sig);
        out.str(", sig err: ");
        out.dec(info ? info->si_errno : 0);
        out.str(", sig code: ");
        out.dec(info ? info->si_code : 0);
        out.str(", status: ");
        out.dec(info ? info->si_status : 0);
        out.str("\nAddy: ");
        out.hex(info ? uintptr_t(info->si_addr) : 0);
        out.ch('\n');
    }
    if (!context) return;
    const ucontext_t* uc = static_cast<const ucontext_t*>(context);
    void* pc = reinterpret_cast<void*>(uc->uc_mcontext.gregs[REG_RIP]);
    stack_frame* fp = reinterpret_cast<stack_frame*>(uc->uc_mcontext.gregs[REG_RBP]);
    if (!dump_unwound_stack(fd, pc)) UTL_dump_stack(fd, fp, pc);
}

// crash_log.txt in the working directory, opened for appending by the rule
// of the log: never through a link (O_NOFOLLOW; the name has one
// component), and only a plain file with no other name, so nothing outside
// the folder is written. A FIFO is not waited on (O_NONBLOCK) nor a
// terminal taken (O_NOCTTY). -1, with the reason on standard error, when
// it is refused or cannot be opened: the report then goes there.
static int open_crash_log()
{
    const int fd = open("crash_log.txt", O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY,
                        0644);
    const int open_error = errno;
    struct stat st;
    if (fd >= 0 && fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink == 1) return fd;
    sig_out err(2);
    if (fd >= 0) {
        close(fd);
        err.str("crash_log.txt is not a plain file of this folder's own (another kind of file, or a second name of a "
                "file elsewhere): it is not written. The crash report follows.\n");
    } else if (open_error == ELOOP) {
        err.str("crash_log.txt is a link: it is not written through. The crash report follows.\n");
    } else {
        err.str("crash_log.txt cannot be opened (errno ");
        err.dec(open_error);
        err.str("): the crash report follows.\n");
    }
    return -1;
}

void fatal_signal_handler(int sig, siginfo_t* info, void* context)
{
    const int fd = open_crash_log();
    UTL_write_crash_report(fd >= 0 ? fd : 2, sig, info, context);
    if (fd >= 0) close(fd);

    // The note goes to the log through the log's own descriptor, the file
    // start-up checked; with no log (refused, or none opened) there is none.
    static const char note[] = "This application has crashed.  Please send the file crash_log.txt to Corvane.\n";
    int (*log_for_note)() = g_log_for_note.get();
    const int log = log_for_note ? log_for_note() : -1;
    if (log >= 0) {
        ssize_t ignored = write(log, note, sizeof note - 1);
        (void)ignored;
    }
    abort();
}

// [SECTION] installation
static void use_alt_stack(void* base, size_t bytes)
{
    stack_t ss;
    ss.ss_sp = base;
    ss.ss_size = bytes;
    ss.ss_flags = 0;
    sigaltstack(&ss, nullptr);
}

namespace {
// One thread's alternate stack, given back when the thread ends.
struct thread_alt_stack {
    void* base = nullptr;
    ~thread_alt_stack()
    {
        if (!base) return;
        stack_t off;
        off.ss_sp = nullptr;
        off.ss_size = 0;
        off.ss_flags = SS_DISABLE;
        sigaltstack(&off, nullptr);
        free(base);
    }
};
}  // namespace

void UTL_debug_thread_init()
{
    static thread_local thread_alt_stack stack;
    if (stack.base) return;
    stack.base = malloc(alt_stack_bytes);
    if (stack.base) use_alt_stack(stack.base, alt_stack_bytes);
}

void UTL_debug_set_log_for_note(int (*log_for_note)()) { g_log_for_note.set(log_for_note); }

void UTL_debug_init()
{
    signal(SIGPIPE, SIG_IGN);
    // A file-size limit then fails a write with EFBIG, as a full disk fails
    // it with ENOSPC, instead of ending the program.
    signal(SIGXFSZ, SIG_IGN);
    use_alt_stack(g_main_alt_stack, alt_stack_bytes);
    // Load the unwinder now: its first use allocates, which a handler must not.
    void* warm[4];
    backtrace(warm, 4);

    static const int handled[] = {SIGILL, SIGFPE, SIGBUS, SIGSEGV, SIGTRAP, SIGSYS};
    for (int sig : handled) {
        struct sigaction sa;
        memset(&sa, 0, sizeof sa);
        sigemptyset(&sa.sa_mask);
        sa.sa_sigaction = fatal_signal_handler;
        sa.sa_flags = SA_SIGINFO | SA_ONSTACK;
        if (sigaction(sig, &sa, nullptr) != 0) printf("Failed to installed signal: %d\n", errno);
    }
}

// [SECTION] hex listing
void dump_hex(FILE* out, const void* data, int len)
{
    const unsigned char* p = static_cast<const unsigned char*>(data);
    for (int row = 0; row < len; row += 16) {
        fputc(' ', out);
        for (int i = 0; i < 16; ++i) {
            if (i > 0 && i % 4 == 0) fputc(' ', out);
            if (row + i < len) fprintf(out, "%02X", p[row + i]);
            else fputs("  ", out);
        }
        fputs("     ", out);
        for (int i = 0; i < 16; ++i) {
            if (i > 0 && i % 4 == 0) fputc(' ', out);
            int c = row + i < len ? p[row + i] : ' ';
            fputc(row + i >= len ? ' ' : (isprint(c) ? c : '.'), out);
        }
        fputc('\n', out);
    }
}
