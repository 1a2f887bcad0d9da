/*
 * Pins the exact results and error texts of the readers for a JSON manifest, base64, signatures,
 * public keys and SHA-256. The manifest failures go through one helper that turns any outcome into
 * a text to compare. The key and signature tests encode raw bytes with libsodium and hand the text
 * to the decoders under test, then check the bytes or the message that comes back. Each bad input
 * has one precise message, so a change in wording or in the order of checks shows up here.
 * libsodium is initialised before a key pair is made.
 */
#include "src/common/base64.hpp"
#include "src/launch/formats.hpp"
#include "support.hpp"

#include <gtest/gtest.h>
#include <sodium.h>

using namespace tavrel::launch;
using namespace launch_test;
using tavrel::decode_base64;

namespace {

const std::string kZip =
    R"({"url":"https://h/o/r/releases/download/v1/b.zip","size":10,"sha256":"ab"})";

// A success maps to "(read)", which no failure case expects. A bad input that is accepted
// therefore fails the comparison, and error() is not asked of a result that has none.
std::string manifest_error(const std::string& text) {
    auto result = read_manifest(text);
    return result ? "(read)" : result.error();
}

std::string b64(const std::vector<std::uint8_t>& bytes) {
    // The encoded length counts the terminating NUL. 64 bytes give 88 symbols plus one, so the
    // buffer holds 89 characters and must lose the last before its size matches the text.
    std::string out(sodium_base64_encoded_len(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(out.data(), out.size(), bytes.data(), bytes.size(),
                      sodium_base64_VARIANT_ORIGINAL);
    out.pop_back(); // the terminating NUL
    return out;
}

} // namespace

TEST(Manifest, ReadsObjectAndArrayForms) {
    // The first text has unknown "notes" keys at both levels, which are skipped. The second gives
    // the fields by position: version, protocol, minApp, then url, size and sha256 in an inner
    // array. The third has the keys in another order and white space around the value. All three
    // must yield the same manifest.
    const std::string texts[] = {
        R"({"version":"1.3.0","notes":{"x":[1,2,null]},"protocol":1,"minApp":"0.4.6","zip":{"notes":"n","url":"https://h/o/r/releases/download/v1/b.zip","size":10,"sha256":"ab"}})",
        R"( ["1.3.0",1,"0.4.6",["https://h/o/r/releases/download/v1/b.zip",10,"ab"]] )",
        "\n\t{\"zip\":" + kZip + ",\"minApp\":\"0.4.6\",\"protocol\":1,\"version\":\"1.3.0\"}\r\n",
    };
    for (const auto& text : texts) {
        auto result = read_manifest(text);
        ASSERT_TRUE(result) << result.error();
        const auto& m = result.value();
        EXPECT_EQ(m.version, "1.3.0");
        EXPECT_EQ(m.protocol, 1u);
        EXPECT_EQ(m.min_app, "0.4.6");
        EXPECT_EQ(m.zip.url, "https://h/o/r/releases/download/v1/b.zip");
        EXPECT_EQ(m.zip.size, 10u);
        EXPECT_EQ(m.zip.sha256, "ab");
    }
    // Both numbers are the largest their types hold, 2^32-1 and 2^64-1. Empty texts and an
    // upper-case digest come through unchanged: reading checks the shape of the manifest, not the
    // sense of its values.
    auto big = read_manifest(
        R"({"version":"","protocol":4294967295,"minApp":"","zip":{"url":"","size":18446744073709551615,"sha256":"AB"}})");
    ASSERT_TRUE(big);
    EXPECT_EQ(big.value().protocol, 4294967295u);
    EXPECT_EQ(big.value().zip.size, 18446744073709551615ull);
    EXPECT_EQ(big.value().zip.sha256, "AB");
}

TEST(Manifest, FailureTexts) {
    // The position is part of the contract. In {"version":"1","version":"2"} the second key ends
    // at column 24, so the duplicate is reported before its value is read. 4294967296 still fits
    // 64 bits and is an "invalid value" for u32, while 18446744073709551616 does not, is read as
    // floating point and becomes an "invalid type". In the array form a surplus fifth element
    // counts as trailing characters, at the column where it starts.
    const std::pair<std::string, std::string> cases[] = {
        {"", "EOF while parsing a value at line 1 column 0"},
        {"   ", "EOF while parsing a value at line 1 column 3"},
        {"hello", "expected value at line 1 column 1"},
        {"\xEF\xBB\xBF{}", "expected value at line 1 column 1"},
        {"null", "invalid type: null, expected struct Manifest at line 1 column 4"},
        {"\"x\"", "invalid type: string \"x\", expected struct Manifest at line 1 column 3"},
        {"7", "invalid type: integer `7`, expected struct Manifest at line 1 column 1"},
        {R"({"version":"1.0.0"})", "missing field `protocol` at line 1 column 19"},
        {R"({"version":"1.0.0","minApp":"0.1.0"})", "missing field `protocol` at line 1 column 36"},
        {R"({"version":"1","version":"2"})", "duplicate field `version` at line 1 column 24"},
        {R"({"version":"1","protocol":1.0})",
         "invalid type: floating point `1.0`, expected u32 at line 1 column 29"},
        {R"({"version":"1","protocol":-1})",
         "invalid value: integer `-1`, expected u32 at line 1 column 28"},
        {R"({"version":"1","protocol":4294967296})",
         "invalid value: integer `4294967296`, expected u32 at line 1 column 36"},
        {R"({"version":"1","protocol":"1"})",
         "invalid type: string \"1\", expected u32 at line 1 column 29"},
        {R"({"version":null})", "invalid type: null, expected a string at line 1 column 15"},
        {"{\n  \"version\": 5\n}",
         "invalid type: integer `5`, expected a string at line 2 column 14"},
        {R"({"version":"1","protocol":1,"minApp":"0","zip":null})",
         "invalid type: null, expected struct ZipInfo at line 1 column 51"},
        {R"({"version":"1","protocol":1,"minApp":"0","zip":{"url":"u","size":-5,"sha256":"a"}})",
         "invalid value: integer `-5`, expected u64 at line 1 column 67"},
        {R"({"version":"1","protocol":1,"minApp":"0","zip":{"url":"u","size":18446744073709551616,"sha256":"a"}})",
         "invalid type: floating point `1.8446744073709552e19`, expected u64 at line 1 column 85"},
        {R"({"version":"1","protocol":1,"minApp":"0","zip":{"url":"u","size":1}})",
         "missing field `sha256` at line 1 column 67"},
        {R"({"version":"1","protocol":1,"minApp":"0","zip":{"url":"u","size":1,"sha256":"a"}} x)",
         "trailing characters at line 1 column 83"},
        {R"(["1.0.0",1])",
         "invalid length 2, expected struct Manifest with 4 elements at line 1 column 11"},
        {R"(["1",1,"0",["u",1]])",
         "invalid length 2, expected struct ZipInfo with 3 elements at line 1 column 18"},
        {R"(["1",1,"0",["u",1,"a"],5])", "trailing characters at line 1 column 24"},
        {R"(["1",1,"0",["u",1,"a"],])", "trailing comma at line 1 column 24"},
        {R"({"version":"1",})", "trailing comma at line 1 column 16"},
        {R"({"version" "1"})", "expected `:` at line 1 column 12"},
        {R"({"version":"1" "protocol":1})", "expected `,` or `}` at line 1 column 16"},
        {R"({version:1})", "key must be a string at line 1 column 2"},
        {R"({"version":"1)", "EOF while parsing a string at line 1 column 13"},
        {R"({"version":"\q"})", "invalid escape at line 1 column 14"},
        {"{\"version\":\"a\xFF\"}", "invalid unicode code point at line 1 column 14"},
        // A NUL after the value is no white space: nothing may follow the manifest.
        {std::string(
             R"({"version":"1","protocol":1,"minApp":"0","zip":{"url":"u","size":1,"sha256":"a"}})") +
             std::string("\0x", 2),
         "trailing characters at line 1 column 82"},
    };
    for (const auto& [text, want] : cases)
        EXPECT_EQ(manifest_error(text), want) << text;
}

TEST(Manifest, MissingFieldsAreNamedInDeclarationOrder) {
    // Both protocol and zip are absent, and protocol is named because it is declared first,
    // whatever order the keys came in. Column 32 is the closing brace, where it becomes certain
    // that no more keys follow.
    EXPECT_EQ(manifest_error(R"({"minApp":"0.1.0","version":"1"})"),
              "missing field `protocol` at line 1 column 32");
    EXPECT_EQ(manifest_error(R"({})"), "missing field `version` at line 1 column 2");
}

TEST(Base64, DecoderTexts) {
    // Symbols are reported by decimal code, offsets from 0. In "QR==" the two symbols carry 12
    // bits for one byte, so the low four bits of R (17, 010001) are left over and must be zero;
    // they are 0001, hence the complaint about symbol 82. "QUJDR" leaves a single symbol, 6 bits,
    // which cannot make a byte, so its length is refused.
    const std::pair<std::string, std::string> cases[] = {
        {"QUJD\n", "Invalid symbol 10, offset 4."},
        {"QU JD", "Invalid symbol 32, offset 2."},
        {"QUJD=", "Invalid symbol 61, offset 4."},
        {"Q===", "Invalid symbol 61, offset 1."},
        {"QQ=A", "Invalid symbol 61, offset 2."},
        {"QQ======", "Invalid symbol 61, offset 2."}, // padding beyond its group
        {"QUI=====", "Invalid symbol 61, offset 3."},
        {"QUJDR", "Invalid input length: 5"},
        {"QQ", "Invalid padding"},
        {"QQ=", "Invalid padding"},
        {"QUI==", "Invalid padding"},
        {"QR==", "Invalid last symbol 82, offset 1."},
        {"QUJ=", "Invalid last symbol 74, offset 2."},
    };
    for (const auto& [text, want] : cases) {
        auto result = decode_base64(text);
        ASSERT_FALSE(result) << text;
        EXPECT_EQ(result.error(), want) << text;
    }
    // The empty text is valid and gives no bytes. "+/+/" holds the values 62, 63, 62, 63, which
    // regroup into FB FF BF and show that the standard alphabet is in use, not the URL one.
    const std::pair<std::string, std::string> good[] = {
        {"", ""}, {"QQ==", "A"}, {"QUI=", "AB"}, {"QUJD", "ABC"}, {"+/+/", "\xFB\xFF\xBF"}};
    for (const auto& [text, want] : good) {
        auto result = decode_base64(text);
        ASSERT_TRUE(result) << text;
        const auto& bytes = result.value();
        EXPECT_EQ(std::string(bytes.begin(), bytes.end()), want);
    }
}

TEST(Signature, DecodesTrimmedBase64OfSixtyFourBytes) {
    std::vector<std::uint8_t> sig(64);
    // The cast wraps modulo 256, and since 7 is odd all 64 bytes differ. A decoder that swapped or
    // repeated bytes would be caught.
    for (std::size_t i = 0; i < sig.size(); ++i)
        sig[i] = static_cast<std::uint8_t>(i * 7);
    const std::string text = b64(sig);
    // 64 bytes are 21 groups of three and one byte over: 84 symbols, then two more and "==". The
    // offsets used below rely on this layout.
    ASSERT_EQ(text.size(), 88u);

    // The leading bytes are U+2003, an em space, so trimming has to know Unicode white space and
    // not just the ASCII kind.
    auto ok = decode_signature("\xE2\x80\x83" + text + "\r\n  \n");
    ASSERT_TRUE(ok) << ok.error();
    EXPECT_EQ(ok.value(), sig);

    std::string broken = text;
    // Trimming works on the ends only. A line break inside the text reaches the decoder and is
    // refused, so base64 wrapped over several lines is not accepted.
    broken.insert(40, "\n");
    EXPECT_EQ(decode_signature(broken).error(), "Invalid symbol 10, offset 40.");

    // Non-zero unused bits in the last data character before "==".
    std::string bits = text;
    ASSERT_EQ(bits.substr(86), "==");
    // The last byte is 63 * 7 mod 256 = 185, whose low two bits 01 give the symbol Q (010000).
    // Turning it into B (000001) sets one of the four unused bits, so symbol 66 is reported.
    bits[85] = bits[85] == 'A' ? 'B' : 'A' + 1;
    EXPECT_EQ(decode_signature(bits).error(),
              "Invalid last symbol " + std::to_string(static_cast<int>(bits[85])) + ", offset 85.");

    // Both texts are valid base64, so the decoder has nothing to report and it is the length check
    // for 64 bytes that refuses them.
    for (std::size_t n : {63u, 65u}) {
        EXPECT_EQ(decode_signature(b64(std::vector<std::uint8_t>(n, 1))).error(),
                  "signature error");
    }
    // Invalid UTF-8 becomes U+FFFD, which is no base64 symbol.
    EXPECT_EQ(decode_signature("\xFF" + text).error(), "Invalid symbol 239, offset 0.");
}

TEST(PublicKey, DecodingTexts) {
    unsigned char pk[crypto_sign_PUBLICKEYBYTES], sk[crypto_sign_SECRETKEYBYTES];
    // sodium_init returns 1 when an earlier test has already initialised the library, so only a
    // negative value is a failure.
    ASSERT_EQ(sodium_init() >= 0, true);
    crypto_sign_keypair(pk, sk);
    std::vector<std::uint8_t> key(pk, pk + sizeof pk);
    auto good = decode_public_key(b64(key));
    ASSERT_TRUE(good);
    EXPECT_EQ(good.value(), key);

    // The empty text decodes to zero bytes without error, so it fails on length, just as 31 bytes
    // do. A text that is not base64 keeps the decoder's own message.
    EXPECT_EQ(decode_public_key("").error(), "bad public key");
    EXPECT_EQ(decode_public_key(b64(std::vector<std::uint8_t>(31, 9))).error(), "bad public key");
    EXPECT_EQ(decode_public_key("not base64!").error(), "Invalid symbol 32, offset 3.");
    // y = 2 has no x on the curve.
    std::vector<std::uint8_t> off_curve(32, 0);
    // The key stores y with its lowest byte first, so this makes y = 2. At 32 bytes it passes the
    // length check and is refused only when the point is decompressed.
    off_curve[0] = 2;
    EXPECT_EQ(decode_public_key(b64(off_curve)).error(),
              "signature error: Cannot decompress Edwards point");
}

TEST(Signature, VerifiesTheExactBytes) {
    unsigned char pk[crypto_sign_PUBLICKEYBYTES], sk[crypto_sign_SECRETKEYBYTES];
    ASSERT_EQ(sodium_init() >= 0, true);
    crypto_sign_keypair(pk, sk);
    const std::string message = R"({"version":"1.0.0"})";
    std::vector<std::uint8_t> sig(crypto_sign_BYTES);
    crypto_sign_detached(sig.data(), nullptr,
                         reinterpret_cast<const unsigned char*>(message.data()), message.size(),
                         sk);
    std::vector<std::uint8_t> key(pk, pk + sizeof pk);
    EXPECT_TRUE(verify_signature(sig, key, message));
    // One added line feed breaks the signature. The bytes to verify must be those that were
    // signed, not JSON that was parsed and written again.
    EXPECT_FALSE(verify_signature(sig, key, message + "\n"));
    // The signature is R followed by S, 32 bytes each with the lowest byte first, so byte 63 is
    // the top of S. S is below the group order, about 2^252, so its top bit is clear and the flip
    // lifts it far out of range.
    sig[63] ^= 0x80; // S no longer canonical
    EXPECT_FALSE(verify_signature(sig, key, message));
}

TEST(Sha256, HexOfKnownDigest) {
    auto d = sha256("abc");
    static const char hex[] = "0123456789abcdef";
    std::string text;
    // The high half of a byte goes first: 0xba gives "b", then "a".
    for (auto b : d) {
        text += hex[b >> 4];
        text += hex[b & 15];
    }
    EXPECT_EQ(text, "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}
