// UTF-8 as Unicode defines it: no overlong forms, no surrogates, nothing
// above U+10FFFF.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace tavrel {

// Decodes the sequence at `pos` and moves `pos` past it; none, with `pos`
// where it was, when the bytes there are not UTF-8.
std::optional<char32_t> decode_utf8(std::string_view text, std::size_t& pos);

bool is_valid_utf8(std::string_view text);

// The bytes of the sequence that `lead` begins (1 to 4), read from the lead
// byte alone.
constexpr std::size_t utf8_sequence_length(unsigned char lead) {
    return lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
}

// How many UTF-16 code units the page, whose strings are UTF-16, counts in
// UTF-8 text: one for each character, two for those above U+FFFF.
std::size_t utf16_length(std::string_view text);

} // namespace tavrel
