#include "http_url.hpp"

#include "src/shell/context.hpp"

#include <gtest/gtest.h>

namespace tavrel::services {
namespace {

// The HTTP commands' scope as the program grants it.
shell::Grant http_grant() {
    shell::UrlScope scope{{"https://*", "http://*", "https://*:*", "http://*:*"}, {}};
    shell::Grant grant;
    grant.entries.push_back({"http", "fetch", {"main"}, scope});
    return grant;
}

TEST(HttpScope, AdmitsHttpAndHttpsAndRefusesOtherSchemes) {
    const auto grant = http_grant();
    struct Case {
        const char* url;
        bool admitted;
    };
    const Case cases[] = {
        {"https://example.com/v1/models", true},
        {"http://example.com/", true},
        {"https://gateway.tail1234.ts.net:8443/v1/chat/completions", true},
        {"http://127.0.0.1:18789/v1/models", true},
        {"HTTPS://Example.COM/Path", true},
        {"ftp://example.com/file", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"data:text/plain,hi", false},
        {"tavrel://localhost/index.html", false},
        {"ws://example.com/socket", false},
        {"https://", false},
        {"not an address", false},
        {"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        auto checked = check_http_url(c.url);
        bool admitted = checked && grant.allows_url("main", "http", "fetch", *checked);
        EXPECT_EQ(admitted, c.admitted) << checked.error();
        if (!c.admitted) {
            EXPECT_FALSE(checked.error().empty());
        }
    }
}

TEST(HttpScope, RefusalNamesTheSchemeButNeverTheAddress) {
    auto checked = check_http_url("ftp://user:secret@example.com/");
    ASSERT_FALSE(checked);
    EXPECT_NE(checked.error().find("ftp"), std::string::npos);
    EXPECT_EQ(checked.error().find("secret"), std::string::npos);
}

} // namespace
} // namespace tavrel::services
