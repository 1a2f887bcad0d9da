#include "config/app_context.hpp"
#include "src/shell/bridge.hpp"

#include <gtest/gtest.h>

#include <variant>

namespace {

using namespace tavrel;

const shell::Grant& grant() {
    static const shell::Grant g = config::page_grant();
    return g;
}

const std::string key = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";

tavrel::Result<shell::bridge::Route> route(std::string command, std::string with_key = key) {
    return shell::bridge::route(grant(), "main", key,
                                {std::move(command), shell::Json::object(), std::move(with_key)});
}

struct Case {
    const char* command;
    bool admitted;
};

class GrantTable : public testing::TestWithParam<Case> {};

TEST_P(GrantTable, AdmitsOnlyGrantedShellCommands) {
    auto result = route(GetParam().command);
    EXPECT_EQ(result.ok(), GetParam().admitted) << result.error();
}

INSTANTIATE_TEST_SUITE_P(
    Commands, GrantTable,
    testing::Values(Case{"plugin:process|restart", true}, Case{"plugin:process|exit", false},
                    Case{"plugin:app|version", true}, Case{"plugin:app|name", true},
                    Case{"plugin:app|identifier", true}, Case{"plugin:window|start_dragging", true},
                    Case{"plugin:window|close", false}, Case{"plugin:updater|check", true},
                    Case{"plugin:updater|download_and_install", true},
                    Case{"plugin:http|fetch", true}, Case{"plugin:http|fetch_read_body", true},
                    Case{"plugin:secrets|get", true}, Case{"plugin:secrets|list", false},
                    Case{"plugin:shell|open", false}, Case{"plugin:nothing|here", false},
                    Case{"plugin:|version", false}, Case{"plugin:app|", false},
                    Case{"plugin:app", false},
                    // Program commands are the handler's to know or not.
                    Case{"launch_status", true}, Case{"no_such_command", true}));

TEST(Grant, ProgramCommandsKeepTheirWholeName) {
    auto result = route("launch_check");
    ASSERT_TRUE(result) << result.error();
    EXPECT_FALSE(result->plugin);
    EXPECT_EQ(result->name, "launch_check");
}

TEST(Grant, RefusesAWrongOrMissingKey) {
    for (std::string wrong : {std::string(), key.substr(1), key.substr(0, 63) + "0", key + "0"}) {
        auto result = route("plugin:app|version", wrong);
        ASSERT_FALSE(result) << wrong;
        EXPECT_EQ(result.error(), "invalid invoke key");
    }
}

TEST(Grant, IsOnlyForTheMainWindow) {
    EXPECT_TRUE(grant().allows("main", "process", "restart"));
    EXPECT_FALSE(grant().allows("other", "process", "restart"));
}

TEST(Grant, HttpScopeAdmitsHttpAndHttpsWithOrWithoutPort) {
    for (const char* url :
         {"https://example.com/", "http://example.com/a?b", "https://127.0.0.1:8443/x",
          "http://localhost:18789/v1/chat/completions", "HTTPS://Example.com/",
          "HTTP://user:pass@Example.com:8080/"})
        EXPECT_TRUE(grant().allows_url("main", "http", "fetch", url)) << url;
    for (const char* url :
         {"file:///etc/passwd", "tvlaunch://localhost/index.html", "ftp://example.com/",
          "javascript:alert(1)", "data:text/plain,https://x", "httpx://example.com/",
          "http:/example.com/", "https:example.com", " https://example.com/",
          "file://https://example.com/", "Javascript://https://x"})
        EXPECT_FALSE(grant().allows_url("main", "http", "fetch", url)) << url;
    EXPECT_FALSE(grant().allows_url("main", "http", "not_granted", "https://example.com/"));
}

TEST(Grant, GlobMatching) {
    EXPECT_TRUE(shell::glob_match("https://*", "https://a"));
    EXPECT_TRUE(shell::glob_match("*", ""));
    EXPECT_TRUE(shell::glob_match("a*b*c", "aXbYc"));
    EXPECT_FALSE(shell::glob_match("a*b*c", "aXbY"));
    EXPECT_FALSE(shell::glob_match("https://*", "http://a"));
}

TEST(Bridge, MessagesAreObjectsWithACommandAndObjectArguments) {
    using shell::bridge::parse_message;
    EXPECT_TRUE(parse_message(R"({"command":"x","key":"k"})"));
    auto parsed = parse_message(R"({"command":"x","args":{"a":1},"key":"k"})");
    ASSERT_TRUE(parsed) << parsed.error();
    EXPECT_EQ(parsed->args["a"], 1);
    for (std::string bad :
         {std::string(), std::string("[]"), std::string("{"), std::string(R"({"command":1})"),
          std::string(R"({"command":"x","args":[1]})"),
          std::string(R"({"command":"launch_status"})") + std::string("\0junk", 5),
          std::string(R"({"command":"launch_status"})") + std::string(1, '\0'),
          std::string(R"({"command":"launch_status"} [])")})
        EXPECT_FALSE(parse_message(bad)) << bad;
    EXPECT_TRUE(parse_message(" \n{\"command\":\"launch_status\"}\t\r\n"));
}

TEST(Bridge, InvokeKeysAreRandomHex) {
    auto a = shell::bridge::make_invoke_key();
    auto b = shell::bridge::make_invoke_key();
    EXPECT_EQ(a.size(), 64u);
    EXPECT_NE(a, b);
    EXPECT_EQ(a.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_NE(shell::bridge::bridge_script(a).find(a), std::string::npos);
}

TEST(Bridge, ChannelScriptsAreAsciiJson) {
    auto script = shell::bridge::channel_script(3, {{"text", "下载\u2028"}});
    EXPECT_EQ(script.find("\u2028"), std::string::npos);
    EXPECT_NE(script.find("deliver(3, {\"text\":\"\\u4e0b"), std::string::npos);
}

} // namespace
