// The program's one libcurl set-up: a small RAII layer, the global init, the
// options every transfer handle starts with, and the error texts the page's
// HTTP service and the self-updater report. The launch-bundle check opens its
// handles here too.
#pragma once

#include "result.hpp"

#include <curl/curl.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tavrel::net {

using HeaderList = std::vector<std::pair<std::string, std::string>>;

struct CurlEasyDeleter {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
using CurlEasy = std::unique_ptr<CURL, CurlEasyDeleter>;

struct CurlSlistDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using CurlSlist = std::unique_ptr<curl_slist, CurlSlistDeleter>;

struct CurlShareDeleter {
    void operator()(CURLSH* share) const { curl_share_cleanup(share); }
};
using CurlShare = std::unique_ptr<CURLSH, CurlShareDeleter>;

// curl_global_init once per process, before the first handle.
void ensure_curl_initialised();

// A failure text that tells name resolution, refused connections, time-outs
// and TLS failures apart by the words "dns", "refused", "timed out" and
// "tls"/"certificate". Readers sort failures by those words, so each text
// carries only the words of its own kind.
std::string curl_failure_text(CURLcode code, const char* detail);

// What differs between transfers among the options every one of them sets.
struct TransferSetup {
    long connect_timeout_ms = 30'000;
    long timeout_ms = 0;      // whole transfer; 0: none
    std::string user_agent{}; // empty: none sent
};
// A new transfer handle for `url`, after the global init, with what every
// transfer of the program takes: http and https only, no signals (transfers
// run off the main thread), curl's failure detail written to `error` (which
// must outlive the handle), and the time-outs and user agent of `setup`.
// Empty when curl could not make one.
CurlEasy open_transfer(const std::string& url, char (&error)[CURL_ERROR_SIZE],
                       const TransferSetup& setup);

// One blocking GET, for the updater: the final status, the announced length
// (-1 when none) and the body in chunks as they arrive. on_chunk returns false
// to stop the transfer. Redirects are followed.
struct DownloadHooks {
    std::function<void(long status, std::int64_t content_length)> on_head;
    std::function<bool(std::string_view chunk)> on_chunk;
};
struct DownloadOptions {
    long connect_timeout_ms = 30'000;
    long total_timeout_ms = 0;   // 0: none
    long low_speed_seconds = 60; // give up when under 1 byte/s for this long
    std::string user_agent;
};
// An HTTP error status is not a failure here: the caller sees it in on_head.
Result<void> blocking_get(const std::string& url, const DownloadOptions& options,
                          const DownloadHooks& hooks);

} // namespace tavrel::net
