/*
 * Parses an address with libcurl's URL API and lets it through only with an http or https scheme
 * and a host; what libcurl allocates sits in unique pointers, so every early return frees it.
 */
#include "http_url.hpp"

#include <curl/curl.h>

#include <memory>
#include <string_view>

namespace tavrel::services {

namespace {
struct UrlDeleter {
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
struct CurlTextDeleter {
    void operator()(char* text) const { curl_free(text); }
};
using CurlText = std::unique_ptr<char, CurlTextDeleter>;

// Null when the part is missing or cannot be read, which callers must test.
CurlText part(CURLU* url, CURLUPart which) {
    char* raw = nullptr;
    if (curl_url_get(url, which, &raw, 0) != CURLUE_OK)
        return nullptr;
    return CurlText(raw);
}
} // namespace

// Error texts never repeat the address: it may carry credentials.
Result<std::string> check_http_url(const std::string& url) {
    std::unique_ptr<CURLU, UrlDeleter> parsed(curl_url());
    // The flag lets schemes libcurl does not support parse too, so they reach the test below and
    // get the error that names the scheme.
    if (!parsed || curl_url_set(parsed.get(), CURLUPART_URL, url.c_str(),
                                CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK)
        return fail("not a valid address");
    auto scheme = part(parsed.get(), CURLUPART_SCHEME);
    if (!scheme)
        return fail("not a valid address");
    // A view into scheme's buffer, valid only while scheme lives.
    std::string_view s(scheme.get());
    if (s != "http" && s != "https")
        return fail("the scheme " + std::string(s) +
                    " is not allowed: only http and https addresses");
    auto host = part(parsed.get(), CURLUPART_HOST);
    if (!host || !*host.get())
        return fail("the address has no host");
    auto normal = part(parsed.get(), CURLUPART_URL);
    if (!normal)
        return fail("not a valid address");
    return std::string(normal.get());
}

} // namespace tavrel::services
