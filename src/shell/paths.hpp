// The per-user data folder and the resource folder.
#pragma once

#include <filesystem>
#include <string_view>

namespace tavrel::shell {

// $XDG_DATA_HOME (when absolute) or $HOME/.local/share, joined with the
// identifier. XDG and HOME are the environment's values (may be null).
std::filesystem::path user_data_dir(std::string_view identifier, const char* xdg_data_home,
                                    const char* home);
// The same from this process's environment.
std::filesystem::path user_data_dir(std::string_view identifier);

// The folder that holds the program file.
std::filesystem::path program_dir();

} // namespace tavrel::shell
