// The running application behind App: routing of page commands and scheme
// requests, shared state, the blocking pool. The platform backend (gtk/)
// supplies the window, the web view and the event loop through Platform.
#pragma once

#include "app.hpp"
#include "context.hpp"
#include "detail/completion.hpp"
#include "pool.hpp"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tavrel::shell {

class ShellApp;

class Platform {
  public:
    virtual ~Platform() = default;
    // From any thread.
    virtual void run_on_main(std::function<void()> work) = 0;
    // The rest on the main thread only.
    virtual void eval_in_page(const std::string& script) = 0;
    // Moves the window with the pointer; skipped when no button is held.
    virtual Result<void> start_dragging() = 0;
    virtual void quit(int code) = 0;
    virtual void restart() = 0;
    // Creates the window, runs the setup hook, loads the page, runs the loop.
    [[noreturn]] virtual void run(std::function<void()> on_ready) = 0;
};

// Implemented by the backend: initialises the toolkit and the web context
// (schemes, storage).
Result<std::unique_ptr<Platform>> create_platform(ShellApp& app);

// What the builder collected.
struct Registry {
    std::vector<Plugin> plugins;
    std::vector<std::pair<std::string, UriSchemeHandler>> schemes;
    std::map<std::type_index, std::any> states;
    CommandHandler handler;
    SetupHook setup;
    std::string invoke_key;
    RunOptions options;
};

class ShellApp final : public App {
  public:
    ShellApp(AppContext context, Registry registry);
    ~ShellApp() override;

    // App
    const AppContext& context() const override { return context_; }
    std::filesystem::path app_data_dir() const override { return data_dir_; }
    std::filesystem::path resource_dir() const override { return resource_dir_; }
    void spawn_blocking(std::function<void()> work) override;
    void run_on_main(std::function<void()> work) override;
    void post_channel(std::uint64_t channel_id, Json message) override;
    void exit(int code) override;
    void restart() override;

    // For the builder and the backend.
    void attach(std::unique_ptr<Platform> platform) { platform_ = std::move(platform); }
    Platform& platform() { return *platform_; }
    const RunOptions& options() const { return registry_.options; }
    const std::string& invoke_key() const { return registry_.invoke_key; }
    const WindowConfig& main_window() const;
    std::vector<std::string> custom_schemes() const;
    PostToMain poster();

    // Plug-ins' own setup, once, when the application is built.
    void setup_plugins();
    // The program's setup hook, once, after the window exists.
    Result<void> run_setup_hook();
    // One bridge message (main thread); REPLY gets the reply text once, on
    // the main thread.
    void handle_message(std::string_view text, std::function<void(std::string)> reply);
    // One scheme request (main thread); DELIVER runs once, on the main thread.
    void handle_scheme(const std::string& scheme, UriRequest request,
                       std::function<void(UriResponse)> deliver);

  protected:
    const std::any& state_any(std::type_index type) override;

  private:
    bool invoke_builtin(const std::string& module, Invocation& call);

    AppContext context_;
    Registry registry_;
    std::filesystem::path data_dir_;
    std::filesystem::path resource_dir_;
    std::unique_ptr<Platform> platform_;
    BlockingPool pool_{64};
};

} // namespace tavrel::shell
