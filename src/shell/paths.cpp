/*
 * Picks the per-user data folder from the environment, the account's home or the temporary folder,
 * and finds the program's own folder; it creates neither.
 */
#include "paths.hpp"

#include "os/process.hpp"

#include <cstdlib>

namespace tavrel::shell {

namespace fs = std::filesystem;

fs::path user_data_dir(std::string_view identifier, const char* xdg_data_home, const char* home) {
    // Relative values are invalid by the XDG rules and are ignored.
    if (xdg_data_home && *xdg_data_home && fs::path(xdg_data_home).is_absolute())
        return fs::path(xdg_data_home) / identifier;
    fs::path base;
    // An empty HOME counts as unset. With HOME "/home/u" and identifier "x" the result is
    // "/home/u/.local/share/x".
    if (home && *home) {
        base = home;
    } else if (fs::path account = os::account_home(); !account.empty()) {
        base = account;
    } else {
        base = fs::temp_directory_path();
    }
    return base / ".local" / "share" / identifier;
}

fs::path user_data_dir(std::string_view identifier) {
    return user_data_dir(identifier, std::getenv("XDG_DATA_HOME"), std::getenv("HOME"));
}

fs::path program_dir() {
    auto exe = os::program_path();
    if (!exe) {
        std::error_code ec;
        // The overload with an error code gives an empty path on failure instead of throwing.
        return fs::current_path(ec);
    }
    return exe->parent_path();
}

} // namespace tavrel::shell
