#include "config/app_context.hpp"
#include "src/shell/window_fit.hpp"

#include <gtest/gtest.h>

namespace {

using tavrel::shell::fit_window;
using tavrel::shell::ScreenRect;

struct Case {
    const char* name;
    ScreenRect monitor, work;
    ScreenRect frame;
    int min_width, min_height;
};

class WindowFit : public testing::TestWithParam<Case> {};

// The program's own window: 1360 × 880, at least 960 × 660.
TEST_P(WindowFit, TakesTheConfiguredSizeWithinTheWorkArea) {
    const Case& c = GetParam();
    const auto placement =
        fit_window(tavrel::config::app_config().windows.at(0), c.monitor, c.work);
    const ScreenRect& f = placement.frame;
    EXPECT_EQ(f.x, c.frame.x);
    EXPECT_EQ(f.y, c.frame.y);
    EXPECT_EQ(f.width, c.frame.width);
    EXPECT_EQ(f.height, c.frame.height);
    EXPECT_EQ(placement.min_width, c.min_width);
    EXPECT_EQ(placement.min_height, c.min_height);
}

INSTANTIATE_TEST_SUITE_P(
    Screens, WindowFit,
    testing::Values(
        Case{"roomy", {0, 0, 1600, 1000}, {0, 0, 1600, 1000}, {120, 60, 1360, 880}, 960, 660},
        Case{"laptop_with_top_panel",
             {0, 0, 1366, 768},
             {0, 32, 1366, 736},
             {3, 32, 1360, 736},
             960,
             660},
        Case{"small", {0, 0, 1280, 720}, {0, 0, 1280, 720}, {0, 0, 1280, 720}, 960, 660},
        // The work area is below the minimum but the screen is not: the
        // minimum holds, and the window starts below the panel.
        Case{"panel_leaves_less_than_the_minimum",
             {0, 0, 1024, 680},
             {0, 40, 1024, 640},
             {0, 40, 1024, 660},
             960,
             660},
        Case{"screen_below_the_minimum",
             {0, 0, 800, 600},
             {0, 0, 800, 600},
             {0, 0, 800, 600},
             800,
             600},
        Case{"second_monitor",
             {1920, 0, 2560, 1440},
             {1920, 0, 2560, 1400},
             {2520, 260, 1360, 880},
             960,
             660},
        Case{
            "no_work_area_reported", {0, 0, 1280, 720}, {0, 0, 0, 0}, {0, 0, 1280, 720}, 960, 660}),
    [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

} // namespace

namespace {

// The window icon: the 32 × 32 rendering of the application icon, as straight
// RGBA: a transparent corner outside the rounded face, an opaque face.
TEST(WindowIcon, IsTheApplicationIconAt32Pixels) {
    const auto context = tavrel::config::create_app_context({});
    ASSERT_TRUE(context.icon.has_value());
    const auto& icon = *context.icon;
    ASSERT_EQ(icon.width, 32);
    ASSERT_EQ(icon.height, 32);
    ASSERT_EQ(icon.rgba.size(), 32u * 32u * 4u);
    auto pixel = [&](int x, int y) { return &icon.rgba[(y * 32 + x) * 4]; };
    EXPECT_EQ(pixel(0, 0)[3], 0);
    const std::uint8_t* face = pixel(4, 16);
    EXPECT_EQ(face[3], 255);
    EXPECT_GT(face[2], face[0]); // indigo: more blue than red, more red than green
    EXPECT_GT(face[0], face[1]);
}

} // namespace
