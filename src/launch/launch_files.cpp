#include "launch_scheme.hpp"

#include "src/launch/fd.hpp"
#include "src/launch/store.hpp"
#include "src/launch/text.hpp"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <variant>

namespace tavrel::launch {

namespace fs = std::filesystem;

shell::UriResponse status_response(int status) {
    shell::UriResponse response;
    response.status = status;
    response.headers = {{"access-control-allow-origin", "*"}};
    return response;
}

std::string_view launch_content_type(std::string_view relative_path) {
    constexpr std::string_view octet = "application/octet-stream";
    std::string_view last = relative_path.substr(relative_path.rfind('/') + 1);
    std::size_t dot = last.rfind('.');
    if (dot == std::string_view::npos || (dot == 0 && last.find('.', 1) == std::string_view::npos))
        return octet;
    std::string_view ext = last.substr(dot + 1);
    if (!launch_update::is_valid_utf8(ext))
        return octet;
    static constexpr std::pair<std::string_view, std::string_view> types[] = {
        {"js", "text/javascript; charset=utf-8"},
        {"mjs", "text/javascript; charset=utf-8"},
        {"css", "text/css; charset=utf-8"},
        {"html", "text/html; charset=utf-8"},
        {"json", "application/json"},
        {"png", "image/png"},
        {"jpg", "image/jpeg"},
        {"jpeg", "image/jpeg"},
        {"glb", "model/gltf-binary"},
        {"wasm", "application/wasm"},
        {"woff2", "font/woff2"},
    };
    for (const auto& [e, type] : types) {
        if (e == ext)
            return type;
    }
    return octet;
}

namespace {

// The status for an entry that did not open: a link is refused, anything
// else is not there. (With O_DIRECTORY a link fails as "not a folder", so the
// entry itself is looked at.)
int refusal_for(int dir_fd, const char* name) {
    struct stat st {};
    if (::fstatat(dir_fd, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode))
        return 403;
    return 404;
}

std::optional<std::string> read_all(int fd) {
    std::string body;
    char buffer[64 * 1024];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return std::nullopt;
        if (n == 0)
            return body;
        body.append(buffer, static_cast<std::size_t>(n));
    }
}

// Opens root, then each piece below it, never following a link: the bundle
// folder may be touched by other programs, and a link must not lead out of
// it. The answer is the file's bytes or the status to send.
std::variant<std::string, int>
read_beneath(const fs::path& root, const std::vector<std::string_view>& pieces, bool wants_folder) {
    if (pieces.empty())
        return 404;
    launch_update::Fd dir(::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (dir.get() < 0)
        return refusal_for(AT_FDCWD, root.c_str());
    for (std::size_t i = 0; i + 1 < pieces.size(); ++i) {
        const std::string name(pieces[i]);
        launch_update::Fd next(
            ::openat(dir.get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (next.get() < 0)
            return refusal_for(dir.get(), name.c_str());
        dir = std::move(next);
    }
    // O_NONBLOCK: a named pipe must not hold the request; it is no file anyway.
    const std::string name(pieces.back());
    launch_update::Fd file(::openat(dir.get(), name.c_str(),
                                    O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (file.get() < 0)
        return refusal_for(dir.get(), name.c_str());
    struct stat st {};
    if (::fstat(file.get(), &st) != 0 || !S_ISREG(st.st_mode) || wants_folder)
        return 404;
    auto body = read_all(file.get());
    if (!body)
        return 404;
    return std::move(*body);
}

} // namespace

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
        if (launch_update::is_bundle_dir(candidate)) {
            root = &candidate;
            break;
        }
    }
    if (!root)
        return status_response(404);
    // The chosen root alone: files never mix two bundles.
    auto body = read_beneath(*root, pieces, wants_folder);
    if (auto* status = std::get_if<int>(&body))
        return status_response(*status);

    std::string clean;
    for (auto piece : pieces) {
        if (!clean.empty())
            clean += '/';
        clean += piece;
    }
    shell::UriResponse response;
    response.status = 200;
    response.headers = {{"content-type", std::string(launch_content_type(clean))},
                        {"access-control-allow-origin", "*"},
                        {"cache-control", "no-cache"}};
    response.body = std::move(std::get<std::string>(body));
    return response;
}

std::vector<fs::path> launch_roots(const shell::App& app) {
    std::vector<fs::path> roots;
    if (auto launch = launch_update::launch_data_dir(app))
        roots.push_back(*launch / "current");
    if (auto builtin = launch_update::builtin_launch_dir(app))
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
