// The launch-bundle update check: fetch the signed manifest, decide whether
// the release is wanted, download and verify the archive, and leave the new
// bundle in "pending" for the next start.
#pragma once

#include "formats.hpp"
#include "store.hpp"

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavrel::launch {

// Where releases come from and how long a request may take. The product takes
// these from its build settings; tests point them at a local release host.
struct LaunchSettings {
    std::string release_base;        // ends in "/"; + "manifest.json", + "manifest.sig"
    std::string download_prefix;     // every archive address must begin with it
    std::string manifest_public_key; // standard base64 of the 32-byte Ed25519 key
    std::chrono::milliseconds connect_timeout{30'000};
    std::chrono::milliseconds request_timeout{120'000}; // start to last byte of the body
};

// The failure of every check in a build without a manifest key.
inline constexpr std::string_view kNoManifestKey = "这个版本没有内置更新密钥，不能自动更新";

inline constexpr std::size_t kManifestLimit = 4 * 1024 * 1024;
inline constexpr std::size_t kSignatureLimit = 4096;

// Everything one check works on, as plain values.
struct CheckInputs {
    Updater& updater;
    std::optional<std::filesystem::path> launch_dir;
    std::optional<std::filesystem::path> builtin_dir;
    std::string app_version;
    LaunchSettings settings;
};

// One GET: at most limit bytes of the decoded body (the rest is not read, and
// that is no failure), or the failure text.
Result<std::string> fetch_with_limit(const std::string& url, std::uint64_t limit,
                                     const LaunchSettings& settings);

// Whether an archive address may be fetched: it begins with the download
// prefix, and its path, also once percent-decoded, holds no "." or ".."
// segment and no backslash.
bool archive_address_allowed(std::string_view url, std::string_view prefix);

std::optional<std::string> newest_installed_bundle_version(
    const std::vector<std::optional<std::filesystem::path>>& candidates);
bool installed_not_older(const std::optional<std::string>& installed,
                         std::string_view manifest_version);
std::string hex_lower(const std::vector<std::uint8_t>& bytes);

// Runs one whole check on the calling thread (never the main thread) and
// records its outcome in the Updater; returns at once when a check runs. (The
// running program's form, which takes these from the app, is in commands.hpp.)
void check_launch_update(const CheckInputs& inputs);

} // namespace tavrel::launch
