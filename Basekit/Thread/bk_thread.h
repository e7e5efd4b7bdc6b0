// bk_thread: the thread layer's queries that the alert channel and the
// shutdown need. This first form knows one thread only; the thread layer
// proper (threads, workers, the alert queues) replaces these bodies.
// Threads: any thread may ask.
#pragma once

// 1 once THREAD_init has run; before that every thread counts as the main one.
int THREAD_is_inited();
// 1 on the thread that ran THREAD_init (or on any thread before it).
int THREAD_is_main_thread();
// Stops and joins the worker threads; logs "Clean exit from threads.".
void THREAD_shutdown();
