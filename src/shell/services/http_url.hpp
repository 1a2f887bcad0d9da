// The HTTP service's own address check, beside the grant's URL scope.
#pragma once

#include "result.hpp"

#include <string>

namespace tavrel::services {

// Only http and https addresses with a host pass; any other scheme is refused
// here whatever a grant says. Answers the address as the URL parser writes it
// back.
Result<std::string> check_http_url(const std::string& url);

} // namespace tavrel::services
