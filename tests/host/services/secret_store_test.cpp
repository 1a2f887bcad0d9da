/*
 * Tests SecretStore against a keyring service and against a bus that never answers. The store
 * answers through a callback, and run() makes a plain return value of it by running the GLib main
 * loop until the callback comes. A result has three forms that the tests keep apart: an error,
 * success without a value for an absent secret, and success with the value. Tests that store an
 * item remove it again, so the next run finds it absent.
 */
#include "secret_store.hpp"

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace tavrel::services {
namespace {

using namespace std::chrono_literals;

// Runs one call of the store on this thread's main loop and returns its answer.
template <class Start> SecretResult run(Start start) {
    // The null context is the default one, so an answer that comes later must be dispatched there
    // to end the wait.
    GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
    std::optional<SecretResult> answer;
    // Holds references to loop and answer in this stack frame, so it must not be called once run()
    // has returned.
    start([&](SecretResult outcome) {
        answer = std::move(outcome);
        g_main_loop_quit(loop);
    });
    // The store may answer before start returns. Quitting a loop that is not yet running has no
    // lasting effect, so running it after that would wait forever.
    if (!answer)
        g_main_loop_run(loop);
    g_main_loop_unref(loop);
    return answer.value_or(SecretResult(tavrel::fail("no answer")));
}

// Reads each regular file whole, so a match cannot be split between two reads. Errors count as not
// found: a root that cannot be opened gives the end iterator at once, and a file that cannot be
// opened reads as empty.
bool some_file_holds(const std::filesystem::path& root, const std::string& needle) {
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(root, ec);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        if (!it->is_regular_file(ec))
            continue;
        std::ifstream in(it->path(), std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), {});
        if (bytes.find(needle) != std::string::npos)
            return true;
    }
    return false;
}

// Under with-keyring.sh: a session bus and an unlocked gnome-keyring.
TEST(Keyring, RoundTripAbsentAfterDeleteAndNeverInClearOnDisk) {
    SecretStore store("com.tavrel.test");
    // The process id varies the text between runs, so a match on disk points to this run.
    const std::string secret = "ghp_TavrelTestToken_" + std::to_string(::getpid());

    auto absent = run([&](auto done) { store.get("github-token", done); });
    ASSERT_TRUE(absent.ok()) << absent.error();
    EXPECT_FALSE(absent.value());

    auto stored = run([&](auto done) { store.set("github-token", secret, done); });
    ASSERT_TRUE(stored.ok()) << stored.error();
    auto read = run([&](auto done) { store.get("github-token", done); });
    ASSERT_TRUE(read.ok()) << read.error();
    EXPECT_EQ(read.value(), secret);

    // Another name and another application see nothing of it.
    auto other = run([&](auto done) { store.get("gateway-token", done); });
    EXPECT_TRUE(other.ok() && !other.value());
    SecretStore stranger("com.example.other");
    auto foreign = run([&](auto done) { stranger.get("github-token", done); });
    EXPECT_TRUE(foreign.ok() && !foreign.value());

    // The search comes before the removal, while a copy in clear would still be there. It is
    // skipped when the variable is not set.
    if (const char* home = std::getenv("TAVREL_TEST_HOME")) {
        EXPECT_FALSE(some_file_holds(home, secret));
    }

    auto removed = run([&](auto done) { store.remove("github-token", done); });
    ASSERT_TRUE(removed.ok()) << removed.error();
    auto gone = run([&](auto done) { store.get("github-token", done); });
    ASSERT_TRUE(gone.ok()) << gone.error();
    EXPECT_FALSE(gone.value());
    // Deleting what is not there is no failure.
    EXPECT_TRUE(run([&](auto done) { store.remove("github-token", done); }).ok());
}

TEST(Keyring, RefusesBadNamesWithoutCallingTheService) {
    SecretStore store("com.tavrel.test");
    for (const std::string& name :
         std::vector<std::string>{"", "a b", "../x", std::string(65, 'a'), "名字"}) {
        auto outcome = run([&](auto done) { store.get(name, done); });
        EXPECT_FALSE(outcome.ok()) << name;
    }
}

TEST(Keyring, StoresUpTo64KiBAndRefusesMore) {
    SecretStore store("com.tavrel.test");
    // The limit itself is still allowed; one byte more, below, is refused.
    const std::string largest(SecretStore::max_value_bytes, 's');
    auto stored = run([&](auto done) { store.set("big-token", largest, done); });
    ASSERT_TRUE(stored.ok()) << stored.error();
    EXPECT_EQ(run([&](auto done) { store.get("big-token", done); }).value(), largest);

    auto refused = run([&](auto done) { store.set("big-token", largest + "s", done); });
    EXPECT_FALSE(refused.ok());
    EXPECT_EQ(refused.error(), "a secret may be at most 64 KiB");
    // The stored one is untouched.
    EXPECT_EQ(run([&](auto done) { store.get("big-token", done); }).value(), largest);
    EXPECT_TRUE(run([&](auto done) { store.remove("big-token", done); }).ok());
}

// A session bus that accepts and never answers: the call gives up after its
// time-out with an error (not "absent"), and the error never holds the secret.
TEST(SilentBus, AnswersWithAnErrorAfterTheTimeOut) {
    // The process id keeps parallel runs apart. bind fails when the path already exists, hence the
    // unlink before it, and the path must stay short to fit sun_path.
    const std::string path = "/tmp/tavrel-silent-bus-" + std::to_string(::getpid());
    ::unlink(path.c_str());
    int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // Nothing here calls accept: the kernel completes connections from the backlog, so the client
    // connects and then waits for a reply that never comes.
    ASSERT_EQ(::listen(listener, 8), 0);
    ::setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + path).c_str(), 1);

    // The bus address must be set before this, since GIO reads it when it connects.
    SecretStore store("com.tavrel.test", 400ms);
    const auto started = std::chrono::steady_clock::now();
    auto outcome = run([&](auto done) { store.set("github-token", "s3cret-value", done); });
    const auto took = std::chrono::steady_clock::now() - started;
    EXPECT_FALSE(outcome.ok());
    EXPECT_NE(outcome.error().find("did not answer in time"), std::string::npos) << outcome.error();
    EXPECT_EQ(outcome.error().find("s3cret"), std::string::npos);
    // Wide enough for a slow machine at 400 ms, yet well below the 25 seconds GDBus waits by
    // default, so a time-out that is not passed on would show.
    EXPECT_LT(took, 5s);
    ::close(listener);
    ::unlink(path.c_str());
}

} // namespace
} // namespace tavrel::services
