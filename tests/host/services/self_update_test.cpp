/*
 * Tests the self-update path from comparing versions to replacing the program file. A feed yields
 * an UpdateInfo only for a strictly newer version; download_update then fetches the package,
 * checks its signature and trusted comment, and returns the bytes. UpdaterTest runs both steps
 * against an HTTP server in the same process, whose handlers read feed_text and package when a
 * request comes, so a test sets them before it calls. RawServer gives the answer that breaks off
 * early. Installing is tested apart, on a file in a temporary folder.
 */
#include "self_update.hpp"
#include "test_servers.hpp"
#include "test_signing.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

namespace tavrel::services {
namespace {

namespace fs = std::filesystem;
using testing::HttpServer;
using testing::RawServer;
using testing::TestKey;

TEST(UpdateVersions, OrderOfVersions) {
    struct Case {
        const char* a;
        const char* b;
        int order;
    };
    // Numeric parts compare as numbers: 0.10.0 is above 0.9.9 and alpha.2 below alpha.10, where
    // text order would say the opposite. A numeric identifier ranks below an alphanumeric one, so
    // 0a is above 1. A hyphen belongs to its identifier, so x-y is one identifier and above x.
    const Case cases[] = {
        {"0.4.7", "0.4.6", 1},
        {"0.4.6", "0.4.6", 0},
        {"0.4.5", "0.4.6", -1},
        {"0.10.0", "0.9.9", 1},
        {"1.0.0", "0.99.99", 1},
        {"v0.4.7", "0.4.6", 1},
        {"0.4.7-beta.1", "0.4.7", -1},
        {"0.4.7-beta.1", "0.4.6", 1},
        {"1.0.0-alpha", "1.0.0-alpha.1", -1},
        {"1.0.0-alpha.2", "1.0.0-alpha.10", -1},
        {"1.0.0-beta", "1.0.0-alpha.9", 1},
        {"0.4.6+build.7", "0.4.6", 0},
        {"0.4.6+build.007", "0.4.6", 0}, // build metadata may have leading zeros
        {"1.0.0-0", "1.0.0-1", -1},
        {"1.0.0-0a", "1.0.0-1", 1}, // alphanumeric, so no numeric rule
        {"1.0.0-x-y", "1.0.0-x", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
        auto order = compare_versions(c.a, c.b);
        ASSERT_TRUE(order);
        // Only the sign of the result counts, so any positive or negative number will do.
        EXPECT_EQ(*order > 0 ? 1 : *order < 0 ? -1 : 0, c.order);
    }
    // SemVer 2.0: no leading zero in a numeric identifier, identifiers of
    // [0-9A-Za-z-] only, none of them empty.
    for (const char* bad : {"", "0.4", "0.4.6.1", "a.b.c", "01.2.3", "1.2.3-", "1..3", "1.0.0-01",
                            "1.0.0-alpha.01", "1.0.0-00", "1.0.0-a..b", "1.0.0-a.", "1.0.0-be_ta",
                            "1.0.0-\xC3\xA9", "1.0.0+", "1.0.0+a..b", "1.0.0+bu ild"})
        EXPECT_FALSE(compare_versions(bad, "0.4.6")) << bad;
}

// Builds a feed with a single platform. Its signature is only a filler that the feed parser
// accepts; signatures are checked at download.
std::string feed(const std::string& version, const std::string& platform = "linux-x86_64") {
    return nlohmann::json{
        {"version", version},
        {"notes", "修复了同步问题"},
        {"pub_date", "2025-03-01T12:00:00Z"},
        {"platforms", {{platform, {{"url", "https://example.com/p"}, {"signature", "c2ln"}}}}}}
        .dump();
}

TEST(UpdateFeed, OffersOnlyAStrictlyNewerVersionForThisPlatform) {
    struct Case {
        const char* name;
        std::string text;
        bool offered;
        const char* error; // nullptr: no error
    };
    // An older version without our platform is no error, while a newer one is: the platform
    // matters only once the version is worth offering. The row with a NUL gives its length, 7, to
    // keep the NUL and the six characters after it.
    const Case cases[] = {
        {"newer", feed("0.4.7"), true, nullptr},
        {"equal", feed("0.4.6"), false, nullptr},
        {"older", feed("0.3.9"), false, nullptr},
        {"older without our platform", feed("0.3.9", "windows-x86_64"), false, nullptr},
        {"newer without our platform", feed("0.5.0", "windows-x86_64"), false, "no package for"},
        {"not JSON", "<html>not found</html>", false, "not a JSON object"},
        {"a list", "[]", false, "not a JSON object"},
        {"no version", R"({"platforms":{}})", false, "no version"},
        {"bad version", feed("latest"), false, "not a version"},
        {"no url", R"({"version":"0.5.0","platforms":{"linux-x86_64":{"signature":"x"}}})", false,
         "lacks a url"},
        // The JSON library ends its input at a NUL; the feed must not end there.
        {"a NUL and a page after the feed", feed("0.4.7") + std::string("\0<html>", 7), false,
         "not a JSON object"},
        {"a NUL alone after the feed", feed("0.4.7") + std::string(1, '\0'), false,
         "not a JSON object"},
        {"more after the feed", feed("0.4.7") + " {}", false, "not a JSON object"},
        {"white space around the feed", " \n" + feed("0.4.7") + "\r\n\t", true, nullptr},
        {"a pre-release with a leading zero", feed("0.4.7-01"), false, "not a version"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto result = parse_update_feed(c.text, "0.4.6", "linux-x86_64");
        // An error and "nothing newer" both count as not offered here; the check of the error text
        // below tells them apart.
        EXPECT_EQ(result && result->has_value(), c.offered);
        if (c.error)
            EXPECT_NE(result.error().find(c.error), std::string::npos) << result.error();
        else
            EXPECT_TRUE(result) << result.error();
    }
    auto offered = parse_update_feed(feed("0.4.7"), "0.4.6", "linux-x86_64").value();
    ASSERT_TRUE(offered);
    EXPECT_EQ(offered->version, "0.4.7");
    EXPECT_EQ(offered->notes, "修复了同步问题");
    EXPECT_EQ(offered->pub_date, "2025-03-01T12:00:00Z");
    EXPECT_EQ(offered->url, "https://example.com/p");
}

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A feed host with packages: signed well, with no length, with a bad
// signature, by another key, cut short, and a feed that is missing.
class UpdaterTest : public ::testing::Test {
  protected:
    void SetUp() override {
        package = std::string(300 * 1024, 'p') + "new program";
        server.server.Get("/pkg", [this](const auto&, auto& res) {
            ++package_requests;
            res.set_content(package, "application/octet-stream");
        });
        server.server.Get("/pkg-chunked", [this](const auto&, httplib::Response& res) {
            res.set_chunked_content_provider(
                "application/octet-stream", [this](size_t offset, httplib::DataSink& sink) {
                    // offset is the number of bytes already sent. The package goes out as four
                    // pieces of 65536 bytes and a last one of 45067, after which done() ends the
                    // answer.
                    size_t n = std::min<size_t>(64 * 1024, package.size() - offset);
                    sink.write(package.data() + offset, n);
                    if (offset + n == package.size())
                        sink.done();
                    return true;
                });
        });
        server.server.Get("/latest.json", [this](const auto&, auto& res) {
            res.set_content(feed_text, "application/json");
        });
        server.start();
        // The port is known only after start(), so URLs can be built only from here on.
        settings.endpoint = server.url("/latest.json");
        settings.pubkey = key.configured();
        settings.current_version = "0.4.6";
        settings.platform = "linux-x86_64";
    }

    std::string signed_feed(const std::string& path, const std::string& signature) {
        return nlohmann::json{
            {"version", "0.4.7"},
            {"notes", "notes"},
            {"platforms",
             {{"linux-x86_64", {{"url", server.url(path)}, {"signature", signature}}}}}}
            .dump();
    }

    // What the callbacks of one download reported. A run of Progress calls is kept as one name,
    // because the number of pieces depends on how the data arrives.
    struct Events {
        std::vector<std::string> names;
        std::optional<std::uint64_t> length;
        std::uint64_t received = 0;
    };
    // The callbacks refer to events, so it must live until download_update returns.
    tavrel::Result<std::string> download(const UpdateInfo& update, Events& events) {
        return download_update(settings, update,
                               {[&](std::optional<std::uint64_t> length) {
                                    events.names.push_back("Started");
                                    events.length = length;
                                },
                                [&](std::uint64_t n) {
                                    // back() needs an earlier entry: Started has to be reported
                                    // before any progress.
                                    if (events.names.back() != "Progress")
                                        events.names.push_back("Progress");
                                    // n is the size of the new piece, not a running total; the sum
                                    // must come to the package size.
                                    events.received += n;
                                },
                                [&] { events.names.push_back("Finished"); }});
    }

    // Counts requests for /pkg only. It is atomic because the server's thread raises it while the
    // test reads it.
    std::atomic<int> package_requests{0};
    TestKey key = TestKey::make();
    TestKey other = TestKey::make();
    std::string package;
    std::string feed_text;
    // Declared after the strings and the counter its handlers use, so it is destroyed first, and
    // its destructor joins the thread before they go.
    HttpServer server;
    UpdaterSettings settings;
};

TEST_F(UpdaterTest, ChecksDownloadsAndVerifiesWithProgressEvents) {
    feed_text = signed_feed("/pkg", testing::sign(key, package));
    auto check = check_for_update(settings);
    ASSERT_TRUE(check && *check) << check.error();
    for (const char* path : {"/pkg", "/pkg-chunked"}) {
        SCOPED_TRACE(path);
        // Only the URL changes between rounds. The signature covers the bytes and the trusted
        // comment, not the address, so it holds for both paths.
        UpdateInfo update = **check;
        update.url = server.url(path);
        Events events;
        auto result = download(update, events);
        ASSERT_TRUE(result) << result.error();
        EXPECT_EQ(*result, package);
        EXPECT_EQ(events.names, (std::vector<std::string>{"Started", "Progress", "Finished"}));
        EXPECT_EQ(events.received, package.size());
        // A fixed body comes with a Content-Length; a chunked one has none, so Started must report
        // no length.
        if (std::string(path) == "/pkg")
            EXPECT_EQ(events.length, package.size());
        else
            EXPECT_FALSE(events.length);
    }
}

TEST_F(UpdaterTest, RefusesPackagesThatDoNotVerify) {
    struct Case {
        const char* name;
        std::string signature;
        const char* error;
    };
    // The trusted comment must be exactly "tavrel 0.4.7". Even "tavrel 0.4.8", newer than the
    // running 0.4.6, is refused, so the signed version must equal the offered one and not just be
    // newer than the running one.
    const Case cases[] = {
        {"signed over other bytes", testing::sign(key, package + "x"), "does not match"},
        {"another key", testing::sign(other, package), "key id"},
        {"tampered trusted comment",
         testing::sign(key, package, {.shown_comment = "timestamp:0\tfile:other"}),
         "trusted comment"},
        {"not base64", "%%%", "base64"},
        // A genuine package of another version must not pass as the offered one.
        {"signed for an older version",
         testing::sign(key, package, {.trusted_comment = "tavrel 0.4.5"}),
         "signature is for \"tavrel 0.4.5\", not for \"tavrel 0.4.7\""},
        {"minisign's own comment",
         testing::sign(key, package, {.trusted_comment = "timestamp:1700000000\tfile:tavrel"}),
         "not for \"tavrel 0.4.7\""},
        {"more after the version",
         testing::sign(key, package, {.trusted_comment = "tavrel 0.4.7 beta"}), "signature is for"},
        {"the version written otherwise",
         testing::sign(key, package, {.trusted_comment = "tavrel v0.4.7"}), "signature is for"},
        {"legacy signature of another version",
         testing::sign(key, package, {.prehashed = false, .trusted_comment = "tavrel 0.4.8"}),
         "signature is for"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Events events;
        // The fields are version, notes, pub_date, url and signature, in that order.
        auto result = download({"0.4.7", "", "", server.url("/pkg"), c.signature}, events);
        EXPECT_FALSE(result);
        EXPECT_NE(result.error().find("refused"), std::string::npos) << result.error();
        EXPECT_NE(result.error().find(c.error), std::string::npos) << result.error();
    }
}

// Each package is signed for the very version it claims, so only the version rule can refuse it.
// The count of zero shows that this happens before the package is requested. Text that is no
// version gets the same refusal.
TEST_F(UpdaterTest, OnlyANewerVersionIsDownloaded) {
    for (const char* version : {"0.4.6", "0.4.5", "not a version"}) {
        Events events;
        auto result = download(
            {version, "", "", server.url("/pkg"),
             testing::sign(key, package, {.trusted_comment = update_trusted_comment(version)})},
            events);
        EXPECT_FALSE(result) << version;
        EXPECT_NE(result.error().find("is not newer than the running 0.4.6"), std::string::npos)
            << result.error();
    }
    EXPECT_EQ(package_requests, 0);
}

TEST_F(UpdaterTest, ABuildWithoutAKeySaysSoAndAsksNobody) {
    feed_text = signed_feed("/pkg", testing::sign(key, package));
    // Feed and package are well signed, so the missing key is the only reason left to refuse.
    settings.pubkey = "";
    EXPECT_EQ(check_for_update(settings).error(), "这个版本没有内置更新密钥，不能自动更新");
    Events events;
    auto result =
        download({"0.4.7", "", "", server.url("/pkg"), testing::sign(key, package)}, events);
    EXPECT_EQ(result.error(), "这个版本没有内置更新密钥，不能自动更新");
    EXPECT_EQ(package_requests, 0);
}

TEST_F(UpdaterTest, ReportsFeedAndDownloadFailures) {
    feed_text = "not json";
    EXPECT_NE(check_for_update(settings).error().find("not a JSON object"), std::string::npos);
    settings.endpoint = server.url("/missing.json");
    EXPECT_NE(check_for_update(settings).error().find("404"), std::string::npos);

    // Announces 307211 bytes, sends 1000 and closes the connection, as a broken download would.
    RawServer truncated([this](int fd) {
        RawServer::send_text(
            fd, "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(package.size()) +
                    "\r\n\r\n" + package.substr(0, 1000));
        ::close(fd);
    });
    Events events;
    auto result =
        download({"0.4.7", "", "", truncated.url("/pkg"), testing::sign(key, package)}, events);
    EXPECT_FALSE(result);
    EXPECT_NE(result.error().find("cut short"), std::string::npos) << result.error();
    // Finished stands for a complete package, so a download that breaks off must not report it.
    EXPECT_EQ(std::count(events.names.begin(), events.names.end(), "Finished"), 0);

    // No handler is registered for this path, so the server answers 404.
    result = download({"0.4.7", "", "", server.url("/gone"), testing::sign(key, package)}, events);
    EXPECT_NE(result.error().find("404"), std::string::npos) << result.error();

    // A key that is set but cannot be parsed gives an error of its own, unlike the message for a
    // build without a key.
    settings.pubkey = "bm90IGEga2V5";
    result = download({"0.4.7", "", "", server.url("/pkg"), testing::sign(key, package)}, events);
    EXPECT_NE(result.error().find("update key"), std::string::npos) << result.error();
}

class InstallTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("tavrel-install-" + std::to_string(::getpid()));
        // Clears what an earlier run with the same process id may have left.
        fs::remove_all(dir);
        fs::create_directories(dir);
        program = dir / "tavrel";
        std::ofstream(program, std::ios::binary) << "old program";
        fs::permissions(program, fs::perms(0755));
    }
    void TearDown() override { fs::remove_all(dir); }
    // Lists hidden files too, so a temporary file left behind shows up. The order is unspecified;
    // sort before comparing more than one name.
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const auto& entry : fs::directory_iterator(dir))
            out.push_back(entry.path().filename());
        return out;
    }
    fs::path dir, program;
};

TEST_F(InstallTest, ReplacesTheProgramAndKeepsItsMode) {
    struct stat before{};
    ASSERT_EQ(::stat(program.c_str(), &before), 0);
    auto installed = install_program_file(program, "new program");
    EXPECT_TRUE(installed) << installed.error();
    EXPECT_EQ(read_file(program), "new program");
    struct stat after{};
    ASSERT_EQ(::stat(program.c_str(), &after), 0);
    // The mask drops the file type and keeps the permission, set-id and sticky bits. The new file
    // must take its mode from the old one.
    EXPECT_EQ(after.st_mode & 07777, 0755u);
    // The old file still exists while the new one is written, so the two cannot share an inode
    // number; equal numbers would mean the program was overwritten in place.
    EXPECT_NE(after.st_ino, before.st_ino); // a new file renamed into place
    EXPECT_EQ(names(), std::vector<std::string>{"tavrel"});
}

TEST_F(InstallTest, AFailedInstallLeavesTheOldProgramAndNoLeftovers) {
    // The rename cannot put a file over a folder, after the file is written.
    fs::path folder = dir / "sub";
    // Creates sub and, inside it, x, so the target is a folder that is not empty.
    fs::create_directories(folder / "x");
    auto refused = install_program_file(folder, "new program");
    ASSERT_FALSE(refused);
    EXPECT_NE(refused.error().find("cannot replace"), std::string::npos) << refused.error();
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_EQ(read_file(program), "old program");
    auto left = names();
    std::sort(left.begin(), left.end());
    // The new file had already been written when the rename failed, so it must have been removed
    // again.
    EXPECT_EQ(left, (std::vector<std::string>{"sub", "tavrel"}));

    // Installing only replaces: with no program at the path it fails and creates nothing.
    EXPECT_FALSE(install_program_file(dir / "absent", "x"));
    EXPECT_FALSE(fs::exists(dir / "absent"));
}

} // namespace
} // namespace tavrel::services
