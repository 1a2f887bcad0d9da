/*
 * Decodes minisign public keys and checks package signatures with libsodium. Key and signature
 * both arrive as base64 of a whole text file, so each is decoded twice: first into lines, then the
 * base64 line inside. The parsed MinisignKey is what verify_minisign works with. Verification goes
 * from the file's shape to the key id, the signature over the package and last the signature over
 * the trusted comment, and the first check that fails ends it with its own message.
 */
#include "minisign.hpp"

#include "common/base64.hpp"

#include <sodium.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace tavrel::services {

namespace {

bool sodium_ready() {
    // sodium_init answers 1 when the library was already started, so only a negative result is a
    // failure. The static makes the call once, even with several threads arriving together.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

// The views point into text, so the string behind it must outlive them. Trailing empty lines are
// dropped because the callers compare the line count exactly, while an empty line in the middle
// still counts.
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
    std::string symbols;
    symbols.reserve(text.size());
    for (char c : text) {
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n')
            symbols.push_back(c);
    }
    auto bytes = tavrel::decode_base64(symbols);
    if (!bytes)
        return std::nullopt;
    return std::string(bytes->begin(), bytes->end());
}

Result<MinisignKey> parse_minisign_public_key(std::string_view configured) {
    auto file = decode_base64(configured);
    if (!file)
        return fail("the update key is not valid base64");
    auto lines = split_lines(*file);
    // rfind with position 0 can match only at the start, so this is a prefix test.
    if (lines.size() != 2 || lines[0].rfind(kUntrusted, 0) != 0)
        return fail("the update key is not a minisign public key");
    auto raw = decode_base64(lines[1]);
    // 42 bytes are 2 for "Ed", 8 for the key id and 32 for the key, which gives the offsets 2 and
    // 10 below.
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
    // 74 bytes are 2 for the algorithm, 8 for the key id and 64 for the signature, which therefore
    // starts at offset 10.
    if (!sig || sig->size() != 74)
        return fail("the package signature is not a minisign signature");
    const std::string_view algorithm(sig->data(), 2);
    const bool prehashed = algorithm == "ED";
    if (!prehashed && algorithm != "Ed")
        return fail("the package signature uses an unknown algorithm");
    // A matching id proves nothing by itself; it gives a package signed with another key a clearer
    // message than a failed signature would.
    if (std::memcmp(sig->data() + 2, key.key_id.data(), 8) != 0)
        return fail("the package was signed with another key (key id mismatch)");
    const auto* signature_bytes = reinterpret_cast<const unsigned char*>(sig->data() + 10);

    int verified;
    if (prehashed) {
        // The whole 64-byte digest is what was signed, so its length must stay the maximum and the
        // hash must stay unkeyed.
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
    // The global signature covers the 64 raw signature bytes followed directly by the comment
    // without its "trusted comment: " prefix. This ties the comment to this one signature, so it
    // cannot be moved to another package.
    std::string signed_comment(sig->data() + 10, 64);
    signed_comment.append(lines[2].substr(kTrusted.size()));
    if (crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(global->data()),
                                    reinterpret_cast<const unsigned char*>(signed_comment.data()),
                                    signed_comment.size(), key.public_key.data()) != 0)
        return fail("the signature's trusted comment was altered");
    return std::string(lines[2].substr(kTrusted.size()));
}

} // namespace tavrel::services
