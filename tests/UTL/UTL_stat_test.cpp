// Statistics registry, remote commands and the lazy memory pool.
#include <gtest/gtest.h>

#include "UTL_lazy_mempool.h"
#include "UTL_remote_cmd.h"
#include "UTL_stat.h"
#include "test_support.h"

// [SECTION] statistics
TEST(Stats, RegistryTakesEarlierStatisticsAtInitAndLaterOnesAtOnce)
{
    // The registry hands out UTL_stat pointers, so statistics made here are static: their
    // addresses stay valid for whatever walks the registry after this test.
    static UTL_stat before("test/before", stat_per_frame, 3.0f);
    // Taken before init_stats, since afterwards the answer would be 1. It also needs init_stats
    // not to have run earlier in the process, because a statistic made later is registered at
    // once.
    const bool fresh = UTL_stat::registered(stat_per_frame).count(&before) == 0;
    UTL_stat::init_stats();
    EXPECT_EQ(UTL_stat::registered(stat_per_frame).count(&before), 1u);
    static float outside = 2.5f;
    // Built from a pointer, the statistic reads the caller's variable. Built from a number, as
    // above, its source points at its own value field.
    static UTL_stat after(&outside, "test/after", stat_memory);
    EXPECT_EQ(UTL_stat::registered(stat_memory).count(&after), 1u);
    EXPECT_EQ(after.source, &outside);
    EXPECT_EQ(before.source, &before.value);
    EXPECT_TRUE(fresh) << "a statistic made before init_stats was registered early";

    // The lazy-pool gauge registered itself before init and reads the pools' total.
    bool found = false;
    for (UTL_stat* s : UTL_stat::registered(stat_memory))
        if (std::string(s->name) == "memory/lazy_pools") found = s->source == &UTL_lazy_mempool::global_total;
    EXPECT_TRUE(found);
}

TEST(Stats, ResetClearsOnlyTheKindAskedFor)
{
    static UTL_stat flushes("test/flush_per_frame", stat_per_frame, 0);
    static UTL_stat kill_switch("test/kill_switch", stat_debug_switch, 0);
    // Publishing by hand puts both statistics in the registry even if this test runs alone and
    // init_stats was never called.
    flushes.publish();
    flushes.publish();  // still one entry
    kill_switch.publish();
    EXPECT_EQ(UTL_stat::registered(stat_per_frame).count(&flushes), 1u);
    // Both values are made non-zero first, so that a reset that did nothing, or one that cleared
    // every kind, would show.
    flushes.value = 12;
    kill_switch.value = 1;
    UTL_stat::reset_stats(stat_per_frame);
    EXPECT_EQ(flushes.value, 0);
    EXPECT_EQ(kill_switch.value, 1);
}

// [SECTION] remote commands
namespace {
int ran_a = 0, ran_b = 0;
void run_a() { ++ran_a; }
void run_b() { ++ran_b; }
}  // namespace

TEST(RemoteCommands, IdsAreTheOwnersNotTheConstructionOrder)
{
    // Made out of id order, as files initialised in another order would.
    static UTL_remote_cmd b(902, "Test B", run_b);
    static UTL_remote_cmd a(901, "Test A", run_a);
    UTL_remote_cmd::invoke(nullptr, 901);
    UTL_remote_cmd::invoke(nullptr, 902);
    UTL_remote_cmd::invoke(nullptr, 903);  // nobody: nothing happens
    EXPECT_EQ(ran_a, 1);
    EXPECT_EQ(ran_b, 1);
    // An ASSERT, because the next line dereferences the result.
    ASSERT_NE(UTL_remote_cmd::find(remote_cmd_dump_memory), nullptr);
    EXPECT_STREQ(UTL_remote_cmd::find(remote_cmd_dump_memory)->name, "Dump Memory Info");
}

// [SECTION] lazy pool
TEST(LazyPool, BlocksAreCountedAndGivenBack)
{
    // The total is shared by all pools of the process, so the test compares against its starting
    // value instead of 0.
    const float start = UTL_lazy_mempool::global_total;
    {
        // The inner scope destroys the pool before the total is compared with the start again.
        UTL_lazy_mempool pool;
        void* first = pool.allocate(20000);
        // A block holds 32768 - 16 = 32752 bytes. The first request leaves 12752, too few for
        // another 20000, so a second block is opened.
        void* second = pool.allocate(20000);  // does not fit the first block's rest
        void* third = pool.allocate(30000);
        // The third block has 32752 - 30000 = 2752 bytes left, so these 24 fit without a fourth.
        void* small = pool.allocate(24);
        ASSERT_NE(first, nullptr);
        ASSERT_NE(second, nullptr);
        ASSERT_NE(third, nullptr);
        ASSERT_NE(small, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(small) % 16, 0u);
        // Refused requests must open no block and add nothing to the sums checked next: 20000 +
        // 20000 + 30000 + 24 = 70024.
        EXPECT_EQ(pool.allocate(0), nullptr);
        EXPECT_EQ(pool.allocate(UTL_lazy_mempool::block_bytes), nullptr);
        EXPECT_EQ(UTL_lazy_mempool::global_total, start + 98304.0f);  // three blocks
        EXPECT_EQ(pool.total_allocated, 70024u);

        sky_test::LogCapture log;
        pool.dump();
        EXPECT_EQ(log.text(), "Total memory allocated: 70024\nTotal wasted memory: " +
                                  std::to_string(pool.total_wasted) + "\nTotal ready memory: " +
                                  std::to_string(pool.total_ready) + "\n");
        // Waste is the rest of the two blocks left behind, 2 * 12752 = 25504. The third block's
        // rest is not part of it.
        EXPECT_EQ(pool.total_wasted, 2 * (32768u - 16u) - 20000u - 20000u);
    }
    EXPECT_EQ(UTL_lazy_mempool::global_total, start);
    {
        UTL_lazy_mempool empty;
        sky_test::LogCapture log;
        empty.dump();
        EXPECT_EQ(log.text(), "Total memory allocated: 0\nTotal wasted memory: 0\nTotal ready memory: 0\n");
    }
    EXPECT_EQ(UTL_lazy_mempool::global_total, start);
}
