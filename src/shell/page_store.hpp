// The page's stored keys (the planner document and its companions), one file
// each in a folder of the data folder. The page sees every key at start from
// an in-memory copy; writes go to disk on a writer thread of their own, each
// to a temporary file that is flushed, renamed over the old one and followed
// by a flush of the folder, so a key holds its old text or its new text and
// never a torn one.
//
// Writes land in the order they were made. A newer value of a key whose write
// has not started yet replaces the waiting one. After a write fails, writes of
// other keys are refused until the failed key has been written: nothing made
// after a lost change may reach the disk ahead of it.
#pragma once

#include "result.hpp"

#include <condition_variable>
#include <filesystem>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace tavrel::shell {

class PageStore {
  public:
    // A failure's text begins with a cause: "no-space: ", "no-permission: ",
    // "refused: " or "io: ". Called on the writer thread.
    using Done = std::function<void(Result<void> written)>;
    // A key's text in pieces, stored one after another: a large text changes
    // piece by piece, and unchanged pieces are shared, never copied.
    using Pieces = std::vector<std::shared_ptr<const std::string>>;

    // Key names become file names: letters, digits, ".", "_" and "-", at
    // most 200 characters, not starting with "."; anything else is refused.
    static bool valid_name(std::string_view name);

    // Reads every stored key; fails when the folder cannot be made.
    static Result<std::unique_ptr<PageStore>> open(const std::filesystem::path& folder);
    ~PageStore(); // finishes the queued writes
    PageStore(const PageStore&) = delete;
    PageStore& operator=(const PageStore&) = delete;

    // The current text of a key, queued writes included. Main thread.
    std::optional<std::string> value(const std::string& name) const;
    std::vector<std::string> names() const;
    // Whether the keys of the web view's old local storage were moved in.
    bool moved() const { return moved_; }
    // {"moved": bool, "keys": {name: text}} as JSON text, UTF-8.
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
    // Notes that the move from local storage is done; queued like a write.
    void mark_moved(Done done);
    // Waits until every queued write has been tried.
    void flush();

  private:
    explicit PageStore(std::filesystem::path folder);
    struct Pending {
        std::string file;
        std::optional<Pieces> value;
        std::list<Done> done;
    };
    void enqueue(const std::string& file, std::optional<Pieces> value, Done done);
    void writer();
    Result<void> put(const Pending& entry);

    std::filesystem::path folder_;
    std::map<std::string, Pieces> values_;
    bool moved_ = false;

    std::mutex mutex_;
    std::condition_variable wake_, idle_;
    std::list<Pending> queue_;
    std::set<std::string> failed_; // files whose last write failed
    bool busy_ = false;
    bool stopping_ = false;
    std::thread thread_;
};

} // namespace tavrel::shell
