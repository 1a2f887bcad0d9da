#include "text.hpp"

#include <cstdint>
#include <optional>

namespace tavrel::launch {
namespace {

// Decodes one UTF-8 sequence at pos; none when it is invalid (overlong forms,
// surrogates and values above U+10FFFF included). Advances pos on success.
std::optional<char32_t> decode_one(std::string_view s, std::size_t& pos) {
    auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(s[i]); };
    std::uint8_t b0 = byte(pos);
    if (b0 < 0x80) {
        ++pos;
        return b0;
    }
    std::size_t len = 0;
    char32_t cp = 0;
    char32_t min = 0;
    if ((b0 & 0xE0) == 0xC0) {
        len = 2, cp = b0 & 0x1F, min = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        len = 3, cp = b0 & 0x0F, min = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        len = 4, cp = b0 & 0x07, min = 0x10000;
    } else {
        return std::nullopt;
    }
    if (pos + len > s.size())
        return std::nullopt;
    for (std::size_t i = 1; i < len; ++i) {
        std::uint8_t b = byte(pos + i);
        if ((b & 0xC0) != 0x80)
            return std::nullopt;
        cp = (cp << 6) | (b & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return std::nullopt;
    pos += len;
    return cp;
}

bool is_unicode_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
           c == 0x205F || c == 0x3000;
}

} // namespace

bool is_valid_utf8(std::string_view bytes) {
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        if (!decode_one(bytes, pos))
            return false;
    }
    return true;
}

std::string replace_invalid_utf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        std::size_t start = pos;
        if (decode_one(bytes, pos)) {
            out.append(bytes.substr(start, pos - start));
        } else {
            out.append("\xEF\xBF\xBD");
            pos = start + 1;
        }
    }
    return out;
}

std::string_view trim_unicode_whitespace(std::string_view text) {
    // Forward: skip leading spaces.
    std::size_t begin = 0;
    while (begin < text.size()) {
        std::size_t pos = begin;
        auto cp = decode_one(text, pos);
        if (!cp || !is_unicode_space(*cp))
            break;
        begin = pos;
    }
    // Backward: walk whole characters from the start, remembering where the
    // last non-space one ended.
    std::size_t end = begin;
    std::size_t pos = begin;
    while (pos < text.size()) {
        std::size_t start = pos;
        auto cp = decode_one(text, pos);
        if (!cp) {
            pos = start + 1;
            end = pos;
        } else if (!is_unicode_space(*cp)) {
            end = pos;
        }
    }
    return text.substr(begin, end - begin);
}

} // namespace tavrel::launch
