#include "window_fit.hpp"

#include <algorithm>

namespace tavrel::shell {

namespace {

struct Span {
    int start, size;
    std::optional<int> min;
};

Span fit(int wanted, std::optional<int> min, int monitor, int work_start, int work) {
    const std::optional<int> floor = min ? std::optional<int>(std::min(*min, monitor)) : min;
    const int size = std::max(std::min(wanted, work), floor.value_or(0));
    // Centred; a window taller or wider than the work area starts at its edge,
    // so that the title bar stays clear of a top panel.
    return {work_start + std::max(0, (work - size) / 2), size, floor};
}

} // namespace

WindowPlacement fit_window(const WindowConfig& config, ScreenRect monitor, ScreenRect work_area) {
    // A monitor that reports no work area (or a nonsense one) counts as free.
    if (work_area.width <= 0 || work_area.height <= 0)
        work_area = monitor;
    const Span across =
        fit(config.width, config.min_width, monitor.width, work_area.x, work_area.width);
    const Span down =
        fit(config.height, config.min_height, monitor.height, work_area.y, work_area.height);
    return {{across.start, down.start, across.size, down.size}, across.min, down.min};
}

} // namespace tavrel::shell
