#include "navigation.hpp"

#include "bridge.hpp"

namespace tavrel::shell {

Navigation navigation_for(std::string_view uri, const std::vector<std::string>& schemes) {
    if (uri.starts_with(std::string(bridge::page_origin) + "/"))
        return Navigation::page;
    if (uri == "about:blank" || uri == "about:srcdoc")
        return Navigation::frame;
    // Frames of the page may show the program's own schemes; they never get
    // the bridge, which is injected for the page's origin only.
    for (const auto& scheme : schemes)
        if (uri.starts_with(scheme + "://localhost/"))
            return Navigation::frame;
    return Navigation::refused;
}

} // namespace tavrel::shell
