// Where the first window opens: its configured size, shrunk to the monitor's
// work area where that is smaller, and centred there. Platform-neutral, so
// that every backend places it alike.
#pragma once

#include "context.hpp"

#include <optional>

namespace tavrel::shell {

struct ScreenRect {
    int x = 0, y = 0, width = 0, height = 0;
};

struct WindowPlacement {
    ScreenRect frame;
    // The minimum size to enforce: the configured one, or the monitor's size
    // where the monitor is smaller (else the window could never fit it).
    std::optional<int> min_width, min_height;
};

// `monitor` is the whole monitor, `work_area` the part that panels and docks
// leave free; both in the same logical pixels as the configured sizes. The
// window never gets smaller than the configured minimum unless the monitor
// itself is smaller, and its top-left corner stays inside the work area.
WindowPlacement fit_window(const WindowConfig& config, ScreenRect monitor, ScreenRect work_area);

} // namespace tavrel::shell
