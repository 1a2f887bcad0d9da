// What the window does with each address it is asked to show.
#include "src/shell/navigation.hpp"

#include <gtest/gtest.h>

namespace {

using tavrel::shell::Navigation;
using tavrel::shell::navigation_for;

struct Case {
    const char* uri;
    Navigation want;
};

const std::vector<std::string> schemes = {"tvlaunch"};

class NavigationTable : public testing::TestWithParam<Case> {};

TEST_P(NavigationTable, DecidesByTheWholeAddress) {
    EXPECT_EQ(navigation_for(GetParam().uri, schemes), GetParam().want) << GetParam().uri;
}

INSTANTIATE_TEST_SUITE_P(
    Addresses, NavigationTable,
    testing::Values(
        // The page's own scheme, for localhost only.
        Case{"tavrel://localhost/", Navigation::page},
        Case{"tavrel://localhost/index.html", Navigation::page},
        Case{"tavrel://localhost/index.html?view=week#today", Navigation::page},
        Case{"tavrel://localhost", Navigation::refused},
        Case{"tavrel://localhost.example.com/", Navigation::refused},
        Case{"tavrel://other/index.html", Navigation::refused},
        Case{"tavrel:index.html", Navigation::refused},
        // The program's own schemes: frames of the page only.
        Case{"tvlaunch://localhost/index.html", Navigation::frame},
        Case{"tvlaunch://localhost/", Navigation::frame},
        Case{"tvlaunch://localhost", Navigation::refused},
        Case{"tvlaunch://other/index.html", Navigation::refused},
        Case{"tvlaunchx://localhost/index.html", Navigation::refused},
        Case{"other://localhost/index.html", Navigation::refused},
        // Empty frames.
        Case{"about:blank", Navigation::frame}, Case{"about:srcdoc", Navigation::frame},
        Case{"about:blank#top", Navigation::refused}, Case{"about:config", Navigation::refused},
        // The web and the disk never load.
        Case{"https://example.com/", Navigation::refused},
        Case{"http://localhost/", Navigation::refused},
        Case{"http://tavrel://localhost/", Navigation::refused},
        Case{"file:///etc/passwd", Navigation::refused},
        Case{"data:text/html,<p>hi</p>", Navigation::refused},
        Case{"javascript:alert(1)", Navigation::refused},
        Case{"blob:tavrel://localhost/0d4c", Navigation::refused},
        // Odd cases.
        Case{"", Navigation::refused}, Case{" tavrel://localhost/", Navigation::refused},
        Case{"TAVREL://localhost/", Navigation::refused}));

TEST(Navigation, WithoutSchemesOfItsOwnTheProgramsSchemesAreRefused) {
    EXPECT_EQ(navigation_for("tvlaunch://localhost/index.html", {}), Navigation::refused);
    EXPECT_EQ(navigation_for("tavrel://localhost/", {}), Navigation::page);
}

} // namespace
