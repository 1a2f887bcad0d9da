/*
 * Takes an exclusive flock without waiting and ties it to a descriptor that the FileLock owns.
 */
#include "os/file_lock.hpp"

#include "os/files.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace tavrel::os {

Result<FileLock> FileLock::try_take(const std::filesystem::path& path, unsigned mode) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, static_cast<mode_t>(mode));
    if (fd < 0) {
        const int code = errno;
        return Error{error_text(code), code};
    }
    // The descriptor moves into the result either way. Only EWOULDBLOCK means another holder;
    // other errors leave held and busy both false.
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
        return FileLock(fd, true, false);
    return FileLock(fd, false, errno == EWOULDBLOCK);
}

FileLock::FileLock(FileLock&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), held_(other.held_), busy_(other.busy_) {}

FileLock::~FileLock() {
    if (fd_ >= 0)
        ::close(fd_); // closing drops the lock
}

} // namespace tavrel::os
