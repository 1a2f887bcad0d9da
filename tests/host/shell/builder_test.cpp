#include "config/app_context.hpp"
#include "src/shell/app.hpp"
#include "src/shell/paths.hpp"
#include "src/shell/process.hpp"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using namespace tavrel;

shell::Plugin named(std::string name) {
    shell::Plugin plugin;
    plugin.name = std::move(name);
    plugin.invoke = [](shell::Invocation&) { return false; };
    return plugin;
}

TEST(Builder, ReservedAndDuplicatePluginNamesAreProgrammingErrors) {
    for (const char* reserved : {"app", "window", "event", "path"}) {
        shell::Builder builder;
        EXPECT_THROW(builder.plugin(named(reserved)), std::logic_error) << reserved;
    }
    shell::Builder builder;
    builder.plugin(shell::process_plugin());
    EXPECT_THROW(builder.plugin(shell::process_plugin()), std::logic_error);
    EXPECT_THROW(builder.plugin(named("")), std::logic_error);
    EXPECT_THROW(builder.plugin(named("a|b")), std::logic_error);
    EXPECT_NO_THROW(builder.plugin(named("http")));
}

TEST(Builder, OneSharedStatePerType) {
    struct Counter {
        int n = 0;
    };
    shell::Builder builder;
    builder.manage(std::make_shared<Counter>());
    EXPECT_THROW(builder.manage(std::make_shared<Counter>()), std::logic_error);
    EXPECT_NO_THROW(builder.manage(std::make_shared<int>(1)));
}

TEST(Builder, SchemesAreUniqueAndNotTheShellsOwn) {
    auto handler = [](shell::App&, shell::UriRequest, shell::UriResponder) {};
    shell::Builder builder;
    builder.register_asynchronous_uri_scheme_protocol("tvlaunch", handler);
    EXPECT_THROW(builder.register_asynchronous_uri_scheme_protocol("tvlaunch", handler),
                 std::logic_error);
    EXPECT_THROW(builder.register_asynchronous_uri_scheme_protocol("tavrel", handler),
                 std::logic_error);
    EXPECT_THROW(builder.register_asynchronous_uri_scheme_protocol("https", handler),
                 std::logic_error);
    EXPECT_THROW(builder.register_asynchronous_uri_scheme_protocol("Bad Name", handler),
                 std::logic_error);
}

TEST(Builder, BuildRefusesAContextWithoutTheMainWindow) {
    auto context = config::create_app_context(config::page_assets());
    context.config.windows.clear();
    shell::Builder builder;
    auto result = builder.build(std::move(context));
    EXPECT_FALSE(result);
    EXPECT_EQ(result.error(), "the configuration has no window \"main\"");
}

TEST(Config, RecordValues) {
    auto context = config::create_app_context(config::page_assets());
    EXPECT_EQ(context.config.product_name, "Tavrel");
    EXPECT_EQ(context.config.version, "0.4.6");
    EXPECT_EQ(context.config.identifier, "com.tavrel.desktop");
    ASSERT_EQ(context.config.windows.size(), 1u);
    const auto& main = context.config.windows[0];
    EXPECT_EQ(main.label, "main");
    EXPECT_EQ(main.title, "Tavrel");
    EXPECT_EQ(main.width, 1360);
    EXPECT_EQ(main.height, 880);
    EXPECT_EQ(main.min_width, 960);
    EXPECT_EQ(main.min_height, 660);
    EXPECT_TRUE(main.resizable);
    EXPECT_FALSE(context.config.csp);
    EXPECT_EQ(context.config.plugins["updater"]["windows"]["installMode"], "passive");
    EXPECT_EQ(context.config.plugins["updater"]["endpoints"].size(), 1u);
    EXPECT_TRUE(context.config.launch.release_base.ends_with("/releases/download/launch-stable/"));
    EXPECT_EQ(
        context.config.launch.release_base.substr(0, context.config.launch.download_prefix.size()),
        context.config.launch.download_prefix);
    EXPECT_EQ(context.package.description, "Tavrel Tavrel desktop console");
}

TEST(Paths, DataFolderFollowsXdgThenHome) {
    EXPECT_EQ(shell::user_data_dir("com.tavrel.desktop", "/x/data", "/home/u"),
              "/x/data/com.tavrel.desktop");
    EXPECT_EQ(shell::user_data_dir("com.tavrel.desktop", "", "/home/u"),
              "/home/u/.local/share/com.tavrel.desktop");
    EXPECT_EQ(shell::user_data_dir("com.tavrel.desktop", "relative", "/home/u"),
              "/home/u/.local/share/com.tavrel.desktop");
    EXPECT_EQ(shell::user_data_dir("com.tavrel.desktop", nullptr, "/home/u"),
              "/home/u/.local/share/com.tavrel.desktop");
}

} // namespace
