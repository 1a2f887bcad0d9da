// The manifest reader. It is written out here, not left to a JSON library,
// because its failure texts are part of what the update panel shows: the
// messages, the missing/duplicate-field texts, the array form and the
// " at line L column C" suffix all follow one fixed model.
#include "formats.hpp"

#include "text.hpp"

#include <charconv>
#include <cstdio>
#include <functional>

namespace tavrel::launch {

namespace {

// A failure that already carries its position.
struct Positioned {
    // The finished message, position included. read_zip_info and read_manifest catch it and return
    // the text unchanged.
    std::string text;
};
// A failure of the record's shape (missing, duplicate, length); its position
// is where reading of the enclosing object or array stopped.
struct Shape {
    // The message still without a position; read_struct catches it and adds one through fail.
    std::string text;
};

// Objects and arrays that may be open at once. The 129th level fails in enter(), so deep nesting
// ends in an error text and not in an exhausted stack.
constexpr int kMaxDepth = 128;

} // namespace

// Makes one forward pass over the bytes: i_ is the next unread byte and never moves back.
// read_struct drives the pass and calls back for each known field; the callback must read exactly
// that one value from the same cursor, while skip_value drops unknown members. Failures leave as
// exceptions, so no method has to hand an error upwards. The cursor only views its input, which
// must outlive it.
class JsonCursor {
  public:
    explicit JsonCursor(std::string_view s) : s_(s) {}

    // Position of the consumed bytes / including the next byte.
    std::string position() const { return position_of(i_); }
    // With only the brace of "{x" consumed, position() says column 1 and this says column 2, where
    // the x stands. At the end of the input there is no next byte to count, so both agree.
    std::string peek_position() const { return position_of(i_ < s_.size() ? i_ + 1 : i_); }

    [[noreturn]] void fail(const std::string& message) const {
        throw Positioned{message + position()};
    }
    // For a byte that was looked at but not consumed; fail() is for trouble in bytes already
    // eaten. Swapping the two shifts the reported column by one.
    [[noreturn]] void peek_fail(const std::string& message) const {
        throw Positioned{message + peek_position()};
    }

    // Skips JSON white space; the next byte, or none at the end.
    std::optional<char> skip_ws() {
        while (i_ < s_.size() &&
               (s_[i_] == ' ' || s_[i_] == '\t' || s_[i_] == '\n' || s_[i_] == '\r'))
            ++i_;
        return peek();
    }
    std::optional<char> peek() const {
        if (i_ >= s_.size())
            return std::nullopt;
        return s_[i_];
    }
    // Has no bounds check: callers must have seen a byte at i_ first, which keeps i_ at or below
    // s_.size().
    void eat() { ++i_; }
    bool at_end() const { return i_ >= s_.size(); }

    // ---- values -------------------------------------------------------------

    std::string read_string_field() {
        auto c = skip_ws();
        if (!c)
            peek_fail("EOF while parsing a value");
        if (*c != '"')
            invalid_type("a string");
        eat();
        return parse_string_body();
    }

    // The number is consumed before it is judged, so the position is its end. With max at
    // UINT32_MAX, 4294967296 is an "invalid value", while 1.0 is an "invalid type" even though it
    // is whole. An integer too big for 64 bits arrives as a float and so is an "invalid type" too.
    // -0 is accepted as 0.
    std::uint64_t read_unsigned_field(std::uint64_t max, const char* type) {
        auto c = skip_ws();
        if (!c)
            peek_fail("EOF while parsing a value");
        if (*c != '-' && !(*c >= '0' && *c <= '9'))
            invalid_type(type);
        Number n = parse_number();
        if (n.kind == Number::Float)
            fail("invalid type: " + describe(n) + ", expected " + type);
        if (n.kind == Number::Negative)
            fail("invalid value: " + describe(n) + ", expected " + type);
        if (n.unsigned_value > max)
            fail("invalid value: " + describe(n) + ", expected " + type);
        return n.unsigned_value;
    }

    // Reads a record either as an object (fields by name, others skipped) or
    // as an array (fields in order). read_field(k) reads field k's value.
    void read_struct(const std::string& name, const std::vector<const char*>& fields,
                     const std::function<void(std::size_t)>& read_field) {
        auto c = skip_ws();
        if (!c)
            peek_fail("EOF while parsing a value");
        if (*c == '{') {
            // Before eat(), so that a depth failure points at the brace itself.
            enter();
            eat();
            try {
                read_map(fields, read_field);
            } catch (const Shape& shape) {
                // Where reading stopped: past the closing brace when it follows.
                if (skip_ws() == '}')
                    eat();
                fail(shape.text);
            }
            end_map();
            leave();
        } else if (*c == '[') {
            enter();
            eat();
            try {
                read_seq(name, fields.size(), read_field);
            } catch (const Shape& shape) {
                if (skip_ws() == ']')
                    eat();
                fail(shape.text);
            }
            end_seq();
            leave();
        } else {
            invalid_type(name);
        }
    }

  private:
    struct Number {
        enum Kind { Unsigned, Negative, Float } kind = Unsigned;
        std::uint64_t unsigned_value = 0;
        std::string text; // as written, for negative integers and floats
        double float_value = 0;
    };

    // Lines count from 1. A column is the number of bytes, not characters, since the last newline,
    // so a position just past a newline is column 0 of the new line. The scan starts from the
    // first byte, which is affordable because it runs only when a failure is built.
    std::string position_of(std::size_t index) const {
        std::size_t line = 1;
        std::size_t line_start = 0;
        for (std::size_t k = 0; k < index; ++k) {
            if (s_[k] == '\n') {
                ++line;
                line_start = k + 1;
            }
        }
        return " at line " + std::to_string(line) + " column " + std::to_string(index - line_start);
    }

    // Each successful enter() needs its leave(). After a failure the count no longer matters,
    // since reading ends there.
    void enter() {
        if (++depth_ > kMaxDepth)
            peek_fail("recursion limit exceeded");
    }
    void leave() { --depth_; }

    void read_map(const std::vector<const char*>& fields,
                  const std::function<void(std::size_t)>& read_field) {
        std::vector<bool> seen(fields.size(), false);
        bool first = true;
        while (auto key = next_key(first)) {
            std::size_t k = 0;
            while (k < fields.size() && *key != fields[k])
                ++k;
            // Checked before the value is read, so a second value never overwrites the first.
            // Unknown names are not tracked and may repeat.
            if (k < fields.size() && seen[k])
                throw Shape{std::string("duplicate field `") + fields[k] + "`"};
            colon();
            if (k < fields.size()) {
                read_field(k);
                seen[k] = true;
            } else {
                skip_value();
            }
        }
        // Missing fields are reported in the order of the list, not of the input: {"sha256":"x"}
        // read as a ZipInfo names `url`.
        for (std::size_t k = 0; k < fields.size(); ++k) {
            if (!seen[k])
                throw Shape{std::string("missing field `") + fields[k] + "`"};
        }
    }

    // The array form needs every field: ["u"] read as a ZipInfo gives "invalid length 1, expected
    // struct ZipInfo with 3 elements". Extra elements are not looked at here; end_seq refuses
    // them.
    void read_seq(const std::string& name, std::size_t count,
                  const std::function<void(std::size_t)>& read_field) {
        for (std::size_t k = 0; k < count; ++k) {
            if (!next_element(k == 0))
                throw Shape{"invalid length " + std::to_string(k) + ", expected " + name +
                            " with " + std::to_string(count) + " elements"};
            read_field(k);
        }
    }

    // The next member's name (its colon not yet read), or none at the closing
    // brace, which is left unread.
    std::optional<std::string> next_key(bool& first) {
        auto c = skip_ws();
        if (!c)
            peek_fail("EOF while parsing an object");
        if (*c == '}')
            return std::nullopt;
        // The first member takes no comma, so "{," falls through to "key must be a string". This
        // method clears first itself, whereas next_element leaves that to its caller.
        if (!first) {
            if (*c != ',')
                peek_fail("expected `,` or `}`");
            eat();
            c = skip_ws();
            if (!c)
                peek_fail("EOF while parsing a value");
            if (*c == '}')
                peek_fail("trailing comma");
        }
        first = false;
        if (*c != '"')
            peek_fail("key must be a string");
        eat();
        return parse_string_body();
    }

    // True when another element follows (positioned at it).
    bool next_element(bool first) {
        // Only the separator is checked here. For "[," this returns true and the reader of the
        // value then fails with "expected value". A closing bracket is left unread for the caller
        // to eat.
        auto c = skip_ws();
        if (!c)
            peek_fail("EOF while parsing a list");
        if (*c == ']')
            return false;
        if (!first) {
            if (*c != ',')
                peek_fail("expected `,` or `]`");
            eat();
            c = skip_ws();
            if (!c)
                peek_fail("EOF while parsing a value");
            if (*c == ']')
                peek_fail("trailing comma");
        }
        return true;
    }

    // read_map returns only with the closing brace next, so after it this just consumes that
    // brace.
    void end_map() {
        auto c = skip_ws();
        if (!c)
            peek_fail("EOF while parsing an object");
        if (*c == '}') {
            eat();
            return;
        }
        peek_fail(*c == ',' ? "trailing comma" : "trailing characters");
    }

    // read_seq stops after its last field without looking further, so this is where a surplus
    // shows: in ["u",1,"h",4] the comma is eaten and "trailing characters" points at the 4.
    void end_seq() {
        auto c = skip_ws();
        if (!c)
            peek_fail("EOF while parsing a list");
        if (*c == ']') {
            eat();
            return;
        }
        if (*c == ',') {
            eat();
            if (skip_ws() == ']')
                peek_fail("trailing comma");
        }
        peek_fail("trailing characters");
    }

    void colon() {
        auto c = skip_ws();
        if (!c)
            peek_fail("EOF while parsing an object");
        if (*c != ':')
            peek_fail("expected `:`");
        eat();
    }

    // Fails with "invalid type: <what is there>, expected <expected>".
    [[noreturn]] void invalid_type(const std::string& expected) {
        // Scalars are consumed to be described, so the position is their end, and a malformed one
        // fails with its own message instead. An array or object is left unread: {"version":[]}
        // fails at column 11, just before the bracket.
        auto c = peek().value_or('\0');
        std::string found;
        if (c == 'n' || c == 't' || c == 'f') {
            const char* word = c == 'n' ? "null" : c == 't' ? "true" : "false";
            ident(word);
            found = c == 'n' ? "null" : std::string("boolean `") + word + "`";
        } else if (c == '-' || (c >= '0' && c <= '9')) {
            found = describe(parse_number());
        } else if (c == '"') {
            eat();
            found = "string " + quoted(parse_string_body());
        } else if (c == '[') {
            found = "sequence";
        } else if (c == '{') {
            found = "map";
        } else {
            peek_fail("expected value");
        }
        fail("invalid type: " + found + ", expected " + expected);
    }

    // s is already decoded, so the quote and the backslash are escaped again here; other
    // characters go into the message as they are.
    static std::string quoted(const std::string& s) {
        std::string out = "\"";
        for (char ch : s) {
            if (ch == '"' || ch == '\\')
                out += '\\';
            out += ch;
        }
        return out + "\"";
    }

    static std::string describe(const Number& n) {
        if (n.kind == Number::Unsigned)
            return "integer `" + std::to_string(n.unsigned_value) + "`";
        if (n.kind == Number::Negative)
            return "integer `" + n.text + "`";
        // Shortest round-trip digits; exponent form for very large or small
        // magnitudes (1.8446744073709552e19, 1e-7), else plain (0.5, 1.0).
        char buf[64];
        double magnitude = n.float_value < 0 ? -n.float_value : n.float_value;
        // Fixed form can take over 300 digits for a large double, so this choice also keeps the
        // text within buf.
        bool exponent = magnitude >= 1e16 || (magnitude != 0 && magnitude < 1e-5);
        auto res =
            std::to_chars(buf, buf + sizeof buf, n.float_value,
                          exponent ? std::chars_format::scientific : std::chars_format::fixed);
        std::string text(buf, res.ptr);
        // to_chars writes a sign and at least two exponent digits. "1.8446744073709552e+19" loses
        // its plus, and "1e-07" keeps the minus and drops the zero to become "1e-7". The loop
        // leaves at least one digit.
        if (auto e = text.find('e'); e != std::string::npos) {
            std::size_t digits = e + 1;
            if (digits < text.size() && text[digits] == '+')
                text.erase(digits, 1);
            else if (digits < text.size() && text[digits] == '-')
                ++digits;
            while (digits + 1 < text.size() && text[digits] == '0')
                text.erase(digits, 1);
        } else if (text.find('.') == std::string::npos) {
            // Fixed form writes 1.0 as "1", which would read like an integer in the message.
            text += ".0";
        }
        return "floating point `" + text + "`";
    }

    // A wrong letter is eaten before the failure, so the column is its own: "nux" fails at column
    // 3. What follows a complete word is left to the next read.
    void ident(const char* word) {
        eat(); // the first letter, already seen
        for (const char* p = word + 1; *p; ++p) {
            if (at_end())
                fail("EOF while parsing a value");
            if (s_[i_] != *p) {
                eat();
                fail("expected ident");
            }
            eat();
        }
    }

    bool digit_next() const { return i_ < s_.size() && s_[i_] >= '0' && s_[i_] <= '9'; }

    // The next byte must be a minus or a digit. The scan checks the JSON grammar and gathers an
    // integer value on the way; the kind is settled at the end. An integer above UINT64_MAX is not
    // an error here but turns into a float.
    Number parse_number() {
        std::size_t start = i_;
        bool negative = false;
        if (peek() == '-') {
            negative = true;
            eat();
            if (at_end())
                peek_fail("EOF while parsing a value");
            if (!digit_next()) {
                eat();
                fail("invalid number");
            }
        }
        bool overflow = false;
        std::uint64_t value = 0;
        // A digit is known to be here, so the index is in range. A zero must stand alone before
        // any fraction or exponent, which refuses 01.
        if (s_[i_] == '0') {
            eat();
            if (digit_next())
                peek_fail("invalid number");
        } else {
            while (digit_next()) {
                auto d = static_cast<std::uint64_t>(s_[i_] - '0');
                // Tests before multiplying, so value never wraps. With 1844674407370955161
                // gathered, a next digit of 5 gives exactly UINT64_MAX, while 6 sets overflow. The
                // flag stays set and value is then ignored, as the float is read from the text.
                if (value > (UINT64_MAX - d) / 10)
                    overflow = true;
                else
                    value = value * 10 + d;
                eat();
            }
        }
        bool is_float = overflow;
        if (peek() == '.') {
            eat();
            if (!digit_next())
                at_end() ? peek_fail("EOF while parsing a value") : peek_fail("invalid number");
            while (digit_next())
                eat();
            is_float = true;
        }
        if (peek() == 'e' || peek() == 'E') {
            eat();
            if (peek() == '+' || peek() == '-')
                eat();
            if (!digit_next())
                at_end() ? peek_fail("EOF while parsing a value") : peek_fail("invalid number");
            while (digit_next())
                eat();
            is_float = true;
        }
        Number n;
        n.text = std::string(s_.substr(start, i_ - start));
        if (is_float) {
            n.kind = Number::Float;
            auto res = std::from_chars(n.text.data(), n.text.data() + n.text.size(), n.float_value);
            if (res.ec == std::errc::result_out_of_range) {
                // Underflow reads as zero; overflow is out of range.
                bool tiny = n.text.find("e-") != std::string::npos ||
                            n.text.find("E-") != std::string::npos;
                if (!tiny)
                    fail("number out of range");
                n.float_value = negative ? -0.0 : 0.0;
            }
        } else if (negative) {
            // unsigned_value stays 0 for -0. The limit below is 2^63: -9223372036854775808 is
            // still a negative integer, and -9223372036854775809 becomes a float.
            if (value == 0) {
                n.kind = Number::Unsigned; // -0 is zero
            } else if (value > static_cast<std::uint64_t>(INT64_MAX) + 1) {
                n.kind = Number::Float;
                n.float_value = -static_cast<double>(value);
            } else {
                n.kind = Number::Negative;
            }
        } else {
            n.unsigned_value = value;
        }
        return n;
    }

    unsigned hex4() {
        unsigned v = 0;
        for (int k = 0; k < 4; ++k) {
            if (at_end())
                fail("EOF while parsing a string");
            char c = s_[i_];
            eat();
            int d = (c >= '0' && c <= '9')   ? c - '0'
                    : (c >= 'a' && c <= 'f') ? c - 'a' + 10
                    : (c >= 'A' && c <= 'F') ? c - 'A' + 10
                                             : -1;
            if (d < 0)
                fail("invalid escape");
            v = v * 16 + static_cast<unsigned>(d);
        }
        return v;
    }

    // cp is never a surrogate and is at most 0x10FFFF, because parse_string_body pairs or refuses
    // surrogates first. For example, 0xE9 takes the two-byte form and becomes C3 A9.
    static void append_utf8(std::string& out, char32_t cp) {
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            out += static_cast<char>(0xC0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (cp >> 18));
            out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }

    // After the opening quote; consumes the closing one.
    std::string parse_string_body() {
        std::string out;
        std::size_t raw_start = i_;
        // Plain bytes are copied in runs, each ending at an escape or the closing quote. Both are
        // ASCII, so a cut there cannot split a valid multi-byte character, and checking run by run
        // is enough. A failure is reported at the end of the run, not at the bad byte.
        auto flush_raw = [&] {
            std::string_view raw = s_.substr(raw_start, i_ - raw_start);
            if (!is_valid_utf8(raw))
                fail("invalid unicode code point");
            out.append(raw);
        };
        while (true) {
            if (at_end())
                fail("EOF while parsing a string");
            char c = s_[i_];
            if (c == '"') {
                flush_raw();
                eat();
                return out;
            }
            // The cast matters where char is signed: bytes from 0x80 up would be negative and
            // count as control characters.
            if (static_cast<unsigned char>(c) < 0x20) {
                eat();
                fail("control character (\\u0000-\\u001F) found while parsing a string");
            }
            if (c != '\\') {
                eat();
                continue;
            }
            // Before the backslash is eaten, so that it stays out of the copied run; raw_start is
            // set again once the escape is done.
            flush_raw();
            eat();
            if (at_end())
                fail("EOF while parsing a string");
            char e = s_[i_];
            eat();
            switch (e) {
            case '"':
            case '\\':
            case '/':
                out += e;
                break;
            case 'b':
                out += '\b';
                break;
            case 'f':
                out += '\f';
                break;
            case 'n':
                out += '\n';
                break;
            case 'r':
                out += '\r';
                break;
            case 't':
                out += '\t';
                break;
            case 'u': {
                char32_t cp = hex4();
                if (cp >= 0xDC00 && cp <= 0xDFFF)
                    fail("invalid unicode code point");
                if (cp >= 0xD800 && cp <= 0xDBFF) {
                    // At the end of the input substr gives a shorter piece, which simply does not
                    // match.
                    if (s_.substr(i_, 2) != "\\u")
                        fail("lone leading surrogate in hex escape");
                    i_ += 2;
                    char32_t low = hex4();
                    if (low < 0xDC00 || low > 0xDFFF)
                        fail("lone leading surrogate in hex escape");
                    cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                }
                append_utf8(out, cp);
                break;
            }
            default:
                fail("invalid escape");
            }
            raw_start = i_;
        }
    }

    // Reads any JSON value and drops it.
    void skip_value() {
        // Dropped values are still fully checked: a bad escape, invalid UTF-8 or a number out of
        // range in an unknown member fails the whole read. Nested values recurse, with enter()
        // bounding the depth.
        auto c = skip_ws();
        if (!c)
            peek_fail("EOF while parsing a value");
        switch (*c) {
        case 'n':
            ident("null");
            return;
        case 't':
            ident("true");
            return;
        case 'f':
            ident("false");
            return;
        case '"':
            eat();
            parse_string_body();
            return;
        case '[': {
            enter();
            eat();
            bool first = true;
            while (next_element(first)) {
                first = false;
                skip_value();
            }
            // next_element returned false with the closing bracket still unread, so this consumes
            // it.
            eat();
            leave();
            return;
        }
        case '{': {
            enter();
            eat();
            bool first = true;
            while (next_key(first)) {
                colon();
                skip_value();
            }
            eat();
            leave();
            return;
        }
        default:
            if (*c == '-' || (*c >= '0' && *c <= '9')) {
                parse_number();
                return;
            }
            peek_fail("expected value");
        }
    }

    std::string_view s_;
    // Next unread byte.
    std::size_t i_ = 0;
    // Shared by nested records: while "zip" is read inside the manifest object, its own object is
    // level 2.
    int depth_ = 0;
};

Result<ZipInfo> read_zip_info(JsonCursor& cursor) {
    try {
        ZipInfo zip;
        // The callback's k is the index in this list, for objects by name and for arrays by place,
        // so list and branches must change together.
        cursor.read_struct("struct ZipInfo", {"url", "size", "sha256"}, [&](std::size_t k) {
            if (k == 0)
                zip.url = cursor.read_string_field();
            else if (k == 1)
                zip.size = cursor.read_unsigned_field(UINT64_MAX, "u64");
            else
                zip.sha256 = cursor.read_string_field();
        });
        return zip;
    } catch (const Positioned& p) {
        // Shape needs no handler here, since read_struct turns it into Positioned. The position
        // counts from the start of the whole input because the caller's cursor is used.
        return fail(p.text);
    }
}

// Checks form only: the version, address and digest may be any strings, even empty ones. A failure
// discards the partly filled Manifest.
Result<Manifest> read_manifest(std::string_view bytes) {
    JsonCursor cursor(bytes);
    try {
        Manifest m;
        cursor.read_struct(
            "struct Manifest", {"version", "protocol", "minApp", "zip"}, [&](std::size_t k) {
                if (k == 0) {
                    m.version = cursor.read_string_field();
                } else if (k == 1) {
                    // The limit passed to the reader makes this cast lossless.
                    m.protocol =
                        static_cast<std::uint32_t>(cursor.read_unsigned_field(UINT32_MAX, "u32"));
                } else if (k == 2) {
                    m.min_app = cursor.read_string_field();
                } else {
                    auto zip = read_zip_info(cursor);
                    // Thrown on as it is, because the text already has its position. It passes
                    // read_struct's Shape handler untouched and ends in the catch below.
                    if (!zip)
                        throw Positioned{zip.error()};
                    m.zip = std::move(zip).value();
                }
            });
        // Only white space may follow the value; a second value or a stray byte fails, with the
        // position on that byte.
        if (cursor.skip_ws())
            cursor.peek_fail("trailing characters");
        return m;
    } catch (const Positioned& p) {
        return fail(p.text);
    }
}

} // namespace tavrel::launch
