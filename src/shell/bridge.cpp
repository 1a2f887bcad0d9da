/*
 * Builds the scripts injected into a page and handles the text that crosses between page and host.
 * A call starts in the script's invoke, which posts command, arguments and key as JSON;
 * parse_message checks the shape, route compares the key and consults the grant, and encode_reply
 * or encode_ordered_reply makes the text that settles the page's promise. In the other direction,
 * channel_script calls deliver with a number that channel handed out earlier. The C++ functions
 * keep no state between calls, so the expected key is passed in each time.
 */
#include "bridge.hpp"

#include "os/process.hpp"
#include "strict_json.hpp"

#include <cstdio>
#include <stdexcept>

namespace tavrel::shell::bridge {

// Throws when the random source fails, so no caller ever holds a partly filled key.
std::string make_invoke_key() {
    unsigned char bytes[32];
    if (!os::random_bytes(bytes, sizeof bytes))
        throw std::runtime_error("no random bytes for the invoke key");
    std::string key;
    // Two digits plus the terminating null that snprintf writes. The "%02x" keeps leading zeros,
    // so byte 10 gives "0a" and the key always has 64 characters.
    char hex[3];
    for (unsigned char b : bytes) {
        std::snprintf(hex, sizeof hex, "%02x", b);
        key += hex;
    }
    return key;
}

// The script does nothing in a subframe, when the bridge already exists, or when the page has no
// "tavrel" message handler.
std::string bridge_script(std::string_view invoke_key) {
    // The handler and the key are captured before any page script runs, and
    // the bridge object can be neither replaced nor changed.
    std::string script = R"JS((() => {
  if (window.top !== window || window.__TAVREL_HOST__) return;
  const handler = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.tavrel;
  if (!handler) return;
  const post = handler.postMessage.bind(handler);
  const storeHandler = window.webkit.messageHandlers.tavrelStore;
  const postStore = storeHandler ? storeHandler.postMessage.bind(storeHandler) : null;
  const key = "@KEY@";
  // Half of a surrogate pair has no exact form in a file: such a text is
  // refused rather than stored changed. Every text travels with its length,
  // so that the host can tell it arrived whole.
  const halfPair = /[\ud800-\udbff](?![\udc00-\udfff])|(?:^|[^\ud800-\udbff])[\udc00-\udfff]/;
  const exact = (text) => {
    if (halfPair.test(text))
      throw new Error("refused: the text holds a character that cannot be stored (half of a surrogate pair)");
    return text;
  };
  const stored = (make) => {
    if (!postStore) return Promise.reject(new Error("io: the host has no store"));
    let message;
    try {
      message = make();
    } catch (error) {
      return Promise.reject(error);
    }
    return postStore(message).then((reply) => {
      const answer = JSON.parse(reply);
      if (!answer.ok) throw new Error(answer.error);
    });
  };
  const channels = new Map();
  let nextChannel = 1;
  const host = Object.freeze({
    invoke(command, args) {
      let text;
      try {
        text = JSON.stringify({ command: String(command), args: args === undefined ? {} : args, key });
      } catch (error) {
        return Promise.reject(error);
      }
      return post(text).then((reply) => {
        const answer = JSON.parse(reply);
        if (answer.ok) return answer.value;
        throw new Error(answer.error);
      });
    },
    // Stores a key's text (null removes it); resolves once it is on disk.
    storeWrite(name, text) {
      return stored(() => {
        const n = String(name);
        const t = text === null ? null : exact(String(text));
        return { key, op: "write", name: n, nameLength: n.length, text: t, textLength: t === null ? 0 : t.length };
      });
    },
    // Changes some pieces of a key's text: it gets `total` pieces, and each
    // [index, text] of `set` replaces one; the others stay as they are.
    storePieces(name, total, set) {
      return stored(() => {
        const n = String(name);
        const pieces = Array.from(set, ([index, text]) => {
          const t = exact(String(text));
          return [Number(index), t, t.length];
        });
        return { key, op: "pieces", name: n, nameLength: n.length, total: Number(total), set: pieces };
      });
    },
    // Tells the host that a key's text, as it holds it, is these pieces (by
    // their lengths): later changes send only the pieces that differ.
    storeSplit(name, lengths) {
      return stored(() => {
        const n = String(name);
        return { key, op: "split", name: n, nameLength: n.length, lengths: Array.from(lengths, Number) };
      });
    },
    // Gives one key the exact bytes of another (a copy kept aside).
    storeCopy(from, to) {
      return stored(() => {
        const f = String(from);
        const t = String(to);
        return { key, op: "copy", from: f, fromLength: f.length, name: t, nameLength: t.length };
      });
    },
    // Notes that the keys of the old local storage have been moved in.
    storeMoved() {
      return stored(() => ({ key, op: "moved" }));
    },
    channel(onMessage) {
      const id = nextChannel++;
      channels.set(id, onMessage);
      return id;
    },
    closeChannel(id) {
      channels.delete(id);
    },
    deliver(id, message) {
      const onMessage = channels.get(id);
      if (!onMessage) return;
      try {
        onMessage(message);
      } catch (error) {
        setTimeout(() => {
          throw error;
        });
      }
    },
  });
  Object.defineProperty(window, "__TAVREL_HOST__", { value: host, writable: false, configurable: false });
})();
)JS";
    // 5 is the length of "@KEY@". The key lands unescaped inside a quoted JavaScript literal, so
    // it must hold no quote, backslash or line break; the digits from make_invoke_key meet that.
    script.replace(script.find("@KEY@"), 5, invoke_key);
    return script;
}

// The snapshot is pasted in as a JavaScript expression, so it must be one complete JSON text; an
// empty one would make the whole script a syntax error. The property is configurable, so a later
// script can delete or redefine it, unlike the bridge object.
std::string store_snapshot_script(std::string_view snapshot_json) {
    std::string script = "(() => {\n  if (window.top !== window) return;\n"
                         "  Object.defineProperty(window, \"__TAVREL_STORE__\", { value: ";
    script += snapshot_json;
    script += ", configurable: true });\n})();\n";
    return script;
}

Result<Message> parse_message(std::string_view text) {
    Json json = parse_json_strictly<Json>(text);
    if (json.is_discarded() || !json.is_object())
        return fail("invalid command message");
    auto command = json.find("command");
    auto key = json.find("key");
    if (command == json.end() || !command->is_string())
        return fail("invalid command message");
    Message message;
    message.command = command->get<std::string>();
    // A missing or non-string key is no error here: it stays empty, and route then refuses the
    // message.
    if (key != json.end() && key->is_string())
        message.key = key->get<std::string>();
    auto args = json.find("args");
    // Absent and null arguments both become an empty object, while an array, string or number is
    // refused, so handlers can rely on an object.
    if (args == json.end() || args->is_null()) {
        message.args = Json::object();
    } else if (args->is_object()) {
        message.args = std::move(*args);
    } else {
        return fail("command arguments must be an object");
    }
    return message;
}

namespace {
// Invalid UTF-8 becomes the replacement character instead of making the library throw, so a reply
// can be encoded whatever bytes its strings hold.
std::string dump(const Json& json) {
    // ASCII only: safe inside a script text and independent of the page's encoding.
    return json.dump(-1, ' ', true, Json::error_handler_t::replace);
}

// Here a is the expected key. The length difference is put into diff first, because the loop never
// looks past the end of a: "ab" against "abc" finds no differing byte but still fails. Two empty
// texts count as equal, so callers must rule out an empty expected key themselves.
bool same_key(std::string_view a, std::string_view b) {
    // Constant time over the expected key's length.
    unsigned diff = a.size() != b.size();
    // Differences are gathered without an early exit, and a shorter b is padded with zeros, so the
    // number of rounds does not depend on where the first mismatch lies.
    for (std::size_t i = 0; i < a.size(); ++i)
        diff |=
            static_cast<unsigned char>(a[i]) ^ static_cast<unsigned char>(i < b.size() ? b[i] : 0);
    return diff == 0;
}
} // namespace

std::string encode_reply(bool ok, const Json& value, std::string_view error) {
    // Each inner pair starts with a string, which makes the JSON library build an object rather
    // than an array. Only one of value and error is used, depending on ok.
    Json reply = ok ? Json{{"ok", true}, {"value", value}}
                    : Json{{"ok", false}, {"error", std::string(error)}};
    return dump(reply);
}

// Splices the text in without parsing or checking it, so it must be one complete JSON value; the
// member order survives because no JSON object is rebuilt.
std::string encode_ordered_reply(std::string_view value_json) {
    return "{\"ok\":true,\"value\":" + std::string(value_json) + "}";
}

// For channel 7 and the message {"a":1} the call reads deliver(7, {"a":1}). It does nothing on a
// page without the bridge, and deliver ignores a channel that was closed in the meantime.
std::string channel_script(std::uint64_t channel_id, const Json& message) {
    return "window.__TAVREL_HOST__ && window.__TAVREL_HOST__.deliver(" +
           std::to_string(channel_id) + ", " + dump(message) + ");";
}

bool key_matches(std::string_view expected, std::string_view given) {
    return !expected.empty() && same_key(expected, given);
}

std::string not_found(std::string_view command) {
    return "command " + std::string(command) + " not found";
}

Result<Route> route(const Grant& grant, std::string_view window, std::string_view expected_key,
                    const Message& message) {
    // The key comes before the command, so a message with a wrong key gets the same answer
    // whatever it names.
    if (expected_key.empty() || !same_key(expected_key, message.key))
        return fail("invalid invoke key");
    constexpr std::string_view prefix = "plugin:";
    std::string_view command = message.command;
    // A command without the prefix is admitted on the key alone, without asking the grant, and
    // keeps its full text as the name.
    if (!command.starts_with(prefix))
        return Route{false, {}, message.command};
    std::string_view rest = command.substr(prefix.size());
    auto bar = rest.find('|');
    // "plugin:process|restart" splits into "process" and "restart". A missing bar, an empty module
    // or an empty name counts as not found. Only the first bar splits, so any further one stays in
    // the name.
    if (bar == std::string_view::npos || bar == 0 || bar + 1 == rest.size())
        return fail(not_found(command));
    Route route{true, std::string(rest.substr(0, bar)), std::string(rest.substr(bar + 1))};
    if (!grant.allows(window, route.module, route.name))
        return fail(message.command + " not allowed: the command is not granted to the window " +
                    std::string(window));
    return route;
}

} // namespace tavrel::shell::bridge
