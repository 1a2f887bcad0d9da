// The page's stored keys: the host store behind the bridge's storeWrite and
// storePieces, and the snapshot the page finds at every load.
#include "../bridge.hpp"
#include "common/utf8.hpp"
#include "message.hpp"
#include "platform.hpp"

#include <chrono>
#include <cmath>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tavrel::shell::gtk {

// Needs content_ to exist already. On failure store_ stays null, a state that
// refresh_store_snapshot and may_close both check for.
Result<void> GtkPlatform::open_page_store() {
    auto opened = PageStore::open(app_.app_data_dir() / "store");
    if (!opened)
        return opened.failure();
    // on_store_message uses store_ without a null check, so it is set before the handler can
    // receive anything.
    store_ = std::move(*opened);
    const std::string handler(bridge::store_handler_name);
    // Connected before the handler is registered, so that no message can arrive while nobody
    // listens.
    g_signal_connect(content_.get(), ("script-message-with-reply-received::" + handler).c_str(),
                     G_CALLBACK(&GtkPlatform::on_store_message), this);
    webkit_user_content_manager_register_script_message_handler_with_reply(
        content_.get(), handler.c_str(), nullptr);
    return {};
}

// Rebuilds the document-start script that carries the store's keys, but only if snapshot_stale_
// was set since the last build. The flag starts out true, so the first call with an open store
// builds one.
void GtkPlatform::refresh_store_snapshot() {
    if (!store_ || !snapshot_stale_)
        return;
    // The old script leaves the manager while our reference still keeps it alive. Left in place,
    // it would be injected along with the new one.
    if (snapshot_)
        webkit_user_content_manager_remove_script(content_.get(), snapshot_);
    if (snapshot_)
        webkit_user_script_unref(snapshot_);
    const std::string source = bridge::store_snapshot_script(store_->snapshot_json());
    const std::string origin_pattern = std::string(bridge::page_origin) + "/*";
    const char* allow[] = {origin_pattern.c_str(), nullptr};
    snapshot_ = webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                       WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow, nullptr);
    webkit_user_content_manager_add_script(content_.get(), snapshot_);
    snapshot_stale_ = false;
}

namespace {
// A whole number from 0 to `limit`; anything else (a fraction, Infinity, NaN,
// a text) is none.
std::optional<std::size_t> whole_number(const Object<JSCValue>& member, double limit) {
    if (!member || !jsc_value_is_number(member.get()))
        return std::nullopt;
    const double number = jsc_value_to_double(member.get());
    // With a limit of 10, 3.0 gives 3, while 2.5, -1 and 11 give none. These checks also keep the
    // cast below defined. The largest limit used here, 1e15, is under 2^53, so doubles hold every
    // whole number up to it exactly.
    if (!std::isfinite(number) || number < 0 || number > limit || std::floor(number) != number)
        return std::nullopt;
    return static_cast<std::size_t>(number);
}

// The getter returns a new reference, hence adopt. A property the object lacks comes back as an
// undefined value, which the type checks in whole_number and bytes_of turn into none.
Object<JSCValue> member(JSCValue* object, const char* name) {
    return Object<JSCValue>::adopt(jsc_value_object_get_property(object, name));
}

Object<JSCValue> member_at(JSCValue* array, guint index) {
    return Object<JSCValue>::adopt(jsc_value_object_get_property_at_index(array, index));
}

// The whole text of a string, NUL and all; none for anything else.
std::optional<std::string> bytes_of(const Object<JSCValue>& value) {
    // Checked first because the conversion below would turn other types into text too, such as the
    // number 5 into "5".
    if (!value || !jsc_value_is_string(value.get()))
        return std::nullopt;
    GBytes* bytes = jsc_value_to_string_as_bytes(value.get());
    if (!bytes)
        return std::nullopt;
    gsize size = 0;
    const auto* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
    // GLib may return a null pointer for zero bytes; that gives an empty string, not none.
    std::string out(data ? data : "", data ? size : 0);
    g_bytes_unref(bytes);
    return out;
}

// A text that arrived with the length the page gave it: none when either is
// missing or they disagree (the text did not arrive whole).
std::optional<std::string> text_with_length(const Object<JSCValue>& text,
                                            const Object<JSCValue>& length) {
    // Lengths are compared in UTF-16 units, as JavaScript counts them, not in bytes: "é" is two
    // bytes but length 1, and an emoji of four bytes has length 2.
    auto out = bytes_of(text);
    auto expected = whole_number(length, 1e15);
    if (!out || !expected || utf16_length(*out) != *expected)
        return std::nullopt;
    return out;
}

std::optional<std::string> string_member(JSCValue* object, const char* name) {
    return bytes_of(member(object, name));
}
} // namespace

// Checks the key, decodes the fields that the operation needs, and hands the work to the store. A
// refusal is answered here; an accepted operation is answered when the store calls `done`. TRUE
// tells WebKit that the reply is taken care of, even if it comes after this function has returned.
gboolean GtkPlatform::on_store_message(WebKitUserContentManager*, JSCValue* value,
                                       WebKitScriptMessageReply* reply, gpointer data) {
    auto* self = static_cast<GtkPlatform*>(data);
    // The reply and its context are GObjects: only the main thread touches
    // them, and the last reference goes with the posted answer.
    struct Holder {
        ReplyRef reply;
        Object<JSCContext> js;
    };
    // Both are only borrowed from the signal, so they are retained to outlive it.
    auto holder = std::make_shared<Holder>(
        Holder{ReplyRef::retain(reply), Object<JSCContext>::retain(jsc_value_get_context(value))});
    auto answer_now = [](const Holder& h, const Result<void>& done) {
        const std::string text = bridge::encode_reply(done.ok(), nullptr, done.error());
        JSCValue* result = jsc_value_new_string(h.js.get(), text.c_str());
        webkit_script_message_reply_return_value(h.reply.get(), result);
        g_object_unref(result);
    };
    if (!jsc_value_is_object(value) ||
        !bridge::key_matches(self->app_.invoke_key(), string_member(value, "key").value_or(""))) {
        answer_now(*holder, fail("refused: invalid invoke key"));
        return TRUE;
    }
    ShellApp& app = self->app_;
    // The store may call this from another thread, so the answer is posted to the main one. Moving
    // the holder out means this closure keeps no reference behind; it also means that it can be
    // called only once.
    PageStore::Done done = [holder, answer_now, &app](Result<void> written) mutable {
        app.run_on_main([h = std::move(holder), answer_now, written = std::move(written)] {
            answer_now(*h, written);
        });
    };
    const std::string op = string_member(value, "op").value_or("");
    auto refuse = [&](const char* why) {
        answer_now(*holder, fail(std::string("refused: ") + why));
        return TRUE;
    };
    std::optional<std::string> name;
    // "moved" concerns the store as a whole; the other operations name a key.
    if (op != "moved") {
        name = text_with_length(member(value, "name"), member(value, "nameLength"));
        if (!name)
            return refuse("the key name did not arrive whole");
    }
    if (op == "moved") {
        self->store_->mark_moved(std::move(done));
    } else if (op == "write") {
        auto text = member(value, "text");
        std::optional<std::string> body;
        // A null text reaches the store as no body, which is distinct from an empty text. A
        // missing one is undefined, not null, so it fails the length check and is refused.
        if (text && !jsc_value_is_null(text.get())) {
            body = text_with_length(text, member(value, "textLength"));
            if (!body)
                return refuse("the text did not arrive whole");
        }
        self->store_->write(*name, std::move(body), std::move(done));
    } else if (op == "copy") {
        auto from = text_with_length(member(value, "from"), member(value, "fromLength"));
        if (!from)
            return refuse("the key name did not arrive whole");
        self->store_->copy(*from, *name, std::move(done));
    } else if (op == "split") {
        auto lengths = member(value, "lengths");
        if (!lengths || !jsc_value_is_array(lengths.get()))
            return refuse("no piece lengths");
        auto count = whole_number(member(lengths.get(), "length"), 1e7);
        if (!count)
            return refuse("a piece count out of range");
        // All lengths are decoded before the store is called, so one bad entry refuses the whole
        // split and changes nothing.
        std::vector<std::size_t> cut;
        for (std::size_t i = 0; i < *count; ++i) {
            auto length = whole_number(member_at(lengths.get(), static_cast<guint>(i)), 1e15);
            if (!length)
                return refuse("a piece length that is no whole number");
            cut.push_back(*length);
        }
        self->store_->split(*name, cut, std::move(done));
        return TRUE; // the text is the same: the snapshot stays as it is
    } else if (op == "pieces") {
        auto total = whole_number(member(value, "total"), 1e7);
        if (!total)
            return refuse("a piece count out of range");
        auto set = member(value, "set");
        if (!set || !jsc_value_is_array(set.get()))
            return refuse("no pieces");
        // With a total of 3, at most three entries are accepted, with indexes 0 to 2. A total of 0
        // accepts only an empty set.
        auto count = whole_number(member(set.get(), "length"), static_cast<double>(*total));
        if (!count)
            return refuse("more pieces than the key has");
        std::vector<std::pair<std::size_t, std::string>> pieces;
        for (std::size_t i = 0; i < *count; ++i) {
            auto pair = member_at(set.get(), static_cast<guint>(i));
            if (!pair || !jsc_value_is_array(pair.get()))
                return refuse("a piece without index or text");
            auto index = whole_number(member_at(pair.get(), 0), static_cast<double>(*total) - 1);
            auto text = text_with_length(member_at(pair.get(), 1), member_at(pair.get(), 2));
            if (!index || !text)
                return refuse("a piece without a whole index and text");
            pieces.emplace_back(*index, std::move(*text));
        }
        self->store_->write_pieces(*name, *total, std::move(pieces), std::move(done));
    } else {
        return refuse("unknown store operation");
    }
    // Reached only by operations that were handed to the store and may change what the page should
    // find; refusals and "split" have returned earlier. The next refresh_store_snapshot then
    // rebuilds the script.
    self->snapshot_stale_ = true;
    return TRUE;
}

// How long a close waits for the store to land what it holds before asking.
constexpr std::chrono::milliseconds close_wait{1500};

// Returns true when the window may close. The order matters: the retry comes before the wait, so
// that failure() then reports on the new attempt. Writes that are merely slow do not raise the
// question; after close_wait they are left to the flush in run().
bool GtkPlatform::may_close() {
    if (!store_ || !store_->unsaved())
        return true;
    // A write that failed is tried once more now; one still waiting only
    // needs time, and the store finishes those before the process ends.
    store_->retry_failed();
    store_->settle(close_wait);
    const auto failure = store_->failure();
    if (!failure)
        return true;
    std::string why = "写入数据时出错";
    // Only the start of the failure text is compared, so whatever follows it does not affect the
    // choice; other failures keep the general reason.
    if (failure->starts_with("no-space"))
        why = "磁盘空间不足";
    else if (failure->starts_with("no-permission"))
        why = "没有权限写入数据文件夹";
    // Quitting is the `accept` answer, so closing the question or pressing Enter keeps the window
    // and the changes.
    return ask(GTK_WINDOW(window_), "最近的修改还没有保存",
               "原因：" + why +
                   "。刚才又试着保存了一次，还是没有成功。\n\n"
                   "留在窗口里，修改就不会丢失，问题解决后程序会自动保存；"
                   "现在退出，这些修改会丢失。",
               "仍然退出", "留在窗口里");
}

// GTK reads TRUE from a delete-event handler as "handled, keep the window", the opposite sense of
// may_close.
gboolean GtkPlatform::on_delete(GtkWidget*, GdkEvent*, gpointer data) {
    return static_cast<GtkPlatform*>(data)->may_close() ? FALSE : TRUE;
}

} // namespace tavrel::shell::gtk
