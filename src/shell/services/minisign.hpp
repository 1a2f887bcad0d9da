// minisign public keys and signatures, checked with libsodium.
#pragma once

#include "result.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tavrel::services {

struct MinisignKey {
    std::array<unsigned char, 8> key_id{};
    std::array<unsigned char, 32> public_key{};
};

// The key as configured: base64 of the two-line public-key file (an untrusted
// comment, then the base64 line of "Ed", the key id and the key).
Result<MinisignKey> parse_minisign_public_key(std::string_view configured);

// Checks `data` against a signature given as base64 of a .minisig file: the
// key id must be the key's, the signature (legacy over the data, or prehashed
// over its BLAKE2b-512) must verify, and so must the global signature over
// the signature and the trusted comment. Answers the verified trusted
// comment, or why the signature does not hold.
Result<std::string> verify_minisign(const MinisignKey& key, std::string_view signature,
                                    std::string_view data);

// The program's base64 decoder (common/base64.hpp) after every space, tab
// and line break is taken out, as key and signature files are wrapped.
std::optional<std::string> decode_base64(std::string_view text);

} // namespace tavrel::services
