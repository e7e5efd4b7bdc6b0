// bk_thread: the thread layer. It records which thread is the main one, owns
// the two alert queues (warnings, fatal alerts) through which other threads'
// alerts reach the main thread, starts threads (optionally with a GL context
// shared with the main one), turns an exception escaping a thread into a
// fatal alert record, and keeps a pool of worker threads, one per processor,
// that run queued asynchronous calls.
// Depends on: UTL_thread (threads, locks, queues), UTL_exce (the record), the
// alert channel, the log jer. The shell supplies GL context creation through
// THREAD_set_gl_hooks (optional hooks); without them every thread runs
// without GL.
// Does not: show alerts (the alert channel does, on the main thread) or run
// the application's shutdown.
// Threads: THREAD_init, THREAD_make_workers, THREAD_shutdown and the drain
// THREAD_check_exception belong to the main thread (the drain and the
// shutdown return at once elsewhere); the rest may be called from any thread.
#pragma once

#include <pthread.h>

#include <cstdint>
#include <string>

#include "UTL_thread.h"

class exce_class;
struct plat_gl_context;

// [SECTION] the layer
// Starts the layer: the calling thread becomes the main thread.
void THREAD_init();
// 1 from the end of THREAD_init until THREAD_shutdown; before that every
// thread counts as the main one.
int THREAD_is_inited();
// 1 on the thread that ran THREAD_init (or on any thread before it).
int THREAD_is_main_thread();
// One worker per processor; logs "CPU count        : N". With want_gl each
// worker has a GL context shared with the main one (when the shell grants
// threaded GL); without, the workers start at once and run without GL.
void THREAD_make_workers(int want_gl = 1);
// The workers running (0 before THREAD_make_workers and after the
// shutdown): a call queued without workers would never run. Main thread.
int THREAD_worker_count();
// Stops and joins the workers, discards queued alert records, tears the
// layer down and logs "Clean exit from threads.".
void THREAD_shutdown();

// [SECTION] threads
// Starts fn(arg) on a new thread and returns once the thread has started
// (and made its shared GL context current when one was granted). The
// handles are filled as by UTL_thread_create. An exception escaping fn
// becomes a fatal alert record for the main thread.
void THREAD_create(UTL_thread_fn fn, void* arg, pthread_t* thread, pthread_t* id, pthread_t* join, int want_gl);

// The entry of every thread THREAD_create starts (its start record as arg).
void* THREAD_launch(void* start);
// The worker loop: runs queued calls until it reads the stop value.
void* ztaskproc(void* unused);

// How the shell gives threads a GL context shared with the main one. Every
// member may be null; with no threaded GL, threads run without GL.
struct THREAD_gl_hooks {
    // Non-zero when worker threads may have shared contexts.
    int (*threaded_avail)() = nullptr;
    // Called on the creating thread: a new context sharing objects with the
    // main one (the main context current again afterwards), or null.
    plat_gl_context* (*make_context_loader)() = nullptr;
    // Called on the new thread: makes the context current; 0 on failure.
    int (*set_context_loader)(plat_gl_context* ctx) = nullptr;
};
void THREAD_set_gl_hooks(const THREAD_gl_hooks& hooks);

// [SECTION] asynchronous calls
struct THREAD_call;
// Queues fn(arg) for the workers.
THREAD_call* THREAD_run_async(UTL_thread_fn fn, void* arg);
// 1 once the call has run (reported once), waiting up to ms (0 polls, -1
// waits); else 0.
int THREAD_is_done(THREAD_call* call, int ms);
// The call's result; the record is recycled. Fatal alert when the call's
// completion was not seen by THREAD_is_done.
void* THREAD_cleanup(THREAD_call* call);
// The cookie after last: 4 more, wrapping as unsigned 32-bit, never 0.
uint32_t THREAD_next_cookie(uint32_t last);

// [SECTION] alert records
// Queues a copy of the record for the main thread: type 1 as a warning,
// type 2 as fatal; other types are dropped. A fatal record sent off the
// main thread ends the calling thread, which must be one started with
// THREAD_create or UTL_thread_create (its stack is unwound). With the layer
// off, the record is raised on the calling thread instead.
void THREAD_send_exception(const exce_class& e);
// Queues a copy like THREAD_send_exception without ending the caller.
void THREAD_post_exception(const exce_class& e);
// The thread layer's side of the alert channel and of exce_class::Report,
// which lie below it; the shell installs them at start-up. The forward
// passes an alert raised off the main thread to it (a fatal one ends the
// raising thread): false on the main thread or with the layer off.
bool THREAD_forward_alert(const std::string lines[4], int type, const char* file, int line);
struct UTL_exce_passage;
const UTL_exce_passage* THREAD_exce_passage();
// Main thread: reports and deletes queued records, fatal ones first, the
// warnings too when with_warnings is non-zero. Elsewhere returns at once and
// the records wait for the main thread.
void THREAD_check_exception(int with_warnings);
