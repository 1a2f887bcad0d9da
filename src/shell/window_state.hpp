// What the page learns about its window from the host: whether it is painted
// without GPU compositing, where every frame of an animation is a repaint and
// the page draws its endless animations at a low frame rate. (Whether the
// window is active the page learns from its own focus events: WebKitGTK sends
// them as the window gains and loses the focus.)
#pragma once

#include <string>

namespace tavrel::shell::window_state {

// Defines window.__TAVREL_WINDOW__ in the page's top frame, before its scripts.
std::string document_start_script(bool software_paint);

} // namespace tavrel::shell::window_state
