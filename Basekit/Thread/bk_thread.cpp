// bk_thread: the thread layer: main thread, alert queues, thread start,
// worker pool and asynchronous calls.
#include "bk_thread.h"

#include <cxxabi.h>

#include <atomic>
#include <exception>
#include <memory>
#include <vector>

#include "UTL_debug.h"
#include "UTL_exce.h"
#include "bk_alert.h"
#include "bk_globals.h"

// [SECTION] types
struct THREAD_call {
    THREAD_call*       link = nullptr;     // next record on the free list
    UTL_message_queue* done = nullptr;     // receives the cookie once the call has run
    pthread_mutex_t    mutex;              // guards result and collected
    UTL_thread_fn      fn = nullptr;       // the function to run
    void*              arg = nullptr;      // its argument
    void*              result = nullptr;   // its return value; null until it has run
    int                collected = 0;      // 1 once THREAD_is_done has seen the completion
    uint32_t           cookie = 0;         // non-zero token posted to done
};

// What THREAD_create hands the new thread; lives on the creator's stack
// until the new thread has written its start signal.
struct start_record {
    UTL_thread_fn      fn;
    void*              arg;
    UTL_message_queue* start;       // the start signal
    int                shared;      // a shared GL context was made for the thread
    plat_gl_context*   context;     // that context
    int                gl_refused;  // set by the new thread: the context could not be made current
};

// The all-ones pointer: tells a worker to end.
static void* const stop_value = reinterpret_cast<void*>(~uintptr_t(0));

// [SECTION] globals
static std::atomic<int>   threads_inited{0};
static pthread_t          main_thread;
static UTL_message_queue* warn_exce = nullptr;  // type-1 records for the main thread
static UTL_message_queue* quit_exce = nullptr;  // type-2 records for the main thread
// Guards the two queue pointers, so that a record sent while the layer shuts
// down either lands in a queue or is raised on its own thread.
static pthread_mutex_t    exce_queues_lock = PTHREAD_MUTEX_INITIALIZER;
static UTL_message_queue* call_queue = nullptr;
static THREAD_call*       free_calls = nullptr;
static pthread_mutex_t    free_calls_lock;   // guards free_calls and next_cookie
static uint32_t           next_cookie = 0;   // last cookie handed out
static std::vector<pthread_t> worker_threads, worker_threads_id, worker_threads_join;
// The shell's GL contexts for threads: optional hooks, a program without
// threaded GL leaves them out and its threads run without GL.
static MACIBM_hook<int (*)()> gl_threaded_avail("threaded GL available", MACIBM_hook_optional);
static MACIBM_hook<plat_gl_context* (*)()> gl_make_context("shared GL context for a thread", MACIBM_hook_optional);
static MACIBM_hook<int (*)(plat_gl_context*)> gl_set_context("GL context made current on a thread",
                                                              MACIBM_hook_optional);

// [SECTION] the layer
void THREAD_init()
{
    main_thread = pthread_self();
    UTL_message_queue* warn = nullptr;
    UTL_message_queue* quit = nullptr;
    UTL_message_queue_create(&warn);
    UTL_message_queue_create(&quit);
    pthread_mutex_lock(&exce_queues_lock);
    warn_exce = warn;
    quit_exce = quit;
    pthread_mutex_unlock(&exce_queues_lock);
    UTL_critical_section_create(&free_calls_lock);
    UTL_message_queue_create(&call_queue);
    free_calls = nullptr;
    next_cookie = 0;
    threads_inited = 1;
}

int THREAD_is_inited() { return threads_inited.load(); }

int THREAD_is_main_thread()
{
    if (!threads_inited.load()) return 1;
    return pthread_equal(pthread_self(), main_thread) ? 1 : 0;
}

static bool on_main_thread() { return threads_inited.load() && pthread_equal(pthread_self(), main_thread); }

void THREAD_set_gl_hooks(const THREAD_gl_hooks& hooks)
{
    gl_threaded_avail.set(hooks.threaded_avail);
    gl_make_context.set(hooks.make_context_loader);
    gl_set_context.set(hooks.set_context_loader);
}

int THREAD_worker_count() { return int(worker_threads.size()); }

void THREAD_make_workers(int want_gl)
{
    int n = UTL_count_processors();
    jer << "CPU count        : " << n << "\n";
    for (int i = 0; i < n; ++i) {
        pthread_t thread, id, join;
        THREAD_create(ztaskproc, nullptr, &thread, &id, &join, want_gl);
        worker_threads.push_back(thread);
        worker_threads_id.push_back(id);
        worker_threads_join.push_back(join);
    }
}

static void free_call_records()
{
    while (free_calls) {
        THREAD_call* c = free_calls;
        free_calls = c->link;
        UTL_message_queue_destroy(c->done);
        UTL_critical_section_destroy(&c->mutex);
        delete c;
    }
}

// Records still queued at shutdown are discarded, not reported.
static void discard_records(UTL_message_queue* q)
{
    while (void* m = UTL_message_queue_read(q, 0)) delete static_cast<exce_class*>(m);
    UTL_message_queue_destroy(q);
}

void THREAD_shutdown()
{
    // The shutdown belongs to the main thread; a worker would wait for itself.
    if (!on_main_thread()) return;
    for (size_t i = 0; i < worker_threads.size(); ++i) UTL_message_queue_write(call_queue, stop_value);
    for (size_t i = 0; i < worker_threads.size(); ++i) UTL_thread_join(&worker_threads[i], &worker_threads_join[i]);
    worker_threads.clear();
    worker_threads_id.clear();
    worker_threads_join.clear();
    UTL_critical_section_destroy(&free_calls_lock);
    UTL_message_queue_destroy(call_queue);
    call_queue = nullptr;
    free_call_records();

    // Mark the layer off first, then take the queues away, then destroy them.
    pthread_mutex_lock(&exce_queues_lock);
    threads_inited = 0;
    UTL_message_queue* warn = warn_exce;
    UTL_message_queue* quit = quit_exce;
    warn_exce = quit_exce = nullptr;
    pthread_mutex_unlock(&exce_queues_lock);
    discard_records(warn);
    discard_records(quit);
    jer << "Clean exit from threads.\n";
}

// [SECTION] threads
// Runs fn(arg). True with its result; false with a fatal record when an
// exception escaped it.
// NOTE: glibc's forced unwind (thread exit, cancellation) reaches the typed
// handler with no object behind the reference, which the undefined-behaviour
// sanitizer would stop on; the handler only rethrows it.
__attribute__((no_sanitize("undefined"))) static bool run_guarded(UTL_thread_fn fn, void* arg, void** result,
                                                                  exce_class* record)
{
    try {
        *result = fn(arg);
        return true;
    } catch (abi::__forced_unwind&) {
        throw;  // thread exit or cancellation: glibc must finish its unwind
    } catch (exce_class& e) {
        *record = e;
        record->MakeFatal();
    } catch (std::exception& e) {
        *record = exce_class("Caught an unhandled C++ exception", e.what(), "", "", __FILE__, __LINE__, 2);
    } catch (...) {
        *record = exce_class("Caught an unhandled unknown exception", "", "", "", __FILE__, __LINE__, 2);
    }
    return false;
}

void* THREAD_launch(void* p)
{
    start_record* s = static_cast<start_record*>(p);
    UTL_debug_thread_init();
    if (s->shared) {
        const auto set_context = gl_set_context.get();
        if (!(set_context && set_context(s->context))) s->gl_refused = 1;
    }
    UTL_thread_fn fn = s->fn;
    void* arg = s->arg;
    UTL_message_queue_write(s->start, nullptr);  // s may go away from here on

    exce_class record;
    void* result = nullptr;
    if (run_guarded(fn, arg, &result, &record)) return result;
    // Sent outside the handlers: a fatal record ends this thread by unwinding
    // it, which must not start inside a catch block.
    THREAD_send_exception(record);
    return nullptr;
}

void THREAD_create(UTL_thread_fn fn, void* arg, pthread_t* thread, pthread_t* id, pthread_t* join, int want_gl)
{
    start_record s = {fn, arg, nullptr, 0, nullptr, 0};
    const auto threaded_avail = gl_threaded_avail.get();
    if (want_gl && threaded_avail && threaded_avail()) {
        const auto make_context = gl_make_context.get();
        s.context = make_context ? make_context() : nullptr;
        s.shared = s.context != nullptr;
        if (!s.shared) jer << "Thread starts without GL: no shared GL context could be made.\n";
    }
    UTL_message_queue_create(&s.start);
    UTL_thread_create(THREAD_launch, &s, thread, id, join);
    UTL_message_queue_read(s.start, -1);
    UTL_message_queue_destroy(s.start);
    if (s.gl_refused) jer << "Thread runs without GL: its shared GL context could not be made current.\n";
}

void* ztaskproc(void*)
{
    for (;;) {
        void* m = UTL_message_queue_read(call_queue, -1);
        if (m == stop_value) return nullptr;
        THREAD_call* c = static_cast<THREAD_call*>(m);
        void* r = c->fn(c->arg);
        UTL_critical_section_lock(&c->mutex);
        c->result = r;
        UTL_critical_section_unlock(&c->mutex);
        UTL_message_queue_write(c->done, reinterpret_cast<void*>(uintptr_t(c->cookie)));
    }
}

// [SECTION] asynchronous calls
uint32_t THREAD_next_cookie(uint32_t last)
{
    uint32_t next = last + 4u;
    return next == 0 ? 4u : next;
}

THREAD_call* THREAD_run_async(UTL_thread_fn fn, void* arg)
{
    UTL_critical_section_lock(&free_calls_lock);
    next_cookie = THREAD_next_cookie(next_cookie);
    uint32_t cookie = next_cookie;
    THREAD_call* c = free_calls;
    if (c) free_calls = c->link;
    UTL_critical_section_unlock(&free_calls_lock);

    if (!c) {
        c = new THREAD_call;
        UTL_message_queue_create(&c->done);
        UTL_critical_section_create(&c->mutex);
    }
    c->link = nullptr;
    c->fn = fn;
    c->arg = arg;
    c->result = nullptr;
    c->collected = 0;
    c->cookie = cookie;
    UTL_message_queue_write(call_queue, c);
    return c;
}

int THREAD_is_done(THREAD_call* call, int ms)
{
    THREAD_check_exception(0);
    void* m = UTL_message_queue_read(call->done, ms);
    THREAD_check_exception(0);
    if (!m) return 0;
    UTL_critical_section_lock(&call->mutex);
    call->collected = 1;
    UTL_critical_section_unlock(&call->mutex);
    return 1;
}

void* THREAD_cleanup(THREAD_call* call)
{
    THREAD_check_exception(0);
    UTL_critical_section_lock(&call->mutex);
    int collected = call->collected;
    void* result = call->result;
    UTL_critical_section_unlock(&call->mutex);
    if (!collected) MACIBM_ALERT(0, "Thread cleanup called on not-done call.", "", "", "", t_exit);

    UTL_critical_section_lock(&free_calls_lock);
    call->link = free_calls;
    free_calls = call;
    UTL_critical_section_unlock(&free_calls_lock);
    return result;
}

// [SECTION] alert records
// Queues a copy; false when the layer is off (no queue to take it).
static bool queue_record(const exce_class& e)
{
    pthread_mutex_lock(&exce_queues_lock);
    UTL_message_queue* q = e.type == 1 ? warn_exce : quit_exce;
    if (q) UTL_message_queue_write(q, new exce_class(e));
    pthread_mutex_unlock(&exce_queues_lock);
    return q != nullptr;
}

void THREAD_post_exception(const exce_class& e)
{
    if (e.type != 1 && e.type != 2) return;
    // With the layer off every thread counts as the main one: show it here.
    if (!queue_record(e)) exce_class(e).Report();
}

void THREAD_send_exception(const exce_class& e)
{
    if (e.type != 1 && e.type != 2) return;
    if (!queue_record(e)) {
        exce_class(e).Report();
        return;
    }
    if (e.type == 2 && !THREAD_is_main_thread()) UTL_thread_exit(nullptr);
}

static bool off_main_thread() { return THREAD_is_inited() && !THREAD_is_main_thread(); }

bool THREAD_forward_alert(const std::string lines[4], int type, const char* file, int line)
{
    if (!off_main_thread()) return false;
    THREAD_send_exception(exce_class(lines[0], lines[1], lines[2], lines[3], file, line, type));
    return true;
}

const UTL_exce_passage* THREAD_exce_passage()
{
    static const UTL_exce_passage passage = {off_main_thread, THREAD_post_exception};
    return &passage;
}

// Reports and deletes each record of one queue, oldest first. Stops when the
// layer goes off meanwhile, so a destroyed queue is never read.
static void drain(UTL_message_queue* const* queue)
{
    while (threads_inited.load() && *queue) {
        std::unique_ptr<exce_class> record(static_cast<exce_class*>(UTL_message_queue_read(*queue, 0)));
        if (!record) return;
        record->Report();
    }
}

void THREAD_check_exception(int with_warnings)
{
    if (!on_main_thread()) return;
    drain(&quit_exce);
    if (with_warnings) drain(&warn_exce);
}
