// The thread layer: alerts raised on other threads reach the main thread
// and are shown once, fatal ones first; a fatal alert ends only its thread;
// escaping exceptions become fatal records; asynchronous calls on the
// worker pool; the GL hooks; the shutdown.
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>

#include "UTL_exce.h"
#include "bk_alert.h"
#include "bk_globals.h"
#include "bk_thread.h"
#include "test_support.h"

namespace {

// Raises alerts, exceptions and asynchronous calls on other threads, then checks on the main
// thread what was shown, logged or returned. A record sent from a thread waits in the layer until
// the main thread calls THREAD_check_exception; an AlertRecorder must be alive by then to catch
// what is shown, and a fatal alert arrives as a thrown FatalAlert. The fixture starts the layer
// for each of its tests and stops it after. The GL hooks, the fake GL state and the gate queue are
// globals, so tests set them up again before use.
struct ThreadLayer : ::testing::Test {
    void SetUp() override { THREAD_init(); }
    void TearDown() override
    {
        // A test may have stopped the layer itself. The default hooks go in after the shutdown, so
        // that later tests do not call the fakes.
        if (THREAD_is_inited()) THREAD_shutdown();
        THREAD_set_gl_hooks(THREAD_gl_hooks());
    }
    sky_test::LogCapture log;
};

// Runs fn on a thread of the layer and waits for it to end.
void* run_and_join(UTL_thread_fn fn, void* arg = nullptr, int want_gl = 0)
{
    pthread_t t, id, join;
    THREAD_create(fn, arg, &t, &id, &join, want_gl);
    // The join returns fn's result, or null when a fatal alert or an escaping exception ended the
    // thread. Whatever fn sent is queued by then, so the caller can drain at once.
    return UTL_thread_join(&t, &join);
}

// Written on the worker and read on the main thread, hence atomic.
std::atomic<int> reached_end{0};

void* warn_then_fail(void*)
{
    // The warning is raised first on purpose: the drain must still show the fatal alert ahead of
    // it.
    MACIBM_ALERT(0, "Disk is nearly full.", "", "", "", t_alert);
    MACIBM_ALERT(0, "Worker failed.", "err=5.000000", "", "", t_exit);
    reached_end = 1;  // never: the fatal alert ends this thread
    return reinterpret_cast<void*>(1);
}

}  // namespace

TEST_F(ThreadLayer, WorkerWarningAndFatalAlertReachTheMainThreadOnceFatalFirst)
{
    reached_end = 0;
    EXPECT_EQ(run_and_join(warn_then_fail), nullptr);  // the thread ended inside the fatal alert
    EXPECT_EQ(reached_end, 0);

    sky_test::AlertRecorder alerts;
    // The throw leaves the drain at the fatal record, so the warning stays queued and needs the
    // second call below.
    EXPECT_THROW(THREAD_check_exception(1), sky_test::FatalAlert);
    ASSERT_EQ(alerts.count(), 1u);
    EXPECT_EQ(alerts.alerts()[0].lines[0], "Worker failed.");
    EXPECT_EQ(alerts.alerts()[0].lines[1], "err=5.000000");
    EXPECT_EQ(alerts.alerts()[0].type, t_exit);
    EXPECT_NE(alerts.alerts()[0].file.find("bk_thread_test"), std::string::npos);

    THREAD_check_exception(1);
    ASSERT_EQ(alerts.count(), 2u);
    EXPECT_EQ(alerts.alerts()[1].lines[0], "Disk is nearly full.");
    EXPECT_EQ(alerts.alerts()[1].type, t_alert);

    THREAD_check_exception(1);
    EXPECT_EQ(alerts.count(), 2u);  // each shown once
}

TEST_F(ThreadLayer, DrainWithoutWarningsLeavesThemQueued)
{
    THREAD_send_exception(exce_class("later", "", "", "", "f.cpp", 3, t_alert));
    // Type 0 is neither a warning nor fatal here. It is not shown by either drain, so the final
    // count is 1 and not 2.
    THREAD_send_exception(exce_class("ignored type", "", "", "", "f.cpp", 4, 0));
    sky_test::AlertRecorder alerts;
    // Argument 0 holds warnings back; fatal records are still shown with it, as the next test
    // relies on.
    THREAD_check_exception(0);
    EXPECT_EQ(alerts.count(), 0u);
    THREAD_check_exception(1);
    ASSERT_EQ(alerts.count(), 1u);
    EXPECT_EQ(alerts.alerts()[0].lines[0], "later");
    EXPECT_EQ(alerts.alerts()[0].file, "f.cpp");
    EXPECT_EQ(alerts.alerts()[0].line, 3);
}

TEST_F(ThreadLayer, FatalRecordSentOnTheMainThreadReturnsAndWaitsForTheDrain)
{
    THREAD_send_exception(exce_class("first", "", "", "", "f.cpp", 1, t_exit));
    THREAD_send_exception(exce_class("second", "", "", "", "f.cpp", 2, t_exit));
    sky_test::AlertRecorder alerts;
    // Sending did not throw on the main thread; the drain does, at the first fatal record. The
    // second is still queued when the fixture shuts the layer down.
    EXPECT_THROW(THREAD_check_exception(0), sky_test::FatalAlert);
    ASSERT_EQ(alerts.count(), 1u);
    EXPECT_EQ(alerts.alerts()[0].lines[0], "first");  // in the order written
}

namespace {
void* drain_and_report_off_main(void*)
{
    THREAD_check_exception(1);  // not the main thread: returns at once
    // Off the main thread Report writes the text to the log and queues the record, so it is shown
    // at the main thread's next drain.
    exce_class("from a helper", "line two", "", "", "h.cpp", 12, t_alert).Report();
    return nullptr;
}
}  // namespace

TEST_F(ThreadLayer, OnlyTheMainThreadDrainsAndShows)
{
    THREAD_send_exception(exce_class("queued", "", "", "", "f.cpp", 1, t_alert));
    sky_test::AlertRecorder alerts;
    run_and_join(drain_and_report_off_main);
    EXPECT_EQ(alerts.count(), 0u);
    // The four lines are written even when empty, each with its newline, so "line two" is followed
    // by three newlines.
    EXPECT_NE(log.text().find("EXCEPTION REPORTED FROM THREAD!!  File: h.cpp, line 12.\nfrom a helper\nline two\n\n\n"),
              std::string::npos)
        << log.text();
    EXPECT_EQ(app_done, 0);
    EXPECT_TRUE(THREAD_is_inited());  // no shutdown off the main thread

    THREAD_check_exception(1);
    ASSERT_EQ(alerts.count(), 2u);
    EXPECT_EQ(alerts.alerts()[0].lines[0], "queued");
    EXPECT_EQ(alerts.alerts()[1].lines[0], "from a helper");
}

namespace {
void* throw_standard(void*) { throw std::runtime_error("disk on fire"); }
void* throw_unknown(void*) { throw 42; }
// Thrown as a warning, yet the test expects it to arrive as t_exit: escaping the thread makes the
// record fatal while its text is kept.
void* throw_record(void*) { throw exce_class("a record", "", "", "", "r.cpp", 8, t_alert); }
}  // namespace

TEST_F(ThreadLayer, ExceptionEscapingAThreadBecomesAFatalRecord)
{
    struct {
        UTL_thread_fn fn;
        const char* line1;
        const char* line2;
    } cases[] = {
        {throw_standard, "Caught an unhandled C++ exception", "disk on fire"},
        {throw_unknown, "Caught an unhandled unknown exception", ""},
        {throw_record, "a record", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(run_and_join(c.fn), nullptr);
        // Made anew in each round, so the count starts at 0 and index 0 is this case's alert.
        sky_test::AlertRecorder alerts;
        EXPECT_THROW(THREAD_check_exception(1), sky_test::FatalAlert) << c.line1;
        ASSERT_EQ(alerts.count(), 1u) << c.line1;
        EXPECT_EQ(alerts.alerts()[0].lines[0], c.line1);
        EXPECT_EQ(alerts.alerts()[0].lines[1], c.line2);
        EXPECT_EQ(alerts.alerts()[0].type, t_exit);
    }
}

// [SECTION] asynchronous calls
namespace {
// Holds a call back until the test writes to it, which makes "not done yet" certain instead of a
// matter of timing. It is a global because the call's one argument carries the number.
UTL_message_queue* gate = nullptr;

void* wait_at_gate_then_double(void* p)
{
    UTL_message_queue_read(gate, -1);
    // The number travels inside the pointer itself: 21 goes in, 42 comes back, and nothing is
    // dereferenced.
    return reinterpret_cast<void*>(reinterpret_cast<uintptr_t>(p) * 2);
}

struct AsyncCalls : ThreadLayer {
    void SetUp() override
    {
        ThreadLayer::SetUp();
        // The gate is made before the workers and destroyed after they have stopped, so no worker
        // can read a destroyed queue. A test that starts a call must open the gate for it before
        // it ends.
        UTL_message_queue_create(&gate);
        THREAD_make_workers();
    }
    void TearDown() override
    {
        ThreadLayer::TearDown();
        UTL_message_queue_destroy(gate);
    }
    // One message lets one call through, so a second call needs the gate opened again.
    void open_gate() { UTL_message_queue_write(gate, reinterpret_cast<void*>(1)); }
};
}  // namespace

TEST_F(AsyncCalls, WorkersLogTheirCountAndRunACall)
{
    EXPECT_NE(log.text().find("CPU count        : " + std::to_string(UTL_count_processors()) + "\n"),
              std::string::npos);
    THREAD_call* call = THREAD_run_async(wait_at_gate_then_double, reinterpret_cast<void*>(21));
    EXPECT_EQ(THREAD_is_done(call, 0), 0);  // still waiting at the gate
    open_gate();
    // -1 waits until the call is done, while 0 just asks. Completion is reported a single time:
    // the next question gets 0 although the call has finished, so a caller must act on the first
    // 1.
    EXPECT_EQ(THREAD_is_done(call, -1), 1);
    EXPECT_EQ(THREAD_is_done(call, 0), 0);  // reported once
    EXPECT_EQ(THREAD_cleanup(call), reinterpret_cast<void*>(42));

    // The record comes back from the free list with a fresh result.
    THREAD_call* again = THREAD_run_async(wait_at_gate_then_double, reinterpret_cast<void*>(5));
    // The same address comes back, so a THREAD_call pointer must not be used after THREAD_cleanup:
    // it may already stand for another call.
    EXPECT_EQ(again, call);
    open_gate();
    EXPECT_EQ(THREAD_is_done(again, 5000), 1);
    EXPECT_EQ(THREAD_cleanup(again), reinterpret_cast<void*>(10));
}

TEST_F(AsyncCalls, CleanupBeforeTheCallWasSeenDoneIsFatal)
{
    // The gate is still shut, so this call cannot be done when the cleanup below is tried.
    THREAD_call* call = THREAD_run_async(wait_at_gate_then_double, reinterpret_cast<void*>(1));
    {
        sky_test::AlertRecorder alerts;
        EXPECT_THROW(THREAD_cleanup(call), sky_test::FatalAlert);
        ASSERT_EQ(alerts.count(), 1u);
        EXPECT_EQ(alerts.alerts()[0].lines[0], "Thread cleanup called on not-done call.");
    }
    open_gate();
    // The refused cleanup left the call intact: it still finishes, reports done and hands over its
    // result, 1 doubled to 2.
    EXPECT_EQ(THREAD_is_done(call, -1), 1);
    EXPECT_EQ(THREAD_cleanup(call), reinterpret_cast<void*>(2));
}

TEST_F(AsyncCalls, ShutdownStopsTheWorkersAndDiscardsQueuedRecords)
{
    THREAD_send_exception(exce_class("never shown", "", "", "", "f.cpp", 1, t_alert));
    // One warning and one fatal record, so the check shows that shutdown drops both kinds without
    // showing or throwing.
    THREAD_send_exception(exce_class("never shown", "", "", "", "f.cpp", 2, t_exit));
    sky_test::AlertRecorder alerts;
    THREAD_shutdown();
    EXPECT_FALSE(THREAD_is_inited());
    EXPECT_TRUE(THREAD_is_main_thread());  // with the layer off every thread counts as main
    THREAD_check_exception(1);             // nothing left to touch
    EXPECT_EQ(alerts.count(), 0u);
    EXPECT_NE(log.text().find("Clean exit from threads.\n"), std::string::npos);
}

TEST(Cookies, StepByFourWrapAsUnsignedAndSkipZero)
{
    // The sum is taken modulo 2^32: 0xFFFFFFFC + 4 gives 0, which is skipped, so the next cookie
    // is 4. Passing 0x7FFFFFFC checks that the sign bit is nothing special.
    struct {
        uint32_t last, next;
    } cases[] = {{0, 4}, {4, 8}, {0x7FFFFFFCu, 0x80000000u}, {0xFFFFFFF8u, 0xFFFFFFFCu}, {0xFFFFFFFCu, 4}};
    for (const auto& c : cases) EXPECT_EQ(THREAD_next_cookie(c.last), c.next) << c.last;
}

// [SECTION] GL hooks
namespace {
// The first three fields are the answers the fake hooks give; the rest record what the layer did
// with them.
struct gl_fake {
    int avail = 1, make_ok = 1, set_ok = 1;
    int make_calls = 0, set_calls = 0;
    plat_gl_context* set_with = nullptr;
    // set_calls as the thread's function saw it on entry. A 1 proves that the context was set
    // before the function ran.
    int set_before_fn = 0;
} fake;
// Its address serves as a context that is not null; nothing looks inside.
int fake_token;

int fake_avail() { return fake.avail; }
plat_gl_context* fake_make()
{
    // Counted before the answer is chosen, so a failed attempt counts too. That is how the test
    // tells "tried and failed" from "not tried".
    ++fake.make_calls;
    return fake.make_ok ? reinterpret_cast<plat_gl_context*>(&fake_token) : nullptr;
}
int fake_set(plat_gl_context* ctx)
{
    ++fake.set_calls;
    fake.set_with = ctx;
    return fake.set_ok;
}
void use_fake_gl_hooks()
{
    THREAD_gl_hooks hooks;
    hooks.threaded_avail = fake_avail;
    hooks.make_context_loader = fake_make;
    hooks.set_context_loader = fake_set;
    THREAD_set_gl_hooks(hooks);
}
void* note_gl_state(void*)
{
    fake.set_before_fn = fake.set_calls;
    return nullptr;
}
}  // namespace

TEST_F(ThreadLayer, SharedContextIsMadeCurrentBeforeTheFunctionOrTheThreadRunsWithoutGl)
{
    use_fake_gl_hooks();
    // The last two cases differ in how far the layer gets. If no context can be made, set is not
    // called; if set fails, the function still runs and sees set_calls at 1. An empty log_line
    // means that nothing at all may be logged.
    struct {
        int avail, make_ok, set_ok, want_gl;
        int make_calls, set_calls;
        const char* log_line;
    } cases[] = {
        {1, 1, 1, 1, 1, 1, ""},
        {1, 1, 1, 0, 0, 0, ""},
        {0, 1, 1, 1, 0, 0, ""},  // threaded GL off
        {1, 0, 1, 1, 1, 0, "Thread starts without GL: no shared GL context could be made.\n"},
        {1, 1, 0, 1, 1, 1, "Thread runs without GL: its shared GL context could not be made current.\n"},
    };
    for (const auto& c : cases) {
        // The counters add up across threads, so each case begins with a new fake and an empty
        // log.
        fake = gl_fake();
        fake.avail = c.avail;
        fake.make_ok = c.make_ok;
        fake.set_ok = c.set_ok;
        log.clear();
        run_and_join(note_gl_state, nullptr, c.want_gl);
        EXPECT_EQ(fake.make_calls, c.make_calls);
        EXPECT_EQ(fake.set_calls, c.set_calls);
        EXPECT_EQ(fake.set_before_fn, c.set_calls);
        if (c.set_calls) {
            EXPECT_EQ(fake.set_with, reinterpret_cast<plat_gl_context*>(&fake_token));
        }
        EXPECT_EQ(log.text(), c.log_line);
    }
}

// The workers get a shared context each, or none when the application
// says its worker calls never use GL.
TEST_F(ThreadLayer, WorkersGetContextsOnlyWhenAsked)
{
    use_fake_gl_hooks();
    for (int want_gl = 0; want_gl < 2; ++want_gl) {
        fake = gl_fake();
        fake.avail = fake.make_ok = fake.set_ok = 1;
        THREAD_make_workers(want_gl);
        // The number of workers is asked for rather than fixed. With want_gl set, one context is
        // expected per worker.
        const int workers = THREAD_worker_count();
        EXPECT_GT(workers, 0);
        EXPECT_EQ(fake.make_calls, want_gl ? workers : 0);
        // Ends this round's workers, so the next round builds its own with the other want_gl.
        THREAD_shutdown();
        THREAD_init();
    }
}

TEST(ThreadLayerOff, ShutdownOffTheMainThreadDoesNothing)
{
    sky_test::LogCapture log;
    THREAD_init();
    // The helper's shutdown must have no effect: a thread of the layer may not take it down under
    // the main thread.
    run_and_join([](void*) -> void* {
        THREAD_shutdown();
        return nullptr;
    });
    EXPECT_TRUE(THREAD_is_inited());
    // This test has no fixture to stop the layer, so it does so itself.
    THREAD_shutdown();
    EXPECT_FALSE(THREAD_is_inited());
}

// Only the language choice (type 0) is logged as non-fatal: a warning
// record is logged as fatal, as the record's readers expect.
TEST(AlertRecord, LogAndContinueNamesEveryTypeButZeroFatal)
{
    const struct {
        int type;
        const char* word;
    } rows[] = {{t_lang, "non-fatal"}, {t_alert, "fatal"}, {t_exit, "fatal"}, {7, "fatal"}};
    for (const auto& r : rows) {
        sky_test::LogCapture log;
        // The empty third line is kept as a blank line in the log, between "two" and "four".
        exce_class("one", "two", "", "four", "r.cpp", 9, r.type).LogAndContinue();
        EXPECT_EQ(log.text(), std::string("Logging ") + r.word +
                                  " Exception thrown from file: r.cpp, line 9.\none\ntwo\n\nfour\n")
            << r.type;
    }
}
