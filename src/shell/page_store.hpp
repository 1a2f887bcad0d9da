// The page's stored keys (the planner document and its companions), one file
// each in a folder of the data folder. The page sees every key at start from
// an in-memory copy; writes go to disk on a writer thread of their own, each
// to a temporary file that is flushed, renamed over the old one and followed
// by a flush of the folder, so a key holds its old text or its new text and
// never a torn one.
//
// What cannot be read is left alone: a key whose file exists but does not
// read (no permission, an I/O error, a folder in its place) is reported with
// its cause and every write to it is refused, and when the folder itself
// cannot be listed every write is refused. Texts are bytes with a length; a
// key whose bytes are no UTF-8 text is held as it is and can only be copied.
//
// Writes land in the order they were made. A newer value of a key whose write
// has not started yet replaces the waiting one. After a write fails, the keys
// that depend on it are refused until it has been written, so nothing made
// after a lost change reaches the disk ahead of it: the sync keys wait for the
// planner document and for each other, the document waits for the copy of an
// unreadable document set aside beside it, and the note of the move from local
// storage waits for every key. The other keys (the assistant's, the focus
// mode) depend on none, and none depends on them.
#pragma once

#include "result.hpp"

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace tavrel::shell {

class PageStore {
  public:
    // A failure's text begins with a cause: "no-space: ", "no-permission: ",
    // "refused: " or "io: "; a write refused because its key (or the folder)
    // could not be read begins with "refused: unreadable: ". Called on the
    // writer thread.
    using Done = std::function<void(Result<void> written)>;
    // A key's text in pieces, stored one after another: a large text changes
    // piece by piece, and unchanged pieces are shared, never copied.
    using Pieces = std::vector<std::shared_ptr<const std::string>>;

    // Key names become file names: letters, digits, ".", "_" and "-", at
    // most 200 characters, not starting with "."; anything else is refused.
    static bool valid_name(std::string_view name);

    // Reads every stored key; fails when the folder cannot be made. A folder
    // that exists but cannot be listed opens, with every key unreadable.
    static Result<std::unique_ptr<PageStore>> open(const std::filesystem::path& folder);
    ~PageStore(); // finishes the queued writes
    PageStore(const PageStore&) = delete;
    PageStore& operator=(const PageStore&) = delete;

    // The current text of a key, queued writes included. Main thread.
    std::optional<std::string> value(const std::string& name) const;
    std::vector<std::string> names() const;
    // Whether the keys of the web view's old local storage were moved in.
    bool moved() const { return moved_; }
    // Keys whose file exists but could not be read, with the cause ("no-permission: ...",
    // "not-a-file: ...", "io: ...").
    const std::map<std::string, std::string>& unreadable() const { return unreadable_; }
    // Why the folder could not be listed, when it could not.
    const std::optional<std::string>& folder_unreadable() const { return folder_unreadable_; }
    // {"moved": bool, "keys": {name: text}, "unreadable": {name: cause},
    //  "bytes": [name], "folder": cause or null} as JSON text, UTF-8. "bytes"
    // names the keys whose bytes are no UTF-8 text: they are not in "keys".
    std::string snapshot_json() const;

    // Sets (or, without a value, removes) a key at once and queues its write.
    // A name that valid_name refuses is answered at once. Main thread.
    void write(const std::string& name, std::optional<std::string> value, Done done);
    // Changes some pieces of a key: it gets `total` pieces, those named in
    // `set` take the given texts, the others keep theirs. A piece that would
    // be left without a text (the page and the store out of step) refuses the
    // whole change. Main thread.
    void write_pieces(const std::string& name, std::size_t total,
                      std::vector<std::pair<std::size_t, std::string>> set, Done done);
    // Cuts a key's text anew into pieces of the given lengths (in UTF-16 code
    // units, as the page counts), without writing: the page then changes it
    // piece by piece. Lengths that do not add up to the text refuse. Main thread.
    void split(const std::string& name, const std::vector<std::size_t>& lengths, Done done);
    // Gives `to` the exact bytes of `from` (a key that exists and was read)
    // and queues its write. Main thread.
    void copy(const std::string& from, const std::string& to, Done done);
    // Notes that the move from local storage is done; queued like a write.
    void mark_moved(Done done);
    // Waits until every queued write has been tried.
    void flush();
    // Whether some change is not on disk: a write waits, runs, or last failed.
    bool unsaved();
    // Queues again, in the order their dependencies need, every key whose
    // last write failed, with its current value. Main thread.
    void retry_failed();
    // Waits up to `limit` for the queue to empty; true when it did.
    bool settle(std::chrono::milliseconds limit);
    // The failure of a key whose last write failed, the planner document's
    // first; none when no write is failing.
    std::optional<std::string> failure();

  private:
    explicit PageStore(std::filesystem::path folder);
    struct Pending {
        std::string file;
        std::optional<Pieces> value;
        std::list<Done> done;
    };
    void enqueue(const std::string& file, std::optional<Pieces> value, Done done);
    std::optional<std::string> refusal(const std::string& name) const;
    void writer();
    Result<void> put(const Pending& entry);

    std::filesystem::path folder_;
    std::map<std::string, Pieces> values_;
    std::map<std::string, std::string> unreadable_;
    std::optional<std::string> folder_unreadable_;
    bool moved_ = false;

    std::mutex mutex_;
    std::condition_variable wake_, idle_;
    std::list<Pending> queue_;
    std::map<std::string, std::string> failed_; // files whose last write failed, and why
    bool busy_ = false;
    bool stopping_ = false;
    std::thread thread_;
};

} // namespace tavrel::shell
