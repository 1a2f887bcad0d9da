// The self-updater's logic: the update feed, version order, the signed
// download and the atomic replacement of the program file. Blocking calls,
// run by the service on worker threads; no window needed.
#pragma once

#include "result.hpp"

#include "minisign.hpp"
#include "net/curl.hpp"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace tavrel::services {

// Semantic versions ("1.2.3", "v1.2.3", "1.2.3-beta.1+build"): negative,
// zero or positive as a is older than, equal to or newer than b; nothing when
// either is not a version. (SemVer 2.0, for the update feed; the launch
// bundle's looser three-number order is launch::is_newer's.)
std::optional<int> compare_versions(std::string_view a, std::string_view b);

// This program's entry in a feed's "platforms", e.g. "linux-x86_64".
std::string current_update_platform();

struct UpdateInfo {
    std::string version;
    std::string notes;    // may be empty
    std::string pub_date; // as the feed gives it; may be empty
    std::string url;
    std::string signature; // base64 of the .minisig file
};

// What a feed offers: nothing when it has no newer version.
using FeedResult = Result<std::optional<UpdateInfo>>;

// Reads a feed document: only a strictly newer version than `current` is
// offered, and it must carry a package for `platform`.
FeedResult parse_update_feed(std::string_view text, std::string_view current,
                             std::string_view platform);

struct UpdaterSettings {
    std::string endpoint;        // the feed's address
    std::string pubkey;          // base64 of a minisign public-key file
    std::string current_version; // the running program's
    std::string platform = current_update_platform();
    std::filesystem::path program; // the file an install replaces
    net::DownloadOptions http;
    std::uint64_t max_package_bytes = 512ull << 20;
};

// Fetches and reads the feed.
FeedResult check_for_update(const UpdaterSettings& settings);

struct DownloadEvents {
    std::function<void(std::optional<std::uint64_t> content_length)> started;
    std::function<void(std::uint64_t chunk_length)> progress;
    std::function<void()> finished;
};

// The trusted comment an update package's signature must carry: "tavrel "
// and the version exactly as the feed offers it, so that a package signed
// for one version is never installed as another.
std::string update_trusted_comment(std::string_view version);

// What a check or a download says when the build carries no update key.
inline constexpr std::string_view kNoUpdateKey = "这个版本没有内置更新密钥，不能自动更新";

// Downloads the package and checks its signature with the configured key;
// bytes that do not verify, or that are signed for another version than the
// one offered, are never returned. Only a version newer than the running one
// is downloaded. Answers the verified bytes.
Result<std::string> download_update(const UpdaterSettings& settings, const UpdateInfo& update,
                                    const DownloadEvents& events);

// Replaces `program` with `bytes`: written beside it, flushed, then renamed
// over it, so a failure at any point leaves the old file as it was. The new
// file keeps the old one's permission bits.
Result<void> install_program_file(const std::filesystem::path& program, std::string_view bytes);

} // namespace tavrel::services
