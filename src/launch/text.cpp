/*
 * Repairs and trims UTF-8 by stepping through it with decode_utf8, which moves pos past a
 * character when it succeeds. After a failure both functions set pos to one byte past the start,
 * so they always advance and finish on any input.
 */
#include "text.hpp"

namespace tavrel::launch {
namespace {

// Zero-width space U+200B and the byte-order mark U+FEFF are not in this set, so trimming keeps
// them.
bool is_unicode_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
           c == 0x205F || c == 0x3000;
}

} // namespace

std::string replace_invalid_utf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        std::size_t start = pos;
        if (decode_utf8(bytes, pos)) {
            out.append(bytes.substr(start, pos - start));
        } else {
            // One mark per undecodable byte: a cut-off E2 82 becomes two. Each grows from one byte
            // to three, so out can outgrow its reserve.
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
        auto cp = decode_utf8(text, pos);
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
        auto cp = decode_utf8(text, pos);
        if (!cp) {
            pos = start + 1;
            // An undecodable byte counts as text and is kept.
            end = pos;
        } else if (!is_unicode_space(*cp)) {
            end = pos;
        }
    }
    // The result is a view into the caller's text and must not outlive it. For " a b " begin is 1
    // and end 4, giving "a b"; all-space input gives an empty view.
    return text.substr(begin, end - begin);
}

} // namespace tavrel::launch
