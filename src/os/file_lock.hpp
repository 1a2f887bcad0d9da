// An exclusive advisory lock on a file, so that two processes never do the
// same work at once. Released when it goes away or the process ends.
#pragma once

#include "result.hpp"

#include <filesystem>

namespace tavrel::os {

class FileLock {
  public:
    // Opens path (created with mode when missing) and asks for the lock
    // without waiting. A failure is the file's: it could not be opened.
    static Result<FileLock> try_take(const std::filesystem::path& path, unsigned mode);
    FileLock(FileLock&& other) noexcept;
    FileLock& operator=(FileLock&&) = delete;
    FileLock(const FileLock&) = delete;
    ~FileLock();

    bool held() const { return held_; }
    // Not held because another process holds it.
    bool busy() const { return busy_; }

  private:
    FileLock(int fd, bool held, bool busy) : fd_(fd), held_(held), busy_(busy) {}
    int fd_;
    bool held_;
    bool busy_;
};

} // namespace tavrel::os
