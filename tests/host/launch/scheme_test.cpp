/*
 * Checks how a request address becomes a file response: the address is reduced to a path, one root
 * is chosen from an ordered list, and the file below it is served with its headers. The first root
 * with an index.html file serves everything, with no fallback for single files. In these tests 403
 * stands for a path or link that is refused and 404 for an acceptable path with nothing to serve.
 * The last test applies the content type rules to the launch page that is really shipped.
 */
#include "src/launch/launch_scheme.hpp"
#include "support.hpp"

#include <filesystem>
#include <gtest/gtest.h>

using namespace tavrel::launch;
using namespace launch_test;
using tavrel::shell::Headers;

namespace {

// The order of the list is the order of preference: current is tried before the built-in bundle.
// Neither folder exists until a test creates it.
struct Roots {
    TempDir tmp;
    fs::path current = tmp / "data/launch/current";
    fs::path builtin = tmp / "builtin";
    std::vector<fs::path> list() const { return {current, builtin}; }
};

} // namespace

TEST(LaunchScheme, PathRules) {
    Roots r;
    make_bundle(r.current, "1.2.0", "<p>current</p>");
    write_file(r.current / "assets/app.js", "js");
    write_file(r.current / "a b.png", "png");
    write_file(r.current / "x.txt", "x");
    struct Case {
        std::string path;
        int status;
        std::string body;
    };
    // Leading slashes are dropped and an empty path means index.html. Further in, empty and "."
    // segments are skipped, so "///assets//app.js" finds assets/app.js, but a "." in first place
    // is refused. Percent signs are not decoded: "/a%20b.png" gets 403 although "a b.png" exists.
    // A final "/" or "/." asks for a folder, so it gives 404 after a file name.
    const Case cases[] = {
        {"/", 200, "<p>current</p>"},
        {"//", 200, "<p>current</p>"},
        {"", 200, "<p>current</p>"},
        {"/index.html", 200, "<p>current</p>"},
        {"///assets//app.js", 200, "js"},
        {"/assets/./app.js", 200, "js"},
        {"/a%20b.png", 403, ""},
        {"/../x.txt", 403, ""},
        {"/assets/../index.html", 403, ""},
        {"/./index.html", 403, ""},
        {"/C:/x", 403, ""},
        {"/assets\\app.js", 403, ""},
        {"/assets", 404, ""},
        {"/assets/app.js/", 404, ""}, // a file is no folder
        {"/index.html/.", 404, ""},
        {"/missing.js", 404, ""},
    };
    for (const auto& c : cases) {
        auto response = launch_file_response(r.list(), c.path);
        EXPECT_EQ(response.status, c.status) << c.path;
        EXPECT_EQ(response.body, c.body) << c.path;
    }
}

TEST(LaunchScheme, RequestPathDropsTheQuery) {
    using tavrel::shell::UriRequest;
    // The three values are the address, the method and the path. The query is cut off, but an
    // escape such as %2F stays as it is, so it cannot turn into a separator here.
    EXPECT_EQ(launch_request_path(UriRequest{"tvlaunch://localhost/index.html?embed=1", "GET",
                                             "/index.html?embed=1"}),
              "/index.html");
    EXPECT_EQ(launch_request_path(UriRequest{"tvlaunch://localhost", "GET", ""}), "/");
    EXPECT_EQ(launch_request_path(UriRequest{"tvlaunch://localhost/a%2Fb", "POST", "/a%2Fb"}),
              "/a%2Fb");
}

TEST(LaunchScheme, OnlyLocalhostAndWellFormedAddresses) {
    using tavrel::shell::UriRequest;
    // The host must be exactly "localhost" in lower case, with no user, port or suffix, and the
    // scheme must be tvlaunch. Most entries carry a harmless path, so it is the address that
    // decides and not the path beside it.
    const std::pair<std::string, std::string> refused[] = {
        {"tvlaunch://evil.example/bundle.json", "/bundle.json"},
        {"tvlaunch://localhost.evil.example/bundle.json", "/bundle.json"},
        {"tvlaunch://LOCALHOST/bundle.json", "/bundle.json"},
        {"tvlaunch://user@localhost/bundle.json", "/bundle.json"},
        {"tvlaunch://localhost:80/bundle.json", "/bundle.json"},
        {"tvlaunch:///bundle.json", "/bundle.json"},
        {"tvlaunch:/bundle.json", ""},
        {"tvlaunch:bundle.json", ""},
        {"http://localhost/bundle.json", "/bundle.json"},
        {"", ""},
    };
    for (const auto& [uri, path] : refused)
        EXPECT_EQ(launch_request_path(UriRequest{uri, "GET", path}), std::nullopt) << uri;
    // A "?" straight after the host also ends the host part, and the empty path becomes "/".
    EXPECT_EQ(launch_request_path(UriRequest{"tvlaunch://localhost?embed=1", "GET", ""}), "/");
}

TEST(LaunchScheme, LinksAreNeverFollowedBelowTheRoot) {
    Roots r;
    make_bundle(r.current, "1.2.0", "<p>current</p>");
    write_file(r.tmp / "secret.txt", "secret");
    fs::create_directories(r.tmp / "elsewhere");
    write_file(r.tmp / "elsewhere/app.js", "foreign");
    write_file(r.current / "assets/app.js", "js");
    fs::create_symlink("../secret.txt", r.current / "link.txt");
    fs::create_symlink("../../secret.txt", r.current / "assets/link.js");
    fs::create_symlink("app.js", r.current / "assets/inside.js"); // even one that stays inside
    fs::create_symlink(r.tmp / "elsewhere", r.current / "linked");
    // This one must give 403 and not 404: the link itself is the reason to refuse, whether or not
    // its target exists.
    fs::create_symlink("/nowhere", r.current / "dangling.txt");
    struct Case {
        std::string path;
        int status;
    };
    // "/link.txt/" gives 403 while a plain file with a final slash gives 404, so the link is
    // noticed before the question of file or folder comes up.
    const Case cases[] = {
        {"/link.txt", 403},         // at the root
        {"/assets/link.js", 403},   // in a sub-folder
        {"/assets/inside.js", 403}, // a link that stays inside
        {"/linked/app.js", 403},    // a linked folder on the way
        {"/dangling.txt", 403},     {"/assets/app.js", 200}, {"/link.txt/", 403},
    };
    for (const auto& c : cases) {
        auto response = launch_file_response(r.list(), c.path);
        EXPECT_EQ(response.status, c.status) << c.path;
        // The body is compared as well, so a refusal that still carried file content would fail
        // here.
        EXPECT_EQ(response.body, c.status == 200 ? "js" : "") << c.path;
    }

    // The bundle folder itself as a link: "current" chosen by its index, but
    // nothing is served through it.
    fs::path real = r.tmp / "real-bundle";
    make_bundle(real, "9.9.9", "<p>linked</p>");
    // The real folder has to go first, because a link cannot be created where an entry already
    // exists.
    fs::remove_all(r.current);
    fs::create_symlink(real, r.current);
    // 403 shows that the link was chosen as the root: the index is looked up through it, but
    // serving then refuses. Had no root been chosen, the answer would be 404, as there is no
    // built-in bundle in this test.
    EXPECT_EQ(launch_file_response(r.list(), "/").status, 403);
    EXPECT_EQ(launch_file_response(r.list(), "/bundle.json").status, 403);
}

TEST(LaunchScheme, RootIsChosenByItsIndex) {
    Roots r;
    make_bundle(r.builtin, "1.0.0", "<p>builtin</p>");
    write_file(r.builtin / "logo.png", "logo");
    EXPECT_EQ(launch_file_response(r.list(), "/").body, "<p>builtin</p>");
    EXPECT_EQ(launch_file_response(r.list(), "/logo.png").status, 200);

    // Once "current" has an index, every file comes from it or not at all.
    make_bundle(r.current, "1.2.0", "<p>current</p>");
    EXPECT_EQ(launch_file_response(r.list(), "/").body, "<p>current</p>");
    // logo.png exists in the built-in bundle, yet it is not found. Falling back file by file would
    // mix the parts of two versions in one page.
    EXPECT_EQ(launch_file_response(r.list(), "/logo.png").status, 404);

    // An "index.html" folder does not make a root.
    fs::remove_all(r.current);
    // The removal before this is needed: create_directories fails where index.html already exists
    // as a file.
    fs::create_directories(r.current / "index.html");
    EXPECT_EQ(launch_file_response(r.list(), "/").body, "<p>builtin</p>");

    fs::remove_all(r.builtin);
    // With the built-in folder gone and only a folder named index.html in current, no root is
    // left. That is answered like an empty list, with 404.
    EXPECT_EQ(launch_file_response(r.list(), "/bundle.json").status, 404);
    EXPECT_EQ(launch_file_response({}, "/").status, 404);
}

TEST(LaunchScheme, HeadersInOrder) {
    Roots r;
    make_bundle(r.current, "1.2.0");
    auto ok = launch_file_response(r.list(), "/bundle.json");
    EXPECT_EQ(ok.status, 200);
    EXPECT_EQ(ok.headers, (Headers{{"content-type", "application/json"},
                                   {"access-control-allow-origin", "*"},
                                   {"cache-control", "no-cache"}}));
    EXPECT_EQ(ok.body, R"({"protocol":1,"version":"1.2.0"})");
    // A refusal has neither a content type nor a cache rule, but it keeps the access-control
    // header. Without it a page from another origin could not read the status of its request.
    for (int status : {403, 404}) {
        auto refused = status_response(status);
        EXPECT_EQ(refused.status, status);
        EXPECT_EQ(refused.headers, (Headers{{"access-control-allow-origin", "*"}}));
        EXPECT_EQ(refused.body, "");
    }
    EXPECT_EQ(launch_file_response(r.list(), "/%2e%2e/x").headers,
              (Headers{{"access-control-allow-origin", "*"}}));
}

TEST(LaunchScheme, ContentTypes) {
    // The type comes from what follows the last dot of the last path segment, compared with case,
    // and there must be something before that dot. So ".js" has no extension, "..js" has the stem
    // "." and the extension js, and "a.js/b" has none because its last segment is "b". Whatever is
    // not in the table becomes application/octet-stream.
    const std::pair<std::string, std::string> cases[] = {
        {"app.js", "text/javascript; charset=utf-8"},
        {"m/x.mjs", "text/javascript; charset=utf-8"},
        {"s.css", "text/css; charset=utf-8"},
        {"index.html", "text/html; charset=utf-8"},
        {"bundle.json", "application/json"},
        {"a.png", "image/png"},
        {"a.jpg", "image/jpeg"},
        {"a.jpeg", "image/jpeg"},
        {"rocket.glb", "model/gltf-binary"},
        {"x.wasm", "application/wasm"},
        {"f.woff2", "font/woff2"},
        {"LOGO.PNG", "application/octet-stream"},
        {"old.htm", "application/octet-stream"},
        {"i.svg", "application/octet-stream"},
        {"i.gif", "application/octet-stream"},
        {"s.mp3", "application/octet-stream"},
        {".js", "application/octet-stream"},
        {"assets/.js", "application/octet-stream"},
        {"..js", "text/javascript; charset=utf-8"},
        {"README", "application/octet-stream"},
        {"ends.", "application/octet-stream"},
        {"a.js/b", "application/octet-stream"},
        {"x.tar.gz", "application/octet-stream"},
        {"x.\xFF", "application/octet-stream"},
    };
    for (const auto& [path, want] : cases)
        EXPECT_EQ(launch_content_type(path), want) << path;
}

// The built-in launch page ships only files that the scheme server gives a proper type: a
// stylesheet or script served as application/octet-stream is refused by the web view.
TEST(LaunchScheme, BuiltInLaunchPageUsesOnlyServedTypes) {
    const std::filesystem::path root = TAVREL_LAUNCH_CONTENT_DIR;
    // Stops early when the folder is wrong, since the directory iterator below would throw on a
    // missing one.
    ASSERT_TRUE(std::filesystem::is_regular_file(root / "index.html"));
    int files = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        if (!entry.is_regular_file())
            continue;
        ++files;
        // generic_string uses forward slashes on every platform, which is the form of path the
        // content type lookup splits.
        const std::string rel = entry.path().lexically_relative(root).generic_string();
        EXPECT_NE(launch_content_type(rel), "application/octet-stream") << rel;
    }
    // Guards against an empty pass: if the walk met no files, the check in the loop would hold for
    // nothing.
    EXPECT_GE(files, 2);
}
