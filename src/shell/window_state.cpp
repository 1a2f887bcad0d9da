/*
 * Builds a script whose early return skips subframes and whose frozen object later page scripts
 * cannot alter or extend.
 */
#include "window_state.hpp"

namespace tavrel::shell::window_state {

std::string document_start_script(bool software_paint) {
    return std::string("(() => {\n  if (window.top !== window) return;\n"
                       "  window.__TAVREL_WINDOW__ = Object.freeze({ softwarePaint: ") +
           (software_paint ? "true" : "false") + " });\n})();\n";
}

} // namespace tavrel::shell::window_state
