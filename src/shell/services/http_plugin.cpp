// Glue between the page commands of "plugin:http|…" and FetchEngine.
#include "fetch_engine.hpp"
#include "minisign.hpp"
#include "plugin_args.hpp"
#include "services.hpp"

#include "src/shell/context.hpp"

#include <sodium.h>

#include <memory>
#include <variant>

namespace tavrel::services {

// The buffer is sized by libsodium's own formula, which counts the closing NUL. The three bytes
// "abc" take 5 bytes, come back as "YWJj" and lose the NUL in the resize. Empty input gives a
// one-byte buffer and so an empty string; an empty string also comes back when libsodium cannot
// start.
std::string encode_base64(std::string_view bytes) {
    // Repeated calls are fine: sodium_init returns 1 once the library is set up, and only a
    // negative value means failure.
    if (sodium_init() < 0)
        return {};
    std::string out(sodium_base64_encoded_len(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()),
                      bytes.size(), sodium_base64_VARIANT_ORIGINAL);
    out.resize(out.size() - 1); // the terminating NUL
    return out;
}

namespace {

constexpr const char* kCookieFile = "http-cookies.txt";

// A list of pairs instead of an object, so that the order and repeated names such as Set-Cookie
// survive.
shell::Json headers_json(const net::HeaderList& headers) {
    shell::Json list = shell::Json::array();
    for (const auto& [name, value] : headers)
        list.push_back(shell::Json::array({name, value}));
    return list;
}

// {method, url, headers: [[name, value], …], data: base64 or null,
//  connectTimeout: ms, maxRedirections: n}
Result<FetchRequest> read_request(const shell::Json& args) {
    auto config = args.find("clientConfig");
    if (config == args.end() || !config->is_object())
        return fail("fetch needs a clientConfig object");
    FetchRequest request;
    auto url = text_arg(*config, "url");
    if (!url)
        return fail("fetch needs a url");
    request.url = *url;
    // Without a method the request keeps its default, GET.
    if (auto method = text_arg(*config, "method"))
        request.method = *method;
    // Null counts as absent here and for data, while a value of the wrong type fails the whole
    // request.
    if (auto headers = config->find("headers"); headers != config->end() && !headers->is_null()) {
        if (!headers->is_array())
            return fail("fetch headers must be a list of [name, value] pairs");
        for (const auto& pair : *headers) {
            if (!pair.is_array() || pair.size() != 2 || !pair[0].is_string() ||
                !pair[1].is_string())
                return fail("fetch headers must be a list of [name, value] pairs");
            request.headers.emplace_back(pair[0].get<std::string>(), pair[1].get<std::string>());
        }
    }
    if (auto data = config->find("data"); data != config->end() && !data->is_null()) {
        if (!data->is_string())
            return fail("fetch data must be base64 text");
        auto bytes = decode_base64(data->get<std::string>());
        if (!bytes)
            return fail("fetch data must be base64 text");
        request.body = std::move(*bytes);
    }
    // Unlike the fields above, an unusable number is no error. A parsed -1, 2.5 or "500" is not an
    // unsigned integer, so it is skipped and the default of 30000 ms stays.
    if (auto timeout = config->find("connectTimeout");
        timeout != config->end() && timeout->is_number_unsigned())
        request.connect_timeout_ms = timeout->get<long>();
    // 0 passes this test and has its own meaning, that the redirect itself is the answer; a
    // missing value leaves 20.
    if (auto redirects = config->find("maxRedirections");
        redirects != config->end() && redirects->is_number_unsigned())
        request.max_redirects = redirects->get<long>();
    return request;
}

// Shared by the plugin's setup and invoke functions. The engine is null until setup has run, and
// invoke rejects calls while it is.
struct HttpService {
    std::unique_ptr<FetchEngine> engine;
    std::vector<AddressRewrite> rewrites;
};

// The first match in list order wins and the result is not matched again. With from "abc" and to
// "xy", "abcd" becomes "xyd". An empty from is skipped because every address starts with it, so it
// would prefix them all and hide the later entries.
void rewrite_address(const std::vector<AddressRewrite>& rewrites, std::string& url) {
    for (const auto& rewrite : rewrites) {
        if (!rewrite.from.empty() && url.starts_with(rewrite.from)) {
            url = rewrite.to + url.substr(rewrite.from.size());
            return;
        }
    }
}

// Returns false only for a command it does not know, leaving the resolver untouched; true means
// the call is answered or will be by a callback. The page first gets an id from fetch, then passes
// it as rid to fetch_send, to fetch_read_body until done is true, or to a cancel command.
bool invoke(HttpService& service, shell::Invocation& call) {
    if (!service.engine) {
        call.resolver.reject("the HTTP service is not set up");
        return true;
    }
    FetchEngine& engine = *service.engine;
    const std::string& command = call.command;
    if (command == "fetch") {
        auto request = read_request(call.args);
        if (!request) {
            call.resolver.reject(request.error());
            return true;
        }
        // Must come before create, so that the engine checks the address that will really be
        // fetched.
        rewrite_address(service.rewrites, request->url);
        auto created = engine.create(std::move(request).value());
        if (!created)
            call.resolver.reject(created.error());
        else
            call.resolver.resolve(*created);
        return true;
    }
    // Tested before the id is read, so that an unknown command is not answered with a complaint
    // about a missing rid.
    if (command != "fetch_send" && command != "fetch_read_body" && command != "fetch_cancel" &&
        command != "fetch_cancel_body")
        return false;
    auto rid = id_arg(call.args, "rid");
    if (!rid) {
        call.resolver.reject(command + " needs a request id (rid)");
        return true;
    }
    if (command == "fetch_send") {
        // The callback may run on a transfer thread after this function has returned, so it must
        // own the resolver and not refer to call. The shared pointer also keeps the lambda
        // copyable, which std::function demands.
        auto resolver = std::make_shared<shell::InvokeResolver>(std::move(call.resolver));
        engine.send(*rid, [resolver, rid = *rid](std::optional<FetchHead> head, FetchError error) {
            if (!head)
                return resolver->reject(error.message);
            resolver->resolve({{"status", head->status},
                               {"statusText", head->status_text},
                               {"url", head->url},
                               {"headers", headers_json(head->headers)},
                               {"rid", rid}});
        });
    } else if (command == "fetch_read_body") {
        auto resolver = std::make_shared<shell::InvokeResolver>(std::move(call.resolver));
        engine.read_body(*rid, [resolver](std::optional<BodyPiece> piece, FetchError error) {
            if (!piece)
                return resolver->reject(error.message);
            // The body may hold arbitrary bytes, which JSON text cannot carry, hence base64. The
            // last piece can bring data together with done, so both are always sent.
            resolver->resolve({{"data", encode_base64(piece->data)}, {"done", piece->done}});
        });
    } else {
        // Cancelling the body and the request is the same here: the response
        // and its transfer are one.
        engine.cancel(*rid);
        // Answers the cancel command itself; a send or read still waiting is rejected through its
        // own callback.
        call.resolver.resolve(nullptr);
    }
    return true;
}

} // namespace

// Both lambdas hold the service, so the engine lives as long as either of them, and its destructor
// aborts the transfers still open. It is built in setup because the cookie path and user agent
// come from the app.
shell::Plugin http_plugin(std::vector<AddressRewrite> rewrites) {
    auto service = std::make_shared<HttpService>();
    service->rewrites = std::move(rewrites);
    shell::Plugin plugin;
    plugin.name = "http";
    plugin.setup = [service](shell::App& app) {
        FetchEngineOptions options;
        options.cookie_file = app.app_data_dir() / kCookieFile;
        const auto& context = app.context();
        options.user_agent = context.package.name + "/" + context.config.version;
        // Only a pointer is captured, so the app's context must outlive the engine.
        const shell::Grant* grant = &context.grant;
        options.admit = [grant](const std::string& url) {
            return grant->allows_url("main", "http", "fetch", url);
        };
        service->engine = std::make_unique<FetchEngine>(std::move(options));
    };
    plugin.invoke = [service](shell::Invocation& call) { return invoke(*service, call); };
    return plugin;
}

} // namespace tavrel::services
