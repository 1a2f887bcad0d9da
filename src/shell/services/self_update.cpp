/*
 * Decides whether an update feed offers something newer, fetches and verifies that package, and
 * puts it in the program's place. The feed text goes through strict JSON parsing and a version
 * comparison to an UpdateInfo, which download_update turns into verified bytes for
 * install_program_file. The feed itself carries no signature, so the download compares the
 * versions again and requires the package's signed comment to name the offered version. The
 * functions keep no state between calls: the caller passes each result on and must hand over to
 * the install just what the download returned.
 */
#include "self_update.hpp"

#include "os/files.hpp"
#include "strict_json.hpp"

#include <nlohmann/json.hpp>
#include <sodium.h>

#include <algorithm>
#include <charconv>
#include <vector>

namespace tavrel::services {

namespace {

// The views in pre point into the text that was parsed, so a Version must not outlive that text.
struct Version {
    std::uint64_t major = 0, minor = 0, patch = 0;
    std::vector<std::string_view> pre; // empty: a release
};

// Accepts "0" and "10" but refuses "", "01" and "1x". A number too large for 64 bits fails through
// ec instead of wrapping round.
bool parse_number(std::string_view text, std::uint64_t& out) {
    if (text.empty() || (text.size() > 1 && text[0] == '0'))
        return false;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && end == text.data() + text.size();
}

bool numeric(std::string_view id) {
    return !id.empty() && id.find_first_not_of("0123456789") == std::string_view::npos;
}

// A dot-separated list of SemVer identifiers: none empty, each of ASCII
// letters, digits and "-"; with numeric_rule, a numeric one has no leading zero.
bool valid_identifiers(std::string_view list, bool numeric_rule) {
    constexpr std::string_view kAllowed =
        "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ-";
    // Each turn checks the identifier before the next dot. "beta..1" fails on its empty middle
    // part, and "beta." fails because the rest after its dot is empty.
    while (true) {
        auto dot = list.find('.');
        auto id = list.substr(0, dot);
        if (id.empty() || id.find_first_not_of(kAllowed) != std::string_view::npos)
            return false;
        if (numeric_rule && numeric(id) && id.size() > 1 && id[0] == '0')
            return false;
        if (dot == std::string_view::npos)
            return true;
        list.remove_prefix(dot + 1);
    }
}

// Splits off the build part, then the pre-release, then reads the three numbers.
// "v1.2.3-beta.1+build" loses "v" and "+build", gives pre "beta" and "1", and leaves "1.2.3".
std::optional<Version> parse_version(std::string_view text) {
    if (!text.empty() && (text[0] == 'v' || text[0] == 'V'))
        text.remove_prefix(1);
    // The build part must go first because it may itself hold a "-": in "1.0.0+a-b" the dash
    // starts no pre-release.
    if (auto plus = text.find('+'); plus != std::string_view::npos) {
        if (!valid_identifiers(text.substr(plus + 1), false))
            return std::nullopt;
        text = text.substr(0, plus); // build metadata has no order
    }
    std::string_view pre;
    if (auto dash = text.find('-'); dash != std::string_view::npos) {
        pre = text.substr(dash + 1);
        text = text.substr(0, dash);
        if (!valid_identifiers(pre, true))
            return std::nullopt;
    }
    Version v;
    std::uint64_t* parts[] = {&v.major, &v.minor, &v.patch};
    for (int i = 0; i < 3; ++i) {
        auto dot = text.find('.');
        if ((i < 2) == (dot == std::string_view::npos))
            return std::nullopt;
        if (!parse_number(text.substr(0, dot), *parts[i]))
            return std::nullopt;
        text = dot == std::string_view::npos ? std::string_view() : text.substr(dot + 1);
    }
    while (!pre.empty()) {
        auto dot = pre.find('.');
        auto id = pre.substr(0, dot);
        v.pre.push_back(id);
        pre = dot == std::string_view::npos ? std::string_view() : pre.substr(dot + 1);
    }
    return v;
}

// Numeric identifiers are compared as text, by length and then digit by digit, so they can be of
// any size. This gives "9" before "10" and relies on valid_identifiers having refused leading
// zeros.
int compare_ids(std::string_view a, std::string_view b) {
    bool na = numeric(a), nb = numeric(b);
    if (na && nb) {
        if (a.size() != b.size())
            return a.size() < b.size() ? -1 : 1;
        return a.compare(b) < 0 ? -1 : a.compare(b) > 0;
    }
    if (na != nb)
        return na ? -1 : 1; // numeric identifiers sort first
    return a.compare(b) < 0 ? -1 : a.compare(b) > 0;
}

// A member that is absent or not a string reads as empty, so callers test for empty to find both
// cases.
std::string text_member(const nlohmann::json& object, const char* name) {
    auto it = object.find(name);
    return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

} // namespace

std::optional<int> compare_versions(std::string_view a, std::string_view b) {
    auto va = parse_version(a), vb = parse_version(b);
    if (!va || !vb)
        return std::nullopt;
    for (auto [x, y] : {std::pair{va->major, vb->major}, std::pair{va->minor, vb->minor},
                        std::pair{va->patch, vb->patch}})
        if (x != y)
            return x < y ? -1 : 1;
    if (va->pre.empty() != vb->pre.empty())
        return va->pre.empty() ? 1 : -1; // a release is newer than its pre-releases
    // The first identifier that differs decides. If all shared ones are equal, the shorter list is
    // older: "1.0.0-alpha" comes before "1.0.0-alpha.1".
    for (size_t i = 0; i < std::min(va->pre.size(), vb->pre.size()); ++i)
        if (int c = compare_ids(va->pre[i], vb->pre[i]))
            return c;
    if (va->pre.size() != vb->pre.size())
        return va->pre.size() < vb->pre.size() ? -1 : 1;
    return 0;
}

std::string current_update_platform() {
#if defined(__x86_64__)
    return "linux-x86_64";
#elif defined(__aarch64__)
    return "linux-aarch64";
#elif defined(__i386__)
    return "linux-i686";
#elif defined(__arm__)
    return "linux-armv7";
#else
    return "linux-unknown";
#endif
}

FeedResult parse_update_feed(std::string_view text, std::string_view current,
                             std::string_view platform) {
    auto feed = parse_json_strictly(text);
    if (feed.is_discarded() || !feed.is_object())
        return fail("the update feed is not a JSON object");
    std::string version = text_member(feed, "version");
    // A missing version is an empty string here, which does not parse, so it also ends in the
    // error below. The same happens when the running version does not parse.
    auto order = compare_versions(version, current);
    if (!order)
        return fail(version.empty() ? "the update feed names no version"
                                    : "the update feed's version is not a version: " + version);
    // This comes before the platform lookup, so a feed that has nothing newer is no error even
    // when it lacks a package for this platform.
    if (*order <= 0)
        return std::optional<UpdateInfo>(); // nothing newer
    auto platforms = feed.find("platforms");
    if (platforms == feed.end() || !platforms->is_object() || !platforms->contains(platform))
        return fail("the update feed has no package for " + std::string(platform));
    const auto& entry = (*platforms)[std::string(platform)];
    if (!entry.is_object())
        return fail("the update feed's entry for " + std::string(platform) + " is not an object");
    UpdateInfo info{version, text_member(feed, "notes"), text_member(feed, "pub_date"),
                    text_member(entry, "url"), text_member(entry, "signature")};
    // Notes and date may be empty, but without a url or a signature the download could not
    // succeed, so the offer is refused here.
    if (info.url.empty() || info.signature.empty())
        return fail("the update feed's entry for " + std::string(platform) +
                    " lacks a url or a signature");
    return std::optional<UpdateInfo>(std::move(info));
}

FeedResult check_for_update(const UpdaterSettings& settings) {
    // Nothing could ever be installed: do not ask the feed at all.
    if (settings.pubkey.empty())
        return fail(std::string(kNoUpdateKey));
    if (settings.endpoint.empty())
        return fail("no update feed is configured");
    constexpr std::size_t kMaxFeed = 1u << 20;
    long status = 0;
    std::string body;
    bool too_big = false;
    // A copy, so that the 60-second default for the short feed request does not also limit the
    // package download, which uses settings.http as it stands.
    net::DownloadOptions options = settings.http;
    if (options.total_timeout_ms == 0)
        options.total_timeout_ms = 60'000;
    auto fetched = net::blocking_get(settings.endpoint, options,
                                     {[&](long s, std::int64_t) { status = s; },
                                      [&](std::string_view chunk) {
                                          // The size is tested before appending, so body stays
                                          // within 1 MiB. The return expression sets too_big and
                                          // yields false, which stops the transfer.
                                          if (body.size() + chunk.size() > kMaxFeed)
                                              return !(too_big = true);
                                          body.append(chunk);
                                          return true;
                                      }});
    // Tested before fetched, so that a stop made by the callback is reported as a size problem and
    // not as a network error.
    if (too_big)
        return fail("the update feed is too large");
    if (!fetched)
        return fail("could not fetch the update feed: " + fetched.error());
    if (status < 200 || status > 299)
        return fail("the update feed answered HTTP " + std::to_string(status));
    return parse_update_feed(body, settings.current_version, settings.platform);
}

std::string update_trusted_comment(std::string_view version) {
    return "tavrel " + std::string(version);
}

Result<std::string> download_update(const UpdaterSettings& settings, const UpdateInfo& update,
                                    const DownloadEvents& events) {
    // The key and the version are checked first: neither may cost a download.
    if (settings.pubkey.empty())
        return fail(std::string(kNoUpdateKey));
    auto key = parse_minisign_public_key(settings.pubkey);
    if (!key)
        return key.failure();
    auto order = compare_versions(update.version, settings.current_version);
    if (!order || *order <= 0)
        return fail("the update was refused: version " + update.version +
                    " is not newer than the running " + settings.current_version);
    long status = 0;
    std::string package;
    std::string stop_reason;
    bool started = false;
    auto fetched = net::blocking_get(
        update.url, settings.http,
        {[&](long s, std::int64_t length) {
             // This callback returns nothing and so cannot stop the transfer. For a bad status or
             // an announced length over the limit it leaves started false, and the first chunk
             // then ends the download with the reason.
             status = s;
             if (s < 200 || s > 299)
                 return;
             if (length >= 0 && static_cast<std::uint64_t>(length) > settings.max_package_bytes)
                 return;
             // A negative length means the server gave none. Memory is reserved only after the
             // limit check, so an announced length cannot ask for more than max_package_bytes.
             if (length >= 0)
                 package.reserve(static_cast<std::size_t>(length));
             started = true;
             if (events.started)
                 events.started(length >= 0 ? std::optional<std::uint64_t>(length) : std::nullopt);
         },
         [&](std::string_view chunk) {
             if (status < 200 || status > 299) {
                 stop_reason = "the update download answered HTTP " + std::to_string(status);
                 return false;
             }
             // The running total is checked as well, because the announced length may be absent or
             // too small.
             if (!started || package.size() + chunk.size() > settings.max_package_bytes) {
                 stop_reason = "the update package is too large";
                 return false;
             }
             package.append(chunk);
             // Listeners get the size of this chunk, not the total so far.
             if (events.progress)
                 events.progress(chunk.size());
             return true;
         }});
    // The callback's own reason comes before the transfer error, which would only say that the
    // transfer was stopped.
    if (!stop_reason.empty())
        return fail(stop_reason);
    if (!fetched)
        return fail("could not download the update: " + fetched.error());
    if (status < 200 || status > 299)
        return fail("the update download answered HTTP " + std::to_string(status));
    // Listeners see "started" before "finished" even when no body arrived; the empty package is
    // refused just after.
    if (!started) // a body-less answer
        if (events.started)
            events.started(std::nullopt);
    // Finished means that the transfer ended. The signature is checked afterwards, so the call can
    // still fail after this event.
    if (events.finished)
        events.finished();
    if (package.empty())
        return fail("the update package is empty");
    auto verified = verify_minisign(*key, update.signature, package);
    if (!verified)
        return fail("the update was refused: " + verified.error());
    const std::string& comment = *verified;
    // The feed is not signed; the trusted comment is, and it names the version.
    if (comment != update_trusted_comment(update.version))
        return fail("the update was refused: its signature is for \"" + comment + "\", not for \"" +
                    update_trusted_comment(update.version) + "\"");
    return package;
}

Result<void> install_program_file(const std::filesystem::path& program, std::string_view bytes) {
    namespace fs = std::filesystem;
    if (program.empty())
        return fail("the program file is not known");
    // The mode is read before anything is written, since the replacement has to take it over. A
    // program file that cannot be examined ends the install here.
    auto mode = os::file_mode(program);
    if (!mode)
        return fail("cannot read the program file: " + mode.error());
    const fs::path dir = program.parent_path();
    // randombytes_buf needs a started library, and calling sodium_init again is harmless.
    if (sodium_init() < 0)
        return fail("the crypto library could not start");
    unsigned char random[8];
    randombytes_buf(random, sizeof random);
    // Eight random bytes make 16 hex digits, plus one place for the terminating zero.
    char hex[17];
    sodium_bin2hex(hex, sizeof hex, random, sizeof random);
    // The temporary file lies in the program's own folder because a rename is atomic only within
    // one file system. The random part keeps two attempts from sharing a name.
    const fs::path temp = dir / ("." + program.filename().string() + ".update-" + hex);

    auto failed = os::write_file_atomically(
        program, bytes, {.temp = temp, .create_mode = 0700, .mode = *mode, .flush_folder = true});
    // An empty result means success; otherwise it holds the step that failed and the system's
    // error.
    if (!failed)
        return {};
    // Each step's own words before the system's text.
    static constexpr std::pair<os::WriteStep, std::string_view> kSteps[] = {
        {os::WriteStep::create, "cannot write beside the program"},
        {os::WriteStep::write, "cannot write the new program"},
        {os::WriteStep::set_mode, "cannot set the new program's permissions"},
        {os::WriteStep::flush, "cannot flush the new program"},
        {os::WriteStep::close, "cannot close the new program"},
        {os::WriteStep::replace, "cannot replace the program"},
    };
    std::string_view what;
    // A new WriteStep needs its own line in kSteps, as a step not found here adds no wording to
    // the message.
    for (const auto& [step, text] : kSteps) {
        if (step == failed->step)
            what = text;
    }
    return fail(std::string(what) + ": " + failed->error.text);
}

} // namespace tavrel::services
