// The page's stored keys: the host store behind the bridge's storeWrite and
// storePieces, and the snapshot the page finds at every load.
#include "../bridge.hpp"
#include "platform.hpp"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tavrel::shell::gtk {

Result<void> GtkPlatform::open_page_store() {
    auto opened = PageStore::open(app_.app_data_dir() / "store");
    if (!opened)
        return opened.failure();
    store_ = std::move(*opened);
    const std::string handler(bridge::store_handler_name);
    g_signal_connect(content_.get(), ("script-message-with-reply-received::" + handler).c_str(),
                     G_CALLBACK(&GtkPlatform::on_store_message), this);
    webkit_user_content_manager_register_script_message_handler_with_reply(
        content_.get(), handler.c_str(), nullptr);
    return {};
}

void GtkPlatform::refresh_store_snapshot() {
    if (!store_ || !snapshot_stale_)
        return;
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
std::optional<std::string> string_of(const Object<JSCValue>& member) {
    if (!member || !jsc_value_is_string(member.get()))
        return std::nullopt;
    char* text = jsc_value_to_string(member.get());
    std::string out = text ? text : "";
    g_free(text);
    return out;
}

std::optional<std::string> string_member(JSCValue* object, const char* name) {
    return string_of(Object<JSCValue>::adopt(jsc_value_object_get_property(object, name)));
}

std::optional<std::string> string_member_at(JSCValue* array, guint index) {
    return string_of(Object<JSCValue>::adopt(jsc_value_object_get_property_at_index(array, index)));
}
} // namespace

gboolean GtkPlatform::on_store_message(WebKitUserContentManager*, JSCValue* value,
                                       WebKitScriptMessageReply* reply, gpointer data) {
    auto* self = static_cast<GtkPlatform*>(data);
    // The reply and its context are GObjects: only the main thread touches
    // them, and the last reference goes with the posted answer.
    struct Holder {
        ReplyRef reply;
        Object<JSCContext> js;
    };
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
    PageStore::Done done = [holder, answer_now, &app](Result<void> written) mutable {
        app.run_on_main([h = std::move(holder), answer_now, written = std::move(written)] {
            answer_now(*h, written);
        });
    };
    const std::string op = string_member(value, "op").value_or("");
    if (op == "moved") {
        self->store_->mark_moved(std::move(done));
    } else if (op == "write") {
        self->store_->write(string_member(value, "name").value_or(""), string_member(value, "text"),
                            std::move(done));
    } else if (op == "pieces") {
        auto set = Object<JSCValue>::adopt(jsc_value_object_get_property(value, "set"));
        auto total = Object<JSCValue>::adopt(jsc_value_object_get_property(value, "total"));
        std::vector<std::pair<std::size_t, std::string>> pieces;
        if (set && jsc_value_is_array(set.get())) {
            auto length =
                Object<JSCValue>::adopt(jsc_value_object_get_property(set.get(), "length"));
            const int count = length ? jsc_value_to_int32(length.get()) : 0;
            for (int i = 0; i < count; ++i) {
                auto pair = Object<JSCValue>::adopt(
                    jsc_value_object_get_property_at_index(set.get(), static_cast<guint>(i)));
                auto index =
                    Object<JSCValue>::adopt(jsc_value_object_get_property_at_index(pair.get(), 0));
                auto text = string_member_at(pair.get(), 1);
                const double at = index ? jsc_value_to_double(index.get()) : -1;
                if (!text || !(at >= 0)) {
                    answer_now(*holder, fail("refused: a piece without index or text"));
                    return TRUE;
                }
                pieces.emplace_back(static_cast<std::size_t>(at), std::move(*text));
            }
        }
        const double count = total ? jsc_value_to_double(total.get()) : -1;
        if (!(count >= 0) || count > 1e7) {
            answer_now(*holder, fail("refused: a piece count out of range"));
            return TRUE;
        }
        self->store_->write_pieces(string_member(value, "name").value_or(""),
                                   static_cast<std::size_t>(count), std::move(pieces),
                                   std::move(done));
    } else {
        answer_now(*holder, fail("refused: unknown store operation"));
        return TRUE;
    }
    self->snapshot_stale_ = true;
    return TRUE;
}

} // namespace tavrel::shell::gtk
