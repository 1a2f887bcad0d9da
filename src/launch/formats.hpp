// The launch release's formats: the manifest and its reader, the detached
// signature and the verifying key, and the archive that holds the bundle.
// Everything here works on bytes in memory; only extract_zip writes files.
#pragma once

#include "result.hpp"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace tavrel::launch {

struct ZipInfo {
    std::string url;
    std::uint64_t size = 0;
    std::string sha256;
};

struct Manifest {
    std::string version;
    std::uint32_t protocol = 0;
    std::string min_app;
    ZipInfo zip;
};

// Reads the whole of bytes as one JSON value. Failures carry the reader's
// text and " at line L column C".
Result<Manifest> read_manifest(std::string_view bytes);

class JsonCursor; // the reader behind read_manifest
// Reads the "zip" member's value at the cursor (read_manifest's helper).
Result<ZipInfo> read_zip_info(JsonCursor& cursor);

// The signature file: invalid UTF-8 replaced, Unicode white space trimmed,
// base64, exactly 64 bytes ("signature error" otherwise).
Result<std::vector<std::uint8_t>> decode_signature(std::string_view file_bytes);

// The verifying key: base64 of 32 bytes ("bad public key") that form a valid
// point ("signature error: Cannot decompress Edwards point").
Result<std::vector<std::uint8_t>> decode_public_key(std::string_view base64_key);

// Ed25519 over the exact message bytes.
bool verify_signature(const std::vector<std::uint8_t>& signature,
                      const std::vector<std::uint8_t>& public_key, std::string_view message);

// SHA-256 of bytes.
std::vector<std::uint8_t> sha256(std::string_view bytes);

// What an archive may unpack to: the entries' recorded sizes together, and
// the number of entries.
inline constexpr std::uint64_t kMaxUnpackedBytes = 256ull * 1024 * 1024;
inline constexpr std::uint64_t kMaxArchiveEntries = 10'000;

// Extracts every entry of the zip archive held in bytes into dir, which must
// exist. Failures are "invalid Zip archive: ...", "unsupported Zip archive:
// ..." or "i/o error". An archive over the limits
// above writes nothing; an entry that yields more than its recorded size
// fails the extraction.
Result<void> extract_zip(std::string_view bytes, const std::filesystem::path& dir);

} // namespace tavrel::launch
