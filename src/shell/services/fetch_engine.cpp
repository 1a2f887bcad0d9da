/*
 * Runs HTTP transfers with libcurl, each sent one on a detached thread, and hands the response to
 * callbacks as a head followed by body pieces. A caller creates a request, sends it by its id,
 * waits for the head and then asks for one piece at a time until a piece marked done or a failure
 * ends it. The curl callbacks fill the transfer's state under its mutex, and collect takes out the
 * waiting callback that can be served, to be run once the mutex is released. Transfers share
 * cookies, DNS entries and TLS sessions through one curl share object.
 */
#include "fetch_engine.hpp"

#include "http_url.hpp"
#include "os/files.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

namespace tavrel::services {

using Clock = std::chrono::steady_clock;

// One request from create to its end. The id and the request are set before the transfer is
// published and do not change afterwards; the response state and both waiters are guarded by this
// mutex.
struct FetchEngine::Transfer {
    std::uint64_t rid = 0;
    FetchRequest request;
    // Guarded by the mutex in Shared, not by the one below: find renews it and create reads it to
    // spot forgotten transfers.
    Clock::time_point touched = Clock::now();

    std::mutex mutex;
    std::condition_variable drained; // the reader took the buffer, or abort
    // Atomic because the header and progress callbacks read it without taking the mutex.
    std::atomic<bool> abort{false};
    bool started = false;
    bool finished = false;

    // head as it is being received
    long redirects_seen = 0;
    // Belongs to the response being received right now; each new status line clears both, so what
    // an interim response or a redirect sent does not end up in the head.
    std::string pending_status_text;
    net::HeaderList pending_headers;
    bool head_ready = false;
    FetchHead head;
    std::optional<FetchError> failure;
    HeadCallback head_waiter;

    std::string buffer;
    BodyCallback body_waiter;
};

// Owned jointly by the engine and every running transfer, so a detached thread can finish its work
// after the engine is gone. The options are set in the constructor and only read later.
struct FetchEngine::Shared {
    FetchEngineOptions options;
    mutable std::mutex mutex;
    std::map<std::uint64_t, std::shared_ptr<Transfer>> transfers;
    std::uint64_t next_rid = 1;

    net::CurlShare share;
    std::array<std::mutex, CURL_LOCK_DATA_LAST> share_locks;
    std::atomic<bool> cookies_loaded{false};

    std::shared_ptr<Transfer> find(std::uint64_t rid) {
        std::lock_guard lock(mutex);
        auto it = transfers.find(rid);
        if (it == transfers.end())
            return nullptr;
        // Sending or reading counts as use and keeps the transfer from being dropped by create.
        it->second->touched = Clock::now();
        return it->second;
    }
    void forget(std::uint64_t rid) {
        std::lock_guard lock(mutex);
        transfers.erase(rid);
    }
};

namespace {

const FetchError kUnknown{"unknown request (it ended or was cancelled)", false};
const FetchError kAborted{"request aborted", true};

// Curl calls these around each use of the shared data, from whichever thread runs the transfer.
// Each kind of data has its own mutex, and shared access is locked exclusively too.
void share_lock(CURL*, curl_lock_data data, curl_lock_access, void* user) {
    static_cast<FetchEngine::Shared*>(user)->share_locks[data].lock();
}
void share_unlock(CURL*, curl_lock_data data, void* user) {
    static_cast<FetchEngine::Shared*>(user)->share_locks[data].unlock();
}

// The characters HTTP allows in a method or header name. Spaces, colons and line breaks are not
// among them, so a name cannot spill into the rest of its line.
bool is_token_char(unsigned char c) {
    return std::isalnum(c) || std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

std::string lower(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    return out;
}

std::string trim(std::string_view text) {
    const char* ws = " \t\r\n";
    auto begin = text.find_first_not_of(ws);
    if (begin == std::string_view::npos)
        return {};
    auto end = text.find_last_not_of(ws);
    return std::string(text.substr(begin, end - begin + 1));
}

// Headers the transport sets itself, as in a browser.
bool transport_header(const std::string& lower_name) {
    return lower_name == "host" || lower_name == "content-length" || lower_name == "connection" ||
           lower_name == "transfer-encoding" || lower_name == "expect" || lower_name == "upgrade";
}

// Refuses a request before a transfer exists for it, so a bad address, method or header is
// reported by create and not through a callback.
Result<void> check_request(const FetchRequest& request, const FetchEngineOptions& options) {
    auto checked = check_http_url(request.url);
    if (!checked)
        return checked.failure();
    if (options.admit && !options.admit(*checked))
        return fail("the address is outside the allowed scope");
    if (request.method.empty() ||
        !std::all_of(request.method.begin(), request.method.end(), is_token_char))
        return fail("not a valid request method");
    for (const auto& [name, value] : request.headers) {
        if (name.empty() || !std::all_of(name.begin(), name.end(), is_token_char))
            return fail("not a valid header name");
        // The length is given because the set contains a zero byte, which would otherwise end the
        // literal after "\r\n".
        if (value.find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos)
            return fail("header " + name + " holds a line break");
    }
    return {};
}

// Takes whatever a waiting reader should get now, if anything.
struct Delivery {
    HeadCallback head;
    std::optional<FetchHead> head_value;
    BodyCallback body;
    std::optional<BodyPiece> piece;
    FetchError error;
    void run() {
        if (head)
            head(std::move(head_value), error);
        if (body)
            body(std::move(piece), error);
    }
};

// True when the reader is being told of a failure or of the end. No further piece can follow, so
// the callers forget the transfer.
bool final_delivery(const Delivery& delivery) {
    return delivery.body && (!delivery.piece || delivery.piece->done);
}

// Call with the transfer's mutex held.
void collect(FetchEngine::Transfer& t, Delivery& out) {
    if (t.head_waiter && (t.head_ready || t.failure || t.finished)) {
        out.head = std::move(t.head_waiter);
        t.head_waiter = nullptr;
        if (t.head_ready)
            out.head_value = t.head;
        else
            out.error = t.failure.value_or(FetchError{"no response", false});
    }
    if (t.body_waiter && t.head_ready) {
        if (!t.buffer.empty()) {
            out.body = std::move(t.body_waiter);
            out.piece = BodyPiece{std::move(t.buffer), false};
            // A moved-from string has an unspecified value, so it is emptied explicitly; on_body's
            // size check depends on it.
            t.buffer.clear();
            // Wakes on_body, which may be waiting for room in the buffer.
            t.drained.notify_all();
        } else if (t.failure) {
            out.body = std::move(t.body_waiter);
            out.error = *t.failure;
        } else if (t.finished) {
            out.body = std::move(t.body_waiter);
            out.piece = BodyPiece{{}, true};
        }
        if (out.body)
            t.body_waiter = nullptr;
    }
}

// Lives on the stack of run_transfer and is passed to the curl callbacks, which run on that same
// thread.
struct TransferContext {
    std::shared_ptr<FetchEngine::Shared> shared;
    std::shared_ptr<FetchEngine::Transfer> transfer;
    CURL* handle = nullptr;
    // Says why on_body stopped the transfer, since curl itself would report just a general write
    // error.
    std::optional<std::string> write_failure;
};

// Fixes the head from the response received so far; later calls change nothing. Call with the
// transfer's mutex held and while the curl handle is alive.
void mark_head(TransferContext& ctx, FetchEngine::Transfer& t) {
    if (t.head_ready)
        return;
    long status = 0;
    curl_easy_getinfo(ctx.handle, CURLINFO_RESPONSE_CODE, &status);
    char* url = nullptr;
    curl_easy_getinfo(ctx.handle, CURLINFO_EFFECTIVE_URL, &url);
    t.head = FetchHead{status, t.pending_status_text, t.pending_headers, url ? url : t.request.url};
    t.head_ready = true;
}

// Curl passes one header line per call. Returning anything but the line's length makes it end the
// transfer, which is how an abort takes effect here.
size_t on_header(char* data, size_t size, size_t count, void* user) {
    auto& ctx = *static_cast<TransferContext*>(user);
    auto& t = *ctx.transfer;
    const size_t length = size * count;
    if (t.abort)
        return 0;
    std::string_view line(data, length);
    Delivery delivery;
    {
        std::lock_guard lock(t.mutex);
        if (t.head_ready)
            return length; // trailers, or a response curl went on to unasked
        if (line.rfind("HTTP/", 0) == 0) {
            t.pending_headers.clear();
            t.pending_status_text.clear();
            // In "HTTP/1.1 404 Not Found" the text after the second space is "Not Found". A status
            // line without a text leaves it empty.
            auto first = line.find(' ');
            auto second = first == std::string_view::npos ? first : line.find(' ', first + 1);
            if (second != std::string_view::npos)
                t.pending_status_text = trim(line.substr(second + 1));
        } else if (trim(line).empty()) {
            // An empty line ends a header block. Interim 1xx responses and redirects that will be
            // followed are not reported; the next status line starts afresh.
            long status = 0;
            curl_easy_getinfo(ctx.handle, CURLINFO_RESPONSE_CODE, &status);
            bool has_location =
                std::any_of(t.pending_headers.begin(), t.pending_headers.end(),
                            [](const auto& h) { return lower(h.first) == "location"; });
            const bool informational = status >= 100 && status < 200;
            const bool followed = t.request.max_redirects > 0 && has_location &&
                                  (status == 301 || status == 302 || status == 303 ||
                                   status == 307 || status == 308) &&
                                  t.redirects_seen < t.request.max_redirects;
            if (followed)
                ++t.redirects_seen;
            if (!informational && !followed) {
                mark_head(ctx, t);
                collect(t, delivery);
            }
        } else if ((line[0] == ' ' || line[0] == '\t') && !t.pending_headers.empty()) {
            t.pending_headers.back().second += " " + trim(line);
        } else if (auto colon = line.find(':'); colon != std::string_view::npos) {
            t.pending_headers.emplace_back(trim(line.substr(0, colon)),
                                           trim(line.substr(colon + 1)));
        }
    }
    delivery.run();
    return length;
}

size_t on_body(char* data, size_t size, size_t count, void* user) {
    auto& ctx = *static_cast<TransferContext*>(user);
    auto& t = *ctx.transfer;
    const size_t length = size * count;
    const auto& options = ctx.shared->options;
    Delivery delivery;
    {
        std::unique_lock lock(t.mutex);
        // A slow reader holds the transfer back instead of growing memory.
        bool read_in_time = t.drained.wait_for(lock, options.unread_limit, [&] {
            return t.abort || t.buffer.size() + length <= options.max_buffered || t.buffer.empty();
        });
        if (t.abort)
            return 0;
        if (!read_in_time) {
            ctx.write_failure = "the response body was not read in time";
            return 0;
        }
        mark_head(ctx, t);
        t.buffer.append(data, length);
        collect(t, delivery);
    }
    delivery.run();
    return length;
}

// Curl calls this regularly even while no data arrives, so a cancelled transfer stops without
// waiting for the next byte. A non-zero result ends it.
int on_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return static_cast<TransferContext*>(user)->transfer->abort ? 1 : 0;
}

// The body of the transfer's thread. It sets up the handle, blocks until curl is done, then
// records the outcome and serves whoever is still waiting. Its own shared pointers keep all the
// state alive meanwhile.
void run_transfer(std::shared_ptr<FetchEngine::Shared> shared,
                  std::shared_ptr<FetchEngine::Transfer> transfer) {
    auto& t = *transfer;
    const auto& request = t.request;
    const auto& options = shared->options;
    // Declared before the handle so that it outlives it; curl writes its error text here during
    // the transfer.
    char error[CURL_ERROR_SIZE] = {};
    net::CurlEasy handle = net::open_transfer(
        request.url, error, {request.connect_timeout_ms, request.timeout_ms, options.user_agent});
    TransferContext ctx{shared, transfer, handle.get(), std::nullopt};
    CURLcode code = CURLE_FAILED_INIT;
    net::CurlSlist headers;
    if (handle) {
        CURL* h = handle.get();
        curl_easy_setopt(h, CURLOPT_SHARE, shared->share.get());
        // A proxy's answer to CONNECT would otherwise reach on_header and be taken for the head of
        // the real response.
        curl_easy_setopt(h, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
        // An empty string offers every encoding this curl supports and has the body decoded, so
        // max_buffered counts decoded bytes.
        curl_easy_setopt(h, CURLOPT_ACCEPT_ENCODING, "");
        if (request.max_redirects > 0) {
            curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
            curl_easy_setopt(h, CURLOPT_MAXREDIRS, request.max_redirects);
        }
        if (!options.cookie_file.empty()) {
            // Read the file once per process; later transfers share what is
            // in memory, so a running transfer's new cookies are not undone.
            bool first = !shared->cookies_loaded.exchange(true);
            // An empty name still turns the cookie engine on but reads no file.
            curl_easy_setopt(h, CURLOPT_COOKIEFILE, first ? options.cookie_file.c_str() : "");
            curl_easy_setopt(h, CURLOPT_COOKIEJAR, options.cookie_file.c_str());
        }

        const std::string method = request.method;
        if (method == "GET") {
            curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
        } else if (method == "HEAD") {
            curl_easy_setopt(h, CURLOPT_NOBODY, 1L);
        } else if (method == "POST") {
            curl_easy_setopt(h, CURLOPT_POST, 1L);
        } else {
            curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, method.c_str());
        }
        if (request.body) {
            curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE,
                             static_cast<curl_off_t>(request.body->size()));
            // Curl keeps this pointer without copying the bytes; the request lives in the transfer
            // and stays unchanged until the handle is gone.
            curl_easy_setopt(h, CURLOPT_POSTFIELDS, request.body->data());
        } else if (method == "POST") {
            // Without an explicit empty body curl would try to read the data of a POST from its
            // read callback.
            curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t{0});
            curl_easy_setopt(h, CURLOPT_POSTFIELDS, "");
        }

        curl_slist* list = nullptr;
        for (const auto& [name, value] : request.headers) {
            if (transport_header(lower(name)))
                continue;
            // Curl takes "Name:" as an order to leave the header out; "Name;" is its form for
            // sending one with an empty value.
            std::string line = value.empty() ? name + ";" : name + ": " + value;
            list = curl_slist_append(list, line.c_str());
        }
        // Removes the "Expect: 100-continue" curl may add by itself, which can delay sending a
        // body while it waits for the server.
        list = curl_slist_append(list, "Expect:");
        headers.reset(list);
        curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());

        curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, on_header);
        curl_easy_setopt(h, CURLOPT_HEADERDATA, &ctx);
        curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, on_body);
        curl_easy_setopt(h, CURLOPT_WRITEDATA, &ctx);
        // The progress callback is off by default, and on_progress is needed to notice an abort on
        // a quiet connection.
        curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, on_progress);
        curl_easy_setopt(h, CURLOPT_XFERINFODATA, &ctx);
        code = curl_easy_perform(h);
    }

    if (code == CURLE_OK) {
        std::lock_guard lock(t.mutex);
        // Reads the status and address from the handle, so it has to come before the reset below.
        mark_head(ctx, t); // a response without a body
    }
    // Cleaning up writes the cookie jar: done before anyone hears the end, so
    // a request that follows sends the new cookies.
    handle.reset();
    ctx.handle = nullptr;
    Delivery delivery;
    {
        std::lock_guard lock(t.mutex);
        if (code == CURLE_OK) {
            // ended cleanly
        } else if (t.abort) {
            t.failure = kAborted;
        } else if (ctx.write_failure) {
            t.failure = FetchError{*ctx.write_failure, false};
        } else {
            t.failure = FetchError{net::curl_failure_text(code, error), false};
        }
        t.finished = true;
        collect(t, delivery);
    }
    // The transfer goes before the callback runs, so the callback already finds the id unknown. If
    // no reader is waiting it stays listed, so that the remaining bytes or the failure can still
    // be read.
    if (final_delivery(delivery))
        shared->forget(t.rid);
    delivery.run();
}

// Tells the waiters at once instead of when curl stops. They are moved out under the mutex, so the
// transfer's thread finds none left to call. The callers take the transfer out of the map first.
void abort_transfer(FetchEngine::Transfer& transfer) {
    Delivery delivery;
    {
        std::lock_guard lock(transfer.mutex);
        // Set under the mutex so that on_body cannot miss the wake-up between checking its
        // condition and going to sleep.
        transfer.abort = true;
        transfer.drained.notify_all();
        delivery.head = std::move(transfer.head_waiter);
        delivery.body = std::move(transfer.body_waiter);
        transfer.head_waiter = nullptr;
        transfer.body_waiter = nullptr;
        delivery.error = kAborted;
    }
    delivery.run();
}

} // namespace

// Curl gets a plain pointer to Shared for its lock functions, which is valid because Shared is
// allocated once and never moves.
FetchEngine::FetchEngine(FetchEngineOptions options) : shared_(std::make_shared<Shared>()) {
    net::ensure_curl_initialised();
    shared_->options = std::move(options);
    shared_->share.reset(curl_share_init());
    CURLSH* share = shared_->share.get();
    curl_share_setopt(share, CURLSHOPT_LOCKFUNC, share_lock);
    curl_share_setopt(share, CURLSHOPT_UNLOCKFUNC, share_unlock);
    curl_share_setopt(share, CURLSHOPT_USERDATA, shared_.get());
    curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE);
    curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
    curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);

    const auto& cookies = shared_->options.cookie_file;
    if (!cookies.empty()) {
        std::error_code ec;
        std::filesystem::create_directories(cookies.parent_path(), ec);
        // Created private up front: curl keeps the mode of an existing jar.
        static_cast<void>(os::create_if_missing(cookies, 0600));
    }
}

// The map is emptied under the lock, but the callbacks run without it. Running threads are not
// joined; they end when a curl callback sees the abort flag.
FetchEngine::~FetchEngine() {
    std::map<std::uint64_t, std::shared_ptr<Transfer>> all;
    {
        std::lock_guard lock(shared_->mutex);
        all.swap(shared_->transfers);
    }
    for (auto& entry : all)
        abort_transfer(*entry.second);
}

// Checks and registers a request without starting it; nothing goes out until send.
Result<std::uint64_t> FetchEngine::create(FetchRequest request) {
    if (auto checked = check_request(request, shared_->options); !checked)
        return checked.failure();
    auto transfer = std::make_shared<Transfer>();
    transfer->request = std::move(request);
    std::lock_guard lock(shared_->mutex);
    // Drop transfers the page forgot about (never sent, or never read).
    const auto now = Clock::now();
    // A transfer goes when it was not sent or read for longer than unread_limit and no callback
    // waits on it. With a limit of 60 seconds, one last used 61 seconds ago is dropped, but kept
    // if a read is pending. Arriving bytes do not count as use.
    for (auto it = shared_->transfers.begin(); it != shared_->transfers.end();) {
        auto& old = *it->second;
        bool idle = now - old.touched > shared_->options.unread_limit;
        bool waiting;
        {
            // The map's mutex is held while a transfer's is taken. No code may lock them in the
            // opposite order, which is why forget is called after the transfer's mutex is
            // released.
            std::lock_guard t_lock(old.mutex);
            waiting = old.head_waiter || old.body_waiter;
            if (idle && !waiting) {
                old.abort = true;
                old.drained.notify_all();
            }
        }
        it = idle && !waiting ? shared_->transfers.erase(it) : std::next(it);
    }
    transfer->rid = shared_->next_rid++;
    shared_->transfers.emplace(transfer->rid, transfer);
    return transfer->rid;
}

// Each transfer can be sent once. The callback gets the head or an error, on the transfer's thread
// or, for an abort, on the thread that aborts it.
void FetchEngine::send(std::uint64_t rid, HeadCallback on_head) {
    auto transfer = shared_->find(rid);
    if (!transfer) {
        on_head(std::nullopt, kUnknown);
        return;
    }
    {
        std::lock_guard lock(transfer->mutex);
        if (transfer->started || transfer->head_waiter) {
            on_head(std::nullopt, FetchError{"the request was already sent", false});
            return;
        }
        transfer->started = true;
        transfer->head_waiter = std::move(on_head);
    }
    std::thread(run_transfer, shared_, transfer).detach();
}

// Answers at once when bytes, a failure or the end are already there; otherwise the callback waits
// for the transfer's thread. One read may wait at a time, and not before the head has arrived.
void FetchEngine::read_body(std::uint64_t rid, BodyCallback on_piece) {
    auto transfer = shared_->find(rid);
    if (!transfer) {
        on_piece(std::nullopt, kUnknown);
        return;
    }
    Delivery delivery;
    bool ended = false;
    {
        std::lock_guard lock(transfer->mutex);
        if (!transfer->head_ready || transfer->body_waiter) {
            delivery.body = std::move(on_piece);
            delivery.error = FetchError{transfer->body_waiter ? "a body read is already waiting"
                                                              : "the response has not arrived",
                                        false};
        } else {
            transfer->body_waiter = std::move(on_piece);
            collect(*transfer, delivery);
            ended = final_delivery(delivery);
        }
    }
    if (ended)
        shared_->forget(rid);
    delivery.run();
}

// An id that is unknown or has already ended is ignored. Removing it first makes later calls with
// it report an unknown request.
void FetchEngine::cancel(std::uint64_t rid) {
    std::shared_ptr<Transfer> transfer;
    {
        std::lock_guard lock(shared_->mutex);
        auto it = shared_->transfers.find(rid);
        if (it == shared_->transfers.end())
            return;
        transfer = it->second;
        shared_->transfers.erase(it);
    }
    abort_transfer(*transfer);
}

// Counts transfers still listed, including those never sent and those whose end has not been read
// yet.
std::size_t FetchEngine::open_transfers() const {
    std::lock_guard lock(shared_->mutex);
    return shared_->transfers.size();
}

} // namespace tavrel::services
