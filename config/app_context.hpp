// The program's configuration record and the context the shell is built from.
#pragma once

#include "src/shell/context.hpp"

namespace tavrel::config {

shell::AppConfig app_config();
shell::PackageInfo package_info();
// Only the commands the shell implements; plug-in commands not listed here
// are refused before they reach a service.
shell::Grant page_grant();
// The page's build output, embedded at build time.
shell::PageAssets page_assets();
// The application icon at 32 × 32, embedded at build time.
shell::WindowIcon window_icon();

// Builds the whole context from the constants and the given page files.
shell::AppContext create_app_context(shell::PageAssets assets);

} // namespace tavrel::config
