#include "config/app_context.hpp"
#include "src/shell/page_server.hpp"

#include <gtest/gtest.h>
#include <sodium.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

namespace {

using namespace tavrel;
namespace fs = std::filesystem;

std::string read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

std::string digest_of(const std::string& bytes) {
    unsigned char hash[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(hash, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    char b64[sodium_base64_ENCODED_LEN(crypto_hash_sha256_BYTES, sodium_base64_VARIANT_ORIGINAL)];
    sodium_bin2base64(b64, sizeof b64, hash, sizeof hash, sodium_base64_VARIANT_ORIGINAL);
    return "'sha256-" + std::string(b64) + "'";
}

const shell::PageAssets& assets() {
    static const shell::PageAssets a = config::page_assets();
    return a;
}

TEST(PageAssets, HoldsTheBuiltPageUnderItsPaths) {
    std::size_t on_disk = 0;
    for (const auto& entry : fs::recursive_directory_iterator(TAVREL_PAGE_DIR)) {
        if (!entry.is_regular_file())
            continue;
        ++on_disk;
        const std::string path = "/" + fs::relative(entry.path(), TAVREL_PAGE_DIR).generic_string();
        auto stored = assets().find(path);
        ASSERT_TRUE(stored) << path;
        auto plain = shell::brotli_decompress(*stored);
        ASSERT_TRUE(plain) << path;
        EXPECT_EQ(*plain, read(entry.path())) << path;
        EXPECT_LE(stored->size(), plain->size() + 16) << path;
    }
    EXPECT_EQ(assets().files.size(), on_disk);
}

TEST(PageAssets, IndexNamesOnlyPresentScriptsAndStyles) {
    auto index = shell::brotli_decompress(*assets().find("/index.html"));
    ASSERT_TRUE(index);
    EXPECT_NE(index->find("<title>Tavrel</title>"), std::string::npos);
    std::regex reference(R"re((?:src|href)="\.?(/[^"]+\.(?:js|css))")re");
    int named = 0;
    for (auto it = std::sregex_iterator(index->begin(), index->end(), reference);
         it != std::sregex_iterator(); ++it, ++named)
        EXPECT_TRUE(assets().find((*it)[1].str())) << (*it)[1].str();
    EXPECT_GE(named, 1);
}

TEST(PageAssets, OneDigestPerScriptInAscendingOrder) {
    std::vector<std::string> expected;
    for (const auto& [path, stored] : assets().files)
        if (path.ends_with(".js"))
            expected.push_back(digest_of(*shell::brotli_decompress(stored)));
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(assets().script_digests, expected);
    EXPECT_TRUE(std::is_sorted(assets().script_digests.begin(), assets().script_digests.end()));
    for (const auto& digest : assets().script_digests)
        EXPECT_EQ(digest.size(), 53u) << digest;
    EXPECT_TRUE(assets().page_digests.empty());
}

TEST(PageServer, ServesFilesWithTypesAndWithoutAPolicy) {
    auto context = config::create_app_context(config::page_assets());
    auto index = shell::serve_page_file(context, "localhost", "/index.html");
    EXPECT_EQ(index.status, 200);
    auto header = [](const shell::UriResponse& r, std::string_view name) -> std::string {
        for (const auto& [n, v] : r.headers)
            if (n == name)
                return v;
        return "";
    };
    EXPECT_EQ(header(index, "Content-Type"), "text/html; charset=utf-8");
    EXPECT_EQ(header(index, "Access-Control-Allow-Origin"), "*");
    EXPECT_EQ(header(index, "Content-Security-Policy"), "");
    EXPECT_EQ(shell::serve_page_file(context, "localhost", "/").body, index.body);
    EXPECT_EQ(shell::serve_page_file(context, "localhost", "/missing.js").status, 404);
    EXPECT_EQ(shell::serve_page_file(context, "localhost", "/assets/../index.html").status, 404);
    EXPECT_EQ(shell::serve_page_file(context, "elsewhere", "/index.html").status, 404);
    for (const auto& [path, stored] : context.assets.files) {
        if (path.ends_with(".js")) {
            EXPECT_EQ(header(shell::serve_page_file(context, "localhost", path), "Content-Type"),
                      "text/javascript; charset=utf-8");
        }
    }
}

TEST(PageServer, DamagedBytesAnswer500) {
    shell::AppContext context;
    context.assets.files.emplace("/index.html", std::string_view("not brotli at all"));
    EXPECT_EQ(shell::serve_page_file(context, "localhost", "/index.html").status, 500);
}

} // namespace

namespace {

// The page server types a file by how its name ends; the launch bundle's own
// types (glb) are not the page's.
TEST(PageServer, ContentTypesByTheNamesEnding) {
    const std::pair<const char*, const char*> cases[] = {
        {"index.html", "text/html; charset=utf-8"},
        {"assets/index-1a2b.js", "text/javascript; charset=utf-8"},
        {"w.mjs", "text/javascript; charset=utf-8"},
        {"assets/a.css", "text/css; charset=utf-8"},
        {"m.json", "application/json"},
        {"icon.svg", "image/svg+xml"},
        {"a.png", "image/png"},
        {"a.jpg", "image/jpeg"},
        {"a.jpeg", "image/jpeg"},
        {"a.webp", "image/webp"},
        {"favicon.ico", "image/x-icon"},
        {"f.woff2", "font/woff2"},
        {"f.woff", "font/woff"},
        {"f.ttf", "font/ttf"},
        {"x.wasm", "application/wasm"},
        {"robots.txt", "text/plain; charset=utf-8"},
        {"assets/index.js.map", "application/json"},
        {".js", "text/javascript; charset=utf-8"},
        {"rocket.glb", "application/octet-stream"},
        {"LOGO.PNG", "application/octet-stream"},
        {"README", "application/octet-stream"},
        {"js", "application/octet-stream"},
    };
    for (const auto& [path, want] : cases)
        EXPECT_EQ(shell::content_type_for(path), want) << path;
}

} // namespace
