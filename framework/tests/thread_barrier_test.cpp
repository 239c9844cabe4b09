// The barrier the threaded tests start their rounds with.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "thread_barrier.h"

// Round after round, no thread goes on before every thread has arrived.
TEST(ThreadBarrier, NoThreadLeavesARoundEarly) {
    constexpr int kThreads = 8;
    constexpr int kRounds = 500;
    fake::ThreadBarrier barrier(kThreads);
    std::atomic<int> arrivals{0}, early{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&] {
            for (int round = 1; round <= kRounds; ++round) {
                arrivals.fetch_add(1);
                barrier.ArriveAndWait();
                if (arrivals.load() < round * kThreads) early.fetch_add(1);
            }
        });
    for (auto& th : threads) th.join();
    EXPECT_EQ(early.load(), 0);
}
