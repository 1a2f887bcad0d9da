// Worker threads for blocking work. It grows while every worker is busy (a
// streamed download may hold one for minutes), up to a limit.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace tavrel::shell {

class BlockingPool {
  public:
    explicit BlockingPool(unsigned max_threads);
    ~BlockingPool();
    BlockingPool(const BlockingPool&) = delete;
    BlockingPool& operator=(const BlockingPool&) = delete;

    void spawn(std::function<void()> work);

  private:
    void worker();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> queue_;
    bool stopping_ = false;
    unsigned idle_ = 0;
    unsigned max_threads_;
    std::vector<std::thread> threads_;
};

} // namespace tavrel::shell
