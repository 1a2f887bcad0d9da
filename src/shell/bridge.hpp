// The page bridge's protocol: the script injected into the page, the invoke
// key, the command messages and their replies, and channel delivery.
#pragma once

#include "app.hpp"
#include "context.hpp"
#include "result.hpp"

#include <string>
#include <string_view>

namespace tavrel::shell::bridge {

// Name of the script message handler the bridge posts to.
inline constexpr std::string_view handler_name = "tavrel";
// Name of the handler that takes the page's stored keys; its messages are
// objects, so a large text crosses without a second JSON encoding.
inline constexpr std::string_view store_handler_name = "tavrelStore";
// The page's own origin; it keys the page's local storage, so it never changes.
inline constexpr std::string_view page_scheme = "tavrel";
inline constexpr std::string_view page_origin = "tavrel://localhost";

// The script that defines window.__TAVREL_STORE__ in the page's own top frame:
// the snapshot of every stored key, read by the page's storage at start.
std::string store_snapshot_script(std::string_view snapshot_json);

// 32 random bytes as 64 hexadecimal digits.
std::string make_invoke_key();

// The script that defines window.__TAVREL_HOST__, with the key baked in.
std::string bridge_script(std::string_view invoke_key);

// One page command as the bridge sends it.
struct Message {
    std::string command;
    Json args; // always an object
    std::string key;
};
// Parses the bridge's JSON text; an error text for anything else.
Result<Message> parse_message(std::string_view text);

// The reply text the bridge turns into a resolved or rejected promise.
std::string encode_reply(bool ok, const Json& value, std::string_view error);
// A successful reply whose value is already JSON text (kept as it stands).
std::string encode_ordered_reply(std::string_view value_json);

// Script that hands one message to a page channel.
std::string channel_script(std::uint64_t channel_id, const Json& message);

// Where a command goes once admitted.
struct Route {
    bool plugin = false; // "plugin:MODULE|NAME"
    std::string module;  // for plug-ins
    std::string name;    // plug-in command name, or the whole program command
};
// Checks the key and, for plug-in commands, the grant for the window; an
// error text (what the page sees) when the command is refused.
Result<Route> route(const Grant& grant, std::string_view window, std::string_view expected_key,
                    const Message& message);

std::string not_found(std::string_view command);

// Compares a presented key with the process's, in constant time.
bool key_matches(std::string_view expected, std::string_view given);

} // namespace tavrel::shell::bridge
