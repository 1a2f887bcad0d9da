// Which addresses the window's web view may show, and how.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tavrel::shell {

enum class Navigation {
    page,    // the page's own document: loads, and sees the stored keys as they are now
    frame,   // loads in the page's frames; the window itself goes back to the page
    refused, // never loads
};

// For an address the web view is about to load or has committed to.
// Schemes are the program's own (e.g. "tvlaunch"), served for "localhost".
Navigation navigation_for(std::string_view uri, const std::vector<std::string>& schemes);

} // namespace tavrel::shell
