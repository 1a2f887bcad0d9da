/*
 * Builds the plain records the shell starts from, mixing literals with the values of
 * build_settings. create_app_context joins them: it runs the builders for the configuration,
 * package details and page grant, adds the icon and takes over the caller's page files. The
 * builders keep no state and do not depend on each other's order, but app_config and page_grant
 * share the window label "main", so a rename has to touch both.
 */
#include "config/app_context.hpp"

#include "config/build_settings.hpp"

namespace tavrel::config {

shell::AppConfig app_config() {
    shell::AppConfig config;
    config.product_name = "Tavrel";
    config.version = std::string(build_settings::version);
    config.identifier = "com.tavrel.desktop";

    shell::WindowConfig main;
    main.label = "main";
    main.url = "index.html";
    main.title = "Tavrel";
    main.width = 1360;
    main.height = 880;
    main.min_width = 960;
    main.min_height = 660;
    config.windows.push_back(main);

    config.csp = std::nullopt; // the page is served without a policy
    // nlohmann reads a braced list of string-led pairs as an object; json::array keeps the one
    // feed address an array.
    config.plugins = {
        {"updater",
         {{"endpoints", nlohmann::json::array({std::string(build_settings::update_feed_url)})},
          {"pubkey", std::string(build_settings::update_pubkey)},
          {"windows", {{"installMode", "passive"}}}}},
    };
    config.launch = {std::string(build_settings::release_base),
                     std::string(build_settings::download_prefix),
                     std::string(build_settings::manifest_public_key)};
    return config;
}

shell::PackageInfo package_info() {
    return {"Tavrel", std::string(build_settings::version), "", "Tavrel Tavrel desktop console",
            "tavrel"};
}

shell::Grant page_grant() {
    shell::Grant grant;
    // Adds one entry for each command, all for the label "main" and each with its own copy of
    // scope: the five "http" commands below become five entries with equal scopes.
    auto add = [&](const char* module, std::initializer_list<const char*> commands,
                   std::optional<shell::UrlScope> scope = std::nullopt) {
        for (const char* command : commands)
            grant.entries.push_back({module, command, {"main"}, scope});
    };
    add("app", {"version", "name", "identifier"});
    add("window", {"start_dragging"});
    add("process", {"restart"}); // exit stays refused
    add("updater", {"check", "download", "install", "download_and_install"});
    add("secrets", {"get", "set", "delete"});
    add("http", {"fetch", "fetch_cancel", "fetch_cancel_body", "fetch_read_body", "fetch_send"},
        shell::UrlScope{{"https://*", "http://*", "https://*:*", "http://*:*"}, {}});
    return grant;
}

shell::AppContext create_app_context(shell::PageAssets assets) {
    shell::AppContext context;
    context.config = app_config();
    context.assets = std::move(assets);
    context.package = package_info();
    context.icon = window_icon();
    context.grant = page_grant();
    return context;
}

} // namespace tavrel::config
