/*
 * Tests the parsing of minisign keys and the verification of signatures, with keys made by
 * libsodium and with files written by the minisign tool itself. The usual path is a TestKey whose
 * configured() text is parsed into a MinisignKey, then testing::sign for a signature, then
 * verify_minisign over the bytes as received. The table of signatures checks a part of each error
 * text, so a row fails when a signature is refused for the wrong reason. The base64 decoder has
 * its own test, since the update key goes through it too.
 */
#include "minisign.hpp"
#include "test_signing.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace tavrel::services {
namespace {

using testing::SignOptions;
using testing::TestKey;

// A failed parse is recorded here with its error text, and a default MinisignKey lets the test run
// on, so later failures may only follow from this one.
MinisignKey parsed(const TestKey& key) {
    auto result = parse_minisign_public_key(key.configured());
    EXPECT_TRUE(result) << result.error();
    return result.value_or(MinisignKey{});
}

// One row of the table. signature gets the key under test, a second key and the signed bytes; what
// it returns is then verified with the first key against data_seen.
struct SignatureCase {
    const char* name;
    std::function<std::string(const TestKey& key, const TestKey& other, std::string_view data)>
        signature;
    std::string data_seen; // empty: the data signed
    const char* error;     // nullptr: accepted; else a part of the refusal
};

TEST(MinisignVerifier, TableOfSignatures) {
    const TestKey key = TestKey::make();
    const TestKey other = TestKey::make();
    // The length is given because the literal holds a NUL: 15 bytes of words, 3 control bytes and
    // 6 for " bytes" make 24. Without it the string would end after 15 bytes.
    const std::string data("the new program\x00\x01\x02 bytes", 24);
    // The two rows signed by the other key differ in the id they carry. With its own id the file
    // is refused for the id; with claimed = &k the id matches, and only the signature check can
    // refuse it.
    const std::vector<SignatureCase> cases = {
        {"prehashed", [](auto& k, auto&, auto d) { return testing::sign(k, d); }, "", nullptr},
        {"legacy",
         [](auto& k, auto&, auto d) {
             // Legacy signs the data itself under the tag "Ed"; prehashed signs a 64-byte hash of
             // it under "ED".
             return testing::sign(k, d, SignOptions{.prehashed = false});
         },
         "", nullptr},
        {"tampered file", [](auto& k, auto&, auto d) { return testing::sign(k, d); },
         "the new programX", "does not match"},
        {"tampered file, legacy",
         [](auto& k, auto&, auto d) {
             return testing::sign(k, d, SignOptions{.prehashed = false});
         },
         "the new programX", "does not match"},
        {"tampered trusted comment",
         [](auto& k, auto&, auto d) {
             // The second signature covers the first one and the comment as signed, so changing
             // only the shown text leaves the file's own signature valid.
             return testing::sign(k, d, SignOptions{.shown_comment = "timestamp:1\tfile:evil"});
         },
         "", "trusted comment"},
        {"wrong key id", [](auto&, auto& o, auto d) { return testing::sign(o, d); }, "", "key id"},
        {"right key id, other key",
         [](auto& k, auto& o, auto d) { return testing::sign(o, d, SignOptions{.claimed = &k}); },
         "", "does not match"},
        {"bad base64", [](auto&, auto&, auto) { return std::string("not base64 at all!"); }, "",
         "base64"},
        {"not a signature file", [](auto&, auto&, auto) { return testing::b64("just one line\n"); },
         "", "not a minisign signature"},
        {"unknown algorithm",
         [](auto& k, auto&, auto d) {
             // Takes a good file and changes one byte of its second line. That line decodes to 2
             // tag, 8 id and 64 signature bytes; "ED" becomes "XD" and the rest stays as signed.
             auto file = *decode_base64(testing::sign(k, d));
             auto line = file.find('\n') + 1;
             auto raw = *decode_base64(file.substr(line, file.find('\n', line) - line));
             raw[0] = 'X';
             file.replace(line, file.find('\n', line) - line, testing::b64(raw));
             return testing::b64(file);
         },
         "", "unknown algorithm"},
    };
    const MinisignKey public_key = parsed(key);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string seen = c.data_seen.empty() ? data : c.data_seen;
        auto verified = verify_minisign(public_key, c.signature(key, other, data), seen);
        if (!c.error) {
            EXPECT_TRUE(verified) << verified.error();
        } else {
            // ASSERT, because error() below has a meaning only for a refusal. It ends the whole
            // test, so later rows do not run.
            ASSERT_FALSE(verified);
            EXPECT_NE(verified.error().find(c.error), std::string::npos) << verified.error();
        }
    }
}

TEST(MinisignVerifier, RefusesMalformedKeys) {
    const TestKey key = TestKey::make();
    // one_line holds a full key of 2 + 8 + 32 = 42 bytes but no comment line before it. short_key
    // has both lines but ends after 10 bytes, and other_algorithm has all 42 under the tag "Xx".
    const std::string one_line =
        testing::b64(testing::b64("Ed" + key.raw(key.id) + key.raw(key.pk)) + "\n");
    const std::string short_key =
        testing::b64("untrusted comment: x\n" + testing::b64("Ed" + key.raw(key.id)) + "\n");
    const std::string other_algorithm = testing::b64(
        "untrusted comment: x\n" + testing::b64("Xx" + key.raw(key.id) + key.raw(key.pk)) + "\n");
    for (const auto& bad :
         {std::string("%%%"), std::string(), one_line, short_key, other_algorithm}) {
        auto result = parse_minisign_public_key(bad);
        EXPECT_FALSE(result);
        EXPECT_FALSE(result.error().empty());
    }
}

TEST(Base64, OnlyTheStandardAlphabetWithItsPadding) {
    const std::pair<std::string, std::string> good[] = {
        {"", ""},
        {"QQ==", "A"},
        {"QUI=", "AB"},
        {"QUJD", "ABC"},
        {"+/+/", "\xFB\xFF\xBF"},
        {" QUJD\r\nQUJD \n", "ABCABC"}, // line breaks and white space between groups
    };
    for (const auto& [text, want] : good) {
        auto decoded = decode_base64(text);
        ASSERT_TRUE(decoded) << text;
        EXPECT_EQ(*decoded, want) << text;
    }
    // Q is 16 and R is 17, so "QQ==" leaves four zero bits after the byte 'A' and "QR==" leaves
    // 0001. The row with a NUL needs its length of 8, or it would shrink to "QUJD", which is
    // valid.
    const std::string bad[] = {
        "QUJD\x80UJD", // a byte above 0x7F taken for a symbol gave six bytes
        "QUJD\xFFUJD", "QUJD\xC3\xA9UJD", std::string("QUJD\0UJD", 8),
        "QUJD-_JD", // the URL-safe alphabet is another one
        "QUJD.UJD",
        "QUI",   // no padding
        "QQ=",   // short padding
        "QUI==", // too much padding
        "QQ==QQ==",
        "QR==", // unused bits not zero
        "QUJDR",
    };
    for (const auto& text : bad)
        EXPECT_FALSE(decode_base64(text)) << text;
    // The update key goes through the same decoder.
    EXPECT_FALSE(parse_minisign_public_key("QUJD\x80UJD"));
}

// The minisign tool's own files, both algorithms.
std::string read_file(const std::filesystem::path& path) {
    // Binary mode keeps the bytes as they are on disk. A file that cannot be opened gives an empty
    // string, not an error.
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(MinisignVerifier, AcceptsTheToolsOwnFiles) {
    namespace fs = std::filesystem;
    fs::path dir = fs::temp_directory_path() / ("tavrel-minisign-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const fs::path pub = dir / "key.pub", sec = dir / "key.sec", file = dir / "package";
    // The temporary stream closes at the end of this statement, so the bytes are written out
    // before the tool reads them.
    std::ofstream(file, std::ios::binary) << "package bytes\n";
    const std::string tool = TAVREL_MINISIGN;
    auto run = [](const std::string& command) { return std::system(command.c_str()); };
    // -W makes a secret key without a password; otherwise the tool would ask for one.
    ASSERT_EQ(run(tool + " -G -W -f -p " + pub.string() + " -s " + sec.string() + " >/dev/null"),
              0);
    auto key = parse_minisign_public_key(testing::b64(read_file(pub)));
    ASSERT_TRUE(key) << key.error();
    for (const char* legacy : {"", " -l"}) {
        SCOPED_TRACE(*legacy ? "legacy" : "prehashed");
        // The signature lands beside the file as package.minisig, so the legacy round replaces the
        // one from the prehashed round.
        ASSERT_EQ(run(tool + legacy + " -S -s " + sec.string() + " -m " + file.string() +
                      " -t 'tavrel test' >/dev/null"),
                  0);
        const std::string signature = testing::b64(read_file(file.string() + ".minisig"));
        auto verified = verify_minisign(*key, signature, "package bytes\n");
        EXPECT_TRUE(verified) << verified.error();
        EXPECT_EQ(*verified, "tavrel test");
        EXPECT_FALSE(verify_minisign(*key, signature, "package bytes?\n"));
    }
    fs::remove_all(dir);
}

} // namespace
} // namespace tavrel::services
