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

// Removes path with everything below it; nothing there is no failure.
Result<void> remove_all_checked(const fs::path& path) {
    std::error_code ec;
    fs::remove_all(path, ec);
    if (ec)
        return fail(os::error_text(ec.value()), ec.value());
    return {};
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

Result<std::optional<std::string>> rollback_launch_bundle(const std::optional<fs::path>& launch) {
    using Answer = std::optional<std::string>;
    if (!launch)
        return Answer();
    auto version = bundle_version(*launch / "current");
    if (!version)
        return Answer();
    const std::string not_disabled = "the launch bundle " + *version + " was not disabled: ";
    // The list first: a bundle moved away but not listed would come back with
    // the next check.
    if (auto listed = add_bad_version(*launch, *version); !listed)
        return fail(not_disabled + "bad.json could not be written: " + listed.error(),
                    listed.code());
    const fs::path current = *launch / "current";
    const fs::path previous = *launch / "previous";
    const fs::path disabled = *launch / kDisabledDirName;
    // "current" is moved aside whole, never emptied in place: a removal that
    // stops half-way would leave a "current" that serves a broken page.
    if (auto cleared = remove_all_checked(disabled); !cleared)
        return fail(not_disabled + "the folder of an earlier rollback could not be removed: " +
                        cleared.error(),
                    cleared.code());
    if (auto moved = os::rename_no_replace(current, disabled); !moved)
        return fail(not_disabled + "its folder could not be moved: " + moved.error(), moved.code());
    if (bundle_version(previous)) {
        if (auto restored = os::rename_no_replace(previous, current); !restored) {
            // Back as it was, so that only the list has changed.
            if (os::rename_no_replace(disabled, current))
                return fail(not_disabled +
                                "the previous bundle could not be restored: " + restored.error(),
                            restored.code());
            return fail("the launch bundle " + *version +
                            " was moved aside, but the previous bundle could not be restored: " +
                            restored.error() + "; the built-in launch content is used",
                        restored.code());
        }
    }
    // The rollback is done; a folder left here is removed by the next one.
    static_cast<void>(remove_all_checked(disabled));
    return version;
}

} // namespace tavrel::launch
