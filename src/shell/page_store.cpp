/*
 * Keeps each key as a file in one folder, with a copy in memory that answers reads and one writer
 * thread that brings the disk up to date. An accepted change updates memory first and then queues
 * its file, where it replaces a change still waiting for the same file. The writer reports results
 * to the callbacks on its own thread, while refusals are reported at once on the caller's. The
 * mutex guards the queue, the failure records and the writer's flags but not the values, so calls
 * that touch the values must not overlap.
 */
#include "page_store.hpp"

#include <nlohmann/json.hpp>

#include "common/utf8.hpp"
#include "os/files.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>
#include <vector>

namespace tavrel::shell {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view moved_file = ".moved";
constexpr std::string_view temp_prefix = ".tmp.";

// The prefix gives the cause in a fixed form ahead of the system's wording: ENOSPC while writing
// "a" gives a text that starts "no-space: write a: ". The code is kept beside the text.
Error failure(int code, std::string_view what) {
    std::string cause = "io: ";
    if (code == ENOSPC || code == EDQUOT)
        cause = "no-space: ";
    else if (code == EACCES || code == EPERM || code == EROFS)
        cause = "no-permission: ";
    return fail(cause + std::string(what) + ": " + std::strerror(code), code);
}

// A rename or removal changes the folder, not the file's contents, so the folder needs its own
// flush before the change can be relied on after a power loss.
Result<void> sync_folder(const fs::path& folder) {
    if (auto flushed = os::flush_folder(folder); !flushed)
        return failure(flushed.code(), "flush the data folder");
    return {};
}

Result<void> write_file(const fs::path& folder, const std::string& file,
                        const PageStore::Pieces& pieces) {
    os::AtomicWrite how;
    // The temporary file sits in the same folder because a rename can replace a file atomically
    // only within one file system. Its prefix lets the constructor recognise and delete leftovers.
    how.temp = folder / (std::string(temp_prefix) + file);
    how.create_mode = 0600;
    how.existing_temp = os::IfExists::truncate;
    // These are views into the pieces, so a value is written without being joined first; the
    // pieces must outlive the write.
    std::vector<std::string_view> bytes;
    bytes.reserve(pieces.size());
    for (const auto& piece : pieces)
        bytes.emplace_back(*piece);
    // A failed write leaves no temporary file behind.
    if (auto failed = os::write_file_atomically(folder / file, bytes, how)) {
        switch (failed->step) {
        case os::WriteStep::create:
            return failure(failed->error.code, "create " + how.temp.filename().string());
        case os::WriteStep::write:
            return failure(failed->error.code, "write " + file);
        case os::WriteStep::set_mode:
        case os::WriteStep::flush:
            return failure(failed->error.code, "flush " + file);
        case os::WriteStep::close:
            return failure(failed->error.code, "close " + file);
        case os::WriteStep::replace:
            return failure(failed->error.code, "replace " + file);
        }
    }
    // Unlike the writer's own folder flush, a failure here is the write's.
    return sync_folder(folder);
}

Result<void> remove_file(const fs::path& folder, const std::string& file) {
    if (auto removed = os::remove_file(folder / file); !removed) {
        // A file that is already absent is the wanted outcome, so removing a key that never
        // reached the disk succeeds.
        if (removed.code() == ENOENT)
            return {};
        return failure(removed.code(), "remove " + file);
    }
    return sync_folder(folder);
}

constexpr std::string_view document_file = "tavrel.data.v1";
constexpr std::string_view set_aside_prefix = "tavrel.data.v1.unreadable";
constexpr std::string_view sync_prefix = "tavrel.sync.";

bool is_set_aside(std::string_view file) {
    return file.starts_with(set_aside_prefix);
}

// Whether a write of `file` must wait while the write of `failed` is failing.
bool waits_for(std::string_view file, std::string_view failed) {
    // A file never waits for itself, otherwise one failed write would block every later attempt to
    // save it.
    if (file == failed)
        return false;
    // The marker waits for any other failing file, so it is not written while the data it follows
    // is known to be unsaved.
    if (file == moved_file)
        return true;
    // If the document fails, a "tavrel.sync." file is held back too, so the disk does not get sync
    // state next to an older document. Other keys, such as "theme", do not hold it back.
    if (file.starts_with(sync_prefix))
        return failed == document_file || is_set_aside(failed) || failed.starts_with(sync_prefix);
    // The document waits for the set-aside copy, so the old contents are not replaced while saving
    // that copy is failing.
    if (file == document_file)
        return is_set_aside(failed);
    return false;
}

// The order in which failed keys are written again: what others wait for first.
int rank(std::string_view file) {
    // Tested before the document's name, though the order is harmless: the set-aside prefix is
    // longer than document_file, so that name itself does not match it.
    if (is_set_aside(file))
        return 0;
    if (file == document_file)
        return 1;
    if (file.starts_with(sync_prefix))
        return 2;
    if (file == moved_file)
        return 4;
    return 3;
}

// Used for reads, where a folder or special file in a key's place gets its own "not-a-file" cause
// instead of a general I/O one.
Error unreadable_failure(int code, std::string_view file) {
    if (code == EISDIR)
        return fail("not-a-file: " + std::string(file) + " is a folder", code);
    if (code == EINVAL)
        return fail("not-a-file: " + std::string(file) + " is not a regular file", code);
    std::string cause = code == EACCES || code == EPERM ? "no-permission: " : "io: ";
    return fail(cause + "read " + std::string(file) + ": " + std::strerror(code), code);
}

} // namespace

bool PageStore::valid_name(std::string_view name) {
    // Refusing a leading dot keeps keys apart from the marker and the temporary files. At the
    // limit of 200 the temporary name has 205 characters, which still fits the usual 255-byte file
    // name limit.
    if (name.empty() || name.size() > 200 || name.front() == '.')
        return false;
    for (char c : name) {
        // Separators are not in this set, so a key joined to the folder stays a direct child of
        // it. The ranges are spelled out so that the locale plays no part.
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                  c == '.' || c == '_' || c == '-';
        if (!ok)
            return false;
    }
    return true;
}

Result<std::unique_ptr<PageStore>> PageStore::open(const fs::path& folder) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec)
        return fail("cannot create the store folder " + folder.string() + ": " + ec.message(),
                    ec.value());
    return std::unique_ptr<PageStore>(new PageStore(folder));
}

// Loads the whole folder before the writer starts, so the loading needs no lock and cannot meet a
// half-finished write. A key that exists but cannot be read is recorded with its cause, which
// later blocks writes to it.
PageStore::PageStore(fs::path folder) : folder_(std::move(folder)) {
    std::error_code ec;
    fs::directory_iterator entries(folder_, ec);
    const fs::directory_iterator end;
    for (; !ec && entries != end; entries.increment(ec)) {
        const fs::path& path = entries->path();
        const std::string name = path.filename().string();
        if (name == moved_file) {
            moved_ = true;
        } else if (name.starts_with(temp_prefix)) {
            std::error_code gone;
            fs::remove(path, gone); // left by a write that never finished
        } else if (valid_name(name)) {
            auto bytes = os::read_whole_file(path);
            if (bytes)
                values_[name] = {std::make_shared<const std::string>(std::move(*bytes))};
            else if (bytes.code() != ENOENT) // gone since the listing: absent
                unreadable_[name] = unreadable_failure(bytes.code(), name).text;
        }
    }
    if (ec) {
        // What was read before the listing failed cannot be trusted to be all.
        folder_unreadable_ = unreadable_failure(ec.value(), "the store folder").text;
        values_.clear();
        unreadable_.clear();
    }
    thread_ = std::thread([this] { writer(); });
}

PageStore::~PageStore() {
    {
        // The flag is set under the mutex so that the writer cannot miss it between testing its
        // condition and going to sleep. Joining then waits until the queue is drained, so
        // callbacks can still run during destruction.
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

std::string PageStore::snapshot_json() const {
    nlohmann::json keys = nlohmann::json::object();
    nlohmann::json bytes = nlohmann::json::array();
    for (const auto& [name, pieces] : values_) {
        std::string text = *value(name);
        // JSON strings must be UTF-8, so a value with other bytes is listed by name under "bytes"
        // instead of being altered. The check runs on the joined text, not on single pieces.
        if (is_valid_utf8(text))
            keys[name] = std::move(text);
        else
            bytes.push_back(name);
    }
    nlohmann::json unreadable = nlohmann::json::object();
    for (const auto& [name, cause] : unreadable_)
        unreadable[name] = cause;
    nlohmann::json snapshot{{"moved", moved_},
                            {"keys", std::move(keys)},
                            {"unreadable", std::move(unreadable)},
                            {"bytes", std::move(bytes)},
                            {"folder", folder_unreadable_ ? nlohmann::json(*folder_unreadable_)
                                                          : nlohmann::json(nullptr)}};
    // The replace handler substitutes invalid bytes, such as those in a system error text; the
    // default handler would throw.
    return snapshot.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::optional<std::string> PageStore::refusal(const std::string& name) const {
    if (!valid_name(name))
        return "refused: the key name cannot be stored";
    if (folder_unreadable_)
        return "refused: unreadable: " + *folder_unreadable_;
    // Overwriting a key that could not be read would destroy contents nobody has seen, so writes
    // and removals are both refused.
    if (auto found = unreadable_.find(name); found != unreadable_.end())
        return "refused: unreadable: " + found->second;
    return std::nullopt;
}

void PageStore::write(const std::string& name, std::optional<std::string> value, Done done) {
    if (auto refused = refusal(name)) {
        done(fail(*refused));
        return;
    }
    std::optional<Pieces> pieces;
    if (value) {
        pieces = Pieces{std::make_shared<const std::string>(std::move(*value))};
        // Memory changes before the disk does, so value() returns the new text at once, even if
        // the write later fails.
        values_[name] = *pieces;
    } else {
        values_.erase(name);
    }
    enqueue(name, std::move(pieces), std::move(done));
}

void PageStore::write_pieces(const std::string& name, std::size_t total,
                             std::vector<std::pair<std::size_t, std::string>> set, Done done) {
    if (auto refused = refusal(name)) {
        done(fail(*refused));
        return;
    }
    // Only pointers are copied here. All edits go to this local list, so a refusal below leaves
    // the stored value as it was.
    Pieces pieces;
    if (auto found = values_.find(name); found != values_.end())
        pieces = found->second;
    // Growing adds null pieces that the caller must fill. With 3 stored pieces and a total of 4,
    // setting index 3 is accepted, while an empty set leaves it null and is refused. Shrinking
    // drops the tail.
    pieces.resize(total);
    for (auto& [index, text] : set) {
        if (index >= total) {
            done(fail("refused: piece " + std::to_string(index) + " of " + std::to_string(total)));
            return;
        }
        pieces[index] = std::make_shared<const std::string>(std::move(text));
    }
    for (const auto& piece : pieces) {
        if (!piece) {
            done(fail("refused: the pieces of " + name + " are out of step"));
            return;
        }
    }
    // The map and the queue share the same constant strings. A later change swaps pointers in the
    // map and never edits a string the writer may be reading.
    values_[name] = pieces;
    enqueue(name, std::move(pieces), std::move(done));
}

std::optional<std::string> PageStore::value(const std::string& name) const {
    auto found = values_.find(name);
    if (found == values_.end())
        return std::nullopt;
    std::size_t size = 0;
    for (const auto& piece : found->second)
        size += piece->size();
    std::string text;
    text.reserve(size);
    for (const auto& piece : found->second)
        text += *piece;
    return text;
}

std::vector<std::string> PageStore::names() const {
    std::vector<std::string> out;
    for (const auto& [name, pieces] : values_)
        out.push_back(name);
    return out;
}

// Regroups a stored value into pieces without changing its bytes, which is why nothing is queued
// for the disk. The lengths must cover the text exactly, otherwise the old pieces stay.
void PageStore::split(const std::string& name, const std::vector<std::size_t>& lengths, Done done) {
    const auto text = value(name);
    if (!text) {
        done(fail("refused: the pieces of " + name + " are out of step"));
        return;
    }
    Pieces pieces;
    pieces.reserve(lengths.size());
    std::size_t at = 0;
    for (const std::size_t length : lengths) {
        const std::size_t start = at;
        std::size_t units = 0;
        while (units < length && at < text->size()) {
            const auto lead = static_cast<unsigned char>((*text)[at]);
            const std::size_t bytes = utf8_sequence_length(lead);
            // Lengths count UTF-16 units, in which a four-byte character takes two. For "a"
            // followed by such a character, lengths 1 and 2 give pieces of 1 and 4 bytes; lengths
            // 2 and 1 would cut the pair, reach 3 units and be refused.
            units += bytes == 4 ? 2 : 1;
            at += bytes;
        }
        if (units != length || at > text->size()) {
            done(fail("refused: the pieces of " + name + " are out of step"));
            return;
        }
        pieces.push_back(std::make_shared<const std::string>(text->substr(start, at - start)));
    }
    if (at != text->size()) {
        done(fail("refused: the pieces of " + name + " are out of step"));
        return;
    }
    values_[name] = std::move(pieces);
    done({});
}

void PageStore::copy(const std::string& from, const std::string& to, Done done) {
    if (auto refused = refusal(to)) {
        done(fail(*refused));
        return;
    }
    auto found = values_.find(from);
    if (!valid_name(from) || found == values_.end()) {
        done(fail("refused: there is no key to copy"));
        return;
    }
    Pieces pieces = found->second; // shared: the copy is the same bytes
    values_[to] = pieces;
    enqueue(to, std::move(pieces), std::move(done));
}

void PageStore::mark_moved(Done done) {
    if (folder_unreadable_) {
        done(fail("refused: unreadable: " + *folder_unreadable_));
        return;
    }
    moved_ = true;
    // An empty list of pieces means an empty file. A missing optional would mean removal.
    enqueue(std::string(moved_file), Pieces{}, std::move(done));
}

void PageStore::enqueue(const std::string& file, std::optional<Pieces> value, Done done) {
    {
        std::lock_guard lock(mutex_);
        for (auto& pending : queue_) {
            if (pending.file == file) {
                // Not started yet: the newer value takes its place in the line.
                pending.value = std::move(value);
                // Every caller whose change was merged is told the result of the one write that
                // carries the newest value.
                pending.done.push_back(std::move(done));
                return;
            }
        }
        queue_.push_back(Pending{file, std::move(value), {}});
        queue_.back().done.push_back(std::move(done));
    }
    wake_.notify_all();
}

Result<void> PageStore::put(const Pending& entry) {
    {
        std::lock_guard lock(mutex_);
        // Checked when the entry's turn comes, not when it is queued, so a failure or recovery of
        // an entry ahead of it counts.
        for (const auto& [failed, why] : failed_)
            if (waits_for(entry.file, failed))
                return fail("refused: an earlier change is not saved yet (" + failed + ")");
    }
    auto written = entry.value ? write_file(folder_, entry.file, *entry.value)
                               : remove_file(folder_, entry.file);
    std::lock_guard lock(mutex_);
    if (!written)
        failed_[entry.file] = written.error();
    else
        failed_.erase(entry.file);
    return written;
}

void PageStore::writer() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
        // The queue is tested before the stop flag, so changes accepted before shutdown are still
        // attempted.
        if (queue_.empty()) {
            if (stopping_)
                return;
            continue;
        }
        Pending entry = std::move(queue_.front());
        // Taken off the queue before the lock is released, so a change arriving during the write
        // gets a new entry instead of altering this one.
        queue_.pop_front();
        busy_ = true;
        // Disk work and callbacks run unlocked, so callers can keep queueing and a callback may
        // queue a change itself. A callback must not call flush(), because busy_ stays set until
        // it returns.
        lock.unlock();
        const auto written = put(entry);
        for (auto& done : entry.done)
            done(written);
        lock.lock();
        busy_ = false;
        if (queue_.empty())
            idle_.notify_all();
    }
}

void PageStore::flush() {
    std::unique_lock lock(mutex_);
    // An empty queue is not enough, since the last entry leaves it before it is written. Returning
    // means that the attempts are over, not that they succeeded.
    idle_.wait(lock, [&] { return queue_.empty() && !busy_; });
}

bool PageStore::unsaved() {
    std::lock_guard lock(mutex_);
    return !queue_.empty() || busy_ || !failed_.empty();
}

void PageStore::retry_failed() {
    std::vector<std::string> files;
    {
        std::lock_guard lock(mutex_);
        for (const auto& [file, why] : failed_)
            files.push_back(file);
    }
    // Sorted so that a file is retried after those it waits for: the set-aside copy, the document,
    // sync files, other keys, then the marker. In another order, put() could refuse a file whose
    // obstacle was about to clear.
    std::stable_sort(files.begin(), files.end(),
                     [](const std::string& a, const std::string& b) { return rank(a) < rank(b); });
    for (const auto& file : files) {
        // The current value is queued, not the one that failed. A key no longer in memory leaves
        // this empty, which retries its removal.
        std::optional<Pieces> value;
        if (file == moved_file)
            value = Pieces{};
        else if (auto found = values_.find(file); found != values_.end())
            value = found->second;
        enqueue(file, std::move(value), [](Result<void>) {});
    }
}

bool PageStore::settle(std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex_);
    // False means the limit passed with work still pending; that work stays queued and goes on.
    return idle_.wait_for(lock, limit, [&] { return queue_.empty() && !busy_; });
}

std::optional<std::string> PageStore::failure() {
    std::lock_guard lock(mutex_);
    // The document's failure is reported ahead of the others; without one, the first recorded
    // failure stands for all.
    if (auto found = failed_.find(std::string(document_file)); found != failed_.end())
        return found->second;
    if (failed_.empty())
        return std::nullopt;
    return failed_.begin()->second;
}

} // namespace tavrel::shell
