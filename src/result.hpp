// The outcome of every host operation that can fail: its value, or the text
// of what went wrong. The text is what callers log, answer or show, exactly.
#pragma once

#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

namespace tavrel {

// A failure's text, kept apart from values that are texts themselves. Code is
// the system's error number when a system call failed, else 0.
struct Error {
    std::string text;
    int code = 0;
};

inline Error fail(std::string text, int code = 0) {
    return Error{std::move(text), code};
}

template <class T> class Result;

namespace detail {
// What a Result<T> takes as its value: anything a T is made from, but never a
// failure or another Result.
template <class U, class T>
concept ValueFor =
    std::is_constructible_v<T, U&&> && !std::is_same_v<std::remove_cvref_t<U>, Error> &&
    !std::is_same_v<std::remove_cvref_t<U>, Result<T>>;
} // namespace detail

template <class T> class [[nodiscard]] Result {
  public:
    template <detail::ValueFor<T> U = T>
    Result(U&& value) : state_(std::in_place_index<0>, std::forward<U>(value)) {}
    Result(Error error) : state_(std::in_place_index<1>, std::move(error)) {}

    bool ok() const { return state_.index() == 0; }
    explicit operator bool() const { return ok(); }

    // The value; asking a failure for it throws std::bad_variant_access.
    T& value() & { return std::get<0>(state_); }
    const T& value() const& { return std::get<0>(state_); }
    T&& value() && { return std::get<0>(std::move(state_)); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }
    T&& operator*() && { return std::move(*this).value(); }
    template <class U> T value_or(U&& fallback) const& {
        return ok() ? value() : static_cast<T>(std::forward<U>(fallback));
    }

    // The failure's text; empty for a value.
    const std::string& error() const {
        static const std::string none;
        return ok() ? none : std::get<1>(state_).text;
    }
    int code() const { return ok() ? 0 : std::get<1>(state_).code; }
    // The failure itself, to hand on; asking a value throws.
    const Error& failure() const { return std::get<1>(state_); }

  private:
    std::variant<T, Error> state_;
};

template <> class [[nodiscard]] Result<void> {
  public:
    Result() = default;
    Result(Error error) : error_(std::move(error)) {}

    bool ok() const { return !error_; }
    explicit operator bool() const { return ok(); }

    const std::string& error() const {
        static const std::string none;
        return error_ ? error_->text : none;
    }
    int code() const { return error_ ? error_->code : 0; }
    // The failure itself, to hand on; asking a success throws.
    const Error& failure() const { return error_.value(); }

  private:
    std::optional<Error> error_;
};

} // namespace tavrel
