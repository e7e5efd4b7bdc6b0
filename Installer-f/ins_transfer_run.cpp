// ins_transfer_run: the transfer engine's own thread.
//
// Index of this file:
//   [SECTION] state
//   [SECTION] the hold
//   [SECTION] the thread
//   [SECTION] the main thread's side
#include "ins_transfer_run.h"

#include <pthread.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <sstream>
#include <thread>
#include <vector>

#include "bk_alert.h"
#include "bk_globals.h"
#include "bk_thread.h"
#include "ins_transfer.h"
#include "ztim.h"

// [SECTION] state
// An alert the engine raised on the thread, and where it came among the
// thread's log lines.
struct run_alert {
    size_t      at = 0;   // characters of the outbox's lines before it
    std::string lines[4];
    const char* file = "";  // where the engine raised it
    int         line = 0;
};

struct run_state {
    std::mutex        engine;                 // held by whoever steps or reads the engine
    std::atomic<bool> frame_wants{false};     // the frame waits for the engine: the thread lets it in first
    bool              frame_holds = false;    // main thread: the frame has the engine
    bool              started = false;        // main thread: a thread runs or waits to be joined
    pthread_t         thread{}, id{}, join{};
    // Under `engine`:
    bool               stop = false;          // the main thread asks the thread to end
    int                result = 0;            // the engine's end: its last return value; 0 while it runs
    std::ostringstream lines;                 // the thread's log lines not yet published
    std::vector<run_alert> alerts;            // its alerts not yet shown
};
static run_state g_run;

// [SECTION] the hold
void XRUN_take()
{
    if (!g_run.started || g_run.frame_holds) return;
    g_run.frame_wants = true;
    g_run.engine.lock();
    g_run.frame_wants = false;
    g_run.frame_holds = true;
}

void XRUN_give()
{
    if (!g_run.frame_holds) return;
    g_run.frame_holds = false;
    g_run.engine.unlock();
}

// [SECTION] the thread
// On the thread: an unpacking failure's alert waits in the outbox with its
// place among the lines.
static void keep_alert(const std::string lines[4], const char* file, int line)
{
    run_alert a;
    a.at = g_run.lines.str().size();
    for (int i = 0; i < 4; ++i) a.lines[i] = lines[i];
    a.file = file;
    a.line = line;
    g_run.alerts.push_back(a);
}

// Steps the engine while the frame does not hold it, sleeping between steps
// until a connection can go on (a worker's end is seen within one wait),
// until the engine reports its end or the main thread asks it to stop.
static void* run_engine(void*)
{
    jer_capture(&g_run.lines);
    XFER_set_alert_sink(keep_alert);
    for (;;) {
        // The frame comes first: a step takes a fraction of a millisecond,
        // a frame that waits for the engine is late on the screen. The
        // thread sleeps rather than spins meanwhile: on a loaded machine
        // the frame's thread may wait a while for a processor.
        while (g_run.frame_wants.load()) std::this_thread::sleep_for(std::chrono::microseconds(100));
        std::unique_lock<std::mutex> hold(g_run.engine);
        if (g_run.stop) break;
        // Non-zero once the engine has ended: every entry handled, or an
        // unpacking failure (stg.install_error).
        g_run.result = grab_files();
        if (g_run.result != 0) break;
        hold.unlock();
        XFER_wait(xfer_wait_us);
    }
    XFER_set_alert_sink(nullptr);
    jer_capture(nullptr);
    return nullptr;
}

// [SECTION] the main thread's side
void XRUN_start()
{
    if (g_run.started) return;
    if (!g_run.frame_holds) g_run.engine.lock();
    g_run.frame_holds = true;
    g_run.stop = false;
    g_run.result = 0;
    g_run.started = true;
    // The rate and the time left count from here: the licence and the
    // questions come between the INSTALL click's reset and this.
    next.start_time = ztim.elapsed;
    THREAD_create(run_engine, nullptr, &g_run.thread, &g_run.id, &g_run.join, 0);
}

bool XRUN_running() { return g_run.started; }

// The hold is the frame's while this runs, or the thread has ended.
void XRUN_publish()
{
    const std::string lines = g_run.lines.str();
    std::vector<run_alert> alerts;
    alerts.swap(g_run.alerts);
    g_run.lines.str(std::string());
    g_run.lines.clear();
    size_t done = 0;
    for (const run_alert& a : alerts) {
        jer << lines.substr(done, a.at - done);
        done = a.at;
        __MACIBM_alert(0, a.lines[0], a.lines[1], a.lines[2], a.lines[3], t_alert, a.file, a.line);
    }
    jer << lines.substr(done);
}

// Joins the thread once it has left its loop; the frame's hold is given up
// meanwhile, so a thread waiting for it can see the stop.
static void join_thread()
{
    const bool held = g_run.frame_holds;
    XRUN_give();
    (void)UTL_thread_join(&g_run.thread, &g_run.join);
    g_run.started = false;
    if (held) {
        g_run.engine.lock();
        g_run.frame_holds = true;
    }
    XRUN_publish();
}

int XRUN_result()
{
    if (!g_run.started) return 0;
    const bool held = g_run.frame_holds;
    XRUN_take();
    const int r = g_run.result;
    if (r != 0) join_thread();
    if (!held) XRUN_give();
    return r;
}

void XRUN_stop_and_reset()
{
    if (g_run.started) {
        const bool held = g_run.frame_holds;
        XRUN_take();
        g_run.stop = true;
        join_thread();
        if (!held) XRUN_give();
    }
    reset_streams();
}
