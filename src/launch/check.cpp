#include "check.hpp"

#include "net/curl.hpp"
#include "os/files.hpp"

#include <curl/curl.h>

namespace tavrel::launch {

namespace fs = std::filesystem;

namespace {

struct Transfer {
    std::string body;
    std::uint64_t limit = 0;
    bool capped = false;
    bool head_done = false; // the final response's head has arrived
    bool location = false;  // the current head names a redirect target
    CURL* curl = nullptr;
};

size_t on_body(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    size_t n = size * count;
    std::uint64_t room = t->limit - t->body.size();
    if (n > room) {
        t->body.append(data, static_cast<size_t>(room));
        t->capped = true;
        return 0; // stops the transfer; not a failure
    }
    t->body.append(data, n);
    return n;
}

bool starts_with_nocase(std::string_view line, std::string_view prefix) {
    if (line.size() < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        char a = line[i];
        if (a >= 'A' && a <= 'Z')
            a = static_cast<char>(a - 'A' + 'a');
        if (a != prefix[i])
            return false;
    }
    return true;
}

// Notes when the head of the final response (not a redirect that will be
// followed, not an interim 1xx) is complete: from then on a failure belongs
// to reading the body.
size_t on_header(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    size_t n = size * count;
    std::string_view line(data, n);
    if (line.starts_with("HTTP/")) {
        t->location = false;
    } else if (starts_with_nocase(line, "location:")) {
        t->location = true;
    } else if (line == "\r\n" || line == "\n") {
        long code = 0;
        curl_easy_getinfo(t->curl, CURLINFO_RESPONSE_CODE, &code);
        bool redirect = code >= 300 && code < 400 && t->location;
        if (code >= 200 && !redirect)
            t->head_done = true;
    }
    return n;
}

const char* transport_kind(CURLcode code) {
    switch (code) {
    case CURLE_URL_MALFORMAT:
        return "Bad URL";
    case CURLE_UNSUPPORTED_PROTOCOL:
        return "Unknown Scheme";
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
        return "Dns Failed";
    case CURLE_COULDNT_CONNECT:
        return "Connection Failed";
    case CURLE_TOO_MANY_REDIRECTS:
        return "Too Many Redirects";
    case CURLE_WEIRD_SERVER_REPLY:
        return "Bad Status";
    default:
        return "Network Error";
    }
}

int hex_digit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The address's path (between the authority and "?" or "#"), percent-decoded
// once, as a server that decodes it would see it.
std::string decoded_path(std::string_view url) {
    std::size_t start = url.find("://");
    start = start == std::string_view::npos ? 0 : url.find_first_of("/?#", start + 3);
    if (start == std::string_view::npos)
        return {};
    std::string_view path = url.substr(start);
    path = path.substr(0, path.find_first_of("?#"));
    std::string out;
    for (std::size_t i = 0; i < path.size(); ++i) {
        int hi = i + 2 < path.size() && path[i] == '%' ? hex_digit(path[i + 1]) : -1;
        int lo = hi >= 0 ? hex_digit(path[i + 2]) : -1;
        if (lo >= 0) {
            out += static_cast<char>(hi * 16 + lo);
            i += 2;
        } else {
            out += path[i];
        }
    }
    return out;
}

// A check succeeds when it installed a bundle or found nothing to do.
Result<void> run_check(const CheckInputs& in) {
    if (!in.launch_dir)
        return fail("no app data folder");
    const fs::path& launch = *in.launch_dir;
    const LaunchSettings& settings = in.settings;
    // A development build carries no key: nothing could be verified, so
    // nothing is fetched.
    if (settings.manifest_public_key.empty())
        return fail(std::string(kNoManifestKey));

    auto manifest_bytes =
        fetch_with_limit(settings.release_base + "manifest.json", kManifestLimit, settings);
    if (!manifest_bytes)
        return manifest_bytes.failure();
    auto signature_bytes =
        fetch_with_limit(settings.release_base + "manifest.sig", kSignatureLimit, settings);
    if (!signature_bytes)
        return signature_bytes.failure();

    auto key = decode_public_key(settings.manifest_public_key);
    if (!key)
        return key.failure();
    auto signature = decode_signature(*signature_bytes);
    if (!signature)
        return signature.failure();
    const std::string& manifest_text = *manifest_bytes;
    if (!verify_signature(*signature, *key, manifest_text))
        return fail("content manifest signature does not verify");

    auto read = read_manifest(manifest_text);
    if (!read)
        return read.failure();
    const Manifest& manifest = *read;

    // Quiet ends: nothing to install is no failure.
    if (manifest.protocol != 1)
        return {};
    if (is_newer(manifest.min_app, in.app_version))
        return {};
    for (const auto& bad : read_bad_list(launch)) {
        if (bad == manifest.version)
            return {};
    }
    std::vector<std::optional<fs::path>> candidates = {launch / "pending", launch / "current",
                                                       in.builtin_dir};
    if (installed_not_older(newest_installed_bundle_version(candidates), manifest.version))
        return {};

    const std::string& url = manifest.zip.url;
    if (!archive_address_allowed(url, settings.download_prefix))
        return fail("unexpected download address");
    auto archive =
        fetch_with_limit(url, manifest.zip.size + 1, settings); // wraps like the size field
    if (!archive)
        return archive.failure();
    const std::string& archive_bytes = *archive;
    if (archive_bytes.size() != manifest.zip.size)
        return fail("download incomplete or corrupted");
    if (hex_lower(sha256(archive_bytes)) != manifest.zip.sha256)
        return fail("download incomplete or corrupted");

    // From here on the folder is shared with any other copy of the program:
    // hold the lock from clearing "staging" to the move into "pending".
    std::error_code ec;
    fs::create_directories(launch, ec);
    if (ec)
        return fail(os::error_text(ec.value()), ec.value());
    auto lock = lock_store(launch);
    if (!lock)
        return lock.failure();
    if (!lock->held())
        return {}; // another copy is installing; it will leave "pending"

    fs::path staging = launch / "staging";
    fs::path pending = launch / "pending";
    remove_all_quietly(staging);
    // A leftover that could not be removed must never reach "pending"; mkdir
    // refuses an existing entry with its own error.
    if (auto made = os::make_folder(staging, 0755); !made)
        return fail(os::error_text(made.code()), made.code());

    if (auto unpacked = extract_zip(archive_bytes, staging); !unpacked) {
        remove_all_quietly(staging); // a part of a bundle is of no use
        return unpacked;
    }

    auto extracted = bundle_version(staging);
    if (!extracted || *extracted != manifest.version) {
        remove_all_quietly(staging);
        return fail("content does not match its manifest");
    }
    remove_all_quietly(pending);
    return os::rename_no_replace(staging, pending);
}

} // namespace

bool archive_address_allowed(std::string_view url, std::string_view prefix) {
    // A byte-wise prefix says nothing once a "." or ".." segment or a
    // backslash lets the client or the server resolve the path elsewhere.
    if (url.find('\\') != std::string_view::npos)
        return false;
    std::string path = decoded_path(url);
    if (path.find('\\') != std::string::npos)
        return false;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        std::string_view segment = std::string_view(path).substr(start, end - start);
        if (segment == "." || segment == "..")
            return false;
        start = end + 1;
    }
    return url.starts_with(prefix);
}

Result<std::string> fetch_with_limit(const std::string& url, std::uint64_t limit,
                                     const LaunchSettings& settings) {
    char detail[CURL_ERROR_SIZE] = {0};
    net::CurlEasy curl = net::open_transfer(url, detail,
                                            {static_cast<long>(settings.connect_timeout.count()),
                                             static_cast<long>(settings.request_timeout.count())});
    if (!curl)
        return fail(url + ": Network Error: out of memory");
    Transfer t;
    t.limit = limit;
    t.curl = curl.get();
    CURL* c = curl.get();
    curl_easy_setopt(c, CURLOPT_PATH_AS_IS, 1L); // the path goes out as it was checked
    curl_easy_setopt(c, CURLOPT_PROXY, "");
    curl_easy_setopt(c, CURLOPT_NOPROXY, "*");
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(c, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(c, CURLOPT_ACCEPT_ENCODING, "gzip");
    curl_easy_setopt(c, CURLOPT_FAILONERROR, 1L);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, on_body);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, on_header);
    curl_easy_setopt(c, CURLOPT_HEADERDATA, &t);

    CURLcode code = curl_easy_perform(c);
    if (code == CURLE_OK || (code == CURLE_WRITE_ERROR && t.capped))
        return std::move(t.body);

    long status = 0;
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
    if (code == CURLE_HTTP_RETURNED_ERROR) {
        char* final_url = nullptr;
        long redirects = 0;
        curl_easy_getinfo(c, CURLINFO_EFFECTIVE_URL, &final_url);
        curl_easy_getinfo(c, CURLINFO_REDIRECT_COUNT, &redirects);
        std::string text = std::string(final_url ? final_url : url.c_str()) + ": status code " +
                           std::to_string(status);
        if (redirects > 0)
            text += " (redirected from " + url + ")";
        return fail(text);
    }
    // Once the final response's body has begun, a failure is a read failure.
    if (t.head_done) {
        if (code == CURLE_OPERATION_TIMEDOUT)
            return fail("timed out reading response");
        return fail(detail[0] ? detail : curl_easy_strerror(code));
    }
    std::string text = url + ": " + transport_kind(code) + ": " + curl_easy_strerror(code);
    if (detail[0])
        text += std::string(": ") + detail;
    return fail(text);
}

std::optional<std::string>
newest_installed_bundle_version(const std::vector<std::optional<fs::path>>& candidates) {
    std::optional<std::string> kept;
    for (const auto& dir : candidates) {
        if (!dir)
            continue;
        auto version = bundle_version(*dir);
        if (!version)
            continue;
        // An equal triple replaces the kept text: the later candidate wins.
        if (!kept || !is_newer(*kept, *version))
            kept = std::move(version);
    }
    return kept;
}

bool installed_not_older(const std::optional<std::string>& installed,
                         std::string_view manifest_version) {
    return installed && !is_newer(manifest_version, *installed);
}

std::string hex_lower(const std::vector<std::uint8_t>& bytes) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (auto b : bytes) {
        out += digits[b >> 4];
        out += digits[b & 0x0F];
    }
    return out;
}

void check_launch_update(const CheckInputs& inputs) {
    if (!inputs.updater.try_begin())
        return;
    Result<void> outcome;
    try {
        outcome = run_check(inputs);
    } catch (const std::exception& e) {
        // Nothing may leave busy set: report the unexpected failure instead.
        outcome = fail(e.what());
    }
    inputs.updater.finish(outcome);
}

} // namespace tavrel::launch
