#include "src/launch/formats.hpp"
#include "support.hpp"

#include <gtest/gtest.h>

using namespace tavrel::launch;
using namespace launch_test;

namespace {

std::optional<std::string> extract(const std::vector<ZipEntry>& entries, const fs::path& dir) {
    fs::create_directories(dir);
    auto extracted = extract_zip(make_zip(entries), dir);
    if (extracted)
        return std::nullopt;
    return extracted.error();
}

std::size_t count_entries(const fs::path& dir) {
    std::size_t n = 0;
    for (auto it = fs::recursive_directory_iterator(dir); it != fs::recursive_directory_iterator();
         ++it)
        ++n;
    return n;
}

} // namespace

TEST(Archive, ExtractsStoredAndDeflatedFilesAndFolders) {
    TempDir tmp;
    fs::path out = tmp / "out";
    auto failure = extract({{"index.html", "<p>hi</p>", 0},
                            {"empty/", "", 0},
                            {"deep/er/file.js", std::string(5000, 'x'), 8},
                            {"a/../b.txt", "b", 0},
                            {"win\\style.css", "c", 8},
                            {"./x/./y.txt", "y", 0}},
                           out);
    ASSERT_EQ(failure, std::nullopt) << *failure;
    EXPECT_EQ(read_file(out / "index.html"), "<p>hi</p>");
    EXPECT_TRUE(fs::is_directory(out / "empty"));
    EXPECT_EQ(read_file(out / "deep/er/file.js"), std::string(5000, 'x'));
    EXPECT_EQ(read_file(out / "b.txt"), "b"); // down and back up lands at the root
    EXPECT_FALSE(fs::exists(out / "a"));
    EXPECT_EQ(read_file(out / "win/style.css"), "c");
    EXPECT_EQ(read_file(out / "x/y.txt"), "y");
}

TEST(Archive, RefusedNamesWriteNothing) {
    TempDir tmp;
    const std::string names[] = {
        "../evil.txt",
        "a/../../evil.txt",
        "..\\evil.txt",
        "/etc/evil",
        "\\evil",
        "C:/evil.txt",
        "c:evil.txt",
        "\\\\server\\share\\x",
        std::string("a\0b.txt", 7),
        "a/..",
    };
    int n = 0;
    for (const auto& name : names) {
        fs::path out = tmp / ("o" + std::to_string(n++));
        auto failure = extract({{"index.html", "x", 0}, {name, "evil", 0}}, out);
        EXPECT_EQ(failure, "invalid Zip archive: Invalid file path") << name;
        EXPECT_EQ(count_entries(out), 0u) << name;
    }
    EXPECT_FALSE(fs::exists(tmp.path().parent_path() / "evil.txt"));
}

TEST(Archive, RefusesOtherMethodsAndDamage) {
    TempDir tmp;
    EXPECT_EQ(extract({{"index.html", "x", 12}}, tmp / "m12"),
              "unsupported Zip archive: Compression method not supported");
    EXPECT_EQ(extract({{"index.html", "x", 0, 0x0001}}, tmp / "enc"),
              "unsupported Zip archive: Encrypted files are not supported");
    EXPECT_EQ(extract({{"index.html", "hello", 0, 0, 0x12345678u}}, tmp / "crc"), "i/o error");
    EXPECT_EQ(extract({{"index.html", "hello", 8, 0, 0x12345678u}}, tmp / "crc8"), "i/o error");

    fs::create_directories(tmp / "junk");
    auto junk = extract_zip("this is not a zip archive at all, just text", tmp / "junk");
    ASSERT_FALSE(junk);
    EXPECT_TRUE(junk.error().starts_with("invalid Zip archive: ")) << junk.error();

    std::string cut = make_zip({{"index.html", std::string(1000, 'a'), 0}});
    cut.erase(100, 200); // the central directory no longer lies where the end record says
    fs::create_directories(tmp / "cut");
    auto damaged = extract_zip(cut, tmp / "cut");
    ASSERT_FALSE(damaged);
    EXPECT_TRUE(damaged.error().starts_with("invalid Zip archive: ")) << damaged.error();
}

TEST(Archive, NamesAreCodePage437UnlessMarkedUtf8) {
    TempDir tmp;
    fs::path out = tmp / "out";
    // 0x81 is "ü" in code page 437; the same two bytes marked UTF-8 are "é".
    auto failure = extract({{"m\x81nchen.txt", "1", 0}, {"caf\xC3\xA9.txt", "2", 0, 0x0800}}, out);
    ASSERT_EQ(failure, std::nullopt) << *failure;
    EXPECT_EQ(read_file(out / "m\xC3\xBCnchen.txt"), "1");
    EXPECT_EQ(read_file(out / "caf\xC3\xA9.txt"), "2");
    // Unmarked bytes that happen to be valid UTF-8 are still code page 437.
    fs::path out2 = tmp / "out2";
    ASSERT_EQ(extract({{"caf\xC3\xA9.txt", "3", 0}}, out2), std::nullopt);
    EXPECT_EQ(read_file(out2 / "caf\xE2\x94\x9C\xE2\x8C\x90.txt"), "3"); // "├⌐"
}

TEST(Archive, RecordedSizesAndCountsAreBoundedBeforeAnythingIsWritten) {
    TempDir tmp;
    const std::uint32_t mib = 1024 * 1024;
    struct Case {
        std::string name;
        std::vector<ZipEntry> entries;
        std::optional<std::string> want;
    };
    std::vector<Case> cases = {
        {"one entry over the limit",
         {{"index.html", "x", 0}, {"big.bin", "y", 8, 0, std::nullopt, 257 * mib}},
         "unsupported Zip archive: Archive unpacks to more than 256 MiB"},
        {"entries that add up to one byte over",
         {{"a.bin", "a", 8, 0, std::nullopt, 128 * mib},
          {"b.bin", "b", 8, 0, std::nullopt, 128 * mib},
          {"index.html", "x", 8, 0, std::nullopt, 1}},
         "unsupported Zip archive: Archive unpacks to more than 256 MiB"},
    };
    std::vector<ZipEntry> many(10'001, ZipEntry{"", "", 0});
    for (std::size_t i = 0; i < many.size(); ++i)
        many[i].name = "f" + std::to_string(i);
    cases.push_back(
        {"10001 entries", many, "unsupported Zip archive: Archive has more than 10000 entries"});
    many.pop_back();
    cases.push_back({"10000 entries", many, std::nullopt});

    int n = 0;
    for (const auto& c : cases) {
        fs::path out = tmp / ("o" + std::to_string(n++));
        EXPECT_EQ(extract(c.entries, out), c.want) << c.name;
        if (c.want) {
            EXPECT_EQ(count_entries(out), 0u) << c.name;
        }
    }
    EXPECT_EQ(count_entries(tmp / "o3"), 10'000u);
}

TEST(Archive, AnEntryLongerThanItsRecordedSizeFails) {
    TempDir tmp;
    const std::string mebibyte(1024 * 1024, 'z');
    for (std::uint16_t method : {0, 8}) {
        fs::path out = tmp / ("m" + std::to_string(method));
        auto failure = extract(
            {{"index.html", "x", 0}, {"liar.bin", mebibyte, method, 0, std::nullopt, 10}}, out);
        EXPECT_EQ(failure, "invalid Zip archive: Entry holds more data than its recorded size")
            << method;
        EXPECT_LE(fs::file_size(out / "liar.bin"), 10u) << method;
    }
    // Exactly the recorded size passes.
    EXPECT_EQ(extract({{"index.html", "x", 0}, {"ten.bin", "0123456789", 8, 0, std::nullopt, 10}},
                      tmp / "exact"),
              std::nullopt);
}
