// Small text helpers for the launch code: UTF-8 checks and Unicode trimming.
#pragma once

#include <string>
#include <string_view>

namespace tavrel::launch {

bool is_valid_utf8(std::string_view bytes);
// Every invalid sequence becomes U+FFFD.
std::string replace_invalid_utf8(std::string_view bytes);
// Trims Unicode white space (not only ASCII) at both ends of UTF-8 text.
std::string_view trim_unicode_whitespace(std::string_view text);

} // namespace tavrel::launch
