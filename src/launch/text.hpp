// Small text helpers for the launch code: UTF-8 repair and Unicode trimming
// (the UTF-8 check itself is common/utf8.hpp).
#pragma once

#include "common/utf8.hpp"

#include <string>
#include <string_view>

namespace tavrel::launch {

// Every invalid sequence becomes U+FFFD.
std::string replace_invalid_utf8(std::string_view bytes);
// Trims Unicode white space (not only ASCII) at both ends of UTF-8 text.
std::string_view trim_unicode_whitespace(std::string_view text);

} // namespace tavrel::launch
