// The tvlaunch scheme: read-only files of the active launch bundle, each
// request answered on a thread of its own.
#pragma once

#include "src/shell/app.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavrel::launch {

// What start-up registers for the scheme "tvlaunch".
void launch_scheme_handler(shell::App& app, shell::UriRequest request,
                           shell::UriResponder responder);

// Computes the roots and the path here, then answers on a new thread.
void handle_launch_request(shell::App& app, const shell::UriRequest& request,
                           shell::UriResponder responder);

// "current" of the launch data folder, then the built-in bundle; either may be
// missing from the list when its folder is unknown.
std::vector<std::filesystem::path> launch_roots(const shell::App& app);

// The request's path: undecoded, without the query, "/" when empty; none when
// the address is not a well-formed "tvlaunch://localhost/..." one (another
// host, a user or port, a missing "//").
std::optional<std::string> launch_request_path(const shell::UriRequest& request);

// Decides the one response for path (used by serve_launch_file). No link is
// followed below the chosen root, nor the root itself: 403.
shell::UriResponse launch_file_response(const std::vector<std::filesystem::path>& roots,
                                        std::string_view path);
void serve_launch_file(const std::vector<std::filesystem::path>& roots, const std::string& path,
                       shell::UriResponder responder);

// 403 or 404 with only "access-control-allow-origin" and an empty body.
shell::UriResponse status_response(int status);

// The content type for a relative path, by its extension.
std::string_view launch_content_type(std::string_view relative_path);

} // namespace tavrel::launch
