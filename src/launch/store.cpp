/*
 * Finds the launch folders, reads bundle versions and the bad-version list from them, and joins
 * these with the check state into one status value, then JSON. Reads go through read_json_file,
 * where a missing or malformed file is the same as no value, so readers answer none or an empty
 * list and carry no error text. The snapshot takes a copy of the check state instead of the
 * Updater itself, so bundle files are read without its mutex.
 */
#include "store.hpp"

#include "os/files.hpp"
#include "os/process.hpp"
#include "src/shell/app.hpp"
#include "strict_json.hpp"
#include "text.hpp"

#include <nlohmann/json.hpp>

#include <atomic>
#include <system_error>

namespace tavrel::launch {
namespace {

// Reads a whole file as one strict JSON value: UTF-8, no byte-order mark,
// nothing but white space around the value.
std::optional<nlohmann::json> read_json_file(const fs::path& path) {
    auto text = os::read_whole_file(path); // a regular file, links followed
    // A byte-order mark is itself valid UTF-8, so the UTF-8 check lets it through and it needs a
    // test of its own.
    if (!text || !is_valid_utf8(*text) || text->starts_with("\xEF\xBB\xBF"))
        return std::nullopt;
    auto value = parse_json_strictly(*text);
    if (value.is_discarded())
        return std::nullopt;
    return value;
}

// Reads one version piece as decimal digits after trimming and at most one leading plus: " +7"
// gives 7, while "", "+", "-1" and "3-beta" give none.
std::optional<std::uint64_t> parse_piece(std::string_view piece) {
    piece = trim_unicode_whitespace(piece);
    if (piece.starts_with('+'))
        piece.remove_prefix(1);
    if (piece.empty())
        return std::nullopt;
    std::uint64_t value = 0;
    for (char c : piece) {
        if (c < '0' || c > '9')
            return std::nullopt;
        auto digit = static_cast<std::uint64_t>(c - '0');
        // Tests before multiplying, since unsigned arithmetic would wrap silently: a piece above
        // UINT64_MAX gives none, not a small wrong number.
        if (value > (UINT64_MAX - digit) / 10)
            return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

std::optional<fs::path> non_empty(const fs::path& base) {
    // An empty base joined with "launch" would be a relative path, looked up in whatever the
    // working directory happens to be.
    if (base.empty())
        return std::nullopt;
    return base / "launch";
}

// Writes bytes to path atomically (os::write_file_atomically); a failure is
// the system's text of the step that failed.
Result<void> write_file_atomically(const fs::path& path, std::string_view bytes) {
    static std::atomic<unsigned> counter{0};
    fs::path temp = path;
    // The process id separates running copies and the counter separates calls within one, so two
    // writers never share a temporary file. It lies beside its target, for example
    // bad.json.tmp-4711-0.
    temp += ".tmp-" + std::to_string(os::process_id()) + "-" + std::to_string(counter++);
    os::AtomicWrite how;
    how.temp = temp;
    if (auto failed = os::write_file_atomically(path, bytes, how))
        return failed->error;
    return {};
}

} // namespace

UpdaterState Updater::copy() const {
    std::lock_guard lock(mutex_);
    return state_;
}

bool Updater::try_begin() {
    std::lock_guard lock(mutex_);
    // Test and set happen under one lock, so of two simultaneous callers just one gets true. The
    // previous result stays visible until finish.
    if (state_.busy)
        return false;
    state_.busy = true;
    return true;
}

void Updater::finish(const Result<void>& outcome) {
    std::lock_guard lock(mutex_);
    state_.busy = false;
    // Set after a failed check too; error tells the outcomes apart, and a success clears the error
    // of an earlier check.
    state_.checked = true;
    state_.error = outcome ? std::nullopt : std::optional<std::string>(outcome.error());
}

std::optional<fs::path> launch_data_dir(const fs::path& app_data_dir) {
    return non_empty(app_data_dir);
}

std::optional<fs::path> builtin_launch_dir(const fs::path& resource_dir) {
    return non_empty(resource_dir);
}

std::optional<fs::path> launch_data_dir(const shell::App& app) {
    return launch_data_dir(app.app_data_dir());
}

std::optional<fs::path> builtin_launch_dir(const shell::App& app) {
    return builtin_launch_dir(app.resource_dir());
}

bool is_bundle_dir(const fs::path& dir) {
    // With the error code overload, a missing or unreadable folder gives false instead of an
    // exception.
    std::error_code ec;
    return fs::is_regular_file(dir / "index.html", ec);
}

std::optional<std::string> bundle_version(const fs::path& dir) {
    if (!is_bundle_dir(dir))
        return std::nullopt;
    auto value = read_json_file(dir / "bundle.json");
    if (!value || !value->is_object())
        return std::nullopt;
    auto it = value->find("version");
    if (it == value->end() || !it->is_string())
        return std::nullopt;
    return it->get<std::string>();
}

VersionTriple parse_version(std::string_view text) {
    std::uint64_t parts[3] = {0, 0, 0};
    std::size_t start = 0;
    for (int i = 0; i < 3; ++i) {
        std::size_t dot = text.find('.', start);
        std::string_view piece =
            text.substr(start, dot == std::string_view::npos ? text.npos : dot - start);
        parts[i] = parse_piece(piece).value_or(0);
        if (dot == std::string_view::npos)
            break;
        start = dot + 1;
    }
    return {parts[0], parts[1], parts[2]};
}

bool is_newer(std::string_view a, std::string_view b) {
    // Tuples compare number by number from the left, so 1.10.0 is newer than 1.9.9; equal versions
    // are not newer.
    return parse_version(a) > parse_version(b);
}

std::vector<std::string> read_bad_list(const fs::path& launch_dir) {
    auto value = read_json_file(launch_dir / "bad.json");
    if (!value || !value->is_array())
        return {};
    std::vector<std::string> list;
    for (const auto& element : *value) {
        // One element that is not a string voids the whole list, including entries already
        // collected.
        if (!element.is_string())
            return {};
        list.push_back(element.get<std::string>());
    }
    return list;
}

Result<void> add_bad_version(const fs::path& launch_dir, const std::string& version) {
    auto list = read_bad_list(launch_dir);
    for (const auto& entry : list) {
        if (entry == version)
            return {};
    }
    list.push_back(version);
    nlohmann::json array = list;
    // The replace handler matters: by default dump throws on a string that is not valid UTF-8.
    return write_file_atomically(
        launch_dir / "bad.json",
        array.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

LaunchStatus launch_status_snapshot(const std::optional<fs::path>& launch_dir,
                                    const std::optional<fs::path>& builtin_dir,
                                    const UpdaterState& copy) {
    LaunchStatus status;
    std::optional<std::string> current;
    if (launch_dir)
        current = bundle_version(*launch_dir / "current");
    if (builtin_dir)
        status.builtin = bundle_version(*builtin_dir);
    // A readable version in "current" wins over the built-in one; active is none only when both
    // are.
    status.active = current ? current : status.builtin;
    if (launch_dir)
        status.pending = bundle_version(*launch_dir / "pending");
    status.busy = copy.busy;
    status.error = copy.error;
    status.checked = copy.checked;
    return status;
}

LaunchStatus launch_status_snapshot(const shell::App& app, const UpdaterState& copy) {
    return launch_status_snapshot(launch_data_dir(app), builtin_launch_dir(app), copy);
}

nlohmann::ordered_json launch_status_document(const LaunchStatus& status) {
    auto text = [](const std::optional<std::string>& value) {
        // A missing text becomes null, so its key is still present for the page.
        return value ? nlohmann::ordered_json(*value) : nlohmann::ordered_json(nullptr);
    };
    nlohmann::ordered_json json;
    json["enabled"] = status.enabled;
    json["active"] = text(status.active);
    json["builtin"] = text(status.builtin);
    json["pending"] = text(status.pending);
    json["busy"] = status.busy;
    json["error"] = text(status.error);
    json["checked"] = status.checked;
    return json;
}

std::string write_launch_status_json(const LaunchStatus& status) {
    return launch_status_document(status).dump(-1, ' ', false,
                                               nlohmann::ordered_json::error_handler_t::replace);
}

Result<os::FileLock> lock_store(const fs::path& launch_dir) {
    return os::FileLock::try_take(launch_dir / kLockFileName, 0644);
}

void remove_all_quietly(const fs::path& path) {
    std::error_code ec;
    // Removal may stop partway, so callers cannot take the path to be gone afterwards.
    fs::remove_all(path, ec);
}

} // namespace tavrel::launch
