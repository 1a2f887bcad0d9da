// The launch bundle's connection to the running program: the setup hook
// (promotion of a waiting bundle, the one background check) and the three
// page commands launch_status, launch_check and launch_rollback.
#pragma once

#include "check.hpp"
#include "store.hpp"

#include <filesystem>
#include <optional>
#include <string>

namespace tavrel::shell {
class App;
struct Invocation;
} // namespace tavrel::shell

namespace tavrel::launch {

// The setup hook. Its Result is the hook's shape; it always succeeds, since
// neither the promotion nor a check that cannot start stops the program.
Result<void> setup_app(shell::App& app);

// Moves a verified "pending" bundle to "current", keeping the old one as
// "previous". Every failure is ignored; the next start tries again.
void promote_pending_bundle(shell::App& app);
void promote_pending_bundle(const std::filesystem::path& launch_dir);

// Runs one check for the running program (check_launch_update in check.hpp),
// with its folders, version and settings taken from the app.
void check_launch_update(shell::App& app);

// Body of the background thread: waits 8 s, then runs one check.
void background_launch_check(shell::App& app);

// The program's page-command handler: the shell hands it every command the
// page sends without a "plugin:" prefix. True for the three launch commands.
bool dispatch_ipc_command(shell::Invocation& call);

// Disables the current bundle: its version goes on "bad.json" and "previous"
// takes its place. Answers the disabled version, or none when there was none;
// a failure with its cause when the list or the folders could not be changed,
// with "current", "previous" and the list left as they were or as a finished
// rollback leaves them.
Result<std::optional<std::string>> rollback_launch_bundle(shell::App& app);
Result<std::optional<std::string>>
rollback_launch_bundle(const std::optional<std::filesystem::path>& launch_dir);

// Where a rollback moves the disabled "current" before removing it.
inline constexpr const char* kDisabledDirName = "disabled";

// The status launch_status and launch_check answer, taken now.
LaunchStatus launch_status(shell::App& app);

} // namespace tavrel::launch
