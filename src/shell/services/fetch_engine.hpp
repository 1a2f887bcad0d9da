// The page's HTTP fetch on libcurl: one worker thread per transfer, the
// response head as soon as its last header line arrives, then the body in the
// pieces the network delivers, abortable at any time. No window needed.
#pragma once

#include "result.hpp"

#include "net/curl.hpp"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace tavrel::services {

struct FetchRequest {
    std::string method = "GET";
    std::string url;
    net::HeaderList headers{};
    std::optional<std::string> body{};
    long connect_timeout_ms = 30'000;
    long timeout_ms = 0;     // whole transfer; 0: none (a chat reply may stream for long)
    long max_redirects = 20; // 0: answer the redirect itself
};

struct FetchHead {
    long status = 0;
    std::string status_text;
    net::HeaderList headers; // of the final response, in the order received
    std::string url;         // after redirects
};

struct FetchError {
    std::string message;
    bool aborted = false; // the request was cancelled
};

// Each callback is called exactly once, from a transfer thread or from the
// calling thread.
using HeadCallback = std::function<void(std::optional<FetchHead> head, FetchError error)>;
// done: the body ended cleanly (data then holds the last bytes, possibly none).
struct BodyPiece {
    std::string data;
    bool done = false;
};
using BodyCallback = std::function<void(std::optional<BodyPiece> piece, FetchError error)>;

struct FetchEngineOptions {
    std::filesystem::path cookie_file{}; // empty: no cookies kept
    // Admission beyond the engine's own http/https check (the grant's scope),
    // asked with the address as the URL parser writes it back.
    std::function<bool(const std::string& url)> admit{};
    std::string user_agent{};
    std::size_t max_buffered = 4u << 20; // body bytes held for a slow reader
    // A response nobody reads is dropped after this long.
    std::chrono::milliseconds unread_limit = std::chrono::minutes(5);
};

class FetchEngine {
  public:
    explicit FetchEngine(FetchEngineOptions options);
    ~FetchEngine(); // aborts every transfer
    FetchEngine(const FetchEngine&) = delete;
    FetchEngine& operator=(const FetchEngine&) = delete;

    // Checks the request and answers its transfer's id; the transfer starts
    // with send().
    Result<std::uint64_t> create(FetchRequest request);
    void send(std::uint64_t rid, HeadCallback on_head);
    // The bytes received since the last read, waiting for some when there are
    // none yet; an error when the transfer failed or the body was cut short.
    void read_body(std::uint64_t rid, BodyCallback on_piece);
    // Aborts the transfer; waiting calls fail as aborted.
    void cancel(std::uint64_t rid);

    std::size_t open_transfers() const;

    struct Shared;
    struct Transfer;

  private:
    std::shared_ptr<Shared> shared_;
};

} // namespace tavrel::services
