// UTL_debug: the crash handler. When the program dies of a fatal signal it
// appends a report to "crash_log.txt" in the working directory (the signal,
// its details and a symbolised stack of the faulting thread), asks the user
// through the log to send it, and aborts. crash_log.txt is never written
// through a link nor into anything but a plain file with no other name
// (the log's rule): the report then goes to standard error, after a line
// saying why. The note to the log goes through the log's own descriptor,
// which the log's owner hands over; no log, no note. Also two memory-inspection
// helpers, UTL_valid_memory and dump_hex.
// Depends on: sigaction on an alternate signal stack (so a stack overflow
// still leaves a report), backtrace and dladdr (symbols need -rdynamic),
// /proc/self/maps for memory checks.
// Does not: read debugging information for source lines (source_file stays
// empty); demangle names (that would allocate inside the handler).
// Threads: UTL_debug_init on the main thread first thing at start-up;
// UTL_debug_thread_init on each new thread. The handler runs on the faulting
// thread and uses only async-signal-safe calls.
#pragma once

#include <signal.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>

// What is known about one code address.
struct symbol_info {
    char      image[1024];        // file path of the image holding the address; empty when unknown
    uintptr_t image_base;         // load address of that image; 0 when unknown
    char      symbol[1024];       // nearest exported symbol; empty when unknown
    uintptr_t symbol_addr;        // start of that symbol; 0 when unknown
    char      source_file[1024];  // source file of the address; empty (no line tables read)
    int       source_line;        // source line; -1 when unknown
};

// One saved frame of the frame-pointer chain (x86-64: 16 bytes).
struct stack_frame {
    stack_frame* prev;      // the caller's frame
    void*        ret_addr;  // return address into the caller
};

// Installs the handlers (SIGILL, SIGFPE, SIGBUS, SIGSEGV, SIGTRAP, SIGSYS)
// on an alternate stack and ignores SIGPIPE.
void UTL_debug_init();
// Gives the calling thread its own alternate signal stack, released when
// the thread ends.
void UTL_debug_thread_init();
// The way to the log for the handler's last line to the user: the owner of
// the log puts its pending lines on disk and answers the descriptor the
// log is written through, -1 when the run keeps no log (refused, or none
// opened); the handler then writes no note. It runs inside the handler, so
// it must write with plain system calls and take no lock. An optional hook
// (the shell installs it with the others); null: no log, no note.
void UTL_debug_set_log_for_note(int (*log_for_note)());

// The handler: writes the report, then aborts.
void fatal_signal_handler(int sig, siginfo_t* info, void* context);
// The report body written to fd: signal line, details, fault address and
// stack. context is the handler's machine context (may be null: no stack).
void UTL_write_crash_report(int fd, int sig, const siginfo_t* info, void* context);

// Lists the stack from frame (null: the caller's own) to fd, line 0 being pc
// when pc is not null; at most 100 lines.
void UTL_dump_stack(int fd, stack_frame* frame, void* pc);
// One line describing a code address: symbol + offset, image + offset.
void print_symbol(int fd, void* address);
// Fills info for a code address (dladdr).
void UTL_get_debug_symbol(void* address, symbol_info* info);

// 1 when every byte of [start, start + size) is mapped with the asked-for
// protections (an empty range is valid), else 0. Async-signal-safe.
int UTL_valid_memory(const void* start, size_t size, int need_read, int need_write);
// A hex and character listing of len bytes, 16 per line.
void dump_hex(FILE* out, const void* data, int len);
