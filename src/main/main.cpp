// The program's entry: registers the services, the launch scheme, the shared
// launch state, the page commands and the setup hook on the shell's builder,
// builds the configuration on its own thread and runs the event loop.
#include "config/app_context.hpp"
#include "src/shell/app.hpp"
#include "src/shell/process.hpp"

#include "src/launch/commands.hpp"
#include "src/launch/launch_scheme.hpp"
#include "src/launch/store.hpp"
#include "src/shell/services/services.hpp"

#include "os/process.hpp"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#ifndef TAVREL_AUTOMATION
#define TAVREL_AUTOMATION 0
#endif

namespace tavrel {

// The body of the configuration thread: the one start-up thread that makes the
// configuration record and the page files into the AppContext.
shell::AppContext build_context(shell::PageAssets assets) {
    return config::create_app_context(std::move(assets));
}

} // namespace tavrel

namespace {

using namespace tavrel;

constexpr std::size_t config_stack_size = 8 * 1024 * 1024;

[[noreturn]] void stop(const std::string& report) {
    std::fprintf(stderr, "%s\n", report.c_str());
    std::fflush(stderr);
    std::exit(101);
}

struct ConfigJob {
    shell::PageAssets assets;
    std::optional<shell::AppContext> context;
    bool fail_for_test = false; // test builds: "--test-context-panic" throws instead
};

void run_config_thread(ConfigJob& job) {
    try {
        if (job.fail_for_test)
            throw std::runtime_error("context creation failed on request");
        job.context = build_context(std::move(job.assets));
    } catch (...) {
        // No context: main stops with the fixed start-up line, whose
        // "panicked" means that this thread ended in an exception.
        job.context.reset();
    }
}

// Test builds only: the options WebKitWebDriver passes and the settings the
// tests point at their stand-in servers.
struct TestArguments {
    shell::RunOptions options;
    bool context_panic = false;
    std::optional<std::string> updater_endpoint, updater_pubkey;
    std::optional<std::string> release_base, download_prefix, manifest_public_key;
    std::vector<services::AddressRewrite> http_rewrites;
};

TestArguments read_test_arguments([[maybe_unused]] int argc, [[maybe_unused]] char** argv) {
    TestArguments out;
#if TAVREL_AUTOMATION
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        auto value = [&](std::string_view name) -> std::optional<std::string> {
            if (arg.starts_with(name) && arg.size() > name.size() && arg[name.size()] == '=')
                return std::string(arg.substr(name.size() + 1));
            return std::nullopt;
        };
        if (arg == "--automation") {
            out.options.automation = true;
        } else if (arg == "--report-first-paint") {
            out.options.report_first_paint = true;
        } else if (arg == "--test-context-panic") {
            out.context_panic = true;
        } else if (auto v = value("--data-dir")) {
            out.options.data_dir = *v;
        } else if (auto v = value("--updater-endpoint")) {
            out.updater_endpoint = v;
        } else if (auto v = value("--updater-pubkey")) {
            out.updater_pubkey = v;
        } else if (auto v = value("--launch-release-base")) {
            out.release_base = v;
        } else if (auto v = value("--launch-download-prefix")) {
            out.download_prefix = v;
        } else if (auto v = value("--launch-public-key")) {
            out.manifest_public_key = v;
        } else if (auto v = value("--http-rewrite"); v && v->find('=') != std::string::npos) {
            // FROM=TO; FROM is an address prefix without "=".
            auto split = v->find('=');
            out.http_rewrites.push_back({v->substr(0, split), v->substr(split + 1)});
        } else {
            std::fprintf(stderr, "tavrel-test: unknown argument %s\n", argv[i]);
        }
    }
    // The driver that started us owns our life time.
    if (out.options.automation)
        tavrel::os::end_with_parent();
#endif
    return out;
}

} // namespace

int main(int argc, char** argv) {
    const TestArguments test = read_test_arguments(argc, argv);

    shell::Builder builder;
    try {
        std::optional<services::UpdaterOverride> updater_override;
        if (test.updater_endpoint || test.updater_pubkey)
            updater_override = services::UpdaterOverride{test.updater_endpoint.value_or(""),
                                                         test.updater_pubkey.value_or("")};
        builder.plugin(services::updater_plugin(updater_override));
        builder.plugin(shell::process_plugin());
        builder.plugin(services::http_plugin(test.http_rewrites));
        builder.plugin(services::secrets_plugin());
        builder.register_asynchronous_uri_scheme_protocol("tvlaunch",
                                                          launch::launch_scheme_handler);
        builder.manage(std::make_shared<launch::Updater>());
        builder.invoke_handler(launch::dispatch_ipc_command);
        builder.setup(launch::setup_app);
        builder.run_options(test.options);
    } catch (const std::logic_error& error) {
        stop(std::string("Tavrel: invalid application set-up: ") + error.what());
    }

    ConfigJob job{config::page_assets(), std::nullopt, test.context_panic};
    // The thread is named for what it creates: the generated context.
    auto ran =
        os::run_on_own_thread("gen-context", config_stack_size, [&job] { run_config_thread(job); });
    if (!ran)
        stop("unable to create thread with 8MiB stack: " + ran.error());
    if (!job.context)
        stop("the generated context panicked during creation");

    shell::AppContext context = std::move(*job.context);
    if (test.release_base)
        context.config.launch.release_base = *test.release_base;
    if (test.download_prefix)
        context.config.launch.download_prefix = *test.download_prefix;
    if (test.manifest_public_key)
        context.config.launch.manifest_public_key = *test.manifest_public_key;

    auto built = builder.build(std::move(context));
    if (!built)
        stop("error while running Tavrel: " + built.error());
    built->run([] {});
}
