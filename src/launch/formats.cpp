/*
 * Turns downloaded bytes into checked values: a signature and a key from base64, a digest, and a
 * zip archive into a folder. decode_signature and decode_public_key enforce the lengths that
 * verify_signature tests again. extract_zip works in two stages, planning every entry with
 * raw_entry_names and entry_path before write_entry puts the first file on disk. A failure while
 * writing leaves what was already written, so the caller has to clear the folder.
 */
#include "formats.hpp"

#include "common/base64.hpp"
#include "os/files.hpp"
#include "text.hpp"

#include <sodium.h>
#include <zip.h>
#include <zlib.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <system_error>

namespace tavrel::launch {

namespace fs = std::filesystem;

namespace {

// False when the library cannot start (no usable randomness or CPU support);
// nothing verifies then.
bool sodium_ready() {
    // sodium_init gives 0 on the first start, 1 when already started and -1 on failure. The static
    // keeps the first answer for the life of the process, so a failed start is not tried again.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

} // namespace

Result<std::vector<std::uint8_t>> decode_signature(std::string_view file_bytes) {
    std::string text = replace_invalid_utf8(file_bytes);
    // The decoder refuses white space, so a signature file that ends in a line break passes only
    // because of the trim.
    auto decoded = decode_base64(trim_unicode_whitespace(text));
    if (!decoded)
        return decoded;
    if (decoded->size() != crypto_sign_BYTES)
        return fail("signature error");
    return decoded;
}

Result<std::vector<std::uint8_t>> decode_public_key(std::string_view base64_key) {
    auto decoded = decode_base64(base64_key);
    if (!decoded)
        return decoded;
    const auto& key = *decoded;
    if (key.size() != crypto_sign_PUBLICKEYBYTES)
        return fail("bad public key");
    if (!sodium_ready())
        return fail("signature error: the crypto library could not start");
    // The right length is not enough: 32 bytes may encode no usable curve point, and such a key is
    // refused here, before any verification.
    if (crypto_core_ed25519_is_valid_point(key.data()) != 1)
        return fail("signature error: Cannot decompress Edwards point");
    return decoded;
}

bool verify_signature(const std::vector<std::uint8_t>& signature,
                      const std::vector<std::uint8_t>& public_key, std::string_view message) {
    if (!sodium_ready())
        return false;
    // libsodium takes bare pointers and reads fixed lengths, 64 and 32 bytes, so a shorter vector
    // would be read past its end.
    if (signature.size() != crypto_sign_BYTES || public_key.size() != crypto_sign_PUBLICKEYBYTES)
        return false;
    return crypto_sign_verify_detached(signature.data(),
                                       reinterpret_cast<const unsigned char*>(message.data()),
                                       message.size(), public_key.data()) == 0;
}

std::vector<std::uint8_t> sha256(std::string_view bytes) {
    sodium_ready(); // SHA-256 itself needs no start-up, but picks the fastest code
    std::vector<std::uint8_t> digest(crypto_hash_sha256_BYTES);
    crypto_hash_sha256(digest.data(), reinterpret_cast<const unsigned char*>(bytes.data()),
                       bytes.size());
    return digest;
}

// ---- the archive ---------------------------------------------------------------

namespace {

const std::string kInvalid = "invalid Zip archive: ";
const std::string kUnsupported = "unsupported Zip archive: ";
const std::string kIoError = "i/o error";

struct ZipCloser {
    void operator()(zip_t* z) const { zip_discard(z); }
};
struct ZipSourceFreer {
    void operator()(zip_source_t* s) const { zip_source_free(s); }
};
struct ZipFileCloser {
    void operator()(zip_file_t* f) const { zip_fclose(f); }
};
// Frees what the error holds, not the zip_error_t itself, which is a local variable of
// extract_zip.
struct ErrorFinisher {
    void operator()(zip_error_t* e) const { zip_error_fini(e); }
};

// Zip numbers are little-endian and may start at any offset, so they are put together byte by
// byte: 34 12 gives 0x1234. The callers check beforehand that the bytes are there.
std::uint16_t u16(std::string_view d, std::size_t at) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(d[at]) |
                                      (static_cast<unsigned char>(d[at + 1]) << 8));
}
std::uint32_t u32(std::string_view d, std::size_t at) {
    return static_cast<std::uint32_t>(u16(d, at)) |
           (static_cast<std::uint32_t>(u16(d, at + 2)) << 16);
}
std::uint64_t u64(std::string_view d, std::size_t at) {
    return static_cast<std::uint64_t>(u32(d, at)) |
           (static_cast<std::uint64_t>(u32(d, at + 4)) << 32);
}

// The entry names exactly as stored in the central directory. The zip reader
// turns a NUL inside a name into a space, so the stored bytes are read here to
// refuse such names.
std::optional<std::vector<std::string>> raw_entry_names(std::string_view d) {
    if (d.size() < 22)
        return std::nullopt;
    std::size_t eocd = std::string_view::npos;
    // The end record is 22 bytes plus a comment of at most 65535, so the search goes back no
    // further. It begins at the last place where a whole record fits, size - 22, because at--
    // lowers the index before the body uses it.
    std::size_t lowest = d.size() >= 22 + 65535 ? d.size() - 22 - 65535 : 0;
    for (std::size_t at = d.size() - 22 + 1; at-- > lowest;) {
        if (d.substr(at, 4) == "PK\x05\x06") {
            eocd = at;
            break;
        }
    }
    if (eocd == std::string_view::npos)
        return std::nullopt;
    std::uint64_t count = u16(d, eocd + 10);
    std::uint64_t offset = u32(d, eocd + 16);
    // A full 16-bit count or 32-bit offset means that the real values are in the zip64 record,
    // found through the 20-byte locator just before the end record. Without a locator the fields
    // are taken as they stand.
    if ((count == 0xFFFF || offset == 0xFFFFFFFF) && eocd >= 20 &&
        d.substr(eocd - 20, 4) == "PK\x06\x07") {
        std::uint64_t at = u64(d, eocd - 20 + 8);
        if (at > d.size() || d.size() - at < 56 || d.substr(at, 4) != "PK\x06\x06")
            return std::nullopt;
        count = u64(d, at + 32);
        offset = u64(d, at + 48);
    }
    std::vector<std::string> names;
    std::uint64_t at = offset;
    for (std::uint64_t k = 0; k < count; ++k) {
        // Testing at > d.size() first keeps the unsigned subtraction from wrapping when a recorded
        // offset lies beyond the data.
        if (at > d.size() || d.size() - at < 46 || d.substr(at, 4) != "PK\x01\x02")
            return std::nullopt;
        std::size_t name_len = u16(d, at + 28);
        // The fixed header is 46 bytes; name, extra field and comment follow. A 5-byte name with
        // neither of the others makes 51, and the next header starts there.
        std::size_t total = 46 + name_len + u16(d, at + 30) + u16(d, at + 32);
        if (d.size() - at < total)
            return std::nullopt;
        names.emplace_back(d.substr(at + 46, name_len));
        at += total;
    }
    return names;
}

struct EntryPath {
    fs::path relative; // empty for the root
    bool directory = false;
};

// Where an entry lands below the root, or none when its name must be refused:
// absolute names, drive or device prefixes, and ".." climbing above the root.
std::optional<EntryPath> entry_path(std::string_view name) {
    if (name.empty() || name.find('\0') != std::string_view::npos)
        return std::nullopt;
    if (name[0] == '/' || name[0] == '\\')
        return std::nullopt;
    if (name.size() >= 2 && name[1] == ':' &&
        ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z')))
        return std::nullopt;
    EntryPath out;
    out.directory = name.back() == '/' || name.back() == '\\';
    // Both separators split, so "a\b" and "a/b" land in the same place. "a/./x/../b" leaves "a/b",
    // while "a/../../b" meets its second ".." with parts empty and is refused.
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (start <= name.size()) {
        std::size_t end = name.find_first_of("/\\", start);
        if (end == std::string_view::npos)
            end = name.size();
        std::string_view part = name.substr(start, end - start);
        if (part == "..") {
            if (parts.empty())
                return std::nullopt;
            parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        start = end + 1;
    }
    for (auto part : parts)
        out.relative /= std::string(part);
    // "./" stands for the root itself and passes; "a/.." also ends up empty but counts as a file
    // entry.
    if (out.relative.empty() && !out.directory)
        return std::nullopt; // a file entry needs a name
    return out;
}

Result<void> write_entry(zip_t* archive, zip_uint64_t index, const zip_stat_t& st,
                         const fs::path& target) {
    std::error_code ec;
    // A file's folders may have no entry of their own, or one that comes later in the archive.
    fs::create_directories(target.parent_path(), ec);
    if (ec)
        return fail(kIoError);
    std::unique_ptr<zip_file_t, ZipFileCloser> file(zip_fopen_index(archive, index, 0));
    if (!file)
        return fail(kIoError);
    // The extraction never writes through a link.
    auto out = os::NewFile::create(target, 0644, os::IfExists::truncate_file);
    if (!out)
        return fail(kIoError);
    uLong crc = crc32(0, nullptr, 0);
    char buffer[64 * 1024];
    std::uint64_t total = 0;
    // total never exceeds st.size at this point, so the subtraction cannot wrap. For a recorded
    // size of 10 the first read asks for 11 bytes; once 10 have come, the next asks for 1 and
    // should find the end.
    while (true) {
        // One byte past the recorded size is enough to know that it lies.
        std::uint64_t want = std::min<std::uint64_t>(sizeof buffer, st.size - total + 1);
        zip_int64_t n = zip_fread(file.get(), buffer, want);
        if (n < 0)
            return fail(kIoError); // includes the reader's own CRC check
        if (n == 0)
            break;
        total += static_cast<std::uint64_t>(n);
        if (total > st.size)
            return fail(kInvalid + "Entry holds more data than its recorded size");
        crc = crc32(crc, reinterpret_cast<const Bytef*>(buffer), static_cast<uInt>(n));
        if (!out->write(std::string_view(buffer, static_cast<std::size_t>(n))))
            return fail(kIoError);
    }
    if ((st.valid & ZIP_STAT_CRC) && crc != st.crc)
        return fail(kIoError);
    // Closing can report a write error that the writes did not, so its result counts too.
    if (!out->close())
        return fail(kIoError);
    return {};
}

} // namespace

Result<void> extract_zip(std::string_view bytes, const fs::path& dir) {
    zip_error_t error_storage;
    zip_error_init(&error_storage);
    std::unique_ptr<zip_error_t, ErrorFinisher> error(&error_storage);

    // The 0 leaves the bytes with the caller: libzip reads them in place and does not free them,
    // so they must stay unchanged until the archive is closed.
    std::unique_ptr<zip_source_t, ZipSourceFreer> source(
        zip_source_buffer_create(bytes.data(), bytes.size(), 0, error.get()));
    if (!source)
        return fail(kIoError);
    std::unique_ptr<zip_t, ZipCloser> archive(
        zip_open_from_source(source.get(), ZIP_RDONLY, error.get()));
    if (!archive) {
        std::string reason = zip_error_strerror(error.get());
        if (zip_error_code_zip(error.get()) == ZIP_ER_MULTIDISK)
            return fail(kUnsupported + reason);
        return fail(kInvalid + reason);
    }
    // Until the open succeeds, source has to free it on the early returns; keeping it any longer
    // would free it twice.
    source.release(); // the archive owns it now

    zip_int64_t count = zip_get_num_entries(archive.get(), 0);
    if (count > static_cast<zip_int64_t>(kMaxArchiveEntries))
        return fail(kUnsupported + "Archive has more than 10000 entries");
    auto raw_names = raw_entry_names(bytes);
    // Both readings must find the same number of entries, since raw_names is indexed with libzip's
    // entry numbers below.
    if (count < 0 || !raw_names || raw_names->size() != static_cast<std::size_t>(count))
        return fail(kInvalid + "Invalid central directory");

    // Check every entry before writing any, so a refused archive writes nothing.
    struct Planned {
        zip_uint64_t index;
        zip_stat_t st;
        EntryPath path;
    };
    std::vector<Planned> plan;
    std::uint64_t unpacked = 0;
    for (zip_uint64_t i = 0; i < static_cast<zip_uint64_t>(count); ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        // Strict encoding treats a name not marked as UTF-8 as CP437 and hands it out converted to
        // UTF-8.
        if (zip_stat_index(archive.get(), i, ZIP_FL_ENC_STRICT, &st) != 0)
            return fail(kInvalid + zip_strerror(archive.get()));
        if ((*raw_names)[i].find('\0') != std::string::npos || !(st.valid & ZIP_STAT_NAME))
            return fail(kInvalid + "Invalid file path");
        auto path = entry_path(st.name);
        if (!path)
            return fail(kInvalid + "Invalid file path");
        if ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE)
            return fail(kUnsupported + "Encrypted files are not supported");
        if (!(st.valid & ZIP_STAT_COMP_METHOD) ||
            (st.comp_method != ZIP_CM_STORE && st.comp_method != ZIP_CM_DEFLATE))
            return fail(kUnsupported + "Compression method not supported");
        if (!(st.valid & ZIP_STAT_SIZE))
            return fail(kInvalid + "Invalid entry size");
        // Recorded sizes are checked here, and each entry is held to its own
        // while it is written.
        if (st.size > kMaxUnpackedBytes - unpacked)
            return fail(kUnsupported + "Archive unpacks to more than 256 MiB");
        // unpacked never passes the limit, so the subtraction above cannot wrap: after 200 MiB an
        // entry of 60 MiB is compared with the 56 MiB left and refused.
        unpacked += st.size;
        plan.push_back({i, st, std::move(*path)});
    }

    for (const auto& entry : plan) {
        fs::path target = dir / entry.path.relative;
        if (entry.path.directory) {
            std::error_code ec;
            fs::create_directories(target, ec);
            if (ec)
                return fail(kIoError);
            continue;
        }
        if (auto written = write_entry(archive.get(), entry.index, entry.st, target); !written)
            return written;
    }
    return {};
}

} // namespace tavrel::launch
