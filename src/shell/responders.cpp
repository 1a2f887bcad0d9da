/*
 * Gives scheme requests and page commands exactly one answer each. The public handles share a
 * State; the first finish posts the delivery through the State's poster, and a State that is
 * destroyed unanswered delivers a failure itself.
 */
#include "detail/completion.hpp"

namespace tavrel::shell {

void UriResponder::State::finish(UriResponse response) {
    // The atomic exchange lets one caller through, even when two threads answer at once; later
    // answers are dropped.
    if (done.exchange(true))
        return;
    post([deliver = std::move(deliver), response = std::move(response)]() mutable {
        deliver(std::move(response));
    });
}

UriResponder::State::~State() {
    UriResponse fallback;
    fallback.status = 500;
    finish(std::move(fallback));
}

UriResponder::UriResponder(std::shared_ptr<State> state) : state_(std::move(state)) {}
UriResponder::UriResponder(UriResponder&&) noexcept = default;
UriResponder& UriResponder::operator=(UriResponder&&) noexcept = default;
UriResponder::~UriResponder() = default;

void UriResponder::respond(UriResponse response) {
    // A handle that was moved from holds no state, so answering through it does nothing.
    if (state_)
        state_->finish(std::move(response));
}

void InvokeResolver::State::finish(InvokeOutcome outcome) {
    if (done.exchange(true))
        return;
    post([deliver = std::move(deliver), outcome = std::move(outcome)]() mutable {
        deliver(std::move(outcome));
    });
}

InvokeResolver::State::~State() {
    finish({false, nullptr, "command dropped"});
}

InvokeResolver::InvokeResolver(std::shared_ptr<State> state) : state_(std::move(state)) {}
InvokeResolver::InvokeResolver(InvokeResolver&&) noexcept = default;
InvokeResolver& InvokeResolver::operator=(InvokeResolver&&) noexcept = default;
InvokeResolver::~InvokeResolver() = default;

void InvokeResolver::resolve(Json value) {
    if (state_)
        state_->finish({true, std::move(value), {}});
}

void InvokeResolver::resolve_ordered(const nlohmann::ordered_json& value) {
    // The value travels as finished text to keep its key order. Non-ASCII characters are escaped,
    // and invalid UTF-8 is replaced instead of throwing.
    if (state_)
        state_->finish(
            {true,
             nullptr,
             {},
             value.dump(-1, ' ', true, nlohmann::ordered_json::error_handler_t::replace)});
}

void InvokeResolver::reject(std::string error) {
    if (state_)
        state_->finish({false, nullptr, std::move(error)});
}

} // namespace tavrel::shell
