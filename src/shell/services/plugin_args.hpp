// Reading page-command arguments in the services' glue.
#pragma once

#include "src/shell/app.hpp"

#include <cstdint>
#include <optional>
#include <string>

namespace tavrel::services {

inline std::optional<std::string> text_arg(const shell::Json& args, const char* name) {
    auto it = args.find(name);
    if (it == args.end() || !it->is_string())
        return std::nullopt;
    return it->get<std::string>();
}

inline std::optional<std::uint64_t> id_arg(const shell::Json& args, const char* name) {
    auto it = args.find(name);
    if (it == args.end() || !it->is_number_integer() || it->get<std::int64_t>() < 0)
        return std::nullopt;
    return it->get<std::uint64_t>();
}

// Base64 texts for bytes that cross the bridge.
std::string encode_base64(std::string_view bytes);

} // namespace tavrel::services
