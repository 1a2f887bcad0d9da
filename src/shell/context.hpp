// What the shell is built from: the configuration record, the page files, the
// package information, the window icon and the page-permission grant. The
// program fills it (config/) once at start-up; nothing in it changes later,
// so any thread may read it.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavrel::shell {

// ---- configuration record ------------------------------------------------------

struct WindowConfig {
    std::string label = "main";
    std::string url = "index.html"; // entry in PageAssets, served as "/index.html"
    std::string title;
    int width = 800;
    int height = 600;
    std::optional<int> min_width;
    std::optional<int> min_height;
    bool resizable = true;
    bool maximizable = true;
    bool minimizable = true;
    bool closable = true;
    bool decorations = true;
    bool visible = true;
    bool focus = true;
};

// The launch-bundle release settings (build settings of the product).
struct LaunchReleaseConfig {
    std::string release_base;        // ends in "/releases/download/launch-stable/"
    std::string download_prefix;     // release_base without "launch-stable/"
    std::string manifest_public_key; // standard base64 of the 32-byte Ed25519 key
};

struct AppConfig {
    std::string product_name;
    std::string version;
    std::string identifier; // names the per-user data folder
    std::vector<WindowConfig> windows;
    // Content-Security-Policy for served pages; none means no header at all.
    std::optional<std::string> csp;
    // Per-plug-in settings, by plug-in name. "updater": {"endpoints": [url],
    // "pubkey": "<base64 of a minisign public-key file>", "windows": {...}}.
    nlohmann::json plugins = nlohmann::json::object();
    LaunchReleaseConfig launch;
};

// ---- page files ------------------------------------------------------------------

struct PageAssets {
    // Path below the site root ("/index.html") → Brotli-compressed bytes.
    std::map<std::string, std::string_view, std::less<>> files;
    // "'sha256-<base64>'" for every ".js" file, in ascending order.
    std::vector<std::string> script_digests;
    // HTML path → digests of its inline scripts.
    std::map<std::string, std::vector<std::string>, std::less<>> page_digests;

    // Compressed bytes of one file by exact path, or nothing.
    std::optional<std::string_view> find(std::string_view path) const {
        auto it = files.find(path);
        if (it == files.end())
            return std::nullopt;
        return it->second;
    }
};

// ---- package information and icon ------------------------------------------------

struct PackageInfo {
    std::string name;
    std::string version; // semantic version text, e.g. "0.4.6" (CMake's project version)
    std::string authors;
    std::string description;
    std::string package_name;
};

struct WindowIcon {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba; // width * height * 4 bytes
};

// ---- page-permission grant ---------------------------------------------------------

// URL scope of a granted command; patterns use "*" for any run of characters.
struct UrlScope {
    std::vector<std::string> allow;
    std::vector<std::string> deny;
};

struct GrantEntry {
    std::string module;  // "process"
    std::string command; // "restart"
    std::vector<std::string> windows{"main"};
    std::optional<UrlScope> scope;
};

struct Grant {
    std::vector<GrantEntry> entries;

    // The entry for MODULE|COMMAND in WINDOW, or nullptr when not granted.
    const GrantEntry* find(std::string_view window, std::string_view module,
                           std::string_view command) const;
    bool allows(std::string_view window, std::string_view module, std::string_view command) const {
        return find(window, module, command) != nullptr;
    }
    // True when the command is granted and its scope admits the URL (a granted
    // command without a scope admits every URL).
    bool allows_url(std::string_view window, std::string_view module, std::string_view command,
                    std::string_view url) const;
};

// Glob match where '*' stands for any run of characters (including none).
bool glob_match(std::string_view pattern, std::string_view text);

// ---- the whole context --------------------------------------------------------------

struct AppContext {
    AppConfig config;
    PageAssets assets;
    PackageInfo package;
    std::optional<WindowIcon> icon;
    Grant grant;
};

} // namespace tavrel::shell
