#include "page_store.hpp"

#include <nlohmann/json.hpp>

#include "os/files.hpp"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

namespace tavrel::shell {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view moved_file = ".moved";
constexpr std::string_view temp_prefix = ".tmp.";

Error failure(int code, std::string_view what) {
    std::string cause = "io: ";
    if (code == ENOSPC || code == EDQUOT)
        cause = "no-space: ";
    else if (code == EACCES || code == EPERM || code == EROFS)
        cause = "no-permission: ";
    return fail(cause + std::string(what) + ": " + std::strerror(code), code);
}

Result<void> sync_folder(const fs::path& folder) {
    if (auto flushed = os::flush_folder(folder); !flushed)
        return failure(flushed.code(), "flush the data folder");
    return {};
}

Result<void> write_file(const fs::path& folder, const std::string& file,
                        const PageStore::Pieces& pieces) {
    const fs::path temp = folder / (std::string(temp_prefix) + file);
    // Whatever fails after the temporary file exists takes it away again.
    auto dropped = [&](const Result<void>& step, std::string_view what) {
        std::error_code ec;
        fs::remove(temp, ec);
        return failure(step.code(), what);
    };
    {
        auto out = os::NewFile::create(temp, 0600, os::IfExists::truncate);
        if (!out)
            return failure(out.code(), "create " + temp.filename().string());
        for (const auto& piece : pieces)
            if (auto written = out->write(*piece); !written)
                return dropped(written, "write " + file);
        if (auto flushed = out->flush(); !flushed)
            return dropped(flushed, "flush " + file);
    }
    if (auto moved = os::replace_file(temp, folder / file); !moved)
        return dropped(moved, "replace " + file);
    return sync_folder(folder);
}

Result<void> remove_file(const fs::path& folder, const std::string& file) {
    if (auto removed = os::remove_file(folder / file); !removed) {
        if (removed.code() == ENOENT)
            return {};
        return failure(removed.code(), "remove " + file);
    }
    return sync_folder(folder);
}

} // namespace

bool PageStore::valid_name(std::string_view name) {
    if (name.empty() || name.size() > 200 || name.front() == '.')
        return false;
    for (char c : name) {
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
        return fail("cannot create the store folder " + folder.string() + ": " + ec.message());
    return std::unique_ptr<PageStore>(new PageStore(folder));
}

PageStore::PageStore(fs::path folder) : folder_(std::move(folder)) {
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder_, ec)) {
        const std::string name = entry.path().filename().string();
        if (name == moved_file) {
            moved_ = true;
        } else if (name.starts_with(temp_prefix)) {
            fs::remove(entry.path(), ec); // left by a write that never finished
        } else if (valid_name(name) && entry.is_regular_file(ec)) {
            std::ifstream in(entry.path(), std::ios::binary);
            values_[name] = {std::make_shared<const std::string>(std::istreambuf_iterator<char>(in),
                                                                 std::istreambuf_iterator<char>())};
        }
    }
    thread_ = std::thread([this] { writer(); });
}

PageStore::~PageStore() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

std::string PageStore::snapshot_json() const {
    nlohmann::json keys = nlohmann::json::object();
    for (const auto& [name, pieces] : values_)
        keys[name] = *value(name);
    nlohmann::json snapshot{{"moved", moved_}, {"keys", std::move(keys)}};
    return snapshot.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

void PageStore::write(const std::string& name, std::optional<std::string> value, Done done) {
    if (!valid_name(name)) {
        done(fail("refused: the key name " + name + " cannot be stored"));
        return;
    }
    std::optional<Pieces> pieces;
    if (value) {
        pieces = Pieces{std::make_shared<const std::string>(std::move(*value))};
        values_[name] = *pieces;
    } else {
        values_.erase(name);
    }
    enqueue(name, std::move(pieces), std::move(done));
}

void PageStore::write_pieces(const std::string& name, std::size_t total,
                             std::vector<std::pair<std::size_t, std::string>> set, Done done) {
    if (!valid_name(name)) {
        done(fail("refused: the key name " + name + " cannot be stored"));
        return;
    }
    Pieces pieces;
    if (auto found = values_.find(name); found != values_.end())
        pieces = found->second;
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

void PageStore::mark_moved(Done done) {
    moved_ = true;
    enqueue(std::string(moved_file), Pieces{}, std::move(done));
}

void PageStore::enqueue(const std::string& file, std::optional<Pieces> value, Done done) {
    {
        std::lock_guard lock(mutex_);
        for (auto& pending : queue_) {
            if (pending.file == file) {
                // Not started yet: the newer value takes its place in the line.
                pending.value = std::move(value);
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
        if (!failed_.empty() && !failed_.contains(entry.file))
            return fail("refused: an earlier change is not saved yet (" + *failed_.begin() + ")");
    }
    auto written = entry.value ? write_file(folder_, entry.file, *entry.value)
                               : remove_file(folder_, entry.file);
    std::lock_guard lock(mutex_);
    if (!written)
        failed_.insert(entry.file);
    else
        failed_.erase(entry.file);
    return written;
}

void PageStore::writer() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
        if (queue_.empty()) {
            if (stopping_)
                return;
            continue;
        }
        Pending entry = std::move(queue_.front());
        queue_.pop_front();
        busy_ = true;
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
    idle_.wait(lock, [&] { return queue_.empty() && !busy_; });
}

} // namespace tavrel::shell
