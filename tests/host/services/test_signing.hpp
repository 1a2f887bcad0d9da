// Minisign keys and signatures made in the test with libsodium, in the file
// formats the minisign tool writes.
#pragma once

#include <sodium.h>

#include <array>
#include <string>
#include <string_view>

namespace tavrel::services::testing {

inline std::string b64(std::string_view bytes) {
    std::string out(sodium_base64_encoded_len(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()),
                      bytes.size(), sodium_base64_VARIANT_ORIGINAL);
    out.pop_back();
    return out;
}

struct TestKey {
    std::array<unsigned char, 8> id{};
    std::array<unsigned char, 32> pk{};
    std::array<unsigned char, 64> sk{};

    static TestKey make() {
        if (sodium_init() < 0)
            std::abort();
        TestKey key;
        crypto_sign_keypair(key.pk.data(), key.sk.data());
        randombytes_buf(key.id.data(), key.id.size());
        return key;
    }
    std::string raw(const auto& bytes) const {
        return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    }
    // Base64 of the two-line public-key file, as the configuration holds it.
    std::string configured() const {
        std::string file =
            "untrusted comment: minisign public key test\n" + b64("Ed" + raw(id) + raw(pk)) + "\n";
        return b64(file);
    }
    std::string sign_bytes(std::string_view message) const {
        unsigned char sig[crypto_sign_BYTES];
        crypto_sign_detached(sig, nullptr, reinterpret_cast<const unsigned char*>(message.data()),
                             message.size(), sk.data());
        return std::string(reinterpret_cast<const char*>(sig), sizeof sig);
    }
};

struct SignOptions {
    bool prehashed = true;
    std::string trusted_comment = "tavrel 0.4.7"; // the version the tests' feeds offer
    // Tampering after signing, for the refusal cases.
    std::string shown_comment{};      // when set, replaces the signed trusted comment
    const TestKey* claimed = nullptr; // when set, its key id is written instead
};

// Base64 of the .minisig file for `data`.
inline std::string sign(const TestKey& key, std::string_view data, const SignOptions& o = {}) {
    std::string message(data);
    if (o.prehashed) {
        unsigned char digest[crypto_generichash_BYTES_MAX];
        crypto_generichash(digest, sizeof digest,
                           reinterpret_cast<const unsigned char*>(data.data()), data.size(),
                           nullptr, 0);
        message.assign(reinterpret_cast<const char*>(digest), sizeof digest);
    }
    std::string sig = key.sign_bytes(message);
    std::string global = key.sign_bytes(sig + o.trusted_comment);
    const TestKey& named = o.claimed ? *o.claimed : key;
    std::string file =
        "untrusted comment: signature from minisign secret key\n" +
        b64(std::string(o.prehashed ? "ED" : "Ed") + named.raw(named.id) + sig) +
        "\ntrusted comment: " + (o.shown_comment.empty() ? o.trusted_comment : o.shown_comment) +
        "\n" + b64(global) + "\n";
    return b64(file);
}

} // namespace tavrel::services::testing
