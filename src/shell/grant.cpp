/*
 * Decides whether a window may use a plug-in command and which URLs that command may reach.
 * Grant::find looks up the entry, and allows_url then tests the URL against the entry's scope
 * through glob_match, after folding scheme and host to lower case.
 */
#include "context.hpp"

#include <algorithm>

namespace tavrel::shell {

bool glob_match(std::string_view pattern, std::string_view text) {
    // Iterative '*' matching with one back-track point: linear enough for URLs.
    std::size_t p = 0, t = 0, star = std::string_view::npos, mark = 0;
    while (t < text.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            // Remembers the star and first lets it match nothing; the text position is kept for
            // retries.
            star = p++;
            mark = t;
        } else if (p < pattern.size() && pattern[p] == text[t]) {
            ++p;
            ++t;
        } else if (star != std::string_view::npos) {
            // On a mismatch the latest star takes one more character and matching resumes behind
            // it. With "a*c" and "abcc" the star grows to "b", then to "bc", until the final "c"
            // ends both.
            p = star + 1;
            t = ++mark;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

// The first entry that fits wins, so the scope of a later duplicate is not consulted. The pointer
// is valid only while entries stays unchanged.
const GrantEntry* Grant::find(std::string_view window, std::string_view module,
                              std::string_view command) const {
    for (const auto& entry : entries) {
        if (entry.module != module || entry.command != command)
            continue;
        if (std::find(entry.windows.begin(), entry.windows.end(), window) != entry.windows.end())
            return &entry;
    }
    return nullptr;
}

namespace {
// Scheme and host compare case-insensitively in URLs; patterns are written in
// lower case, so fold the part before the path.
std::string fold_authority(std::string_view url) {
    std::string out(url);
    auto scheme_end = out.find("://");
    std::size_t end =
        scheme_end == std::string::npos ? out.size() : out.find_first_of("/?#", scheme_end + 3);
    if (end == std::string::npos)
        end = out.size();
    std::transform(
        out.begin(), out.begin() + static_cast<std::ptrdiff_t>(end), out.begin(),
        [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
    return out;
}
} // namespace

bool Grant::allows_url(std::string_view window, std::string_view module, std::string_view command,
                       std::string_view url) const {
    const GrantEntry* entry = find(window, module, command);
    if (!entry)
        return false;
    if (!entry->scope)
        return true;
    const std::string folded = fold_authority(url);
    // Deny patterns come first, so they win over an allow pattern that matches the same URL.
    for (const auto& pattern : entry->scope->deny)
        if (glob_match(pattern, folded))
            return false;
    for (const auto& pattern : entry->scope->allow)
        if (glob_match(pattern, folded))
            return true;
    // A scope with an empty allow list therefore admits nothing, unlike an entry without a scope.
    return false;
}

} // namespace tavrel::shell
