/*
 * Wraps the system's file calls so that a failure comes back as an Error with its number and text.
 * The longest path is write_file_atomically, which fills the temporary file the caller names,
 * flushes and closes it, and renames it over the target. Reading comes in two forms:
 * read_whole_file follows links, while read_file_beneath walks down from a root folder, one open
 * folder at a time, and refuses links. Fd and NewFile own their descriptors and use -1 for one
 * that has been given away.
 */
#include "os/files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <system_error>
#include <utility>

namespace tavrel::os {

namespace {
// Must come straight after the failing call, since a later call may overwrite errno. The text
// lacks the "(os error N)" that error_text adds.
Error last_error() {
    const int code = errno;
    return Error{std::strerror(code), code};
}

// Closes on every path out.
class Fd {
  public:
    explicit Fd(int fd) : fd_(fd) {}
    Fd(Fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Fd& operator=(Fd&& other) noexcept {
        // The old descriptor goes to other and is closed by its destructor. read_file_beneath
        // relies on this to let go of each parent folder as it steps down.
        std::swap(fd_, other.fd_);
        return *this;
    }
    ~Fd() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    int get() const { return fd_; }

  private:
    int fd_;
};

Error not_there() {
    return Error{std::strerror(ENOENT), ENOENT};
}

// For an entry that did not open: a link, or anything else. (With
// O_DIRECTORY a link fails as "not a folder", so the entry itself is looked at.)
Error refusal_for(int dir_fd, const char* name) {
    struct stat st{};
    // AT_SYMLINK_NOFOLLOW describes the link itself; without it the target would be examined and
    // no link would ever be seen.
    if (::fstatat(dir_fd, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode))
        return Error{std::strerror(ELOOP), ELOOP};
    return not_there();
}

// A read of 0 bytes is the end of the file, so an empty file gives an empty string and not
// nullopt. On an error the bytes read so far are dropped.
std::optional<std::string> read_all(int fd) {
    std::string body;
    char buffer[64 * 1024];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return std::nullopt;
        if (n == 0)
            return body;
        body.append(buffer, static_cast<std::size_t>(n));
    }
}
} // namespace

std::string error_text(int code) {
    return std::system_category().message(code) + " (os error " + std::to_string(code) + ")";
}

Result<NewFile> NewFile::create(const fs::path& path, unsigned mode, IfExists existing) {
    int flags = O_WRONLY | O_CREAT | O_CLOEXEC;
    // O_EXCL also refuses a link at the path, even one that points nowhere. The mode matters only
    // when the file is created, and the umask reduces it: 0666 under umask 022 becomes 0644.
    if (existing == IfExists::fail)
        flags |= O_EXCL;
    else
        flags |= existing == IfExists::truncate_file ? O_TRUNC | O_NOFOLLOW : O_TRUNC;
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

// The system may take fewer bytes than offered: if 4 of 10 are written, the prefix is dropped and
// the next round offers the other 6. Empty input succeeds without a write.
Result<void> NewFile::write(std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return last_error();
        // Without this, a write that makes no progress would loop forever.
        if (n == 0)
            return Error{std::strerror(EIO), EIO};
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return {};
}

Result<void> NewFile::set_mode(unsigned mode) {
    // Unlike the mode given at creation, fchmod is not reduced by the umask, so the file gets
    // exactly these bits.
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
    // The member becomes -1 before the outcome is known, so the destructor never closes the same
    // number again, even after a failure. By then the number could belong to another file.
    if (::close(std::exchange(fd_, -1)) != 0)
        return last_error();
    return {};
}

Result<void> create_if_missing(const fs::path& path, unsigned mode) {
    // With neither O_EXCL nor O_TRUNC, an existing file opens with its contents untouched and
    // counts as success.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, static_cast<mode_t>(mode));
    if (fd < 0)
        return last_error();
    ::close(fd);
    return {};
}

Result<unsigned> file_mode(const fs::path& path) {
    struct stat info{};
    if (::stat(path.c_str(), &info) != 0)
        return last_error();
    // Drops the file type bits: 0100644 becomes 0644.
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
    // The parent path of a bare file name is empty, and that means the current folder.
    const int fd =
        ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return last_error();
    const bool flushed = ::fsync(fd) == 0;
    // Taken before the close below, which may change errno.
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

std::optional<WriteFailure> write_file_atomically(const fs::path& path, std::string_view bytes,
                                                  const AtomicWrite& how) {
    return write_file_atomically(path, std::vector<std::string_view>{bytes}, how);
}

std::optional<WriteFailure> write_file_atomically(const fs::path& path,
                                                  const std::vector<std::string_view>& pieces,
                                                  const AtomicWrite& how) {
    // A failure here removes nothing: with IfExists::fail, the entry at that name may belong to
    // someone else.
    auto out = NewFile::create(how.temp, how.create_mode, how.existing_temp);
    if (!out)
        return WriteFailure{WriteStep::create, out.failure()};
    // Clean-up errors go into ec and are ignored, so the caller learns of the step that failed
    // first.
    auto failed = [&](WriteStep step, const Result<void>& result) {
        std::error_code ec;
        fs::remove(how.temp, ec);
        return WriteFailure{step, result.failure()};
    };
    for (std::string_view piece : pieces)
        if (auto written = out->write(piece); !written)
            return failed(WriteStep::write, written);
    // Before the flush, so that the new permissions reach the disk along with the bytes.
    if (how.mode) {
        if (auto kept = out->set_mode(*how.mode); !kept)
            return failed(WriteStep::set_mode, kept);
    }
    // Has to precede the move: otherwise a crash could leave the target's name on a file whose
    // bytes never reached the disk.
    if (auto flushed = out->flush(); !flushed)
        return failed(WriteStep::flush, flushed);
    if (auto closed = out->close(); !closed)
        return failed(WriteStep::close, closed);
    if (auto moved = replace_file(how.temp, path); !moved)
        return failed(WriteStep::replace, moved);
    if (how.flush_folder) // the move itself reaches the disk with the folder
        static_cast<void>(flush_folder(path.parent_path()));
    return std::nullopt;
}

Result<void> rename_no_replace(const fs::path& from, const fs::path& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return {};
    int code = errno;
    if (code == EINVAL || code == ENOSYS) {
        // A file system without the flag: refuse an existing target ourselves.
        std::error_code ec;
        // symlink_status does not follow links, so a link that points nowhere still counts as an
        // existing target.
        if (fs::exists(fs::symlink_status(to, ec)))
            return Error{error_text(EEXIST), EEXIST};
        if (std::rename(from.c_str(), to.c_str()) == 0)
            return {};
        code = errno;
    }
    return Error{error_text(code), code};
}

Result<std::string> read_whole_file(const fs::path& path) {
    // O_NONBLOCK: a named pipe in the file's place must not hold the reader.
    Fd file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (file.get() < 0)
        return last_error();
    // Asks the open descriptor and not the path, so the file checked is the file read, even if the
    // path is replaced meanwhile.
    struct stat st{};
    if (::fstat(file.get(), &st) != 0)
        return last_error();
    if (S_ISDIR(st.st_mode))
        return Error{std::strerror(EISDIR), EISDIR};
    if (!S_ISREG(st.st_mode))
        return Error{std::strerror(EINVAL), EINVAL};
    std::string body;
    char buffer[64 * 1024];
    for (;;) {
        ssize_t n = ::read(file.get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return last_error();
        if (n == 0)
            return body;
        body.append(buffer, static_cast<std::size_t>(n));
    }
}

Result<std::string> read_file_beneath(const fs::path& root,
                                      const std::vector<std::string_view>& pieces) {
    if (pieces.empty())
        return not_there();
    Fd dir(::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (dir.get() < 0)
        return refusal_for(AT_FDCWD, root.c_str());
    // Opens every piece but the last as a folder, each relative to the one before. For {"a",
    // "b.txt"} the loop opens "a" and leaves "b.txt" to the open below; a single piece skips the
    // loop.
    for (std::size_t i = 0; i + 1 < pieces.size(); ++i) {
        const std::string name(pieces[i]);
        Fd next(::openat(dir.get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (next.get() < 0)
            return refusal_for(dir.get(), name.c_str());
        dir = std::move(next);
    }
    // O_NONBLOCK: a named pipe must not hold the reader; it is no file anyway.
    const std::string name(pieces.back());
    Fd file(::openat(dir.get(), name.c_str(),
                     O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (file.get() < 0)
        return refusal_for(dir.get(), name.c_str());
    struct stat st{};
    // A folder as the last piece does open read-only, so it is turned away here, with ENOENT like
    // everything that is not a link.
    if (::fstat(file.get(), &st) != 0 || !S_ISREG(st.st_mode))
        return not_there();
    auto body = read_all(file.get());
    if (!body)
        return not_there();
    return std::move(*body);
}

} // namespace tavrel::os
