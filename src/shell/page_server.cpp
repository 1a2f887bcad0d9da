/*
 * Answers page requests from assets held in memory as Brotli streams. A request is checked for its
 * host, its path is turned into an asset key, and the stored bytes are unpacked before the headers
 * are built around them. HTML pages also get the configured security policy, widened by the
 * digests of their scripts. Failures become short plain-text responses, so a caller has a response
 * to send either way.
 */
#include "page_server.hpp"

#include "common/content_types.hpp"

#include <brotli/decode.h>

#include <array>
#include <utility>

namespace tavrel::shell {

std::optional<std::string> brotli_decompress(std::string_view compressed) {
    using Decoder = std::unique_ptr<BrotliDecoderState, decltype(&BrotliDecoderDestroyInstance)>;
    // The unique_ptr destroys the decoder on each return path, including the early ones for
    // damaged input.
    Decoder decoder(BrotliDecoderCreateInstance(nullptr, nullptr, nullptr),
                    &BrotliDecoderDestroyInstance);
    if (!decoder)
        return std::nullopt;
    std::string out;
    std::array<uint8_t, 64 * 1024> buffer;
    auto next_in = reinterpret_cast<const uint8_t*>(compressed.data());
    std::size_t available_in = compressed.size();
    for (;;) {
        uint8_t* next_out = buffer.data();
        std::size_t available_out = buffer.size();
        auto result = BrotliDecoderDecompressStream(decoder.get(), &available_in, &next_in,
                                                    &available_out, &next_out, nullptr);
        // Output is taken before the result is looked at, because the call that reports success
        // can also deliver the last bytes. With 1000 bytes of the 65536-byte buffer filled,
        // available_out is 64536 and 1000 bytes are appended.
        out.append(reinterpret_cast<const char*>(buffer.data()), buffer.size() - available_out);
        if (result == BROTLI_DECODER_RESULT_SUCCESS)
            return out;
        if (result == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT)
            continue;
        return std::nullopt; // error, or input ended early
    }
}

std::string content_type_for(std::string_view path) {
    // By the name's ending, so a bare ".js" counts as well.
    for (const auto& [extension, type, served_by] : kContentTypes) {
        // The size test keeps the index of the dot in range. For "/app.js" and "js" the index is 7
        // - 2 - 1 = 4, which is the dot.
        if (served_by != ServedBy::launch && path.size() > extension.size() &&
            path.ends_with(extension) && path[path.size() - extension.size() - 1] == '.')
            return std::string(type);
    }
    return std::string(kOctetStream);
}

namespace {
UriResponse plain(int status, std::string body) {
    return {status,
            {{"Content-Type", "text/plain; charset=utf-8"}, {"Access-Control-Allow-Origin", "*"}},
            std::move(body)};
}

// Adds the script digests to the policy's script sources.
std::string policy_with_digests(std::string policy, const std::vector<std::string>& digests) {
    std::string sources;
    for (const auto& digest : digests)
        sources += " " + digest;
    auto at = policy.find("script-src");
    if (at == std::string::npos) {
        if (!policy.empty() && !policy.ends_with(';'))
            policy += ';';
        // A new script-src replaces the default-src fallback for scripts, so 'self' has to be
        // named here for the page's own script files to keep loading.
        return policy + " script-src 'self'" + sources;
    }
    auto end = policy.find(';', at);
    // Inserts at the end of the directive: with digest D, "script-src 'self'; img-src *" becomes
    // "script-src 'self' D; img-src *".
    policy.insert(end == std::string::npos ? policy.size() : end, sources);
    return policy;
}
} // namespace

UriResponse serve_page_file(const AppContext& context, std::string_view host,
                            std::string_view path) {
    if (host != "localhost")
        return plain(404, "not found");
    std::string key = path.empty() || path == "/" ? std::string("/index.html") : std::string(path);
    auto stored = context.assets.find(key);
    if (!stored)
        return plain(404, "not found");
    auto bytes = brotli_decompress(*stored);
    if (!bytes)
        return plain(500, "damaged page file");

    UriResponse response;
    response.status = 200;
    response.headers = {{"Content-Type", content_type_for(key)},
                        {"Access-Control-Allow-Origin", "*"}};
    if (context.config.csp && key.ends_with(".html")) {
        // A copy, since the page's own digests are appended to the shared ones and the context
        // must stay unchanged.
        std::vector<std::string> digests = context.assets.script_digests;
        if (auto page = context.assets.page_digests.find(key);
            page != context.assets.page_digests.end())
            digests.insert(digests.end(), page->second.begin(), page->second.end());
        response.headers.emplace_back("Content-Security-Policy",
                                      policy_with_digests(*context.config.csp, digests));
    }
    response.body = std::move(*bytes);
    return response;
}

} // namespace tavrel::shell
