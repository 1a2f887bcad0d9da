/*
 * Collects plug-ins, URI schemes, shared states and hooks in a registry, then turns them into one
 * runnable application. The registration methods throw std::logic_error on a bad or repeated
 * entry, while build reports its failures as a Result. A successful build moves the registry into
 * a ShellApp, attaches a platform to it, sets up the plug-ins and hands back an Application that
 * owns everything; its run passes control to the platform and does not return.
 */
#include "app.hpp"

#include "bridge.hpp"
#include "context.hpp"
#include "runtime.hpp"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <stdexcept>

namespace tavrel::shell {

namespace {
// Modules the shell answers itself or keeps for itself.
constexpr std::array<std::string_view, 10> reserved_plugin_names = {
    "app", "window", "event", "path", "webview", "image", "resources", "menu", "tray", "core"};

// Only lower case is accepted, so the exact comparisons with reserved and registered names are
// enough: "my-app" passes, "App" and "1app" do not.
bool valid_scheme_name(std::string_view name) {
    if (name.empty() || !(name[0] >= 'a' && name[0] <= 'z'))
        return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
    });
}
} // namespace

struct Builder::Impl {
    Registry registry;
    bool used = false;
};

// Keeps the app on the heap, so its address stays the same when the owning Application is moved;
// create_platform receives a reference to it.
struct Builder::Built {
    std::unique_ptr<ShellApp> app;
};

Builder::Builder() : impl_(std::make_unique<Impl>()) {
    // The key is made once per builder and travels to the app inside the registry. Construction
    // throws if no random bytes can be had.
    impl_->registry.invoke_key = bridge::make_invoke_key();
}
Builder::~Builder() = default;
Builder::Builder(Builder&&) noexcept = default;
Builder& Builder::operator=(Builder&&) noexcept = default;

Builder& Builder::plugin(Plugin plugin) {
    auto& plugins = impl_->registry.plugins;
    // '|' and ':' are the separators in "plugin:MODULE|NAME"; with a bar in its name, a plug-in's
    // commands would be split at the wrong place by bridge::route.
    if (plugin.name.empty() || plugin.name.find_first_of("|:") != std::string::npos)
        throw std::logic_error("invalid plug-in name \"" + plugin.name + "\"");
    if (std::find(reserved_plugin_names.begin(), reserved_plugin_names.end(), plugin.name) !=
        reserved_plugin_names.end())
        throw std::logic_error("plug-in name \"" + plugin.name + "\" is reserved by the shell");
    if (std::any_of(plugins.begin(), plugins.end(),
                    [&](const Plugin& p) { return p.name == plugin.name; }))
        throw std::logic_error("plug-in \"" + plugin.name + "\" is already registered");
    plugins.push_back(std::move(plugin));
    return *this;
}

Builder& Builder::register_asynchronous_uri_scheme_protocol(std::string scheme,
                                                            UriSchemeHandler handler) {
    auto& schemes = impl_->registry.schemes;
    if (!valid_scheme_name(scheme))
        throw std::logic_error("invalid URI scheme name \"" + scheme + "\"");
    if (scheme == bridge::page_scheme || scheme == "http" || scheme == "https" ||
        scheme == "file" || scheme == "about" || scheme == "data" || scheme == "blob")
        throw std::logic_error("URI scheme \"" + scheme + "\" is reserved");
    if (std::any_of(schemes.begin(), schemes.end(),
                    [&](const auto& s) { return s.first == scheme; }))
        throw std::logic_error("URI scheme \"" + scheme + "\" is already registered");
    // Calling an empty std::function throws, so a missing handler is refused at registration
    // instead of at the first request.
    if (!handler)
        throw std::logic_error("URI scheme \"" + scheme + "\" has no handler");
    schemes.emplace_back(std::move(scheme), std::move(handler));
    return *this;
}

// One value per type: a second one of the same type throws and the first stays in place.
Builder& Builder::manage_any(std::type_index type, std::any value) {
    if (!impl_->registry.states.emplace(type, std::move(value)).second)
        throw std::logic_error(std::string("shared state of type ") + type.name() +
                               " is already managed");
    return *this;
}

// A later call replaces the earlier handler without an error; setup and run_options work the same
// way.
Builder& Builder::invoke_handler(CommandHandler handler) {
    impl_->registry.handler = std::move(handler);
    return *this;
}

Builder& Builder::setup(SetupHook hook) {
    impl_->registry.setup = std::move(hook);
    return *this;
}

Builder& Builder::run_options(RunOptions options) {
    impl_->registry.options = std::move(options);
    return *this;
}

Result<Builder::Application> Builder::build(AppContext context) {
    // impl_ is null once the builder has been moved from.
    if (!impl_ || impl_->used)
        return fail("the application builder was already used");
    // Set before the checks below, so a failed build also uses up the builder.
    impl_->used = true;
    const auto& windows = context.config.windows;
    if (std::none_of(windows.begin(), windows.end(),
                     [](const WindowConfig& w) { return w.label == "main"; }))
        return fail("the configuration has no window \"main\"");
    if (!context.assets.find("/index.html"))
        return fail("the page files have no /index.html");

    auto built = std::make_unique<Built>();
    // The app must exist before the platform, which is created from a reference to it. From here
    // on the registry is moved out.
    built->app = std::make_unique<ShellApp>(std::move(context), std::move(impl_->registry));
    auto platform = create_platform(*built->app);
    if (!platform)
        return fail(platform.error().empty() ? "the window shell could not start"
                                             : platform.error());
    // The platform is attached before the plug-ins are set up, so their setup runs on an app that
    // already has one.
    built->app->attach(std::move(*platform));
    built->app->setup_plugins();
    return Application(std::move(built));
}

Builder::Application::Application(std::unique_ptr<Built> built) : built_(std::move(built)) {}
Builder::Application::Application(Application&&) noexcept = default;
Builder::Application::~Application() = default;

void Builder::Application::run(std::function<void()> on_event) {
    built_->app->platform().run(std::move(on_event));
    std::abort(); // run() ends the process itself
}

} // namespace tavrel::shell
