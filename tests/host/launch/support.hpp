// Helpers for the launch tests: temporary folders, bundles on disk, and a
// small zip writer that can also produce the malformed archives the
// extraction must refuse.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace launch_test {

namespace fs = std::filesystem;

class TempDir {
  public:
    TempDir() {
        std::string pattern = (fs::temp_directory_path() / "tavrel-launch-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    ~TempDir() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    const fs::path& path() const { return path_; }
    fs::path operator/(const std::string& name) const { return path_ / name; }

  private:
    fs::path path_;
};

inline void write_file(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

inline std::optional<std::string> read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// A bundle folder: index.html and a bundle.json with the given version.
inline void make_bundle(const fs::path& dir, const std::string& version,
                        const std::string& page = "<!doctype html><title>launch</title>") {
    write_file(dir / "index.html", page);
    write_file(dir / "bundle.json", "{\"protocol\":1,\"version\":\"" + version + "\"}");
}

struct ZipEntry {
    std::string name; // raw bytes as stored
    std::string data;
    std::uint16_t method = 8;            // 0 stored, 8 deflate, anything else as given
    std::uint16_t flags = 0;             // general purpose bits (11: UTF-8 name)
    std::optional<std::uint32_t> crc{};  // recorded CRC, when not the real one
    std::optional<std::uint32_t> size{}; // recorded size, when not the real one
};

// Deflates with zlib's window bits: -15 gives a raw stream (zip entries), 15 + 16 a gzip body.
inline std::string deflate_with(const std::string& data, int window_bits) {
    z_stream z{};
    deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, window_bits, 8, Z_DEFAULT_STRATEGY);
    std::string out(deflateBound(&z, data.size()) + 64, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

inline std::string raw_deflate(const std::string& data) {
    return deflate_with(data, -15);
}

inline std::string gzip(const std::string& data) {
    return deflate_with(data, 15 + 16);
}

inline std::string make_zip(const std::vector<ZipEntry>& entries) {
    auto put16 = [](std::string& s, std::uint32_t v) {
        s += static_cast<char>(v & 0xFF);
        s += static_cast<char>((v >> 8) & 0xFF);
    };
    auto put32 = [&](std::string& s, std::uint32_t v) {
        put16(s, v & 0xFFFF);
        put16(s, v >> 16);
    };
    std::string out;
    std::string central;
    for (const auto& e : entries) {
        std::uint32_t crc = e.crc.value_or(static_cast<std::uint32_t>(crc32(
            0, reinterpret_cast<const Bytef*>(e.data.data()), static_cast<uInt>(e.data.size()))));
        std::string stored = e.method == 8 ? raw_deflate(e.data) : e.data;
        auto offset = static_cast<std::uint32_t>(out.size());
        auto header = [&](std::string& s, bool is_central) {
            put32(s, is_central ? 0x02014b50 : 0x04034b50);
            if (is_central)
                put16(s, 20); // made by
            put16(s, 20);     // needed
            put16(s, e.flags);
            put16(s, e.method);
            put16(s, 0);    // time
            put16(s, 0x21); // date
            put32(s, crc);
            put32(s, static_cast<std::uint32_t>(stored.size()));
            put32(s, e.size.value_or(static_cast<std::uint32_t>(e.data.size())));
            put16(s, static_cast<std::uint32_t>(e.name.size()));
            put16(s, 0); // extra
            if (is_central) {
                put16(s, 0); // comment
                put16(s, 0); // disk
                put16(s, 0); // internal attributes
                put32(s, 0); // external attributes
                put32(s, offset);
            }
            s += e.name;
        };
        header(out, false);
        out += stored;
        header(central, true);
    }
    auto cd_offset = static_cast<std::uint32_t>(out.size());
    out += central;
    put32(out, 0x06054b50);
    put16(out, 0);
    put16(out, 0);
    put16(out, static_cast<std::uint32_t>(entries.size()));
    put16(out, static_cast<std::uint32_t>(entries.size()));
    put32(out, static_cast<std::uint32_t>(central.size()));
    put32(out, cd_offset);
    put16(out, 0);
    return out;
}

// The archive of a well-formed bundle of the given version.
inline std::string bundle_zip(const std::string& version) {
    return make_zip({{"index.html", "<!doctype html><title>launch " + version + "</title>"},
                     {"bundle.json", "{\"protocol\":1,\"version\":\"" + version + "\"}"},
                     {"assets/", "", 0},
                     {"assets/app.js", "console.log('launch');"}});
}

} // namespace launch_test
