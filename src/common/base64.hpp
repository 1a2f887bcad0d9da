// The program's one base64 decoder, for keys, signatures and the page's
// request bodies.
#pragma once

#include "result.hpp"

#include <cstdint>
#include <string_view>
#include <vector>

namespace tavrel {

// Standard base64 (A–Z a–z 0–9 + /) with canonical padding and nothing else:
// no white space, no other alphabet, and the unused bits of the last symbol
// zero. Failures are texts such as "Invalid symbol 10, offset 12.".
Result<std::vector<std::uint8_t>> decode_base64(std::string_view text);

} // namespace tavrel
