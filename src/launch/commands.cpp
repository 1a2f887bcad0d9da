/*
 * Connects the launch-bundle check and its store to the running program. At start setup_app
 * promotes a waiting bundle, then leaves a delayed check to a detached thread; later
 * dispatch_ipc_command serves the page's commands. A check gets its folders, version and settings
 * from the App, and its outcome travels through the shared Updater, from which launch_status takes
 * a copy for the answer.
 */
#include "commands.hpp"

#include "src/shell/app.hpp"
#include "src/shell/context.hpp"

#include <iostream>
#include <memory>
#include <system_error>
#include <thread>

namespace tavrel::launch {

namespace fs = std::filesystem;

namespace {

constexpr auto kBackgroundDelay = std::chrono::seconds(8);

// The check's settings from the configuration record.
LaunchSettings launch_settings(const shell::LaunchReleaseConfig& config) {
    // Both timeouts keep the defaults of LaunchSettings, 30 s and 120 s.
    LaunchSettings settings;
    settings.release_base = config.release_base;
    settings.download_prefix = config.download_prefix;
    settings.manifest_public_key = config.manifest_public_key;
    return settings;
}

} // namespace

void check_launch_update(shell::App& app) {
    const auto& config = app.context().config;
    CheckInputs inputs{app.state<Updater>(), launch_data_dir(app), builtin_launch_dir(app),
                       config.version, launch_settings(config.launch)};
    check_launch_update(inputs);
}

void promote_pending_bundle(shell::App& app) {
    if (auto launch = launch_data_dir(app))
        promote_pending_bundle(*launch);
}

void background_launch_check(shell::App& app) {
    std::this_thread::sleep_for(kBackgroundDelay);
    check_launch_update(app);
}

Result<void> setup_app(shell::App& app) {
    // Promotion comes before the thread starts, so the check at start compares versions against
    // the folders as promotion left them.
    promote_pending_bundle(app);
    try {
        std::thread([&app] { background_launch_check(app); }).detach();
    } catch (const std::system_error& e) {
        // Start-up goes on; only the check at start is lost.
        std::cerr << "Tavrel: launch-bundle check not started: " << e.what() << '\n';
    }
    return {};
}

Result<std::optional<std::string>> rollback_launch_bundle(shell::App& app) {
    return rollback_launch_bundle(launch_data_dir(app));
}

LaunchStatus launch_status(shell::App& app) {
    return launch_status_snapshot(app, app.state<Updater>().copy());
}

bool dispatch_ipc_command(shell::Invocation& call) {
    shell::App& app = call.app;
    if (call.command == "launch_status") {
        call.resolver.resolve_ordered(launch_status_document(launch_status(app)));
        return true;
    }
    if (call.command == "launch_check") {
        // The resolver is move-only; the pool takes copyable work.
        auto resolver = std::make_shared<shell::InvokeResolver>(std::move(call.resolver));
        // A failed check still resolves: its failure is recorded in the Updater and the page gets
        // the status. When another check is running, this one returns at once and the answer shows
        // the state at that moment.
        app.spawn_blocking([&app, resolver] {
            check_launch_update(app);
            resolver->resolve_ordered(launch_status_document(launch_status(app)));
        });
        return true;
    }
    if (call.command == "launch_rollback") {
        auto version = rollback_launch_bundle(app);
        // An inner none means that no bundle was disabled and is answered with null. The true
        // returned below says that the command was recognized, even after a rejection.
        if (!version)
            call.resolver.reject(version.error());
        else
            call.resolver.resolve(*version ? shell::Json(**version) : shell::Json(nullptr));
        return true;
    }
    return false;
}

} // namespace tavrel::launch
