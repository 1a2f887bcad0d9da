// Files as the system writes them: a new file flushed to disk, moves that
// replace a file or refuse to, folders flushed so that a move lasts. Every
// failure carries the system's text and error number.
#pragma once

#include "result.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavrel::os {

namespace fs = std::filesystem;

// "<system message> (os error <code>)".
std::string error_text(int code);

enum class IfExists {
    fail,          // refuse an existing entry
    truncate,      // empty an existing file
    truncate_file, // empty an existing file, but never write through a link
};

// A file open for writing; closed when it goes away.
class NewFile {
  public:
    // Creates path with the given mode (what exists there already: see IfExists).
    static Result<NewFile> create(const fs::path& path, unsigned mode, IfExists existing);
    NewFile(NewFile&& other) noexcept;
    NewFile& operator=(NewFile&&) = delete;
    NewFile(const NewFile&) = delete;
    ~NewFile();

    // All of bytes, however many writes that takes.
    Result<void> write(std::string_view bytes);
    Result<void> set_mode(unsigned mode);
    // To the disk, not only to the system's cache.
    Result<void> flush();
    // Closes now, for callers that must know whether closing worked.
    Result<void> close();

  private:
    explicit NewFile(int fd) : fd_(fd) {}
    int fd_;
};

// Creates path (empty, with mode) unless something is there already.
Result<void> create_if_missing(const fs::path& path, unsigned mode);
// The permission bits of an existing file (links followed).
Result<unsigned> file_mode(const fs::path& path);
// Creates one folder; an existing entry is an error.
Result<void> make_folder(const fs::path& path, unsigned mode);
// Removes one file; a missing one is an error (code ENOENT).
Result<void> remove_file(const fs::path& path);
// Flushes a folder, so that the moves in it reach the disk.
Result<void> flush_folder(const fs::path& folder);
// Moves from to to at once, replacing what is there.
Result<void> replace_file(const fs::path& from, const fs::path& to);
// Writing a whole file at once: the bytes go to a new file beside it, which is
// flushed and then moved over it, so that no failure ever leaves a half
// written file where the old one stood.
struct AtomicWrite {
    // The new file's name; it must not exist, and it must be in the target's
    // folder so that the move stays within one file system.
    fs::path temp;
    unsigned create_mode = 0644;
    IfExists existing_temp = IfExists::fail; // what a new file left behind by a crash gets
    std::optional<unsigned> mode;            // set on the new file before it is flushed
    bool flush_folder = false; // also flush the folder after the move (errors ignored)
};
// The step a failed atomic write stopped at, for the caller's own texts.
enum class WriteStep { create, write, set_mode, flush, close, replace };
struct WriteFailure {
    WriteStep step;
    Error error; // the system's, as the other calls here give it
};
// Writes bytes to path as above; after a failure the new file is gone and
// path is as it was. No value: written.
std::optional<WriteFailure> write_file_atomically(const fs::path& path, std::string_view bytes,
                                                  const AtomicWrite& how);
// The same for a file given in pieces, written one after the other.
std::optional<WriteFailure> write_file_atomically(const fs::path& path,
                                                  const std::vector<std::string_view>& pieces,
                                                  const AtomicWrite& how);

// Moves from to to without ever replacing an existing entry; the failure's
// text is error_text's, e.g. "File exists (os error 17)".
Result<void> rename_no_replace(const fs::path& from, const fs::path& to);

// The whole of a regular file. A failure carries the system's error number:
// EISDIR for a folder, EINVAL for anything else that is no regular file,
// EACCES, EIO and the like for a file that exists but does not read.
Result<std::string> read_whole_file(const fs::path& path);

// The bytes of the regular file root/pieces..., opened one piece at a time
// and never through a link, so that no link leads out of root. A failure's
// code is ELOOP when a piece is a link, else ENOENT.
Result<std::string> read_file_beneath(const fs::path& root,
                                      const std::vector<std::string_view>& pieces);

} // namespace tavrel::os
