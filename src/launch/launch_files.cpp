/*
 * Turns a tvlaunch address into one complete response held in memory. launch_request_path takes
 * the path out of the request, launch_roots lists the candidate bundle folders, and
 * launch_file_response splits the path into pieces, picks one root and reads the file beneath it.
 * Refused names get 403 and files that cannot be read get 404, both built by status_response. No
 * state is kept between calls, so the active bundle is chosen anew for each file response.
 */
#include "launch_scheme.hpp"

#include "common/content_types.hpp"
#include "os/files.hpp"
#include "src/launch/store.hpp"
#include "src/launch/text.hpp"

#include <cerrno>
#include <utility>

namespace tavrel::launch {

namespace fs = std::filesystem;

shell::UriResponse status_response(int status) {
    shell::UriResponse response;
    response.status = status;
    response.headers = {{"access-control-allow-origin", "*"}};
    return response;
}

std::string_view launch_content_type(std::string_view relative_path) {
    // Without a slash rfind gives npos, and npos + 1 wraps to 0, so the whole path is the name.
    // Only the last name counts: "a.b/c" has no extension, and neither has ".env".
    std::string_view last = relative_path.substr(relative_path.rfind('/') + 1);
    std::size_t dot = last.rfind('.');
    if (dot == std::string_view::npos || (dot == 0 && last.find('.', 1) == std::string_view::npos))
        return kOctetStream;
    std::string_view ext = last.substr(dot + 1);
    if (!is_valid_utf8(ext))
        return kOctetStream;
    return content_type_of(ext, ServedBy::launch).value_or(kOctetStream);
}

shell::UriResponse launch_file_response(const std::vector<fs::path>& roots, std::string_view path) {
    std::string_view rel = path;
    while (rel.starts_with('/'))
        rel.remove_prefix(1);
    if (rel.empty())
        rel = "index.html";
    // No decoding is ever done, so every escaped character is refused.
    if (rel.find_first_of("%:\\") != std::string_view::npos)
        return status_response(403);

    std::vector<std::string_view> pieces;
    bool first = true;
    // "index.html/" and "index.html/." name a folder, which no file is.
    bool wants_folder = false;
    std::size_t start = 0;
    // The <= lets a trailing slash yield one last empty piece: "a/" gives "a" and "", so
    // wants_folder ends true. Each piece sets it anew, so "a//b" ends false.
    while (start <= rel.size()) {
        std::size_t end = rel.find('/', start);
        if (end == std::string_view::npos)
            end = rel.size();
        std::string_view piece = rel.substr(start, end - start);
        start = end + 1;
        wants_folder = piece.empty() || piece == ".";
        if (piece.empty())
            continue;
        if (piece == "..")
            return status_response(403);
        if (piece == ".") {
            if (first)
                return status_response(403);
            continue;
        }
        first = false;
        pieces.push_back(piece);
    }

    const fs::path* root = nullptr;
    for (const auto& candidate : roots) {
        if (launch::is_bundle_dir(candidate)) {
            root = &candidate;
            break;
        }
    }
    if (!root)
        return status_response(404);
    // The chosen root alone: files never mix two bundles. The bundle folder
    // may be touched by other programs, and a link must not lead out of it.
    auto body = os::read_file_beneath(*root, pieces);
    if (!body)
        return status_response(body.code() == ELOOP ? 403 : 404);
    // Checked after the read, so a path through a link still gets its 403 when it ends in a slash.
    if (wants_folder)
        return status_response(404);

    std::string clean;
    for (auto piece : pieces) {
        if (!clean.empty())
            clean += '/';
        clean += piece;
    }
    shell::UriResponse response;
    response.status = 200;
    // The same path may come from another bundle later, so "no-cache" makes a stored copy be
    // checked before it is used again.
    response.headers = {{"content-type", std::string(launch_content_type(clean))},
                        {"access-control-allow-origin", "*"},
                        {"cache-control", "no-cache"}};
    response.body = std::move(body).value();
    return response;
}

std::vector<fs::path> launch_roots(const shell::App& app) {
    std::vector<fs::path> roots;
    if (auto launch = launch::launch_data_dir(app))
        roots.push_back(*launch / "current");
    if (auto builtin = launch::builtin_launch_dir(app))
        roots.push_back(*builtin);
    return roots;
}

std::optional<std::string> launch_request_path(const shell::UriRequest& request) {
    // Only "tvlaunch://localhost" followed by a path, a query or nothing.
    constexpr std::string_view origin = "tvlaunch://localhost";
    std::string_view uri = request.uri;
    if (!uri.starts_with(origin) ||
        (uri.size() > origin.size() &&
         std::string_view("/?#").find(uri[origin.size()]) == std::string_view::npos))
        return std::nullopt;
    std::string_view path = request.path;
    path = path.substr(0, path.find('?'));
    return path.empty() ? std::string("/") : std::string(path);
}

} // namespace tavrel::launch
