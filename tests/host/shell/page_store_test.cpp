#include "src/shell/page_store.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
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
        R"({"bytes":[],"folder":null,"keys":{"tavrel.data.v1":"{\"version\":1,\"ideas\":[{\"text\":\"周末去图书馆\"}]}"},"moved":true,"unreadable":{}})");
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

void put_file(const fs::path& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary) << bytes;
}

// Whether this process reads files whatever their mode (root, unless run
// without the capabilities that allow it).
bool reads_every_file(const fs::path& folder) {
    const fs::path probe = folder / "probe-mode-000";
    put_file(probe, "x");
    fs::permissions(probe, fs::perms::none);
    const bool reads = ::access(probe.c_str(), R_OK) == 0;
    fs::remove(probe);
    return reads;
}

TEST(PageStore, AKeyThatExistsButDoesNotReadIsNamedAndNeverWritten) {
    TempDir dir;
    fs::create_directories(dir.path / "tavrel.data.v1" / "inside"); // a folder in its place
    ASSERT_EQ(::mkfifo((dir.path / "tavrel.assistant").c_str(), 0600), 0);
    const bool root = reads_every_file(dir.path);
    if (!root) {
        put_file(dir.path / "tavrel.sync.base", "base");
        fs::permissions(dir.path / "tavrel.sync.base", fs::perms::none);
    }
    put_file(dir.path / "tavrel.focusMode", "flight");

    auto store = open(dir.path);
    const auto& unreadable = store->unreadable();
    ASSERT_TRUE(unreadable.contains("tavrel.data.v1"));
    EXPECT_TRUE(unreadable.at("tavrel.data.v1").starts_with("not-a-file: "));
    ASSERT_TRUE(unreadable.contains("tavrel.assistant"));
    EXPECT_TRUE(unreadable.at("tavrel.assistant").starts_with("not-a-file: "));
    if (!root) {
        ASSERT_TRUE(unreadable.contains("tavrel.sync.base"));
        EXPECT_TRUE(unreadable.at("tavrel.sync.base").starts_with("no-permission: "));
    }
    EXPECT_EQ(store->value("tavrel.data.v1"), std::nullopt); // not absent: unreadable
    EXPECT_NE(store->snapshot_json().find(R"("unreadable":{"tavrel.assistant":"not-a-file: )"),
              std::string::npos);

    for (const char* name : {"tavrel.data.v1", "tavrel.assistant"}) {
        auto refused = write(*store, name, "the sample");
        ASSERT_TRUE(refused.has_value()) << name;
        EXPECT_TRUE(refused->starts_with("refused: unreadable: not-a-file: ")) << *refused;
    }
    EXPECT_TRUE(fs::is_directory(dir.path / "tavrel.data.v1" / "inside"));
    EXPECT_TRUE(fs::is_fifo(dir.path / "tavrel.assistant"));
    // The keys that read are stored as before.
    EXPECT_EQ(store->value("tavrel.focusMode"), "flight");
    EXPECT_EQ(write(*store, "tavrel.focusMode", "launch"), std::nullopt);
    EXPECT_EQ(read(dir.path / "tavrel.focusMode"), "launch");
}

TEST(PageStore, AFolderThatCannotBeListedRefusesEveryWrite) {
    TempDir dir;
    if (reads_every_file(dir.path))
        GTEST_SKIP() << "this process reads every folder whatever its mode";
    const fs::path folder = dir.path / "store";
    fs::create_directories(folder);
    put_file(folder / "tavrel.data.v1", "{}");
    fs::permissions(folder, fs::perms::owner_write | fs::perms::owner_exec);
    {
        auto store = open(folder);
        ASSERT_TRUE(store->folder_unreadable().has_value());
        EXPECT_TRUE(store->names().empty());
        auto refused = write(*store, "tavrel.data.v1", "sample");
        ASSERT_TRUE(refused.has_value());
        EXPECT_TRUE(refused->starts_with("refused: unreadable: no-permission: ")) << *refused;
    }
    fs::permissions(folder, fs::perms::owner_all);
    EXPECT_EQ(read(folder / "tavrel.data.v1"), "{}");
}

TEST(PageStore, TextIsBytesWithALengthAndACopyIsExact) {
    TempDir dir;
    const std::string zeros = "{\"version\":1," + std::string(800, '\0') + "\"ideas\":[]}";
    std::string garbage;
    for (int i = 0; i < 4096; ++i)
        garbage += static_cast<char>((i * 151 + 7) % 256);
    put_file(dir.path / "tavrel.data.v1", garbage);
    put_file(dir.path / "tavrel.sync.base", zeros);

    auto store = open(dir.path);
    EXPECT_EQ(store->value("tavrel.data.v1"), garbage);
    EXPECT_EQ(store->value("tavrel.sync.base"), zeros);
    const std::string snapshot = store->snapshot_json();
    // Bytes that are no text are named, never changed into text.
    EXPECT_NE(snapshot.find(R"("bytes":["tavrel.data.v1"])"), std::string::npos);
    EXPECT_EQ(snapshot.find(R"("tavrel.data.v1":)"), std::string::npos);
    EXPECT_NE(snapshot.find(R"(\u0000\u0000)"), std::string::npos);

    std::promise<std::optional<std::string>> copied;
    store->copy("tavrel.data.v1", "tavrel.data.v1.unreadable",
                [&](tavrel::Result<void> e) { copied.set_value(failure_of(e)); });
    EXPECT_EQ(copied.get_future().get(), std::nullopt);
    EXPECT_EQ(read(dir.path / "tavrel.data.v1.unreadable"), garbage);

    EXPECT_EQ(write(*store, "probe", std::string("abc\0def", 7)), std::nullopt);
    EXPECT_EQ(read(dir.path / "probe"), std::string("abc\0def", 7));
    auto refused = write(*store, std::string("tavrel.data.v1\0x", 16), "probe");
    ASSERT_TRUE(refused.has_value());
    EXPECT_TRUE(refused->starts_with("refused: "));
    EXPECT_EQ(read(dir.path / "tavrel.data.v1"), garbage);
}

TEST(PageStore, ATextIsCutAnewByThePagesLengthsOrNotAtAll) {
    TempDir dir;
    auto store = open(dir.path);
    // 周 and 末 are one unit of three bytes each, 😀 two units of four bytes.
    const std::string text = "{\"a\":[\"周末\",\"😀\"]}";
    ASSERT_EQ(write(*store, "tavrel.data.v1", text), std::nullopt);
    auto split = [&](std::vector<std::size_t> lengths) {
        std::promise<std::optional<std::string>> answer;
        store->split("tavrel.data.v1", lengths,
                     [&](tavrel::Result<void> e) { answer.set_value(failure_of(e)); });
        return answer.get_future().get();
    };
    // Too few units, a cut inside the pair, lengths that stop short or run over.
    for (const auto& wrong :
         std::vector<std::vector<std::size_t>>{{5}, {6, 4, 1, 2, 4}, {6, 4, 1, 4}, {6, 4, 1, 4, 3}})
        EXPECT_TRUE(split(wrong).has_value());
    EXPECT_EQ(split({6, 4, 1, 4, 2}), std::nullopt);
    EXPECT_EQ(store->value("tavrel.data.v1"), text);
    std::promise<std::optional<std::string>> answer;
    store->write_pieces("tavrel.data.v1", 5, {{1, "\"周一\""}},
                        [&](tavrel::Result<void> e) { answer.set_value(failure_of(e)); });
    EXPECT_EQ(answer.get_future().get(), std::nullopt);
    EXPECT_EQ(read(dir.path / "tavrel.data.v1"), "{\"a\":[\"周一\",\"😀\"]}");
}

// Makes one key's write fail for a cause of its own: a folder where its file goes.
void block(const fs::path& folder, const std::string& name) {
    std::error_code ec;
    fs::remove(folder / name, ec);
    fs::create_directories(folder / name / "inside");
}

TEST(PageStore, AFailingKeyHoldsBackOnlyTheKeysThatDependOnIt) {
    struct Case {
        const char* failing;
        std::vector<std::pair<const char*, bool>> writes; // name, whether it lands
    };
    const std::vector<Case> cases = {
        {"tavrel.assistant",
         {{"tavrel.data.v1", true}, {"tavrel.sync.base", true}, {"tavrel.focusMode", true}}},
        {"tavrel.data.v1",
         {{"tavrel.sync.base", false},
          {"tavrel.sync.last", false},
          {"tavrel.assistant", true},
          {"tavrel.data.v1.unreadable", true}}},
        {"tavrel.data.v1.unreadable", {{"tavrel.data.v1", false}, {"tavrel.sync.gist", false}}},
        {"tavrel.sync.gist", {{"tavrel.sync.base", false}, {"tavrel.data.v1", true}}},
    };
    for (const auto& c : cases) {
        TempDir dir;
        auto store = open(dir.path);
        block(dir.path, c.failing);
        auto failed = write(*store, c.failing, "new");
        ASSERT_TRUE(failed.has_value()) << c.failing;
        EXPECT_FALSE(failed->starts_with("refused: ")) << *failed;
        for (const auto& [name, lands] : c.writes) {
            auto answer = write(*store, name, "text");
            EXPECT_EQ(!answer.has_value(), lands) << c.failing << " then " << name;
            EXPECT_EQ(fs::exists(dir.path / name), lands) << c.failing << " then " << name;
            if (!lands && answer) {
                EXPECT_TRUE(answer->starts_with("refused: an earlier change")) << *answer;
            }
        }
        // The note of the move waits for every key.
        std::promise<bool> moved;
        store->mark_moved([&](tavrel::Result<void> e) { moved.set_value(e.ok()); });
        EXPECT_FALSE(moved.get_future().get()) << c.failing;
    }
}

TEST(PageStore, AFailedWriteIsTriedAgainAtCloseAndLandsOnceItCan) {
    TempDir dir;
    auto store = open(dir.path);
    ASSERT_EQ(write(*store, "tavrel.data.v1", "old"), std::nullopt);
    EXPECT_FALSE(store->unsaved());
    block(dir.path, "tavrel.data.v1");
    ASSERT_TRUE(write(*store, "tavrel.data.v1", "new").has_value());
    ASSERT_TRUE(write(*store, "tavrel.sync.base", "base").has_value()); // refused behind it
    EXPECT_TRUE(store->unsaved());
    EXPECT_TRUE(store->failure().has_value());

    store->retry_failed(); // still blocked
    EXPECT_TRUE(store->settle(std::chrono::seconds(5)));
    ASSERT_TRUE(store->failure().has_value());
    EXPECT_TRUE(store->failure()->starts_with("io: ")) << *store->failure();

    fs::remove_all(dir.path / "tavrel.data.v1");
    store->retry_failed();
    EXPECT_TRUE(store->settle(std::chrono::seconds(5)));
    EXPECT_EQ(store->failure(), std::nullopt);
    EXPECT_FALSE(store->unsaved());
    EXPECT_EQ(read(dir.path / "tavrel.data.v1"), "new");
}

} // namespace
