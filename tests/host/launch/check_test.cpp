// The update check against an in-process release host on 127.0.0.1, with
// releases signed by a key made for the test run.
#include "src/launch/check.hpp"
#include "support.hpp"

#include <gtest/gtest.h>
#include <httplib.h>
#include <sodium.h>

#include <atomic>
#include <condition_variable>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <thread>
#include <unistd.h>

using namespace tavrel::launch;
using namespace launch_test;
using namespace std::chrono_literals;

namespace {

// The encoded length counts the terminating NUL that libsodium writes, so the last character is
// dropped again. A 64-byte signature gives 89 characters here and 88 after pop_back().
std::string b64(const unsigned char* data, std::size_t size) {
    std::string out(sodium_base64_encoded_len(size, sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(out.data(), out.size(), data, size, sodium_base64_VARIANT_ORIGINAL);
    out.pop_back();
    return out;
}

// Lower case matters: the digest in the manifest is compared as text, and an upper-case one is
// refused by the check.
std::string sha256_hex(const std::string& bytes) {
    return hex_lower(sha256(bytes));
}

// Sets or clears the immutable attribute of a folder: nothing inside it can
// then be removed, not even by root. False where the file system or the
// process's capabilities do not allow it.
bool set_immutable(const fs::path& dir, bool on) {
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    int flags = 0;
    // The current flags are read first, so that setting or clearing the immutable bit leaves the
    // folder's other attributes as they were.
    bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (ok) {
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        ok = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return ok;
}

// What the release host serves; the test changes it before a check.
struct Release {
    // The exact bytes that the signature covers; a single added newline makes verification fail.
    std::string manifest;
    std::string signature;
    std::string archive;
    // With a status other than 200 the host sends no manifest body.
    int manifest_status = 200;
    long archive_extra = 0;     // bytes added to (or, negative, cut from) the archive
    bool gzip_archive = false;  // sent with Content-Encoding: gzip
    bool stall_archive = false; // half the body, then nothing until the test ends
    // Served before the manifest is answered, which keeps a check busy long enough for a second
    // one to overlap it.
    std::chrono::milliseconds manifest_delay{0};
};

// A real HTTP server on a free local port. Handlers run on the server's own threads while the test
// changes the release or reads the log, so release_, log_ and stall_released_ are touched only
// under mutex_.
class ReleaseHost {
  public:
    ReleaseHost() {
        server_.Get("/o/r/releases/download/launch-stable/manifest.json",
                    [this](const httplib::Request& req, httplib::Response& res) {
                        note(req);
                        // A copy, so that the mutex is free during the delay below; otherwise
                        // log() and set() in the test would block until it ended.
                        auto r = release();
                        std::this_thread::sleep_for(r.manifest_delay);
                        res.status = r.manifest_status;
                        if (r.manifest_status == 200)
                            res.set_content(r.manifest, "application/json");
                    });
        server_.Get("/o/r/releases/download/launch-stable/manifest.sig",
                    [this](const httplib::Request& req, httplib::Response& res) {
                        note(req);
                        res.set_content(release().signature, "text/plain");
                    });
        server_.Get("/o/r/releases/download/v2/bundle.zip",
                    [this](const httplib::Request& req, httplib::Response& res) {
                        note(req);
                        serve_archive(res);
                    });
        // The captured rest is put below the download folder: /moved/v2/bundle.zip leads to
        // /o/r/releases/download/v2/bundle.zip. Both requests are logged when the client follows.
        server_.Get("/moved/(.*)", [this](const httplib::Request& req, httplib::Response& res) {
            note(req);
            res.set_redirect(url("/o/r/releases/download/" + req.matches[1].str()));
        });
        // Binding here, before the thread starts, fixes port_ for good: url() can read it from
        // different threads without the lock.
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        // Without this wait a test's first request, or stop() in the destructor, could come before
        // the server is running.
        while (!server_.is_running())
            std::this_thread::sleep_for(1ms);
    }
    // The order matters. A stalled archive handler is woken first, since it could otherwise hold
    // up the shutdown for as long as 10 s; then the server stops, and the join ensures that no
    // handler uses the members after they are destroyed.
    ~ReleaseHost() {
        {
            std::lock_guard lock(mutex_);
            stall_released_ = true;
        }
        stall_cv_.notify_all();
        server_.stop();
        thread_.join();
    }

    // Valid only once the constructor has bound the port; before that port_ is 0.
    std::string url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }
    std::string base() const { return url("/o/r/releases/download/launch-stable/"); }
    std::string prefix() const { return url("/o/r/releases/download/"); }
    std::string archive_url() const { return url("/o/r/releases/download/v2/bundle.zip"); }

    // Replaces the whole release at once, so a request never sees the manifest of one release with
    // the status or flags of another. Separate requests of one check do read it separately.
    void set(Release r) {
        std::lock_guard lock(mutex_);
        release_ = std::move(r);
    }
    Release release() {
        std::lock_guard lock(mutex_);
        return release_;
    }
    std::vector<std::string> log() {
        std::lock_guard lock(mutex_);
        return log_;
    }
    // Counts over the host's whole life, not since the last set(). A redirected download counts
    // twice, because /moved/v2/bundle.zip and its target both end in bundle.zip.
    int count(const std::string& suffix) {
        int n = 0;
        for (const auto& path : log())
            n += path.ends_with(suffix);
        return n;
    }

  private:
    void note(const httplib::Request& req) {
        std::lock_guard lock(mutex_);
        log_.push_back(req.path);
    }

    // The changes are made to the served body alone; the manifest keeps the size and digest of the
    // archive as built. The length is altered before compression, so archive_extra counts decoded
    // bytes.
    void serve_archive(httplib::Response& res) {
        auto r = release();
        std::string body = r.archive;
        if (r.archive_extra > 0)
            body += std::string(static_cast<std::size_t>(r.archive_extra), 'z');
        else if (r.archive_extra < 0)
            body.resize(body.size() - static_cast<std::size_t>(-r.archive_extra));
        if (r.gzip_archive) {
            res.set_header("Content-Encoding", "gzip");
            body = gzip(body);
        }
        if (!r.stall_archive) {
            res.set_content(body, "application/zip");
            return;
        }
        // Announces the full length but delivers half of it. The first call has offset 0 and
        // writes; the next has offset size / 2 and waits. Returning false then breaks the transfer
        // off. The body is captured by value because the provider runs after this function has
        // returned.
        res.set_content_provider(
            body.size(), "application/zip",
            [this, body](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                if (offset == 0) {
                    sink.write(body.data(), body.size() / 2);
                    return true;
                }
                std::unique_lock lock(mutex_);
                // Ends early when the destructor sets the flag. The 10 s bound keeps a client
                // without a shorter timeout from hanging the test.
                stall_cv_.wait_for(lock, 10s, [this] { return stall_released_; });
                return false;
            });
    }

    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
    std::mutex mutex_;
    std::condition_variable stall_cv_;
    // Set once, by the destructor, and never cleared.
    bool stall_released_ = false;
    Release release_;
    std::vector<std::string> log_;
};

// Runs the real check against the host. GoogleTest builds a new fixture for each test, so the key
// pair, port, folders and updater state are not shared between tests; within one test they persist
// from one run() to the next.
class Check : public ::testing::Test {
  protected:
    void SetUp() override {
        // SetUp runs again for each test in the process, and sodium_init() returns 1 when the
        // library is already initialised. Only a negative result is a failure.
        ASSERT_GE(sodium_init(), 0);
        crypto_sign_keypair(pk_, sk_);
    }

    // The signature file's form: base64 of the detached Ed25519 signature, with a final newline
    // that the check has to tolerate.
    std::string sign(const std::string& bytes) const {
        unsigned char sig[crypto_sign_BYTES];
        crypto_sign_detached(sig, nullptr, reinterpret_cast<const unsigned char*>(bytes.data()),
                             bytes.size(), sk_);
        return b64(sig, sizeof sig) + "\n";
    }

    // A signed release of the given version with a matching archive.
    Release release(const std::string& version, const std::string& min_app = "0.4.0",
                    int protocol = 1) const {
        // The archive comes first, since the manifest records its size and digest; the signature
        // comes last, since it covers the finished manifest text.
        Release r;
        r.archive = bundle_zip(version);
        r.manifest = manifest(version, min_app, protocol, host.archive_url(), r.archive.size(),
                              sha256_hex(r.archive));
        r.signature = sign(r.manifest);
        return r;
    }

    // Put together as text to keep the exact bytes under the test's control. The strings are
    // inserted without JSON escaping, so they must not hold quotes or backslashes.
    static std::string manifest(const std::string& version, const std::string& min_app,
                                int protocol, const std::string& url, std::size_t size,
                                const std::string& sha) {
        return "{\"version\":\"" + version + "\",\"protocol\":" + std::to_string(protocol) +
               ",\"minApp\":\"" + min_app + "\",\"zip\":{\"url\":\"" + url +
               "\",\"size\":" + std::to_string(size) + ",\"sha256\":\"" + sha + "\"}}";
    }

    // Re-signs after the manifest was changed.
    Release resigned(Release r) const {
        // Only the manifest is signed; the archive is bound to it through the recorded size and
        // digest. A test that changes the archive must therefore rebuild the manifest before
        // calling this.
        r.signature = sign(r.manifest);
        return r;
    }

    LaunchSettings settings() const {
        LaunchSettings s;
        s.release_base = host.base();
        s.download_prefix = host.prefix();
        // The public half of the key made in SetUp, so releases signed by this fixture verify and
        // others do not.
        s.manifest_public_key = b64(pk_, sizeof pk_);
        s.connect_timeout = 5s;
        s.request_timeout = 10s;
        return s;
    }

    // Runs one check to its end on the calling thread and returns a copy of the resulting state.
    // The app counts as version 0.4.6, which is what the minApp cases are measured against.
    UpdaterState run(std::optional<LaunchSettings> custom = std::nullopt,
                     std::optional<fs::path> launch_dir = std::nullopt) {
        // An absent launch_dir stands for the fixture's folder, so this helper cannot express a
        // missing data folder; NoDataFolder builds its inputs itself.
        CheckInputs in{updater, launch_dir ? launch_dir : launch, builtin, "0.4.6",
                       custom ? *custom : settings()};
        check_launch_update(in);
        return updater.copy();
    }

    unsigned char pk_[crypto_sign_PUBLICKEYBYTES];
    unsigned char sk_[crypto_sign_SECRETKEYBYTES];
    ReleaseHost host;
    // Must stay above launch and builtin, whose initialisers use it; members are initialised in
    // the order of declaration.
    TempDir tmp;
    // Only a path: the folder does not exist until a test or the check creates it, and some tests
    // rely on that.
    fs::path launch = tmp / "data/launch";
    fs::path builtin = tmp / "builtin";
    // Keeps its state between runs in one test, so an error from an earlier run is still there
    // when the next one starts.
    Updater updater;
};

} // namespace

TEST_F(Check, InstallsANewBundleIntoPending) {
    make_bundle(launch / "current", "1.2.0");
    make_bundle(launch / "pending", "1.2.5"); // an older pending bundle is replaced
    host.set(release("1.3.0"));
    auto state = run();
    EXPECT_EQ(state.error, std::nullopt);
    EXPECT_TRUE(state.checked);
    EXPECT_FALSE(state.busy);
    EXPECT_EQ(bundle_version(launch / "pending"), "1.3.0");
    EXPECT_EQ(read_file(launch / "pending/assets/app.js"), "console.log('launch');");
    // The check writes to pending alone; the bundle in current stays as it was.
    EXPECT_EQ(bundle_version(launch / "current"), "1.2.0");
    EXPECT_FALSE(fs::exists(launch / "staging"));
    EXPECT_EQ(host.count("bundle.zip"), 1);

    // Now pending holds the release: the next check ends quietly.
    EXPECT_EQ(run().error, std::nullopt);
    // Still one: the second check saw from the manifest that pending already holds 1.3.0.
    EXPECT_EQ(host.count("bundle.zip"), 1);
}

TEST_F(Check, CreatesTheLaunchFolderOnTheFirstCheck) {
    host.set(release("1.0.0"));
    // Neither launch nor its parent folder exists at this point, so the check has to create both.
    EXPECT_EQ(run().error, std::nullopt);
    EXPECT_EQ(bundle_version(launch / "pending"), "1.0.0");
}

TEST_F(Check, QuietEndsNeverFetchTheArchive) {
    struct Case {
        std::string name;
        Release release;
        std::function<void()> prepare;
    };
    // Each release is valid and correctly signed; one condition alone makes it unwanted. The app
    // is 0.4.6, so a minimum of 0.5.0 is too new. Versions compare by number: 1.10.0 is newer than
    // 1.3.0, although as text it would sort before it.
    std::vector<Case> cases = {
        {"protocol 2", release("1.3.0", "0.4.0", 2), [] {}},
        {"needs a newer app", release("1.3.0", "0.5.0"), [] {}},
        {"rejected version", release("1.3.0"),
         [&] { write_file(launch / "bad.json", R"(["1.3.0"])"); }},
        {"pending as new", release("1.3.0"), [&] { make_bundle(launch / "pending", "1.3.0"); }},
        {"current newer", release("1.3.0"), [&] { make_bundle(launch / "current", "1.10.0"); }},
        {"built-in newer", release("1.9.9"), [&] { make_bundle(builtin, "2.0.0"); }},
    };
    for (auto& c : cases) {
        // Removes the bundles and bad.json of the previous case, which could otherwise end the
        // check quietly for the wrong reason. It must come before prepare().
        fs::remove_all(tmp.path());
        fs::create_directories(tmp.path());
        c.prepare();
        updater.finish(tavrel::fail("earlier failure")); // a quiet end clears it
        host.set(c.release);
        auto state = run();
        EXPECT_EQ(state.error, std::nullopt) << c.name;
        EXPECT_TRUE(state.checked) << c.name;
        EXPECT_FALSE(fs::exists(launch / "staging")) << c.name;
        EXPECT_EQ(host.count("bundle.zip"), 0) << c.name;
    }
    // One manifest request per case, six in all: the quiet ends were decided from a fetched
    // manifest, not by skipping the check.
    EXPECT_EQ(host.count("manifest.json"), static_cast<int>(cases.size()));
}

TEST_F(Check, MinimumAppEqualToOursPasses) {
    // The minimum is inclusive: 0.4.6 is exactly the version that run() passes for the app.
    host.set(release("1.3.0", "0.4.6"));
    EXPECT_EQ(run().error, std::nullopt);
    EXPECT_EQ(host.count("bundle.zip"), 1);
    EXPECT_EQ(bundle_version(launch / "pending"), "1.3.0");
}

TEST_F(Check, MissingManifestReportsTheStatus) {
    auto r = release("1.3.0");
    r.manifest_status = 404;
    host.set(r);
    EXPECT_EQ(run().error, host.base() + "manifest.json: status code 404");
    // A check that fails at the manifest does not even create the launch folder.
    EXPECT_FALSE(fs::exists(launch));

    auto s = settings();
    // The manifest is now asked for at /moved/launch-stable/manifest.json and redirected to the
    // usual place. The message leads with the address that gave the 404 and names the requested
    // one after it.
    s.release_base = host.url("/moved/launch-stable/");
    EXPECT_EQ(run(s).error, host.base() + "manifest.json: status code 404 (redirected from " +
                                host.url("/moved/launch-stable/manifest.json") + ")");
}

TEST_F(Check, FollowsARedirectToTheArchive) {
    auto r = release("1.3.0");
    r.manifest = manifest("1.3.0", "0.4.0", 1, host.url("/moved/v2/bundle.zip"), r.archive.size(),
                          sha256_hex(r.archive));
    // The redirecting address must itself lie below the prefix.
    auto s = settings();
    // The manifest's address lies below this prefix, but the redirect's target, under /o/r/, does
    // not. The check still succeeds, so the prefix applies to the address written in the manifest.
    s.download_prefix = host.url("/moved/");
    host.set(resigned(r));
    EXPECT_EQ(run(s).error, std::nullopt);
    EXPECT_EQ(bundle_version(launch / "pending"), "1.3.0");
}

TEST_F(Check, RefusesUnverifiedOrForeignReleases) {
    struct Case {
        std::string name;
        std::function<Release(Release)> change;
        std::string want;
    };
    const std::vector<Case> cases = {
        {"manifest changed after signing",
         [](Release r) {
             // White space leaves the JSON valid, so only the signature can catch this change.
             r.manifest += "\n";
             return r;
         },
         "content manifest signature does not verify"},
        {"signature of 63 bytes",
         [](Release r) {
             // 84 base64 characters decode to 84 / 4 * 3 = 63 bytes, one short of an Ed25519
             // signature.
             r.signature = std::string(84, 'A');
             return r;
         },
         "signature error"},
        {"signature not base64",
         [](Release r) {
             // The message gives the character's code and position: '$' is 36 in ASCII and stands
             // after three valid characters.
             r.signature = "abc$";
             return r;
         },
         "Invalid symbol 36, offset 3."},
        {"another host",
         [this](Release r) {
             // Signed again with the right key, so the signature passes and the address is what
             // stops the check.
             r.manifest = manifest("1.3.0", "0.4.0", 1,
                                   "https://example.org/o/r/releases/download/v2/bundle.zip",
                                   r.archive.size(), sha256_hex(r.archive));
             return resigned(r);
         },
         "unexpected download address"},
        {"shorter than the prefix",
         [this](Release r) {
             r.manifest = manifest("1.3.0", "0.4.0", 1, host.url("/o/r/releases/"),
                                   r.archive.size(), sha256_hex(r.archive));
             return resigned(r);
         },
         "unexpected download address"},
        {"malformed manifest",
         [this](Release r) {
             // Column 33 is the last character of 1.0: the number takes columns 31 to 33. The
             // protocol must be written as an integer, even where the fraction is zero.
             r.manifest = R"({"version":"1.3.0","protocol":1.0})";
             return resigned(r);
         },
         "invalid type: floating point `1.0`, expected u32 at line 1 column 33"},
    };
    for (const auto& c : cases) {
        // Each case starts from a fresh, valid 1.3.0 release, so changes do not add up.
        host.set(c.change(release("1.3.0")));
        EXPECT_EQ(run().error, c.want) << c.name;
    }
    // The count covers the whole loop: each of these refusals came before the archive was
    // requested.
    EXPECT_EQ(host.count("bundle.zip"), 0);
    EXPECT_FALSE(fs::exists(launch / "pending"));

    auto s = settings();
    // Valid base64, but it decodes to three bytes where an Ed25519 public key has 32.
    s.manifest_public_key = "AAAA";
    host.set(release("1.3.0"));
    EXPECT_EQ(run(s).error, "bad public key");
}

TEST_F(Check, ABuildWithoutAKeySaysSoAndFetchesNothing) {
    auto s = settings();
    s.manifest_public_key = "";
    host.set(release("1.3.0"));
    auto state = run(s);
    // The message tells the user that this version has no built-in update key and cannot update
    // itself.
    EXPECT_EQ(state.error, "这个版本没有内置更新密钥，不能自动更新");
    EXPECT_TRUE(state.checked);
    // Not even the manifest was requested, yet the state counts as checked.
    EXPECT_TRUE(host.log().empty());
}

TEST_F(Check, RefusesAWrongSizeOrDigest) {
    struct Case {
        std::string name;
        std::function<Release(Release)> change;
    };
    const std::vector<Case> cases = {
        {"ten bytes more",
         [](Release r) {
             // The manifest still records the original size, so the body runs ten bytes past it.
             r.archive_extra = 10;
             return r;
         }},
        {"one byte less",
         [](Release r) {
             r.archive_extra = -1;
             return r;
         }},
        {"upper-case digest",
         [this](Release r) {
             // The same digest in capitals: the comparison is exact, so it counts as a mismatch
             // though the archive is intact.
             std::string sha = sha256_hex(r.archive);
             for (auto& ch : sha)
                 ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
             r.manifest = manifest("1.3.0", "0.4.0", 1, host.archive_url(), r.archive.size(), sha);
             return resigned(r);
         }},
        {"largest size",
         [this](Release r) {
             r.manifest =
                 manifest("1.3.0", "0.4.0", 1, host.archive_url(), 0, sha256_hex(r.archive));
             // Swaps the 8 characters "size":0 for the largest unsigned 64-bit value, 2^64 - 1.
             // Adding one to it would wrap round to 0, so a limit derived from the size has to
             // cope with that.
             r.manifest.replace(r.manifest.find("\"size\":0"), 8, "\"size\":18446744073709551615");
             return resigned(r);
         }},
    };
    for (const auto& c : cases) {
        host.set(c.change(release("1.3.0")));
        // Size and digest mismatches share one message, and none of them may leave pending or
        // staging behind.
        EXPECT_EQ(run().error, "download incomplete or corrupted") << c.name;
        EXPECT_FALSE(fs::exists(launch / "pending")) << c.name;
        EXPECT_FALSE(fs::exists(launch / "staging")) << c.name;
    }
}

TEST_F(Check, CountsTheLimitOnDecodedBytes) {
    auto r = release("1.3.0");
    // The manifest keeps the size and digest of the plain archive, so the check passes only if it
    // measures the body after decompression.
    r.gzip_archive = true;
    host.set(r);
    EXPECT_EQ(run().error, std::nullopt);
    EXPECT_EQ(bundle_version(launch / "pending"), "1.3.0");
}

TEST_F(Check, ContentMustMatchTheManifest) {
    make_bundle(launch / "pending", "1.2.0");
    auto r = release("1.3.0");
    // Size and digest are recomputed below and the manifest is signed again, so the download
    // itself is accepted. Only the version inside the bundle, "1.3.0 " against "1.3.0", gives it
    // away.
    r.archive = bundle_zip("1.3.0 "); // trailing space in bundle.json
    r.manifest =
        manifest("1.3.0", "0.4.0", 1, host.archive_url(), r.archive.size(), sha256_hex(r.archive));
    host.set(resigned(r));
    EXPECT_EQ(run().error, "content does not match its manifest");
    EXPECT_FALSE(fs::exists(launch / "staging"));
    // The older pending bundle survives, so it must not be removed before the new content has been
    // accepted.
    EXPECT_EQ(bundle_version(launch / "pending"), "1.2.0");

    // A bundle wrapped in a folder has no index at the root.
    r.archive =
        make_zip({{"launch/index.html", "x"}, {"launch/bundle.json", R"({"version":"1.3.0"})"}});
    r.manifest =
        manifest("1.3.0", "0.4.0", 1, host.archive_url(), r.archive.size(), sha256_hex(r.archive));
    host.set(resigned(r));
    EXPECT_EQ(run().error, "content does not match its manifest");
}

TEST_F(Check, ArchiveFailuresRemoveStaging) {
    make_bundle(launch / "pending", "1.2.0");
    // The last number of an entry is the size it records. 300u << 20 is 300 MiB, above the limit
    // of 256 MiB, though the real data is one byte. The third archive does the reverse: 1 MiB of
    // data behind a recorded size of 10.
    const std::pair<std::vector<ZipEntry>, std::string> archives[] = {
        {{{"index.html", "x"}, {"../escape.txt", "x"}}, "invalid Zip archive: Invalid file path"},
        {{{"index.html", "x"}, {"bundle.json", "y", 8, 0, std::nullopt, 300u << 20}},
         "unsupported Zip archive: Archive unpacks to more than 256 MiB"},
        {{{"index.html", "x"}, {"liar.bin", std::string(1 << 20, 'z'), 8, 0, std::nullopt, 10}},
         "invalid Zip archive: Entry holds more data than its recorded size"},
    };
    for (const auto& [entries, want] : archives) {
        auto r = release("1.3.0");
        r.archive = make_zip(entries);
        // Size and digest describe the faulty archive correctly, so it passes the download checks
        // and fails only on unpacking.
        r.manifest = manifest("1.3.0", "0.4.0", 1, host.archive_url(), r.archive.size(),
                              sha256_hex(r.archive));
        host.set(resigned(r));
        EXPECT_EQ(run().error, want);
        EXPECT_FALSE(fs::exists(launch / "staging")) << want;
        EXPECT_EQ(bundle_version(launch / "pending"), "1.2.0") << want;
    }
    EXPECT_FALSE(fs::exists(tmp / "data/escape.txt"));

    // A staging folder left by an interrupted check is cleared first.
    write_file(launch / "staging/old.txt", "interrupted");
    host.set(release("1.3.0"));
    EXPECT_EQ(run().error, std::nullopt);
    EXPECT_FALSE(fs::exists(launch / "staging"));
    // The earlier failures left nothing that blocks a later good release.
    EXPECT_EQ(bundle_version(launch / "pending"), "1.3.0");
}

TEST_F(Check, AStalledBodyTimesOut) {
    auto r = release("1.3.0");
    r.stall_archive = true;
    host.set(r);
    auto s = settings();
    // Far below the host's 10 s wait, so the client's own timeout ends the transfer. The headers
    // and half the body have arrived by then: the limit also covers reading the body.
    s.request_timeout = 700ms;
    EXPECT_EQ(run(s).error, "timed out reading response");
    EXPECT_FALSE(fs::exists(launch / "pending"));
}

TEST_F(Check, TransportFailuresNameTheAddress) {
    auto s = settings();
    s.release_base = "http://127.0.0.1:1/";
    auto error = run(s).error.value_or("");
    // Only the beginning is compared, because the rest of the message is the detail of the
    // failure.
    EXPECT_TRUE(error.starts_with("http://127.0.0.1:1/manifest.json: Connection Failed: "))
        << error;
    s.release_base = "ftp://127.0.0.1/";
    error = run(s).error.value_or("");
    EXPECT_TRUE(error.starts_with("ftp://127.0.0.1/manifest.json: Unknown Scheme: ")) << error;
}

TEST_F(Check, NoDataFolder) {
    // Built by hand with no launch folder, which run() would replace by the fixture's own.
    CheckInputs in{updater, std::nullopt, builtin, "0.4.6", settings()};
    check_launch_update(in);
    auto state = updater.copy();
    EXPECT_EQ(state.error, "no app data folder");
    EXPECT_TRUE(state.checked);
    EXPECT_FALSE(state.busy);
    // The missing folder is noticed before the first request.
    EXPECT_TRUE(host.log().empty());
}

TEST_F(Check, OverlappingChecksDownloadOnce) {
    auto r = release("1.3.0");
    // Holds the first check at its manifest request, with busy set, while the second one starts.
    r.manifest_delay = 400ms;
    host.set(r);
    std::thread first([&] { run(); });
    // Wait until the first check is under way, then start a second one.
    for (int i = 0; i < 200 && !updater.copy().busy; ++i)
        std::this_thread::sleep_for(5ms);
    // The wait above gives up after about a second (200 times 5 ms); without a busy first check
    // the rest would prove nothing.
    ASSERT_TRUE(updater.copy().busy);
    auto second = run();
    EXPECT_TRUE(second.busy); // it returned at once and changed nothing
    EXPECT_FALSE(second.checked);
    // The first check may still be downloading. Its requests and final state are settled only
    // after the join.
    first.join();
    EXPECT_EQ(host.count("manifest.json"), 1);
    EXPECT_EQ(host.count("bundle.zip"), 1);
    EXPECT_EQ(updater.copy().error, std::nullopt);
    EXPECT_TRUE(updater.copy().checked);
}

TEST_F(Check, AnotherCopyInstallingEndsQuietly) {
    host.set(release("1.3.0"));
    fs::create_directories(launch);
    write_file(launch / "staging/old.txt", "left by the other copy");
    // Plays the other copy: the lock stays with this variable until the test ends, so the check
    // below cannot get it.
    auto other = lock_store(launch);
    // Two conditions: the call must have succeeded, and the lock must really have been obtained.
    ASSERT_TRUE(other && other->held());
    auto state = run();
    EXPECT_EQ(state.error, std::nullopt);
    EXPECT_TRUE(state.checked);
    EXPECT_FALSE(fs::exists(launch / "pending"));
    // Staging belongs to whoever holds the lock, so a check without it must not clear the folder,
    // even though its content looks like a leftover.
    EXPECT_EQ(read_file(launch / "staging/old.txt"), "left by the other copy");
}

TEST_F(Check, ALeftoverStagingThatCannotBeRemovedFailsTheCheck) {
    host.set(release("1.3.0"));
    write_file(launch / "staging/old.txt", "from an older release");
    if (!set_immutable(launch / "staging", true))
        GTEST_SKIP() << "the immutable attribute is not available here";
    auto state = run();
    // Cleared before the assertions, so that the temporary folder can be deleted whatever they
    // find.
    set_immutable(launch / "staging", false);
    // Error 17 is EEXIST on Linux: the old staging folder is still in place when a new one is
    // needed, and the check reports that instead of unpacking among old files.
    EXPECT_EQ(state.error, "File exists (os error 17)");
    EXPECT_FALSE(fs::exists(launch / "pending"));
    EXPECT_EQ(read_file(launch / "staging/old.txt"), "from an older release");
}

TEST_F(Check, ALockFileThatCannotBeOpenedIsReported) {
    host.set(release("1.3.0"));
    fs::create_directories(launch / kLockFileName); // a folder where the lock file belongs
    // Unlike a lock held by another copy, which ends quietly, a lock file that cannot be opened is
    // an error the user gets to see.
    EXPECT_EQ(run().error, "Is a directory (os error 21)");
    EXPECT_FALSE(fs::exists(launch / "pending"));
}

TEST_F(Check, OnlyTheFirstFourMebibytesOfTheManifestAreRead) {
    auto r = release("1.3.0");
    // The signature made below covers the whole text, manifest plus padding. The check reads only
    // the first kManifestLimit bytes, so it verifies a shorter text and fails there, with no
    // separate message about the length.
    r.manifest += std::string(kManifestLimit, ' '); // still valid JSON, but too long
    host.set(resigned(r));
    EXPECT_EQ(run().error, "content manifest signature does not verify");
    EXPECT_EQ(host.count("bundle.zip"), 0);
}

TEST(ArchiveAddress, DotSegmentsAndBackslashesNeverPassThePrefix) {
    const std::string prefix = "https://h.example/o/r/releases/download/";
    // Each tail is appended to the prefix, so the plain text comparison succeeds for the whole
    // table and only the rule about path segments decides.
    const std::pair<std::string, bool> cases[] = {
        {"v2/bundle.zip", true},                   // plain
        {"v2//bundle.zip", true},                  // an empty segment stays below
        {"v2/bundle.zip?x=../y", true},            // the query is no path
        {"v2/..bundle.zip", true},                 // dots inside a name
        {"./v2/bundle.zip", false},                // ./
        {"v2/.", false},                           // a final "."
        {"../../../elsewhere/b.zip", false},       // ../
        {"v2/..", false},                          // a final ".."
        {"%2e%2e/%2e%2e/elsewhere/b.zip", false},  // %2e%2e
        {"%2E%2e/elsewhere/b.zip", false},         // any case
        {".%2E/elsewhere/b.zip", false},           // half encoded
        {"%2e/v2/bundle.zip", false},              // an encoded "."
        {"v2%2f..%2f..%2felsewhere/b.zip", false}, // %2f..
        {"v2%2F..%2Fb.zip", false},                // upper-case %2F
        {"v2\\..\\b.zip", false},                  // backslash
        {"v2%5cb.zip", false},                     // encoded backslash
        {"v2/bundle.zip#/../x", true},             // a fragment is never sent
    };
    for (const auto& [tail, allowed] : cases)
        EXPECT_EQ(archive_address_allowed(prefix + tail, prefix), allowed) << tail;
    // These two fail the text comparison itself: one address ends before the prefix does, the
    // other has a different host.
    EXPECT_FALSE(archive_address_allowed("https://h.example/o/r/releases/", prefix));
    EXPECT_FALSE(
        archive_address_allowed("https://other.example/o/r/releases/download/v2/b.zip", prefix));
}

TEST_F(Check, ADotSegmentAddressIsRefusedBeforeAnyDownload) {
    // The first tail climbs out of the prefix to /o/elsewhere/b.zip. The second would resolve to
    // the real archive below the prefix and is refused all the same: dot segments are not resolved
    // before judging.
    for (const std::string tail : {"../../../elsewhere/b.zip", "v2/%2E%2e/v2/bundle.zip"}) {
        auto r = release("1.3.0");
        r.manifest = manifest("1.3.0", "0.4.0", 1, host.prefix() + tail, r.archive.size(),
                              sha256_hex(r.archive));
        host.set(resigned(r));
        EXPECT_EQ(run().error, "unexpected download address") << tail;
    }
    EXPECT_EQ(host.log().size(), 4u); // two manifests, two signatures, no archive
}

TEST_F(Check, TheClientSendsThePathAsItStands) {
    // A redirect target with "..": curl would otherwise resolve it itself.
    static_cast<void>(fetch_with_limit(host.url("/moved/a/../v2/bundle.zip"), 100, settings()));
    auto log = host.log();
    // Stops the test here if no request arrived, since front() on an empty vector is undefined.
    ASSERT_FALSE(log.empty());
    // The first entry is the address as the client sent it; following the redirect can add further
    // ones.
    EXPECT_EQ(log.front(), "/moved/a/../v2/bundle.zip");
}
