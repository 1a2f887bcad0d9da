/*
 * Answers well-formed requests for launch files on detached threads. The path and the roots are
 * worked out on the calling thread, so the new thread needs neither app nor request. A malformed
 * address gets its 403 at once, without a thread.
 */
#include "launch_scheme.hpp"

#include "src/launch/store.hpp"

#include <memory>
#include <system_error>
#include <thread>

namespace tavrel::launch {

namespace fs = std::filesystem;

void serve_launch_file(const std::vector<fs::path>& roots, const std::string& path,
                       shell::UriResponder responder) {
    responder.respond(launch_file_response(roots, path));
}

void handle_launch_request(shell::App& app, const shell::UriRequest& request,
                           shell::UriResponder responder) {
    auto path = launch_request_path(request);
    if (!path) {
        responder.respond(status_response(403));
        return;
    }
    auto roots = launch_roots(app);
    // The responder moves into the thread only once the thread exists, so a
    // failed start can still answer here.
    auto shared = std::make_shared<shell::UriResponder>(std::move(responder));
    try {
        // Roots and path are captured by value, because the detached thread can outlive this call
        // and its locals.
        std::thread([roots, path = *path, shared]() mutable {
            serve_launch_file(roots, path, std::move(*shared));
        }).detach();
    } catch (const std::system_error&) {
        serve_launch_file(roots, *path, std::move(*shared));
    }
}

void launch_scheme_handler(shell::App& app, shell::UriRequest request,
                           shell::UriResponder responder) {
    handle_launch_request(app, request, std::move(responder));
}

} // namespace tavrel::launch
