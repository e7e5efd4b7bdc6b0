// UTL_thread: threads, recursive critical sections and message queues over
// pthreads. Time-outs run on the monotonic clock, so a change of the time of
// day neither stretches nor cuts a wait.
#include "UTL_thread.h"

#include <errno.h>
#include <sched.h>
#include <unistd.h>

#include <cstdio>
#include <deque>
#include <string>

#include "bk_alert.h"
#include "bk_globals.h"

// [SECTION] types
struct UTL_message_queue {
    pthread_mutex_t    mutex;        // guards the fields below; not recursive
    pthread_cond_t     cond;         // signalled when a message arrives for a waiting reader
    std::deque<void*>  items;        // the messages, oldest first
    int                waiters = 0;  // readers inside a read that may wait
};

// [SECTION] internal helpers
// The fatal alert of a failing OS call. The text is built here, in locals,
// so that two threads failing at once do not share a buffer.
static void os_error(const char* call, int err, const char* file, int line)
{
    char code[64];
    std::snprintf(code, sizeof code, "err=%f", double(float(err)));
    __MACIBM_alert(0, std::string("\"") + call + "\" OS error", code, "", "", t_exit, file, line);
}

#define CHECK_OS(call_name, expr)                                        \
    do {                                                                 \
        int os_rc_ = (expr);                                             \
        if (os_rc_ != 0) os_error(call_name, os_rc_, __FILE__, __LINE__); \
    } while (0)

// [SECTION] threads
pthread_t UTL_get_current_thread() { return pthread_self(); }

int UTL_count_processors()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) return CPU_COUNT(&set);
    long online = sysconf(_SC_NPROCESSORS_ONLN);
    return online > 0 ? int(online) : 1;
}

void UTL_thread_create(UTL_thread_fn fn, void* arg, pthread_t* thread, pthread_t* id, pthread_t* join)
{
    CHECK_OS("pthread_create", pthread_create(thread, nullptr, fn, arg));
    if (id) *id = *thread;
    if (join) *join = *thread;
}

void* UTL_thread_join(pthread_t* thread, pthread_t* /*join*/)
{
    void* value = nullptr;
    int rc = pthread_join(*thread, &value);
    if (rc != 0) {
        jer << "Warning: wait on thread cleanup failed with error " << rc << "\n";
        return nullptr;
    }
    return value;
}

void UTL_thread_exit(void* exit_value) { pthread_exit(exit_value); }

int UTL_thread_murder(pthread_t* thread) { return pthread_cancel(*thread); }

void UTL_sleep(int ms)
{
    if (ms > 0) usleep(useconds_t(ms) * 1000u);
}

// [SECTION] critical sections
void UTL_critical_section_create(pthread_mutex_t* cs)
{
    // Each step runs even when an earlier one failed; each failure is its own alert.
    pthread_mutexattr_t attr;
    CHECK_OS("::pthread_mutexattr_init", pthread_mutexattr_init(&attr));
    CHECK_OS("::pthread_mutexattr_settype", pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE));
    CHECK_OS("::pthread_mutex_init", pthread_mutex_init(cs, &attr));
    CHECK_OS("::pthread_mutexattr_destroy", pthread_mutexattr_destroy(&attr));
}

void UTL_critical_section_destroy(pthread_mutex_t* cs)
{
    CHECK_OS("::pthread_mutex_destroy", pthread_mutex_destroy(cs));
}

void UTL_critical_section_lock(pthread_mutex_t* cs) { CHECK_OS("pthread_mutex_lock", pthread_mutex_lock(cs)); }

void UTL_critical_section_unlock(pthread_mutex_t* cs)
{
    CHECK_OS("pthread_mutex_unlock", pthread_mutex_unlock(cs));
}

// [SECTION] message queues
timespec UTL_deadline_after(timespec now, int ms)
{
    timespec t;
    t.tv_sec = now.tv_sec + ms / 1000;
    long long ns = (long long)(ms % 1000) * 1000000LL + now.tv_nsec;
    // ms may be negative here only by a caller's choice; keep 0 <= ns < 1 s either way.
    while (ns > 999999999LL) { ns -= 1000000000LL; ++t.tv_sec; }
    while (ns < 0) { ns += 1000000000LL; --t.tv_sec; }
    t.tv_nsec = long(ns);
    return t;
}

void UTL_message_queue_create(UTL_message_queue** out)
{
    UTL_message_queue* q = new UTL_message_queue;
    *out = q;
    CHECK_OS("::pthread_mutex_init", pthread_mutex_init(&q->mutex, nullptr));
    pthread_condattr_t attr;
    pthread_condattr_init(&attr);
    pthread_condattr_setclock(&attr, CLOCK_MONOTONIC);
    CHECK_OS("::pthread_cond_init", pthread_cond_init(&q->cond, &attr));
    pthread_condattr_destroy(&attr);
}

void UTL_message_queue_destroy(UTL_message_queue* q)
{
    if (!q) return;
    int rc_mutex = pthread_mutex_destroy(&q->mutex);
    int rc_cond = pthread_cond_destroy(&q->cond);
    delete q;
    if (rc_mutex != 0) os_error("::pthread_mutex_destroy", rc_mutex, __FILE__, __LINE__);
    // NOTE: the call name is spelled as this alert has always shown it.
    if (rc_cond != 0) os_error("::pthread_cond_desroy", rc_cond, __FILE__, __LINE__);
}

void UTL_message_queue_write(UTL_message_queue* q, void* message)
{
    CHECK_OS("pthread_mutex_lock", pthread_mutex_lock(&q->mutex));
    int rc_signal = 0;
    // Signal before the append, both under the lock: the woken reader finds the message.
    if (q->waiters > 0) rc_signal = pthread_cond_signal(&q->cond);
    q->items.push_back(message);
    CHECK_OS("pthread_mutex_unlock", pthread_mutex_unlock(&q->mutex));
    if (rc_signal != 0) os_error("pthread_cond_signal", rc_signal, __FILE__, __LINE__);
}

// Waits under the held lock until a message is queued or the deadline
// passes. Returns 0, ETIMEDOUT, or the error of a failed wait.
static int wait_for_item(UTL_message_queue* q, int ms, const timespec& deadline)
{
    while (q->items.empty()) {
        int rc = ms == -1 ? pthread_cond_wait(&q->cond, &q->mutex)
                          : pthread_cond_timedwait(&q->cond, &q->mutex, &deadline);
        if (rc != 0) return rc;
    }
    return 0;
}

void* UTL_message_queue_read(UTL_message_queue* q, int ms)
{
    if (ms < -1) ms = 0;  // a time-out below -1 polls
    timespec deadline = {0, 0};
    if (ms > 0) {
        timespec now;
        clock_gettime(CLOCK_MONOTONIC, &now);
        deadline = UTL_deadline_after(now, ms);
    }
    CHECK_OS("pthread_mutex_lock", pthread_mutex_lock(&q->mutex));
    void* message = nullptr;
    int rc_wait = 0;
    if (ms == 0 && q->items.empty()) {
        // a poll of an empty queue
    } else {
        ++q->waiters;
        rc_wait = wait_for_item(q, ms, deadline);
        --q->waiters;
        if (rc_wait == 0) {
            message = q->items.front();
            q->items.pop_front();
        }
    }
    CHECK_OS("pthread_mutex_unlock", pthread_mutex_unlock(&q->mutex));
    if (rc_wait != 0 && rc_wait != ETIMEDOUT) os_error("pthread_cond_timedwait", rc_wait, __FILE__, __LINE__);
    return message;
}
