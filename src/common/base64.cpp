/*
 * Decodes base64 strictly in two passes: symbols, padding and length are checked first, then the
 * symbols are shifted through a small bit buffer into bytes. The first pass lets the second use
 * base64_value without looking for its -1. Empty text gives an empty result, not a failure.
 */
#include "common/base64.hpp"

#include <string>

namespace tavrel {

namespace {

int base64_value(unsigned char c) {
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}

std::string invalid_symbol(unsigned char byte, std::size_t offset) {
    return "Invalid symbol " + std::to_string(byte) + ", offset " + std::to_string(offset) + ".";
}

} // namespace

Result<std::vector<std::uint8_t>> decode_base64(std::string_view text) {
    std::size_t pad_at = text.find('=');
    std::size_t symbols = pad_at == std::string_view::npos ? text.size() : pad_at;
    for (std::size_t i = 0; i < symbols; ++i) {
        auto c = static_cast<unsigned char>(text[i]);
        if (base64_value(c) < 0)
            return fail(invalid_symbol(c, i));
    }
    std::size_t pad = text.size() - symbols;
    if (pad > 0) {
        // Padding may only end a final group of two or three symbols, with at
        // most two "=", and nothing but padding may follow it.
        if (symbols % 4 < 2 || pad > 2)
            return fail(invalid_symbol('=', pad_at));
        for (std::size_t i = pad_at; i < text.size(); ++i) {
            if (text[i] != '=')
                return fail(invalid_symbol('=', pad_at));
        }
    }
    // One symbol carries six bits, too few for a byte, so a last group of one cannot be decoded.
    if (symbols % 4 == 1)
        return fail("Invalid input length: " + std::to_string(symbols));
    // Padding is required: "TQ" gives 2 + 0 and "TWE==" gives 3 + 2, and both are refused.
    if ((symbols + pad) % 4 != 0)
        return fail("Invalid padding");

    std::vector<std::uint8_t> out;
    out.reserve(symbols * 3 / 4);
    std::uint32_t acc = 0;
    int bits = 0;
    // For "TQ==" the values 19 and 16 make 1232 in 12 bits; 1232 >> 4 is 77, "M", and the four
    // bits kept are zero.
    for (std::size_t i = 0; i < symbols; ++i) {
        acc = (acc << 6) |
              static_cast<std::uint32_t>(base64_value(static_cast<unsigned char>(text[i])));
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(static_cast<std::uint8_t>(acc >> bits));
            // Dropping the bits already written keeps acc small and leaves just the unused ones
            // for the test after the loop.
            acc &= (1u << bits) - 1;
        }
    }
    if (bits > 0 && acc != 0) // unused low bits of the last symbol must be zero
        return fail("Invalid last symbol " +
                    std::to_string(static_cast<unsigned char>(text[symbols - 1])) + ", offset " +
                    std::to_string(symbols - 1) + ".");
    return out;
}

} // namespace tavrel
