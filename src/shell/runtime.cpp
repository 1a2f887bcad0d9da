/*
 * Connects the page to the program: it routes bridge messages to built-in commands, plug-ins or
 * the program's handler, and scheme requests to the page's files or a registered handler. Both
 * paths wrap the reply in a shared completion state, so a handler may answer later from another
 * thread while the reply itself is posted to the main thread. Window work goes through the
 * platform, which must be attached before anything here posts to the main thread, evaluates a
 * script or drags the window.
 */
#include "runtime.hpp"

#include "bridge.hpp"
#include "page_server.hpp"
#include "paths.hpp"

#include <algorithm>
#include <cctype>
#include <stdexcept>

namespace tavrel::shell {

namespace {
// Header names compare without regard to case. The casts matter because std::tolower is undefined
// for negative char values.
bool same_header_name(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}
} // namespace

// The arguments are moved from first, so the later initialisers read the members; this relies on
// context_ and registry_ being declared before the two folders.
ShellApp::ShellApp(AppContext context, Registry registry)
    : context_(std::move(context)), registry_(std::move(registry)),
      data_dir_(registry_.options.data_dir ? *registry_.options.data_dir
                                           : user_data_dir(context_.config.identifier)),
      resource_dir_(program_dir()) {}

ShellApp::~ShellApp() = default;

void ShellApp::spawn_blocking(std::function<void()> work) {
    pool_.spawn(std::move(work));
}

void ShellApp::run_on_main(std::function<void()> work) {
    platform_->run_on_main(std::move(work));
}

void ShellApp::post_channel(std::uint64_t channel_id, Json message) {
    // The script is built on the calling thread, so only its evaluation takes time on the main
    // thread.
    std::string script = bridge::channel_script(channel_id, message);
    run_on_main([this, script = std::move(script)] { platform_->eval_in_page(script); });
}

void ShellApp::exit(int code) {
    run_on_main([this, code] { platform_->quit(code); });
}

void ShellApp::restart() {
    run_on_main([this] { platform_->restart(); });
}

const WindowConfig& ShellApp::main_window() const {
    for (const auto& window : context_.config.windows)
        if (window.label == "main")
            return window;
    // Without a window labelled "main" the first one serves; the list must not be empty, since
    // front() on an empty vector is undefined.
    return context_.config.windows.front();
}

std::vector<std::string> ShellApp::custom_schemes() const {
    std::vector<std::string> names;
    for (const auto& [name, handler] : registry_.schemes)
        names.push_back(name);
    return names;
}

PostToMain ShellApp::poster() {
    // The function holds a plain pointer to this object, so it must not be called after the
    // application is gone.
    return [this](std::function<void()> work) { run_on_main(std::move(work)); };
}

// A missing type throws. Inside a command handler handle_message turns that into an error reply,
// and inside the setup hook run_setup_hook turns it into a failure.
const std::any& ShellApp::state_any(std::type_index type) {
    auto it = registry_.states.find(type);
    if (it == registry_.states.end())
        throw std::logic_error(std::string("no shared state of type ") + type.name() +
                               " was registered");
    return it->second;
}

void ShellApp::setup_plugins() {
    for (auto& plugin : registry_.plugins)
        if (plugin.setup)
            plugin.setup(*this);
}

Result<void> ShellApp::run_setup_hook() {
    if (!registry_.setup)
        return {};
    try {
        return registry_.setup(*this);
    } catch (const std::exception& error) {
        return fail(error.what());
    }
}

// Returns false for an unknown module or command and leaves the resolver unanswered, so that
// handle_message can reply "not found".
bool ShellApp::invoke_builtin(const std::string& module, Invocation& call) {
    if (module == "app") {
        if (call.command == "version") {
            call.resolver.resolve(context_.config.version);
        } else if (call.command == "name") {
            call.resolver.resolve(context_.package.name);
        } else if (call.command == "identifier") {
            call.resolver.resolve(context_.config.identifier);
        } else {
            return false;
        }
        return true;
    }
    if (module == "window") {
        if (call.command != "start_dragging")
            return false;
        if (auto dragged = platform_->start_dragging(); !dragged) {
            call.resolver.reject(dragged.error());
        } else {
            call.resolver.resolve(nullptr);
        }
        return true;
    }
    return false;
}

// Messages that do not parse or that the grant does not let through are answered directly. From
// there on every answer goes through the completion state, where the first one wins.
void ShellApp::handle_message(std::string_view text, std::function<void(std::string)> reply) {
    auto parsed = bridge::parse_message(text);
    if (!parsed) {
        reply(bridge::encode_reply(false, nullptr, parsed.error()));
        return;
    }
    auto& message = *parsed;
    auto routed = bridge::route(context_.grant, "main", registry_.invoke_key, message);
    if (!routed) {
        reply(bridge::encode_reply(false, nullptr, routed.error()));
        return;
    }
    const auto& route = *routed;

    auto state = std::make_shared<InvokeResolver::State>(poster(), [reply](InvokeOutcome outcome) {
        // Text from resolve_ordered is never empty, so an empty string means the outcome carries a
        // plain value or an error.
        reply(outcome.ordered.empty()
                  ? bridge::encode_reply(outcome.ok, outcome.value, outcome.error)
                  : bridge::encode_ordered_reply(outcome.ordered));
    });
    // The shell keeps one handle until the handler has said whether it knows
    // the command, so "not found" wins over "command dropped".
    Invocation call{*this, route.name, std::move(message.args), InvokeResolver(state)};
    bool known = false;
    try {
        if (route.plugin) {
            known = invoke_builtin(route.module, call);
            if (!known) {
                for (auto& plugin : registry_.plugins) {
                    if (plugin.name != route.module)
                        continue;
                    // The first plug-in with the module's name decides; one without an invoke
                    // function counts as not knowing the command.
                    known = plugin.invoke && plugin.invoke(call);
                    break;
                }
            }
        } else if (registry_.handler) {
            known = registry_.handler(call);
        }
    } catch (const std::exception& error) {
        // If the handler answered before it threw, that earlier answer stands and this one is
        // dropped.
        state->finish({false, nullptr, error.what()});
        return;
    }
    // A handler that returns true may keep the resolver and answer later; if it drops it
    // unanswered, the state's destructor replies.
    if (!known)
        state->finish({false, nullptr, bridge::not_found(message.command)});
}

// The page's own scheme is served at once on the calling thread; other schemes go to the first
// handler registered under that name, which may answer later.
void ShellApp::handle_scheme(const std::string& scheme, UriRequest request,
                             std::function<void(UriResponse)> deliver) {
    if (scheme == bridge::page_scheme) {
        // "tavrel://localhost/path": the host sits between "//" and the path.
        std::string_view uri = request.uri;
        std::string_view host;
        if (auto start = uri.find("://"); start != std::string_view::npos) {
            host = uri.substr(start + 3);
            host = host.substr(0, host.find_first_of("/?#"));
        }
        deliver(serve_page_file(context_, host, request.path));
        return;
    }
    for (auto& [name, handler] : registry_.schemes) {
        if (name != scheme)
            continue;
        // The page reads these schemes across origins; WebKit refuses such a
        // response without this header, so the shell adds it when missing.
        auto with_cors = [deliver = std::move(deliver)](UriResponse response) {
            bool has =
                std::any_of(response.headers.begin(), response.headers.end(), [](const auto& h) {
                    return same_header_name(h.first, "Access-Control-Allow-Origin");
                });
            if (!has)
                response.headers.emplace_back("Access-Control-Allow-Origin", "*");
            deliver(std::move(response));
        };
        // The header is added inside the delivery function, so the 500 answers for a handler that
        // throws or drops its responder carry it too.
        auto state = std::make_shared<UriResponder::State>(poster(), std::move(with_cors));
        try {
            handler(*this, std::move(request), UriResponder(state));
        } catch (const std::exception&) {
            state->finish({500, {}, {}});
        }
        return;
    }
    deliver({404, {{"Access-Control-Allow-Origin", "*"}}, {}});
}

} // namespace tavrel::shell
