// Protected storage for the page's secrets (the two tokens): stored
// encrypted per user by the system's keyring (linux/: the Secret Service),
// never in clear text on disk, never logged and never part of an error text.
#pragma once

#include "result.hpp"

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>

namespace tavrel::services {

// get: nothing when no such secret is stored. A failure never holds the secret.
using SecretResult = Result<std::optional<std::string>>;
using SecretCallback = std::function<void(SecretResult outcome)>;

// Asynchronous calls: start on a thread that runs a GLib main loop for its
// thread-default context (the window's main thread), and answer there. Every
// call answers once, with an error after the time-out at the latest.
class SecretStore {
  public:
    explicit SecretStore(std::string application,
                         std::chrono::milliseconds timeout = std::chrono::seconds(25));

    // Names: 1 to 64 characters of letters, digits, ".", "-" and "_".
    static bool valid_name(const std::string& name);
    // The largest secret set() stores; a token is far smaller.
    static constexpr std::size_t max_value_bytes = 64 * 1024;

    void get(const std::string& name, SecretCallback done) const;
    void set(const std::string& name, const std::string& value, SecretCallback done) const;
    void remove(const std::string& name, SecretCallback done) const;

  private:
    std::string application_;
    std::chrono::milliseconds timeout_;
};

} // namespace tavrel::services
