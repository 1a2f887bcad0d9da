// Serves the embedded page files under the page's own scheme.
#pragma once

#include "app.hpp"
#include "context.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace tavrel::shell {

// Decompresses Brotli bytes; nothing when they are damaged.
std::optional<std::string> brotli_decompress(std::string_view compressed);

// Content type by file extension ("text/javascript; charset=utf-8", ...).
std::string content_type_for(std::string_view path);

// The response for one request of the page scheme. PATH is the request's
// path ("/" means "/index.html"); HOST must be "localhost".
UriResponse serve_page_file(const AppContext& context, std::string_view host,
                            std::string_view path);

} // namespace tavrel::shell
