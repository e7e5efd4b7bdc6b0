// runtime_bench: the cost of the program's global allocation forms against
// glibc malloc and free called directly (the pool allocator's fast path
// plus the size-0 test), and of a message-queue hand-over between two
// threads against a standard mutex, condition variable and deque.
// Usage: runtime_bench [ROUNDS]; prints one line per figure.
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "bk_hooks.h"
#include "UTL_thread.h"

namespace {

using bench_clock = std::chrono::steady_clock;

// Reads the clock itself, so the span ends at this call and takes in everything since start; count
// must not be zero.
double ns_per(bench_clock::time_point start, long count)
{
    return double(std::chrono::duration_cast<std::chrono::nanoseconds>(bench_clock::now() - start).count()) /
           double(count);
}

// Allocate and free batches of small blocks of mixed sizes.
template <typename Alloc, typename Free>
double alloc_round(long blocks, Alloc alloc, Free release)
{
    // Built before the clock starts, so the table's own allocation is not charged to the round.
    std::vector<void*> held(1024);
    auto start = bench_clock::now();
    // Works in whole batches of 1024, so blocks should be a multiple of that; otherwise the last
    // batch overshoots while ns_per still divides by the smaller count.
    for (long done = 0; done < blocks; done += long(held.size())) {
        // Sizes cycle through eight steps of 24 bytes: i = 0 asks for 16, i = 1 for 40, i = 7 for
        // 184, then 16 again.
        for (size_t i = 0; i < held.size(); ++i) held[i] = alloc(16 + (i % 8) * 24);
        for (size_t i = 0; i < held.size(); ++i) release(held[i]);
    }
    return ns_per(start, blocks);
}

// The figure covers starting and joining the reader as well as the messages, as in
// std_queue_round, so the two compare alike.
double queue_round(long messages)
{
    UTL_message_queue* q = nullptr;
    UTL_message_queue_create(&q);
    auto start = bench_clock::now();
    std::thread reader([&] {
        for (long i = 0; i < messages; ++i) UTL_message_queue_read(q, -1);
    });
    // Counts from 1 so that no message is a null pointer.
    for (long i = 0; i < messages; ++i) UTL_message_queue_write(q, reinterpret_cast<void*>(i + 1));
    // The reader uses q by reference and must finish its reads before the queue is destroyed.
    reader.join();
    double ns = ns_per(start, messages);
    UTL_message_queue_destroy(q);
    return ns;
}

double std_queue_round(long messages)
{
    std::mutex m;
    std::condition_variable cv;
    std::deque<void*> items;
    auto start = bench_clock::now();
    std::thread reader([&] {
        for (long i = 0; i < messages; ++i) {
            std::unique_lock<std::mutex> lock(m);
            // The predicate is tested under the lock before sleeping, so an item pushed before the
            // reader waits is not missed and pop_front never meets an empty deque.
            cv.wait(lock, [&] { return !items.empty(); });
            items.pop_front();
        }
    });
    for (long i = 0; i < messages; ++i) {
        std::lock_guard<std::mutex> lock(m);
        items.push_back(reinterpret_cast<void*>(i + 1));
        cv.notify_one();
    }
    reader.join();
    return ns_per(start, messages);
}

template <typename F>
double best_of(int rounds, F f)
{
    double best = 0;
    for (int r = 0; r < rounds; ++r) {
        double v = f();
        // The first round is taken unconditionally, since no real time would beat the initial 0;
        // with no rounds that 0 is returned.
        if (r == 0 || v < best) best = v;
    }
    return best;
}

}  // namespace

int main(int argc, char** argv)
{
    MACIBM_install_hooks();
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 3;
    // 4194304 blocks, which is exactly 4096 batches in alloc_round.
    const long blocks = 4L << 20;
    const long messages = 1L << 20;
    std::printf("operator new/delete:   %.1f ns per block\n",
                best_of(rounds, [&] {
                    return alloc_round(blocks, [](size_t n) { return ::operator new(n); },
                                       [](void* p) { ::operator delete(p); });
                }));
    std::printf("malloc/free (direct):  %.1f ns per block\n",
                best_of(rounds, [&] { return alloc_round(blocks, std::malloc, std::free); }));
    std::printf("UTL_message_queue:     %.1f ns per message\n", best_of(rounds, [&] { return queue_round(messages); }));
    std::printf("std mutex+cv+deque:    %.1f ns per message\n",
                best_of(rounds, [&] { return std_queue_round(messages); }));
    return 0;
}
