/*
 * Starts libcurl once, builds transfer handles with a shared set of options, and runs a blocking
 * GET that streams its result through the caller's hooks. blocking_get takes its handle from
 * open_transfer, which runs the global init first, then adds redirects, the stall limit and the
 * write callback. While curl_easy_perform runs, get_write receives the body on the calling thread
 * and reports the head before the first chunk. A GetState on blocking_get's stack links that
 * callback to the hooks and records a stop the caller asked for.
 */
#include "net/curl.hpp"

#include <mutex>

namespace tavrel::net {

// Threads that arrive together wait here until the first one's init has returned, so none of them
// goes on to make a handle too early.
void ensure_curl_initialised() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// A null and an empty detail count the same: both fall back to curl's generic text. A send error
// with the detail "Broken pipe" gives "connection reset: Broken pipe", while a code without a case
// of its own returns the text with no prefix.
std::string curl_failure_text(CURLcode code, const char* detail) {
    std::string info =
        detail && *detail ? std::string(detail) : std::string(curl_easy_strerror(code));
    switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
        return "dns lookup failed: " + info;
    // curl's detail names the host here, and a host name holding "dns" or
    // "name" would sort a refusal or a time-out as a lookup failure.
    case CURLE_COULDNT_CONNECT:
        return "connection refused: " + std::string(curl_easy_strerror(code));
    case CURLE_OPERATION_TIMEDOUT:
        return "request timed out: " + std::string(curl_easy_strerror(code));
    // curl's own TLS texts name host names and connections, which would sort
    // them as lookup or connection failures: these texts stay fixed.
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_CRL_BADFILE:
        return "tls error: the server's certificate was not accepted";
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
    case CURLE_SSL_ENGINE_INITFAILED:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_SHUTDOWN_FAILED:
    case CURLE_USE_SSL_FAILED:
        return "tls error: the secure handshake failed";
    case CURLE_PARTIAL_FILE:
        return "response body cut short: " + info;
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
        return "connection reset: " + info;
    case CURLE_GOT_NOTHING:
        return "empty reply from server";
    case CURLE_TOO_MANY_REDIRECTS:
        return "too many redirects";
    case CURLE_UNSUPPORTED_PROTOCOL:
        return "only http and https addresses are allowed";
    case CURLE_URL_MALFORMAT:
        return "malformed address: " + info;
    default:
        return info;
    }
}

CurlEasy open_transfer(const std::string& url, char (&error)[CURL_ERROR_SIZE],
                       const TransferSetup& setup) {
    ensure_curl_initialised();
    CurlEasy handle(curl_easy_init());
    if (!handle)
        return handle;
    CURL* h = handle.get();
    // curl copies string options, so url and setup may go away after this call; the error buffer
    // is kept by address.
    curl_easy_setopt(h, CURLOPT_URL, url.c_str());
    // http and https only, for the first request and every redirect.
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, error);
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, setup.connect_timeout_ms);
    // Left unset, curl puts no limit on the whole transfer; the connect limit above still applies.
    if (setup.timeout_ms > 0)
        curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, setup.timeout_ms);
    if (!setup.user_agent.empty())
        curl_easy_setopt(h, CURLOPT_USERAGENT, setup.user_agent.c_str());
    return handle;
}

namespace {

// Reached by curl as a raw pointer, so it and the hooks must stay alive until curl_easy_perform
// has returned.
struct GetState {
    const DownloadHooks* hooks;
    CURL* handle;
    bool head_sent = false;
    bool stopped = false;
};

void send_head(GetState& state) {
    if (state.head_sent)
        return;
    // Set before the hook runs, so on_head is called at most once per transfer, however many
    // chunks follow.
    state.head_sent = true;
    long status = 0;
    curl_easy_getinfo(state.handle, CURLINFO_RESPONSE_CODE, &status);
    // curl also reports -1 when the response announces no length.
    curl_off_t length = -1;
    curl_easy_getinfo(state.handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    if (state.hooks->on_head)
        state.hooks->on_head(status, static_cast<std::int64_t>(length));
}

size_t get_write(char* data, size_t size, size_t count, void* user) {
    auto& state = *static_cast<GetState*>(user);
    send_head(state);
    std::string_view chunk(data, size * count);
    // Any return other than the chunk's size makes curl abort with CURLE_WRITE_ERROR; the flag
    // tells this stop from a real write error. Without an on_chunk hook the body is read and
    // dropped.
    if (state.hooks->on_chunk && !state.hooks->on_chunk(chunk)) {
        state.stopped = true;
        return 0;
    }
    return chunk.size();
}

} // namespace

Result<void> blocking_get(const std::string& url, const DownloadOptions& options,
                          const DownloadHooks& hooks) {
    // Zeroed, so that a failure for which curl writes no detail still gets the generic text.
    char error[CURL_ERROR_SIZE] = {};
    CurlEasy handle = open_transfer(
        url, error, {options.connect_timeout_ms, options.total_timeout_ms, options.user_agent});
    if (!handle)
        return fail("could not create an HTTP transfer");
    GetState state{&hooks, handle.get()};
    CURL* h = handle.get();
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(h, CURLOPT_MAXREDIRS, 10L);
    if (options.low_speed_seconds > 0) {
        curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, options.low_speed_seconds);
    }
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, get_write);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &state);
    CURLcode code = curl_easy_perform(h);
    // A stop counts as success, so the caller has to remember that it returned false from
    // on_chunk.
    if (code == CURLE_WRITE_ERROR && state.stopped)
        return {}; // the caller stopped on purpose and knows why
    // When the transfer fails before any body arrives, such as on a refused connection, on_head is
    // not called.
    if (code != CURLE_OK)
        return fail(curl_failure_text(code, error));
    // get_write does not run for an empty body, so a 204 reports its status here; after a body
    // this does nothing.
    send_head(state); // a response without a body
    return {};
}

} // namespace tavrel::net
