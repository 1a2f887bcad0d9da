// The window shell's public interface: what the program and its services see.
// Nothing here names GTK or WebKit; the backend lives in its own files.
#pragma once

#include "result.hpp"

#include <nlohmann/json.hpp>

#include <any>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <typeindex>
#include <utility>
#include <vector>

namespace tavrel::shell {

using Json = nlohmann::json;
using Headers = std::vector<std::pair<std::string, std::string>>;

struct AppContext; // context.hpp: configuration, page files, grant
class App;

// ---- URI schemes -------------------------------------------------------------

struct UriRequest {
    std::string uri;    // the full address, e.g. "tvlaunch://localhost/bundle.json"
    std::string method; // "GET", ...
    std::string path;   // the address's path, undecoded, e.g. "/bundle.json"
};

struct UriResponse {
    int status = 200;
    Headers headers; // sent in this order
    std::string body;
};

// Answers one scheme request. It may be moved to any thread and answer from
// there; the answer is carried to the main thread. Only the first answer
// counts; a responder dropped without answering answers 500 with an empty body.
class UriResponder {
  public:
    struct State;
    explicit UriResponder(std::shared_ptr<State> state);
    UriResponder(UriResponder&&) noexcept;
    UriResponder& operator=(UriResponder&&) noexcept;
    UriResponder(const UriResponder&) = delete;
    UriResponder& operator=(const UriResponder&) = delete;
    ~UriResponder();

    void respond(UriResponse response);

  private:
    std::shared_ptr<State> state_;
};

using UriSchemeHandler = std::function<void(App& app, UriRequest request, UriResponder responder)>;

// ---- page commands -----------------------------------------------------------

// Answers one page command exactly once, from any thread (carried to the main
// thread). Dropping it unanswered rejects the call with "command dropped".
class InvokeResolver {
  public:
    struct State;
    explicit InvokeResolver(std::shared_ptr<State> state);
    InvokeResolver(InvokeResolver&&) noexcept;
    InvokeResolver& operator=(InvokeResolver&&) noexcept;
    InvokeResolver(const InvokeResolver&) = delete;
    InvokeResolver& operator=(const InvokeResolver&) = delete;
    ~InvokeResolver();

    void resolve(Json value);
    // For answers whose member order is part of their format.
    void resolve_ordered(const nlohmann::ordered_json& value);
    void reject(std::string error);

  private:
    std::shared_ptr<State> state_;
};

struct Invocation {
    App& app;
    std::string command; // for plug-ins: the part after "plugin:MODULE|"
    Json args;           // always an object (empty when the page passed none)
    InvokeResolver resolver;
};

// The program's handler for commands without the "plugin:" prefix. Returns
// false when it does not know the command (the shell then rejects the call as
// a command that does not exist), true when it has answered or will answer.
using CommandHandler = std::function<bool(Invocation& call)>;

// Runs once on the main thread after the window "main" exists and before the
// first page command is delivered. A failure stops the program.
using SetupHook = std::function<Result<void>(App& app)>;

// A shell service for the page: its commands are "plugin:NAME|COMMAND".
struct Plugin {
    std::string name; // e.g. "http"; "app" and "window" are the shell's own
    // Called on the main thread for every admitted command of this plug-in.
    // Returns false for an unknown command name.
    std::function<bool(Invocation& call)> invoke;
    // Optional: called once on the main thread when the application is built.
    std::function<void(App& app)> setup;
};

// ---- the running application -------------------------------------------------

class App {
  public:
    virtual ~App() = default;

    virtual const AppContext& context() const = 0;
    // Per-user data folder ($XDG_DATA_HOME or ~/.local/share, + identifier).
    virtual std::filesystem::path app_data_dir() const = 0;
    // Folder that holds the program file.
    virtual std::filesystem::path resource_dir() const = 0;

    // Shared state registered on the builder, looked up by type.
    template <class T> T& state() {
        return *std::any_cast<std::shared_ptr<T>>(state_any(typeid(T)));
    }

    // Runs work on the blocking pool (never the main thread).
    virtual void spawn_blocking(std::function<void()> work) = 0;
    // Runs work on the main thread (from any thread).
    virtual void run_on_main(std::function<void()> work) = 0;
    // Posts a message to a page channel (from any thread).
    virtual void post_channel(std::uint64_t channel_id, Json message) = 0;

    // Ends the event loop and the process with the given code.
    virtual void exit(int code) = 0;
    // Flushes the web view's storage, then re-executes the program.
    virtual void restart() = 0;

  protected:
    virtual const std::any& state_any(std::type_index type) = 0;
};

// ---- building ----------------------------------------------------------------

// Options of test builds. Product programs never set them; automation is only
// honoured where the shell was compiled with it (tavrel_shell_automation).
struct RunOptions {
    bool automation = false;                       // accept a WebDriver session
    bool report_first_paint = false;               // print the page's first paint on stdout
    std::optional<std::filesystem::path> data_dir; // replaces the per-user data folder
};

class Builder {
  public:
    Builder(); // the default builder: creates the process's random invoke key
    ~Builder();
    Builder(Builder&&) noexcept;
    Builder& operator=(Builder&&) noexcept;

    // A reserved name ("app", "window", "event", "path", ...) or a second
    // plug-in of the same name is a programming error: it throws
    // std::logic_error, which main lets end start-up.
    Builder& plugin(Plugin plugin);
    Builder& register_asynchronous_uri_scheme_protocol(std::string scheme,
                                                       UriSchemeHandler handler);
    // One instance per type; a second one of the same type throws std::logic_error.
    template <class T> Builder& manage(std::shared_ptr<T> value) {
        return manage_any(typeid(T), std::any(std::move(value)));
    }
    Builder& invoke_handler(CommandHandler handler);
    Builder& setup(SetupHook hook);
    Builder& run_options(RunOptions options);

    struct Built;
    // Builds the application. Its run() starts the event loop and does not return.
    class Application {
      public:
        explicit Application(std::unique_ptr<Built> built);
        Application(Application&&) noexcept;
        ~Application();
        [[noreturn]] void run(std::function<void()> on_event);

      private:
        std::unique_ptr<Built> built_;
    };
    Result<Application> build(AppContext context);

  private:
    Builder& manage_any(std::type_index type, std::any value);
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace tavrel::shell
