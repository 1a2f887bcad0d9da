#include "os/files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>
#include <utility>

namespace tavrel::os {

namespace {
Error last_error() {
    const int code = errno;
    return Error{std::strerror(code), code};
}
} // namespace

std::string error_text(int code) {
    return std::system_category().message(code) + " (os error " + std::to_string(code) + ")";
}

Result<NewFile> NewFile::create(const fs::path& path, unsigned mode, bool exclusive) {
    const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (exclusive ? O_EXCL : O_TRUNC);
    const int fd = ::open(path.c_str(), flags, static_cast<mode_t>(mode));
    if (fd < 0)
        return last_error();
    return NewFile(fd);
}

NewFile::NewFile(NewFile&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

NewFile::~NewFile() {
    if (fd_ >= 0)
        ::close(fd_);
}

Result<void> NewFile::write(std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return last_error();
        if (n == 0)
            return Error{std::strerror(EIO), EIO};
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return {};
}

Result<void> NewFile::set_mode(unsigned mode) {
    if (::fchmod(fd_, static_cast<mode_t>(mode)) != 0)
        return last_error();
    return {};
}

Result<void> NewFile::flush() {
    if (::fsync(fd_) != 0)
        return last_error();
    return {};
}

Result<void> NewFile::close() {
    if (::close(std::exchange(fd_, -1)) != 0)
        return last_error();
    return {};
}

Result<void> create_if_missing(const fs::path& path, unsigned mode) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, static_cast<mode_t>(mode));
    if (fd < 0)
        return last_error();
    ::close(fd);
    return {};
}

Result<unsigned> file_mode(const fs::path& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        return last_error();
    return static_cast<unsigned>(info.st_mode & 07777);
}

Result<void> make_folder(const fs::path& path, unsigned mode) {
    if (::mkdir(path.c_str(), static_cast<mode_t>(mode)) != 0)
        return last_error();
    return {};
}

Result<void> remove_file(const fs::path& path) {
    if (::unlink(path.c_str()) != 0)
        return last_error();
    return {};
}

Result<void> flush_folder(const fs::path& folder) {
    const int fd =
        ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return last_error();
    const bool flushed = ::fsync(fd) == 0;
    const Error error = flushed ? Error{} : last_error();
    ::close(fd);
    if (!flushed)
        return error;
    return {};
}

Result<void> replace_file(const fs::path& from, const fs::path& to) {
    if (std::rename(from.c_str(), to.c_str()) != 0)
        return last_error();
    return {};
}

Result<void> rename_no_replace(const fs::path& from, const fs::path& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return {};
    int code = errno;
    if (code == EINVAL || code == ENOSYS) {
        // A file system without the flag: refuse an existing target ourselves.
        std::error_code ec;
        if (fs::exists(fs::symlink_status(to, ec)))
            return Error{error_text(EEXIST), EEXIST};
        if (std::rename(from.c_str(), to.c_str()) == 0)
            return {};
        code = errno;
    }
    return Error{error_text(code), code};
}

} // namespace tavrel::os
