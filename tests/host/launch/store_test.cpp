/*
 * Covers the state kept on disk and in memory for launch bundles: version numbers, the version of
 * a bundle folder, the list in bad.json, the status report, the updater's busy flag and the store
 * lock. Versions read from the folders feed the status, which joins them with a copy of the
 * updater's state and is written as JSON. Unreadable content counts as absent, whereas a failed
 * write, rename or lock file gives an error text. The file tests each work in a temporary folder
 * of their own.
 */
#include "os/files.hpp"
#include "src/launch/store.hpp"
#include "support.hpp"

#include <gtest/gtest.h>

using namespace tavrel::launch;
using namespace launch_test;

TEST(ParseVersion, ReadsThreeNumbers) {
    struct Case {
        std::string text;
        VersionTriple want;
    };
    // The text is split at dots and the first three parts count; a missing part is 0. Each part is
    // trimmed and must then be digits throughout, with at most one "+" in front, or it becomes 0
    // as a whole. So "1.2.3-beta" gives 1, 2, 0, as "3-beta" is no number. A number beyond 64 bits
    // is also 0, not the largest value.
    const Case cases[] = {
        {"1.2", {1, 2, 0}},
        {"1.2.3.4", {1, 2, 3}},
        {"1..3", {1, 0, 3}},
        {"a.2.3", {0, 2, 3}},
        {"1.2.3-beta", {1, 2, 0}},
        {"+1.2.3", {1, 2, 3}},
        {"-1.2.3", {0, 2, 3}},
        {"", {0, 0, 0}},
        {"99999999999999999999.1.2", {0, 1, 2}},
        {"18446744073709551615.0.1", {18446744073709551615ull, 0, 1}},
        {" 1 . 2 .3\t", {1, 2, 3}},
        {"\xC2\xA0"
         "4.\xE3\x80\x80"
         "5.6",
         {4, 5, 6}}, // no-break and ideographic spaces
        {"1 0.2.3", {0, 2, 3}},
        {"1_0.2.3", {0, 2, 3}},
        {"++1.2.3", {0, 2, 3}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parse_version(c.text), c.want) << '"' << c.text << '"';
}

TEST(IsNewer, ComparesTriples) {
    struct Case {
        std::string a, b;
        bool want;
    };
    // Parts compare as numbers: 10 is above 9, though as text "1.10.0" would sort before "1.9.9".
    // Equal triples are not newer in either direction, and "1.2" equals "1.2.0".
    const Case cases[] = {
        {"1.10.0", "1.9.9", true}, {"1.9.9", "1.10.0", false},  {"1.2.0", "1.2", false},
        {"1.2", "1.2.0", false},   {"2.0.0", "1.99.99", true},  {"0.4.6", "0.4.6", false},
        {"0.5.0", "0.4.6", true},  {"1.2.3", " 1.2.3 ", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(is_newer(c.a, c.b), c.want) << c.a << " vs " << c.b;
}

TEST(BundleVersion, FollowsTheBundleRules) {
    TempDir tmp;
    struct Case {
        std::string name;
        std::optional<std::string> bundle_json; // none: no file
        bool index_is_dir;
        std::optional<std::string> want;
    };
    // The version text is handed on untouched, spaces included, but the file must be a single JSON
    // object in valid UTF-8 with nothing except white space around it. The texts with a NUL are
    // built with an explicit length or count, because a string made from a plain literal ends at
    // the first NUL.
    const Case cases[] = {
        {"plain", R"({"version":"1.2.3","protocol":1})", false, "1.2.3"},
        {"spaces kept", R"({"version":" 1.2.3 "})", false, " 1.2.3 "},
        {"white space around", "\n {\"version\":\"2.0.0\"} \n", false, "2.0.0"},
        {"index is a folder", R"({"version":"1.2.3"})", true, std::nullopt},
        {"number", R"({"version":1.2})", false, std::nullopt},
        {"byte-order mark", "\xEF\xBB\xBF{\"version\":\"1.2.3\"}", false, std::nullopt},
        {"trailing content", R"({"version":"1.2.3"} x)", false, std::nullopt},
        {"two values", R"({"version":"1.2.3"}{})", false, std::nullopt},
        {"NUL and more after", std::string(R"({"version":"1.0.0"})") + std::string("\0x", 2), false,
         std::nullopt},
        {"NUL alone after", std::string(R"({"version":"1.0.0"})") + std::string(1, '\0'), false,
         std::nullopt},
        {"NUL inside the text", std::string("{\"version\":\"1.0.0\0\"}", 19), false, std::nullopt},
        {"not an object", R"(["1.2.3"])", false, std::nullopt},
        {"no version", R"({"protocol":1})", false, std::nullopt},
        {"not utf-8", "{\"version\":\"1.\xFF\"}", false, std::nullopt},
        {"missing file", std::nullopt, false, std::nullopt},
    };
    int n = 0;
    for (const auto& c : cases) {
        // Each case gets a fresh folder, so an index or bundle.json from one case cannot satisfy
        // the next.
        fs::path dir = tmp / ("b" + std::to_string(n++));
        if (c.index_is_dir)
            fs::create_directories(dir / "index.html");
        else
            write_file(dir / "index.html", "x");
        if (c.bundle_json)
            write_file(dir / "bundle.json", *c.bundle_json);
        EXPECT_EQ(bundle_version(dir), c.want) << c.name;
    }
    // A folder that does not exist is no error either; it just has no version.
    EXPECT_EQ(bundle_version(tmp / "absent"), std::nullopt);
}

TEST(BundleVersion, FollowsALinkedIndex) {
    TempDir tmp;
    write_file(tmp / "real.html", "x");
    fs::create_directories(tmp / "b");
    // Reading the version follows a link at index.html, unlike the scheme server, which refuses
    // links below its root.
    fs::create_symlink(tmp / "real.html", tmp / "b" / "index.html");
    write_file(tmp / "b" / "bundle.json", R"({"version":"3.0.0"})");
    EXPECT_EQ(bundle_version(tmp / "b"), "3.0.0");
}

TEST(BadList, ReadsOnlyAListOfTexts) {
    TempDir tmp;
    // The list is read whole or not at all: a single number among the texts empties it, and so
    // does anything but white space after the closing bracket, a NUL included.
    const std::pair<std::string, std::vector<std::string>> cases[] = {
        {R"(["1.0.0","1.1.0"])", {"1.0.0", "1.1.0"}},
        {" [ \"1.0.0\" ]\n", {"1.0.0"}},
        {R"(["1.0.0",2])", {}},
        {R"({"a":1})", {}},
        {R"(["1.0.0"] [])", {}},
        {"not json", {}},
        {std::string(R"(["1.0.0"])") + std::string("\0[\"x\"]", 6), {}},
        {std::string(R"(["1.0.0"])") + std::string(1, '\0'), {}},
    };
    for (const auto& [bytes, want] : cases) {
        write_file(tmp / "bad.json", bytes);
        EXPECT_EQ(read_bad_list(tmp.path()), want) << bytes;
    }
    fs::remove(tmp / "bad.json");
    EXPECT_TRUE(read_bad_list(tmp.path()).empty());
}

TEST(BadList, AddingWritesCompactlyAndReplacesAnUnreadableList) {
    TempDir tmp;
    // A missing bad.json counts as an empty list, so the first version creates the file.
    EXPECT_TRUE(add_bad_version(tmp.path(), "1.0.0"));
    EXPECT_EQ(read_file(tmp / "bad.json"), R"(["1.0.0"])");
    EXPECT_TRUE(add_bad_version(tmp.path(), "1.1.0 \"b\""));
    EXPECT_EQ(read_file(tmp / "bad.json"), R"(["1.0.0","1.1.0 \"b\""])");

    write_file(tmp / "bad.json", R"(["0.9.0",7])");
    // The old content reads as empty because of the 7, so the new list starts from nothing and
    // "0.9.0" is not carried over.
    EXPECT_TRUE(add_bad_version(tmp.path(), "2.0.0"));
    EXPECT_EQ(read_file(tmp / "bad.json"), R"(["2.0.0"])");

    // Only bad.json is left: the temporary file went through the rename.
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(tmp.path()))
        names.push_back(e.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"bad.json"});
}

TEST(BadList, AddingAKnownVersionLeavesTheFileUntouched) {
    TempDir tmp;
    // The unusual spacing would be lost if the list were written again, and the time stamp taken
    // below would reveal even a rewrite with the same bytes.
    const std::string bytes = "[ \"1.0.0\",\n  \"1.1.0\" ]\n";
    write_file(tmp / "bad.json", bytes);
    auto before = fs::last_write_time(tmp / "bad.json");
    // Success means that the version is on the list, not that something was written.
    EXPECT_TRUE(add_bad_version(tmp.path(), "1.1.0"));
    EXPECT_EQ(read_file(tmp / "bad.json"), bytes);
    EXPECT_EQ(fs::last_write_time(tmp / "bad.json"), before);
}

TEST(BadList, AFailedWriteKeepsTheOldList) {
    TempDir tmp;
    // bad.json as a folder: the rename over it fails and nothing else changes.
    fs::create_directories(tmp / "bad.json");
    auto written = add_bad_version(tmp.path(), "1.0.0");
    ASSERT_FALSE(written);
    EXPECT_FALSE(written.error().empty());
    EXPECT_TRUE(fs::is_directory(tmp / "bad.json"));
    // One entry, the folder itself: the temporary file of the failed write has been removed.
    EXPECT_EQ(std::distance(fs::directory_iterator(tmp.path()), fs::directory_iterator()), 1);
}

TEST(LaunchStatus, FreshStatusJson) {
    TempDir tmp;
    // Neither folder exists, so all three versions are null. Having no folders at all must give
    // the same report, which the second snapshot checks.
    auto status = launch_status_snapshot(tmp / "launch", tmp / "builtin", UpdaterState{});
    EXPECT_EQ(
        write_launch_status_json(status),
        R"({"enabled":true,"active":null,"builtin":null,"pending":null,"busy":false,"error":null,"checked":false})");
    auto none = launch_status_snapshot(std::nullopt, std::nullopt, UpdaterState{});
    EXPECT_EQ(write_launch_status_json(none), write_launch_status_json(status));
}

TEST(LaunchStatus, ActiveFallsBackToTheBuiltInBundle) {
    TempDir tmp;
    fs::path launch = tmp / "launch";
    make_bundle(tmp / "builtin", "1.0.0");
    // The updater's state is passed in as a value, so a status can be built for any state without
    // running a check.
    UpdaterState copy{true, true, std::string("timed out reading response")};

    auto status = launch_status_snapshot(launch, tmp / "builtin", copy);
    EXPECT_EQ(
        write_launch_status_json(status),
        R"({"enabled":true,"active":"1.0.0","builtin":"1.0.0","pending":null,"busy":true,"error":"timed out reading response","checked":true})");

    // A "current" whose bundle.json has no version text still reports the built-in one.
    write_file(launch / "current" / "index.html", "x");
    write_file(launch / "current" / "bundle.json", R"({"version":2})");
    // current has an index here, but its version is a number and not a text, so the bundle has no
    // version and the built-in one is reported.
    EXPECT_EQ(launch_status_snapshot(launch, tmp / "builtin", copy).active, "1.0.0");

    make_bundle(launch / "current", "1.2.0");
    make_bundle(launch / "pending", "1.3.0");
    // A pending bundle is listed on its own and does not affect active, which stays at 1.2.0 until
    // a promotion moves the folder.
    status = launch_status_snapshot(launch, tmp / "builtin", UpdaterState{});
    EXPECT_EQ(status.active, "1.2.0");
    EXPECT_EQ(status.builtin, "1.0.0");
    EXPECT_EQ(status.pending, "1.3.0");
}

TEST(Updater, AdmitsOneCheckAtATime) {
    Updater updater;
    // try_begin both tests and sets the busy flag, so the second call is turned away. Each call
    // that succeeds needs a finish, or no later check can start.
    EXPECT_TRUE(updater.try_begin());
    EXPECT_FALSE(updater.try_begin());
    EXPECT_TRUE(updater.copy().busy);
    EXPECT_FALSE(updater.copy().checked);
    // finish clears busy and sets checked on failure too: checked says that a check has ended, not
    // that it went well.
    updater.finish(tavrel::fail("boom"));
    auto copy = updater.copy();
    EXPECT_FALSE(copy.busy);
    EXPECT_TRUE(copy.checked);
    EXPECT_EQ(copy.error, "boom");
    EXPECT_TRUE(updater.try_begin());
    // A check that succeeds wipes the error of the one before it, so the status does not go on
    // showing an old failure.
    updater.finish(tavrel::Result<void>());
    EXPECT_EQ(updater.copy().error, std::nullopt);
}

TEST(RenameNoReplace, RefusesAnExistingTarget) {
    TempDir tmp;
    make_bundle(tmp / "a", "1.0.0");
    // The POSIX rename would silently replace an empty folder, so this target tells the two apart.
    fs::create_directories(tmp / "b"); // even an empty folder is not replaced
    using tavrel::os::rename_no_replace;
    auto refused = rename_no_replace(tmp / "a", tmp / "b");
    EXPECT_FALSE(refused);
    EXPECT_EQ(refused.error(), "File exists (os error 17)");
    // A refused rename must leave the source whole, so that the caller still has its bundle.
    EXPECT_EQ(bundle_version(tmp / "a"), "1.0.0");
    auto moved = rename_no_replace(tmp / "a", tmp / "c");
    EXPECT_TRUE(moved) << moved.error();
    EXPECT_EQ(bundle_version(tmp / "c"), "1.0.0");
    // The source has already moved to c, so this fails on the missing source and not on the
    // target, which is free.
    auto missing = rename_no_replace(tmp / "a", tmp / "d");
    EXPECT_FALSE(missing);
    EXPECT_EQ(missing.error(), "No such file or directory (os error 2)");
}

TEST(StoreLock, IsExclusive) {
    TempDir tmp;
    {
        auto first = lock_store(tmp.path());
        ASSERT_TRUE(first && first->held());
        // A lock held elsewhere is not an error: the call succeeds and the object reports busy
        // instead of held. Callers have to ask held() and not just test the result. It applies
        // within one process too, as both attempts here come from the same one.
        auto second = lock_store(tmp.path());
        ASSERT_TRUE(second) << second.error();
        EXPECT_FALSE(second->held());
        EXPECT_TRUE(second->busy());
    }
    // The end of the block destroyed the first lock and thereby released it.
    auto again = lock_store(tmp.path());
    EXPECT_TRUE(again && again->held());
}

TEST(StoreLock, AFolderThatCannotHoldTheLockFileFails) {
    TempDir tmp;
    // lock_store does not create the folder. A missing one is a real error, in contrast to a lock
    // that is merely taken.
    auto lock = lock_store(tmp / "missing");
    EXPECT_FALSE(lock);
    EXPECT_EQ(lock.error(), "No such file or directory (os error 2)");
}
