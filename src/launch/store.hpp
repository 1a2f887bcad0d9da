// The launch-bundle store on disk: where its folders lie, what counts as a
// bundle and which version it has, the list of rejected versions, and the
// shared check state with the status the page commands answer.
#pragma once

#include "os/file_lock.hpp"
#include "result.hpp"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace tavrel::shell {
class App;
}

namespace tavrel::launch {

namespace fs = std::filesystem;

using VersionTriple = std::tuple<std::uint64_t, std::uint64_t, std::uint64_t>;

// A copy of the check state, taken under the lock.
struct UpdaterState {
    bool busy = false;
    bool checked = false;
    std::optional<std::string> error;
};

// The shared state of the launch-bundle check, one per process. (Named
// Updater, it only holds the state; the check is check_launch_update.) The lock is held only to
// test, copy or assign the members, never across file or network work.
class Updater {
  public:
    UpdaterState copy() const;
    // Sets busy and answers true, or answers false when a check already runs.
    bool try_begin();
    // Ends a check that try_begin admitted.
    void finish(const Result<void>& outcome);

  private:
    mutable std::mutex mutex_;
    UpdaterState state_;
};

struct LaunchStatus {
    bool enabled = true;
    std::optional<std::string> active;
    std::optional<std::string> builtin;
    std::optional<std::string> pending;
    bool busy = false;
    std::optional<std::string> error;
    bool checked = false;
};

// "launch" in the per-user data folder / in the resource folder; none when the
// folder is unknown. Only paths are computed.
std::optional<fs::path> launch_data_dir(const shell::App& app);
std::optional<fs::path> builtin_launch_dir(const shell::App& app);
std::optional<fs::path> launch_data_dir(const fs::path& app_data_dir);
std::optional<fs::path> builtin_launch_dir(const fs::path& resource_dir);

// True when dir/"index.html" is a regular file (links followed).
bool is_bundle_dir(const fs::path& dir);
// The "version" text of dir/"bundle.json" when dir is a bundle; none otherwise.
std::optional<std::string> bundle_version(const fs::path& dir);

// The launch bundle's own version order, three numbers and nothing else: a
// piece that is not a number counts as 0, and "1.2" is "1.2.0". It is not the
// self-updater's SemVer order (services::compare_versions), which refuses
// such texts, so the two stay apart.
VersionTriple parse_version(std::string_view text);
bool is_newer(std::string_view a, std::string_view b);

std::vector<std::string> read_bad_list(const fs::path& launch_dir);
// Puts version at the end of the list unless it is there already; a failure
// when the list could not be written (the old list then stays as it was).
Result<void> add_bad_version(const fs::path& launch_dir, const std::string& version);

LaunchStatus launch_status_snapshot(const shell::App& app, const UpdaterState& copy);
LaunchStatus launch_status_snapshot(const std::optional<fs::path>& launch_dir,
                                    const std::optional<fs::path>& builtin_dir,
                                    const UpdaterState& copy);
// The status as the page reads it, members in this order: enabled, active,
// builtin, pending, busy, error, checked.
nlohmann::ordered_json launch_status_document(const LaunchStatus& status);
// The same as JSON text, bytes that are not UTF-8 replaced. The page commands
// hand the document itself to the bridge, which writes it out once.
std::string write_launch_status_json(const LaunchStatus& status);

// The exclusive lock on the lock file of a launch folder, so that two copies
// of the program never stage or promote at the same time. Taken without
// waiting: not held() while another copy holds it; a failure when the lock
// file cannot be opened.
Result<os::FileLock> lock_store(const fs::path& launch_dir);

inline constexpr const char* kLockFileName = ".lock";

// ---- shared by the check (check.cpp) and the promotion and rollback (lifecycle.cpp)

// Removes path with everything below it; failures are ignored.
void remove_all_quietly(const fs::path& path);

} // namespace tavrel::launch
