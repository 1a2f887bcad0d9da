#include "src/shell/page_store.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using tavrel::shell::PageStore;

struct TempDir {
    fs::path path;
    TempDir() {
        path = fs::temp_directory_path() /
               ("tavrel-store-" +
                std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
        fs::create_directories(path);
    }
    ~TempDir() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

std::string read(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::unique_ptr<PageStore> open(const fs::path& folder) {
    auto store = PageStore::open(folder);
    EXPECT_TRUE(store) << store.error();
    return store ? std::move(store).value() : nullptr;
}

// A write's answer as its failure text; none when it was written.
std::optional<std::string> failure_of(const tavrel::Result<void>& written) {
    if (written)
        return std::nullopt;
    return written.error();
}

// Writes and waits for the answer.
std::optional<std::string> write(PageStore& store, const std::string& name,
                                 std::optional<std::string> value) {
    std::promise<std::optional<std::string>> answer;
    store.write(name, std::move(value),
                [&](tavrel::Result<void> e) { answer.set_value(failure_of(e)); });
    return answer.get_future().get();
}

TEST(PageStore, KeysSurviveReopeningAndRemovalsToo) {
    TempDir dir;
    const std::string document = "{\"version\":1,\"ideas\":[{\"text\":\"周末去图书馆\"}]}";
    {
        auto store = open(dir.path);
        EXPECT_TRUE(store->names().empty());
        EXPECT_FALSE(store->moved());
        EXPECT_EQ(write(*store, "tavrel.data.v1", document), std::nullopt);
        EXPECT_EQ(write(*store, "tavrel.sync.gist", "abc"), std::nullopt);
        EXPECT_EQ(write(*store, "tavrel.sync.gist", std::nullopt), std::nullopt);
        EXPECT_EQ(write(*store, "tavrel.sync.last", std::nullopt), std::nullopt); // never stored
        std::promise<void> moved;
        store->mark_moved([&](tavrel::Result<void>) { moved.set_value(); });
        moved.get_future().get();
    }
    std::ofstream(dir.path / ".tmp.tavrel.assistant") << "half a write";
    auto store = open(dir.path);
    EXPECT_TRUE(store->moved());
    ASSERT_EQ(store->names().size(), 1u);
    EXPECT_EQ(store->value("tavrel.data.v1"), document);
    EXPECT_FALSE(fs::exists(dir.path / ".tmp.tavrel.assistant"));
    EXPECT_EQ(
        store->snapshot_json(),
        R"({"keys":{"tavrel.data.v1":"{\"version\":1,\"ideas\":[{\"text\":\"周末去图书馆\"}]}"},"moved":true})");
}

TEST(PageStore, NamesThatAreNoPlainFileNameAreRefused) {
    for (const char* bad : {"", ".moved", "../escape", "a/b", "tavrel data", ".tmp.x"}) {
        EXPECT_FALSE(PageStore::valid_name(bad)) << bad;
    }
    EXPECT_FALSE(PageStore::valid_name(std::string(201, 'a')));
    for (const char* good : {"tavrel.data.v1", "tavrel.data.v1.unreadable.1767000000000",
                             "tavrel.focusMode", "a_b-c"}) {
        EXPECT_TRUE(PageStore::valid_name(good)) << good;
    }
    TempDir dir;
    auto store = open(dir.path);
    auto error = write(*store, "../escape", "x");
    ASSERT_TRUE(error.has_value());
    EXPECT_TRUE(error->starts_with("refused: "));
    EXPECT_FALSE(fs::exists(dir.path.parent_path() / "escape"));
    EXPECT_TRUE(store->names().empty());
}

TEST(PageStore, ANewerValueTakesTheWaitingOnesPlace) {
    TempDir dir;
    auto store = open(dir.path);
    std::mutex mutex;
    std::vector<std::optional<std::string>> answers;
    for (int i = 0; i < 200; ++i) {
        store->write("tavrel.data.v1", std::to_string(i), [&](tavrel::Result<void> e) {
            std::lock_guard lock(mutex);
            answers.push_back(failure_of(e));
        });
    }
    store->flush();
    EXPECT_EQ(answers.size(), 200u);
    for (const auto& answer : answers)
        EXPECT_EQ(answer, std::nullopt);
    EXPECT_EQ(read(dir.path / "tavrel.data.v1"), "199");
    EXPECT_EQ(store->value("tavrel.data.v1"), "199");
}

TEST(PageStore, AfterAFailedWriteLaterKeysWaitForIt) {
    TempDir dir;
    auto store = open(dir.path);
    ASSERT_EQ(write(*store, "tavrel.data.v1", "old"), std::nullopt);
    fs::remove_all(dir.path); // every write now fails

    auto failed = write(*store, "tavrel.data.v1", "new");
    ASSERT_TRUE(failed.has_value());
    EXPECT_TRUE(failed->starts_with("io: ")) << *failed;
    EXPECT_EQ(store->value("tavrel.data.v1"), "new"); // kept for the page's next load

    fs::create_directories(dir.path); // writable again
    auto refused = write(*store, "tavrel.sync.base", "base");
    ASSERT_TRUE(refused.has_value());
    EXPECT_TRUE(refused->starts_with("refused: ")) << *refused;
    EXPECT_FALSE(fs::exists(dir.path / "tavrel.sync.base"));

    EXPECT_EQ(write(*store, "tavrel.data.v1", "new"), std::nullopt);
    EXPECT_EQ(write(*store, "tavrel.sync.base", "base"), std::nullopt);
    EXPECT_EQ(read(dir.path / "tavrel.data.v1"), "new");
    EXPECT_EQ(read(dir.path / "tavrel.sync.base"), "base");
}

TEST(PageStore, APieceChangeKeepsTheOtherPiecesAndRefusesGaps) {
    TempDir dir;
    auto store = open(dir.path);
    auto pieces = [&](std::size_t total, std::vector<std::pair<std::size_t, std::string>> set) {
        std::promise<std::optional<std::string>> answer;
        store->write_pieces("tavrel.data.v1", total, std::move(set),
                            [&](tavrel::Result<void> e) { answer.set_value(failure_of(e)); });
        return answer.get_future().get();
    };
    EXPECT_EQ(pieces(3, {{0, "{\"a\":["}, {1, "1,2"}, {2, "]}"}}), std::nullopt);
    EXPECT_EQ(read(dir.path / "tavrel.data.v1"), "{\"a\":[1,2]}");
    EXPECT_EQ(pieces(3, {{1, "1,2,3"}}), std::nullopt);
    EXPECT_EQ(read(dir.path / "tavrel.data.v1"), "{\"a\":[1,2,3]}");
    EXPECT_EQ(pieces(2, {{1, "]}"}}), std::nullopt);
    EXPECT_EQ(read(dir.path / "tavrel.data.v1"), "{\"a\":[]}");

    auto gap = pieces(4, {{3, "x"}});
    ASSERT_TRUE(gap.has_value());
    EXPECT_TRUE(gap->starts_with("refused: ")) << *gap;
    EXPECT_EQ(store->value("tavrel.data.v1"), "{\"a\":[]}");
    EXPECT_EQ(read(dir.path / "tavrel.data.v1"), "{\"a\":[]}");
}

} // namespace
