/*
 * Drives promotion and rollback over a real folder tree and checks which bundle ends up in which
 * slot. A bundle moves from pending to current to previous on promotion, and from previous back to
 * current on rollback, which also records the dropped version in bad.json. Both work on the same
 * launch folder, and promotion gives way while the store lock is held elsewhere. The tests look at
 * the folders afterwards, since promotion returns nothing and rollback answers only with the
 * version it disabled.
 */
#include "src/launch/commands.hpp"
#include "src/launch/launch_scheme.hpp"
#include "support.hpp"

#include <gtest/gtest.h>

using namespace tavrel::launch;
using namespace launch_test;

namespace {

// tmp has to stay the first member: the two paths below are initialised from it, and members are
// initialised in the order of their declaration.
struct Store {
    TempDir tmp;
    fs::path launch = tmp / "launch";
    fs::path builtin = tmp / "builtin";
    std::optional<std::string> version(const std::string& name) const {
        return bundle_version(launch / name);
    }
    // symlink_status looks at the entry itself, so even a link with no target would count as
    // present and could not pass for a removed folder.
    bool exists(const std::string& name) const {
        return fs::exists(fs::symlink_status(launch / name));
    }
};

} // namespace

TEST(Promotion, PendingBecomesCurrentAndCurrentPrevious) {
    Store s;
    make_bundle(s.launch / "pending", "1.4.0");
    make_bundle(s.launch / "current", "1.3.0");
    make_bundle(s.launch / "previous", "1.2.0");
    promote_pending_bundle(s.launch);
    // Each bundle moves one slot: 1.4.0 to current, 1.3.0 to previous. The old 1.2.0 is dropped,
    // as only one earlier bundle is kept.
    EXPECT_EQ(s.version("current"), "1.4.0");
    EXPECT_EQ(s.version("previous"), "1.3.0");
    EXPECT_FALSE(s.exists("pending"));
}

TEST(Promotion, LeavesAPendingWithoutVersionAlone) {
    Store s;
    write_file(s.launch / "pending" / "bundle.json", R"({"version":"1.4.0"})"); // no index.html
    make_bundle(s.launch / "current", "1.3.0");
    make_bundle(s.launch / "previous", "1.2.0");
    // Without index.html the pending folder has no version, whatever its bundle.json says. The
    // check has to come before anything moves, or a half-written bundle would push out a working
    // one.
    promote_pending_bundle(s.launch);
    EXPECT_TRUE(s.exists("pending"));
    EXPECT_EQ(s.version("current"), "1.3.0");
    EXPECT_EQ(s.version("previous"), "1.2.0");
    promote_pending_bundle(s.tmp / "absent"); // no launch folder: nothing happens
}

TEST(Promotion, KeepsPreviousWhenThereIsNoCurrent) {
    // An earlier promotion moved current to previous and then failed: previous
    // holds the last good bundle and must survive the retry.
    Store s;
    make_bundle(s.launch / "pending", "1.4.0");
    make_bundle(s.launch / "previous", "1.3.0");
    // With no current to move aside, previous must not be cleared: 1.3.0 is the only bundle left
    // to roll back to.
    promote_pending_bundle(s.launch);
    EXPECT_EQ(s.version("current"), "1.4.0");
    EXPECT_EQ(s.version("previous"), "1.3.0");
    EXPECT_FALSE(s.exists("pending"));
}

TEST(Promotion, WaitsForTheNextStartWhileAnotherCopyHoldsTheStore) {
    Store s;
    make_bundle(s.launch / "pending", "1.4.0");
    make_bundle(s.launch / "current", "1.3.0");
    {
        // The lock lives as long as this object, so the end of the block releases it and the
        // second promotion can go through.
        auto other = lock_store(s.launch);
        ASSERT_TRUE(other && other->held());
        promote_pending_bundle(s.launch);
        EXPECT_EQ(s.version("pending"), "1.4.0");
        EXPECT_EQ(s.version("current"), "1.3.0");
    }
    promote_pending_bundle(s.launch);
    EXPECT_EQ(s.version("current"), "1.4.0");
    EXPECT_EQ(s.version("previous"), "1.3.0");
}

TEST(Rollback, DisablesCurrentAndRestoresPreviousTwice) {
    Store s;
    make_bundle(s.builtin, "1.0.0", "<p>builtin</p>");
    make_bundle(s.launch / "current", "1.3.0");
    make_bundle(s.launch / "previous", "1.2.0");

    // The answer is the version that was taken out of use, 1.3.0, not the 1.2.0 that replaces it.
    EXPECT_EQ(rollback_launch_bundle(s.launch).value(), "1.3.0");
    EXPECT_EQ(s.version("current"), "1.2.0");
    EXPECT_FALSE(s.exists("previous"));
    EXPECT_EQ(read_file(s.launch / "bad.json"), R"(["1.3.0"])");

    // The second rollback finds no previous bundle, so current simply goes away and its version is
    // appended after the first one.
    EXPECT_EQ(rollback_launch_bundle(s.launch).value(), "1.2.0");
    EXPECT_FALSE(s.exists("current"));
    EXPECT_EQ(read_file(s.launch / "bad.json"), R"(["1.3.0","1.2.0"])");
    // From now on the scheme serves the built-in bundle.
    auto response = tavrel::launch::launch_file_response({s.launch / "current", s.builtin}, "/");
    EXPECT_EQ(response.body, "<p>builtin</p>");

    // An empty answer is a success that had nothing to disable; it is distinct from an error and
    // leaves the list as it was.
    EXPECT_EQ(rollback_launch_bundle(s.launch).value(), std::nullopt);
    EXPECT_EQ(read_file(s.launch / "bad.json"), R"(["1.3.0","1.2.0"])");
}

TEST(Rollback, WithoutCurrentAnswersNullAndWritesNothing) {
    Store s;
    make_bundle(s.launch / "previous", "1.2.0");
    // A previous bundle alone is no reason to act: it is not moved into the empty current slot.
    EXPECT_EQ(rollback_launch_bundle(s.launch).value(), std::nullopt);
    EXPECT_FALSE(s.exists("bad.json"));
    EXPECT_EQ(s.version("previous"), "1.2.0");
    EXPECT_EQ(rollback_launch_bundle(std::nullopt).value(), std::nullopt);
}

TEST(Rollback, AVersionAlreadyOnTheListStillGoes) {
    Store s;
    make_bundle(s.launch / "current", "1.3.0");
    write_file(s.launch / "previous" / "index.html", "no bundle.json");
    // The final line feed is deliberate evidence: a list written anew would be compact and lose
    // it, so equal bytes show that the known version caused no write.
    const std::string bytes = "[\"1.3.0\"]\n";
    write_file(s.launch / "bad.json", bytes);
    EXPECT_EQ(rollback_launch_bundle(s.launch).value(), "1.3.0");
    EXPECT_FALSE(s.exists("current"));
    EXPECT_TRUE(s.exists("previous")); // not a bundle with a version: not restored
    EXPECT_EQ(read_file(s.launch / "bad.json"), bytes);
}

TEST(Rollback, AListThatCannotBeWrittenChangesNothingAndSaysWhy) {
    Store s;
    make_bundle(s.launch / "current", "1.3.0", "<p>1.3.0</p>");
    make_bundle(s.launch / "previous", "1.2.0");
    // bad.json as a folder: the rename of the new list over it fails.
    fs::create_directories(s.launch / "bad.json");
    // The version has to be on the list before any folder moves. If the order were reversed, this
    // failure would leave 1.3.0 gone from current but not recorded.
    auto answer = rollback_launch_bundle(s.launch);
    ASSERT_FALSE(answer);
    // Only the fixed part of the message is compared, since the reason after it comes from the
    // system.
    EXPECT_NE(answer.error().find("the launch bundle 1.3.0 was not disabled: bad.json could not be "
                                  "written: "),
              std::string::npos)
        << answer.error();
    EXPECT_EQ(s.version("current"), "1.3.0");
    EXPECT_EQ(read_file(s.launch / "current" / "index.html"), "<p>1.3.0</p>");
    EXPECT_EQ(s.version("previous"), "1.2.0");
    EXPECT_FALSE(s.exists(kDisabledDirName));
}

TEST(Rollback, ClearsWhatAnEarlierRollbackLeftAside) {
    Store s;
    make_bundle(s.launch / "current", "1.3.0");
    // A plain rename cannot replace a folder that has content, so leftovers under this name must
    // be cleared or they would block setting current aside.
    make_bundle(s.launch / kDisabledDirName, "1.1.0");
    EXPECT_EQ(rollback_launch_bundle(s.launch).value(), "1.3.0");
    EXPECT_FALSE(s.exists("current"));
    EXPECT_FALSE(s.exists(kDisabledDirName));
    EXPECT_EQ(read_file(s.launch / "bad.json"), R"(["1.3.0"])");
}
