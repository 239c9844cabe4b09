// A reusable barrier for a fixed number of threads, built from a mutex and a
// condition variable. It stands in for std::barrier, which stalls under Wine
// after a few hundred rounds.
#pragma once

#include <condition_variable>
#include <mutex>

namespace fake {

class ThreadBarrier {
public:
    explicit ThreadBarrier(int threads) : threads_(threads) {}
    ThreadBarrier(const ThreadBarrier&) = delete;
    ThreadBarrier& operator=(const ThreadBarrier&) = delete;

    // Waits until every thread of the round has arrived; the last one to
    // arrive releases them all and opens the next round.
    void ArriveAndWait() {
        std::unique_lock<std::mutex> lock(mutex_);
        const unsigned long round = round_;
        if (++arrived_ == threads_) {
            arrived_ = 0;
            ++round_;
            released_.notify_all();
            return;
        }
        released_.wait(lock, [&] { return round_ != round; });
    }

private:
    std::mutex mutex_;
    std::condition_variable released_;
    const int threads_;
    int arrived_ = 0;
    unsigned long round_ = 0;
};

}  // namespace fake
