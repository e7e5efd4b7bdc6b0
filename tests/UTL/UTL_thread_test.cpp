// Message queues (poll, timed and unlimited reads, a writer waking a reader,
// several readers), deadlines across a second boundary, recursive critical
// sections, and OS failures turned into fatal alerts.
#include <gtest/gtest.h>

#include <errno.h>

#include <chrono>
#include <set>

#include "UTL_thread.h"
#include "test_support.h"

namespace {

using clock_type = std::chrono::steady_clock;

// Uses the steady clock, which changes to the system time do not move. The cast cuts to whole
// milliseconds, so 99.9 ms reads as 99.
long long ms_since(clock_type::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(clock_type::now() - start).count();
}

// The queue carries plain pointers, so a number dressed as one serves as a message and is never
// dereferenced. Use non-zero values: 0 would look like the null that means nothing came.
void* msg(uintptr_t v) { return reinterpret_cast<void*>(v); }

// Each test gets a fresh queue. A test that starts readers must join them before it returns,
// because TearDown destroys the queue they wait on.
struct QueueTest : ::testing::Test {
    void SetUp() override { UTL_message_queue_create(&q); }
    void TearDown() override { UTL_message_queue_destroy(q); }
    UTL_message_queue* q = nullptr;
};

// A reader on its own thread: reads once with a time-out and keeps what came.
struct reader_args {
    UTL_message_queue* q;
    int ms;
    // Written by the reader thread without a lock, so look at it only after joining that thread.
    void* got;
};

void* read_once(void* p)
{
    reader_args* a = static_cast<reader_args*>(p);
    a->got = UTL_message_queue_read(a->q, a->ms);
    return nullptr;
}

}  // namespace

TEST_F(QueueTest, PollAnswersAtOnceAndKeepsOrder)
{
    EXPECT_EQ(UTL_message_queue_read(q, 0), nullptr);
    UTL_message_queue_write(q, msg(0xA));
    UTL_message_queue_write(q, msg(0xB));
    EXPECT_EQ(UTL_message_queue_read(q, 0), msg(0xA));
    EXPECT_EQ(UTL_message_queue_read(q, 0), msg(0xB));
    EXPECT_EQ(UTL_message_queue_read(q, 0), nullptr);
}

TEST_F(QueueTest, TimeOutBelowMinusOnePolls)
{
    // Only -1 means wait without limit; smaller numbers act like 0. The one-second bound is loose,
    // to tolerate a busy machine, and the second read shows that a poll still delivers a waiting
    // message.
    for (int ms : {-2, -5, -1000000}) {
        auto start = clock_type::now();
        EXPECT_EQ(UTL_message_queue_read(q, ms), nullptr) << ms;
        EXPECT_LT(ms_since(start), 1000) << ms;
        UTL_message_queue_write(q, msg(7));
        EXPECT_EQ(UTL_message_queue_read(q, ms), msg(7)) << ms;
    }
}

TEST_F(QueueTest, TimedReadOfAnEmptyQueueWaitsItsTimeThenAnswersNull)
{
    auto start = clock_type::now();
    EXPECT_EQ(UTL_message_queue_read(q, 100), nullptr);
    // Five milliseconds of slack allow for the cut in ms_since and for small differences between
    // the wait's timing and the steady clock.
    EXPECT_GE(ms_since(start), 95);
    // The queue is usable afterwards: a write is found without waiting.
    UTL_message_queue_write(q, msg(3));
    EXPECT_EQ(UTL_message_queue_read(q, 100), msg(3));
}

TEST_F(QueueTest, WriterWakesATimedReaderBeforeItsDeadline)
{
    // The time-out is 20 s and the test demands an end within 10 s, so only the write can have
    // ended the wait.
    reader_args args = {q, 20000, nullptr};
    pthread_t t, id, join;
    auto start = clock_type::now();
    UTL_thread_create(read_once, &args, &t, &id, &join);
    // Gives the reader time to block. If it starts late it finds the message already queued, so
    // the result does not depend on the timing.
    UTL_sleep(50);
    UTL_message_queue_write(q, msg(0x42));
    UTL_thread_join(&t, &join);
    EXPECT_EQ(args.got, msg(0x42));
    EXPECT_LT(ms_since(start), 10000);
}

TEST_F(QueueTest, UnlimitedReadWaitsForTheWrite)
{
    reader_args args = {q, -1, nullptr};
    pthread_t t, id, join;
    UTL_thread_create(read_once, &args, &t, &id, &join);
    UTL_sleep(150);
    UTL_message_queue_write(q, msg(9));
    UTL_thread_join(&t, &join);
    EXPECT_EQ(args.got, msg(9));
}

TEST_F(QueueTest, EachWriteWakesOneOfSeveralReaders)
{
    reader_args args[3];
    pthread_t t[3], id[3], join[3];
    for (int i = 0; i < 3; ++i) {
        // Filled in before the thread is created, because the reader may use it at once.
        args[i] = {q, -1, nullptr};
        UTL_thread_create(read_once, &args[i], &t[i], &id[i], &join[i]);
    }
    for (uintptr_t v = 1; v <= 3; ++v) UTL_message_queue_write(q, msg(v));
    // Which reader gets which message is up to the scheduler, so the results are compared as a
    // set. A message delivered twice would leave fewer than three entries, and the poll at the end
    // shows that none is left over.
    std::set<void*> got;
    for (int i = 0; i < 3; ++i) {
        UTL_thread_join(&t[i], &join[i]);
        got.insert(args[i].got);
    }
    EXPECT_EQ(got, (std::set<void*>{msg(1), msg(2), msg(3)}));
    EXPECT_EQ(UTL_message_queue_read(q, 0), nullptr);
}

// A timed wait on a condition variable rejects a tv_nsec of 1000000000 or more, so the sum must
// carry into the seconds. For 10.9 s plus 2100 ms, the nanoseconds reach exactly 1000000000, which
// gives 13 s and 0.
TEST(Deadline, NanosecondsStayBelowOneSecond)
{
    struct {
        timespec now;
        int ms;
        timespec want;
    } cases[] = {
        {{10, 500000000}, 999, {11, 499000000}},  // across a second boundary
        {{10, 0}, 1000, {11, 0}},
        {{10, 999999999}, 1, {11, 999999}},
        {{10, 1000}, 250, {10, 250001000}},
        {{10, 900000000}, 2100, {13, 0}},
    };
    for (const auto& c : cases) {
        timespec got = UTL_deadline_after(c.now, c.ms);
        EXPECT_EQ(got.tv_sec, c.want.tv_sec) << c.ms;
        EXPECT_EQ(got.tv_nsec, c.want.tv_nsec) << c.ms;
    }
}

// [SECTION] critical sections
namespace {
// Tries without blocking and undoes a successful lock, so the mutex is left as it was found. The
// error number travels back as the thread's exit value.
void* try_lock(void* p)
{
    pthread_mutex_t* cs = static_cast<pthread_mutex_t*>(p);
    int rc = pthread_mutex_trylock(cs);
    if (rc == 0) pthread_mutex_unlock(cs);
    return reinterpret_cast<void*>(intptr_t(rc));
}

// Needs a thread of its own: the mutex is recursive, so a try from the owner would succeed and
// prove nothing.
int lock_result_from_other_thread(pthread_mutex_t* cs)
{
    pthread_t t, id, join;
    UTL_thread_create(try_lock, cs, &t, &id, &join);
    return int(intptr_t(UTL_thread_join(&t, &join)));
}
}  // namespace

TEST(CriticalSection, OwnerMayLockAgainAndFreesItAfterAsManyUnlocks)
{
    pthread_mutex_t cs;
    UTL_critical_section_create(&cs);
    UTL_critical_section_lock(&cs);
    // The lock count is now 2. One unlock brings it to 1, still busy for others, and the second
    // frees it.
    UTL_critical_section_lock(&cs);
    EXPECT_EQ(lock_result_from_other_thread(&cs), EBUSY);
    UTL_critical_section_unlock(&cs);
    EXPECT_EQ(lock_result_from_other_thread(&cs), EBUSY);
    UTL_critical_section_unlock(&cs);
    EXPECT_EQ(lock_result_from_other_thread(&cs), 0);
    UTL_critical_section_destroy(&cs);
}

TEST(CriticalSection, UnlockWithoutOwningIsAFatalAlertNamingTheCall)
{
#if defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the thread sanitizer stops on the wrong unlock this test makes on purpose";
#endif
    pthread_mutex_t cs;
    UTL_critical_section_create(&cs);
    // While the recorder lives, a fatal alert is noted and thrown as FatalAlert, so the test can
    // go on to inspect it.
    sky_test::AlertRecorder alerts;
    EXPECT_THROW(UTL_critical_section_unlock(&cs), sky_test::FatalAlert);
    // An ASSERT, because the next line indexes the first alert.
    ASSERT_EQ(alerts.count(), 1u);
    const sky_test::RecordedAlert& a = alerts.alerts()[0];
    EXPECT_EQ(a.lines[0], "\"pthread_mutex_unlock\" OS error");
    EXPECT_EQ(a.lines[1], "err=1.000000");  // EPERM
    EXPECT_EQ(a.lines[2], "");
    EXPECT_EQ(a.type, 2);
    EXPECT_NE(a.file.find("UTL_thread"), std::string::npos);
    UTL_critical_section_destroy(&cs);
}

// [SECTION] threads
namespace {
void* return_arg(void* p) { return p; }
}  // namespace

TEST(Threads, CreateFillsAllThreeHandlesAndJoinReturnsTheExitValue)
{
    pthread_t t, id, join;
    UTL_thread_create(return_arg, msg(0x5151), &t, &id, &join);
    // Thread ids are opaque, hence pthread_equal. The comparisons come before the join, after
    // which the ids are no longer valid.
    EXPECT_TRUE(pthread_equal(t, id));
    EXPECT_TRUE(pthread_equal(t, join));
    EXPECT_EQ(UTL_thread_join(&t, &join), msg(0x5151));
}

TEST(Threads, FailedJoinIsOnlyLogged)
{
    sky_test::LogCapture log;
    sky_test::AlertRecorder alerts;
    // A thread that joins itself gets EDEADLK instead of hanging, which makes a join failure easy
    // to provoke. The caller sees null and a log line, with no alert.
    pthread_t self = UTL_get_current_thread();
    EXPECT_EQ(UTL_thread_join(&self, &self), nullptr);
    EXPECT_EQ(log.text(), "Warning: wait on thread cleanup failed with error " + std::to_string(EDEADLK) + "\n");
    EXPECT_EQ(alerts.count(), 0u);
}
