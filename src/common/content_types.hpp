// The program's one table of content types by file extension, for the page
// server and the launch scheme. Each serves its own set of them: the page
// what the page build writes, the launch scheme the fixed set that launch
// bundles are made with.
#pragma once

#include <optional>
#include <string_view>

namespace tavrel {

enum class ServedBy { page, launch, both };

struct ContentType {
    std::string_view extension; // without its "."
    std::string_view type;
    ServedBy served_by;
};

inline constexpr ContentType kContentTypes[] = {
    {"html", "text/html; charset=utf-8", ServedBy::both},
    {"js", "text/javascript; charset=utf-8", ServedBy::both},
    {"mjs", "text/javascript; charset=utf-8", ServedBy::both},
    {"css", "text/css; charset=utf-8", ServedBy::both},
    {"json", "application/json", ServedBy::both},
    {"svg", "image/svg+xml", ServedBy::page},
    {"png", "image/png", ServedBy::both},
    {"jpg", "image/jpeg", ServedBy::both},
    {"jpeg", "image/jpeg", ServedBy::both},
    {"webp", "image/webp", ServedBy::page},
    {"ico", "image/x-icon", ServedBy::page},
    {"glb", "model/gltf-binary", ServedBy::launch},
    {"woff2", "font/woff2", ServedBy::both},
    {"woff", "font/woff", ServedBy::page},
    {"ttf", "font/ttf", ServedBy::page},
    {"wasm", "application/wasm", ServedBy::both},
    {"txt", "text/plain; charset=utf-8", ServedBy::page},
    {"map", "application/json", ServedBy::page},
};

inline constexpr std::string_view kOctetStream = "application/octet-stream";

// The type of an extension (compared exactly) among those `server` serves.
constexpr std::optional<std::string_view> content_type_of(std::string_view extension,
                                                          ServedBy server) {
    for (const auto& entry : kContentTypes) {
        if (entry.extension == extension &&
            (entry.served_by == ServedBy::both || entry.served_by == server))
            return entry.type;
    }
    return std::nullopt;
}

} // namespace tavrel
