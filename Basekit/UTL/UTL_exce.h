// UTL_exce: exce_class, an alert in transit between threads: four message
// lines, the raising code's source file and line, and the alert type. It is
// a value that is built, copied and queued for the main thread (see
// THREAD_send_exception); nothing throws it.
// Depends on: the alert channel and the log jer; reaches the thread layer
// above it through the passage the shell installs (UTL_exce_set_passage).
// Threads: records are built on any thread; Report shows on the main thread
// only (elsewhere it logs the record and passes it on to the main thread).
#pragma once

#include <string>

class exce_class {
public:
    exce_class();
    exce_class(std::string l1, std::string l2, std::string l3, std::string l4, const char* file, int line,
               int type);
    exce_class(const exce_class& other) = default;
    exce_class& operator=(const exce_class& other) = default;
    virtual ~exce_class();

    // Makes the record fatal (type 2).
    void MakeFatal() { type = 2; }
    // On the main thread (or before the thread layer runs): raises the record
    // through the alert channel. On another thread: logs it and queues a copy
    // for the main thread, which shows it; the shutdown stays with the main
    // thread.
    void Report();
    // Writes the record to the log and does nothing else.
    void LogAndContinue();

    std::string line1;
    std::string line2;
    std::string line3;
    std::string line4;
    const char* file = "no exception";  // a static string of the raising code; not owned
    int         line = 0;               // source line of the raising code
    int         type = 2;               // 1 warning, 2 fatal (0, the language choice, is never queued)
};

// The thread layer's side of Report, installed by the shell: whether the
// caller runs off the main thread while the thread layer runs, and the
// queue that takes a copy to the main thread.
struct UTL_exce_passage {
    bool (*off_main_thread)();
    void (*post)(const exce_class& e);
};
void UTL_exce_set_passage(const UTL_exce_passage* passage);
