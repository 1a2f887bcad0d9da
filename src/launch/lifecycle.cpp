#include "commands.hpp"

#include "os/files.hpp"

#include <system_error>

namespace tavrel::launch {

namespace fs = std::filesystem;

namespace {

bool entry_exists(const fs::path& path) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(path, ec));
}

} // namespace

void promote_pending_bundle(const fs::path& launch) {
    if (!bundle_version(launch / "pending"))
        return;
    // Another copy of the program may be promoting or staging right now.
    auto lock = lock_store(launch);
    if (!lock || !lock->held())
        return;
    fs::path current = launch / "current";
    fs::path previous = launch / "previous";
    // "previous" goes only when a "current" will take its place: after a
    // failed earlier promotion it may hold the last good bundle.
    if (entry_exists(current)) {
        remove_all_quietly(previous);
        static_cast<void>(os::rename_no_replace(current, previous));
    }
    static_cast<void>(os::rename_no_replace(launch / "pending", current));
}

std::optional<std::string> rollback_launch_bundle(const std::optional<fs::path>& launch) {
    if (!launch)
        return std::nullopt;
    auto version = bundle_version(*launch / "current");
    if (!version)
        return std::nullopt;
    add_bad_version(*launch, *version);
    remove_all_quietly(*launch / "current");
    if (bundle_version(*launch / "previous"))
        static_cast<void>(os::rename_no_replace(*launch / "previous", *launch / "current"));
    return version;
}

} // namespace tavrel::launch
