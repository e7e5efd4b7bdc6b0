// UTL_thread: a thin layer over POSIX threads: the current thread, the
// processor count, thread creation, exit, cancellation and joining, sleeping,
// recursive critical sections, and UTL_message_queue, a first-in first-out
// queue of pointers with a read time-out.
// Owns: nothing global; queues and critical sections live where the caller
// keeps them. Depends on: pthreads, the alert channel, the log jer.
// Does not: report a failing OS call to its caller: it becomes a fatal alert
// ("\"call\" OS error", "err=N.000000"), except a failed join, which is only
// logged. An alert raised inside a queue operation is raised after the
// queue's own lock is released.
// Threads: any thread may call anything; a queue must not be destroyed while
// another thread is inside one of its operations.
#pragma once

#include <pthread.h>
#include <time.h>

#include <cstdint>

typedef void* (*UTL_thread_fn)(void*);

// The calling thread's handle.
pthread_t UTL_get_current_thread();
// Processors this process may run on (sched_getaffinity), at least 1.
int UTL_count_processors();

// Starts fn(arg) on a new thread; the handle is stored through thread and
// copied through id and join.
void UTL_thread_create(UTL_thread_fn fn, void* arg, pthread_t* thread, pthread_t* id, pthread_t* join);
// Waits for *thread to end and returns its exit value (null when the join
// failed, which is logged). join is not read.
void* UTL_thread_join(pthread_t* thread, pthread_t* join);
// Ends the calling thread. NOTE: this unwinds the thread's stack with glibc's
// forced unwind; a catch (...) on the way must rethrow it.
[[noreturn]] void UTL_thread_exit(void* exit_value);
// Asks for the thread's cancellation; the result of pthread_cancel.
int UTL_thread_murder(pthread_t* thread);
// Sleeps ms milliseconds; 0 or less returns at once.
void UTL_sleep(int ms);

// Recursive mutexes on the caller's storage: the owner may lock again and
// must unlock as often as it locked.
void UTL_critical_section_create(pthread_mutex_t* cs);
void UTL_critical_section_destroy(pthread_mutex_t* cs);
void UTL_critical_section_lock(pthread_mutex_t* cs);
void UTL_critical_section_unlock(pthread_mutex_t* cs);

struct UTL_message_queue;

// A new empty queue, stored through out.
void UTL_message_queue_create(UTL_message_queue** out);
// Frees the queue and its list nodes; the messages themselves are the
// caller's.
void UTL_message_queue_destroy(UTL_message_queue* q);
// Appends a message; never waits except for the queue's lock. Send non-null
// messages: a reader cannot tell a null one from an empty queue.
void UTL_message_queue_write(UTL_message_queue* q, void* message);
// Takes the oldest message. ms 0 (or below -1) polls, -1 waits without
// limit, any other value waits up to ms milliseconds. Null when none came.
void* UTL_message_queue_read(UTL_message_queue* q, int ms);

// The absolute time ms milliseconds after now, nanoseconds kept below one
// second (the deadline of a timed read, on the monotonic clock).
timespec UTL_deadline_after(timespec now, int ms);
