#include "window_state.hpp"

namespace tavrel::shell::window_state {

std::string document_start_script(bool software_paint) {
    return std::string("(() => {\n  if (window.top !== window) return;\n"
                       "  window.__TAVREL_WINDOW__ = { active: null, softwarePaint: ") +
           (software_paint ? "true" : "false") + " };\n})();\n";
}

std::string active_script(bool active) {
    return std::string("(() => {\n  const state = window.__TAVREL_WINDOW__;\n"
                       "  if (!state) return;\n  state.active = ") +
           (active ? "true" : "false") +
           ";\n  window.dispatchEvent(new Event(\"tavrel-window\"));\n})();\n";
}

} // namespace tavrel::shell::window_state
