// Shared state behind UriResponder and InvokeResolver: the first answer wins,
// it is carried to the main thread, and dropping the last handle answers with
// a fallback. The deliver callback only ever runs on the main thread.
#pragma once

#include "../app.hpp"

#include <atomic>
#include <functional>
#include <string>
#include <variant>

namespace tavrel::shell {

using PostToMain = std::function<void(std::function<void()>)>;

struct UriResponder::State {
    State(PostToMain post, std::function<void(UriResponse)> deliver)
        : post(std::move(post)), deliver(std::move(deliver)) {}
    ~State();
    State(const State&) = delete;
    State& operator=(const State&) = delete;

    void finish(UriResponse response);

    std::atomic<bool> done{false};
    PostToMain post;
    std::function<void(UriResponse)> deliver;
};

// A command's outcome: a JSON value or an error text.
struct InvokeOutcome {
    bool ok = true;
    Json value;
    std::string error;
    std::string ordered{}; // when set: the value's JSON text, member order kept
};

struct InvokeResolver::State {
    State(PostToMain post, std::function<void(InvokeOutcome)> deliver)
        : post(std::move(post)), deliver(std::move(deliver)) {}
    ~State();
    State(const State&) = delete;
    State& operator=(const State&) = delete;

    void finish(InvokeOutcome outcome);

    std::atomic<bool> done{false};
    PostToMain post;
    std::function<void(InvokeOutcome)> deliver;
};

} // namespace tavrel::shell
