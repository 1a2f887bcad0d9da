/*
 * Runs queued jobs on threads that are started on demand and kept until the destructor joins them;
 * one mutex guards the queue, the idle count and the stop flag.
 */
#include "pool.hpp"

namespace tavrel::shell {

BlockingPool::BlockingPool(unsigned max_threads) : max_threads_(max_threads ? max_threads : 1) {}

BlockingPool::~BlockingPool() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (auto& thread : threads_)
        thread.join();
}

void BlockingPool::spawn(std::function<void()> work) {
    {
        std::lock_guard lock(mutex_);
        queue_.push_back(std::move(work));
        // One idle worker and two queued jobs start another thread; one idle worker and one job do
        // not.
        if (idle_ < queue_.size() && threads_.size() < max_threads_)
            threads_.emplace_back([this] { worker(); });
    }
    wake_.notify_one();
}

void BlockingPool::worker() {
    for (;;) {
        std::function<void()> work;
        {
            std::unique_lock lock(mutex_);
            ++idle_;
            wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
            --idle_;
            // Reached with an empty queue only when stopping, so jobs queued before destruction
            // still run.
            if (queue_.empty())
                return;
            work = std::move(queue_.front());
            queue_.pop_front();
        }
        try {
            work();
        } catch (...) {
            // Work owns its own failures; one that escapes must not end the pool.
        }
    }
}

} // namespace tavrel::shell
