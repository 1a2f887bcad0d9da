// The HTTP service's own address check, beside the grant's URL scope.
#pragma once

#include <optional>
#include <string>

namespace tavrel::services {

struct CheckedUrl {
    std::optional<std::string> url; // as the URL parser writes it back
    std::string error;
};

// Only http and https addresses with a host pass; any other scheme is refused
// here whatever a grant says.
CheckedUrl check_http_url(const std::string& url);

} // namespace tavrel::services
