// What the page learns about its window: whether it is painted without GPU
// compositing (set once, at document start) and whether it is active (sent on
// every change). WebKitGTK tells the page neither; the page keeps its endless
// animations still while the window is inactive, and draws them at a low
// frame rate where every frame is a repaint.
#pragma once

#include <string>

namespace tavrel::shell::window_state {

// Defines window.__TAVREL_WINDOW__ in the page's top frame, before its scripts.
std::string document_start_script(bool software_paint);

// Sets the state's "active" member and tells the page with a "tavrel-window" event.
std::string active_script(bool active);

} // namespace tavrel::shell::window_state
