// The shell's services for the page: HTTP fetch, protected storage for
// secrets and the self-updater, as plug-ins of the window shell.
#pragma once

#include "src/shell/app.hpp"

#include <optional>
#include <string>
#include <vector>

namespace tavrel::services {

// Test programs only: requests whose address begins with `from` go to `to`
// followed by the rest, so that fixed service addresses of the page (GitHub's
// API) reach stand-in servers.
struct AddressRewrite {
    std::string from;
    std::string to;
};

// "plugin:http|fetch", "fetch_send", "fetch_read_body", "fetch_cancel",
// "fetch_cancel_body": the page's fetch over libcurl, admitted for http and
// https addresses that the grant's scope allows; cookies kept in one file in
// the per-user data folder.
shell::Plugin http_plugin(std::vector<AddressRewrite> rewrites = {});

// "plugin:secrets|get", "set", "delete": secrets in the Secret Service.
shell::Plugin secrets_plugin();

// Where test programs point the updater instead of the compiled settings.
struct UpdaterOverride {
    std::string endpoint;
    std::string pubkey;
};

// "plugin:updater|check", "download", "install", "download_and_install":
// the signed self-update from the feed in the "updater" plug-in settings.
shell::Plugin updater_plugin(std::optional<UpdaterOverride> override_settings = std::nullopt);

} // namespace tavrel::services
