#include "minisign.hpp"

#include <sodium.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace tavrel::services {

namespace {

bool sodium_ready() {
    static const bool ready = sodium_init() >= 0;
    return ready;
}

std::vector<std::string_view> split_lines(std::string_view text) {
    std::vector<std::string_view> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        lines.push_back(line);
        start = end + 1;
    }
    while (!lines.empty() && lines.back().empty())
        lines.pop_back();
    return lines;
}

constexpr std::string_view kUntrusted = "untrusted comment:";
constexpr std::string_view kTrusted = "trusted comment: ";

} // namespace

std::optional<std::string> decode_base64(std::string_view text) {
    // Written out rather than taken from the crypto library, whose decoder
    // takes bytes 0x80 to 0xFF for symbols.
    auto value = [](char c) -> int {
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
    };
    std::string symbols;
    symbols.reserve(text.size());
    std::size_t pad = 0;
    for (char c : text) {
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n')
            continue;
        if (c == '=') {
            ++pad;
            continue;
        }
        // Nothing but padding after the first "=", and only the alphabet.
        if (pad > 0 || value(c) < 0)
            return std::nullopt;
        symbols.push_back(c);
    }
    if ((symbols.size() + pad) % 4 != 0 || pad > 2 || symbols.size() % 4 == 1)
        return std::nullopt;
    if (pad > 0 && symbols.size() % 4 + pad != 4)
        return std::nullopt;
    std::string out;
    out.reserve(symbols.size() / 4 * 3 + 2);
    std::uint32_t acc = 0;
    int bits = 0;
    for (char c : symbols) {
        acc = (acc << 6) | static_cast<std::uint32_t>(value(c));
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(static_cast<char>((acc >> bits) & 0xFF));
            acc &= (1u << bits) - 1;
        }
    }
    if (bits > 0 && acc != 0) // the last symbol's unused bits must be zero
        return std::nullopt;
    return out;
}

Result<MinisignKey> parse_minisign_public_key(std::string_view configured) {
    auto file = decode_base64(configured);
    if (!file)
        return fail("the update key is not valid base64");
    auto lines = split_lines(*file);
    if (lines.size() != 2 || lines[0].rfind(kUntrusted, 0) != 0)
        return fail("the update key is not a minisign public key");
    auto raw = decode_base64(lines[1]);
    if (!raw || raw->size() != 42 || raw->compare(0, 2, "Ed") != 0)
        return fail("the update key is not a minisign Ed25519 public key");
    MinisignKey key;
    std::memcpy(key.key_id.data(), raw->data() + 2, 8);
    std::memcpy(key.public_key.data(), raw->data() + 10, 32);
    return key;
}

Result<std::string> verify_minisign(const MinisignKey& key, std::string_view signature,
                                    std::string_view data) {
    if (!sodium_ready())
        return fail("the crypto library could not start");
    auto file = decode_base64(signature);
    if (!file)
        return fail("the package signature is not valid base64");
    auto lines = split_lines(*file);
    if (lines.size() != 4 || lines[0].rfind(kUntrusted, 0) != 0 || lines[2].rfind(kTrusted, 0) != 0)
        return fail("the package signature is not a minisign signature");
    auto sig = decode_base64(lines[1]);
    if (!sig || sig->size() != 74)
        return fail("the package signature is not a minisign signature");
    const std::string_view algorithm(sig->data(), 2);
    const bool prehashed = algorithm == "ED";
    if (!prehashed && algorithm != "Ed")
        return fail("the package signature uses an unknown algorithm");
    if (std::memcmp(sig->data() + 2, key.key_id.data(), 8) != 0)
        return fail("the package was signed with another key (key id mismatch)");
    const auto* signature_bytes = reinterpret_cast<const unsigned char*>(sig->data() + 10);

    int verified;
    if (prehashed) {
        unsigned char digest[crypto_generichash_BYTES_MAX];
        crypto_generichash(digest, sizeof digest,
                           reinterpret_cast<const unsigned char*>(data.data()), data.size(),
                           nullptr, 0);
        verified = crypto_sign_verify_detached(signature_bytes, digest, sizeof digest,
                                               key.public_key.data());
    } else {
        verified = crypto_sign_verify_detached(signature_bytes,
                                               reinterpret_cast<const unsigned char*>(data.data()),
                                               data.size(), key.public_key.data());
    }
    if (verified != 0)
        return fail("the package signature does not match the package");

    auto global = decode_base64(lines[3]);
    if (!global || global->size() != crypto_sign_BYTES)
        return fail("the signature's trusted comment has no valid global signature");
    std::string signed_comment(sig->data() + 10, 64);
    signed_comment.append(lines[2].substr(kTrusted.size()));
    if (crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(global->data()),
                                    reinterpret_cast<const unsigned char*>(signed_comment.data()),
                                    signed_comment.size(), key.public_key.data()) != 0)
        return fail("the signature's trusted comment was altered");
    return std::string(lines[2].substr(kTrusted.size()));
}

} // namespace tavrel::services
