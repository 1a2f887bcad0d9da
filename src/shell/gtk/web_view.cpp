// What the web view asks of the host: the program's schemes, the page's
// commands, and where the window may navigate.
#include "../bridge.hpp"
#include "../navigation.hpp"
#include "message.hpp"
#include "platform.hpp"

#include <deque>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <string_view>

namespace tavrel::shell::gtk {
namespace {

void finish_scheme_request(WebKitURISchemeRequest* request, const UriResponse& answer) {
    auto bytes = g_bytes_new(answer.body.data(), answer.body.size());
    auto stream = Object<GInputStream>::adopt(g_memory_input_stream_new_from_bytes(bytes));
    g_bytes_unref(bytes);
    auto response = Object<WebKitURISchemeResponse>::adopt(
        webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(answer.body.size())));
    webkit_uri_scheme_response_set_status(response.get(), static_cast<guint>(answer.status),
                                          nullptr);
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    for (const auto& [name, value] : answer.headers) {
        soup_message_headers_append(headers, name.c_str(), value.c_str());
        if (g_ascii_strcasecmp(name.c_str(), "Content-Type") == 0) {
            std::string mime = value.substr(0, value.find(';'));
            webkit_uri_scheme_response_set_content_type(response.get(), mime.c_str());
        }
    }
    webkit_uri_scheme_response_set_http_headers(response.get(), headers); // takes the headers
    webkit_uri_scheme_request_finish_with_response(request, response.get());
}

// The page's web process deaths of the last minute, oldest first, and
// whether the host has given up on it (main thread only).
std::deque<gint64> recent_deaths;
bool gave_up = false;
constexpr std::size_t kDeathsBeforeGivingUp = 3;
constexpr gint64 kDeathWindowUs = 60 * G_USEC_PER_SEC;

struct PageLost {
    GtkPlatform* platform;
    GtkWindow* window; // cleared by GTK when the window goes first
    std::filesystem::path data_dir;
};

gboolean tell_page_lost(gpointer data) {
    std::unique_ptr<PageLost> lost(static_cast<PageLost*>(data));
    if (lost->window)
        g_object_remove_weak_pointer(G_OBJECT(lost->window),
                                     reinterpret_cast<gpointer*>(&lost->window));
    show_message(lost->window, "Tavrel 的页面没能启动",
                 "显示页面的进程接连意外退出，Tavrel 已停止重新载入。你的数据没有任何改动，"
                 "仍保存在：\n" +
                     lost->data_dir.string() + "\n关闭这个窗口后 Tavrel 会退出，可以稍后再打开。");
    lost->platform->quit(1);
    return G_SOURCE_REMOVE;
}

} // namespace

void GtkPlatform::on_scheme(WebKitURISchemeRequest* request, gpointer data) {
    auto* self = static_cast<GtkPlatform*>(data);
    UriRequest info;
    info.uri = webkit_uri_scheme_request_get_uri(request);
    const char* method = webkit_uri_scheme_request_get_http_method(request);
    info.method = method ? method : "GET";
    // The path as written in the address: between the authority and ?/#.
    std::string_view uri = info.uri;
    if (auto start = uri.find("://"); start != std::string_view::npos) {
        auto slash = uri.find('/', start + 3);
        info.path = slash == std::string_view::npos
                        ? "/"
                        : std::string(uri.substr(slash, uri.find_first_of("?#", slash) - slash));
    }
    auto held = Object<WebKitURISchemeRequest>::retain(request);
    const std::string scheme = webkit_uri_scheme_request_get_scheme(request);
    self->app_.handle_scheme(scheme, std::move(info), [held](UriResponse answer) {
        finish_scheme_request(held.get(), answer);
    });
}

gboolean GtkPlatform::on_message(WebKitUserContentManager*, JSCValue* value,
                                 WebKitScriptMessageReply* reply, gpointer data) {
    auto* self = static_cast<GtkPlatform*>(data);
    auto held_reply = ReplyRef::retain(reply);
    auto js = Object<JSCContext>::retain(jsc_value_get_context(value));
    auto answer = [held_reply, js](std::string text) {
        JSCValue* result = jsc_value_new_string(js.get(), text.c_str());
        webkit_script_message_reply_return_value(held_reply.get(), result);
        g_object_unref(result);
    };
    if (!jsc_value_is_string(value)) {
        answer(bridge::encode_reply(false, nullptr, "invalid command message"));
        return TRUE;
    }
    char* text = jsc_value_to_string(value);
    std::string message = text ? text : "";
    g_free(text);
    self->app_.handle_message(message, std::move(answer));
    return TRUE;
}

gboolean GtkPlatform::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                       WebKitPolicyDecisionType type, gpointer data) {
    auto* self = static_cast<GtkPlatform*>(data);
    if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
        webkit_policy_decision_ignore(decision);
        return TRUE;
    }
    if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION)
        return FALSE;
    WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
        WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    switch (navigation_for(uri ? uri : "", self->app_.custom_schemes())) {
    case Navigation::page:
        self->refresh_store_snapshot();
        webkit_policy_decision_use(decision);
        break;
    case Navigation::frame:
        webkit_policy_decision_use(decision);
        break;
    case Navigation::refused:
        webkit_policy_decision_ignore(decision);
        break;
    }
    return TRUE;
}

void GtkPlatform::on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
    // The policy above cannot tell the window's own frame from the page's
    // frames, which may show the program's other schemes. The window itself
    // only ever shows the page: a document from elsewhere that it committed
    // to (it has no bridge) is replaced by the page at once.
    if (event != WEBKIT_LOAD_COMMITTED)
        return;
    auto* self = static_cast<GtkPlatform*>(data);
    const char* uri = webkit_web_view_get_uri(view);
    if (navigation_for(uri ? uri : "", self->app_.custom_schemes()) != Navigation::page)
        webkit_web_view_load_uri(
            view, (std::string(bridge::page_origin) + "/" + self->app_.main_window().url).c_str());
}

// A desktop window has no use for the browser's own menu (back, forward, reload...).
// Only a text field keeps a menu: its edit items, worded in Chinese whatever the
// locale; anywhere else a right-click opens nothing.
gboolean GtkPlatform::on_context_menu(WebKitWebView*, WebKitContextMenu* menu, GdkEvent*,
                                      WebKitHitTestResult* hit, gpointer) {
    struct EditItem {
        WebKitContextMenuAction action;
        const char* label;
    };
    static constexpr EditItem edit_items[] = {
        {WEBKIT_CONTEXT_MENU_ACTION_CUT, "剪切"},
        {WEBKIT_CONTEXT_MENU_ACTION_COPY, "复制"},
        {WEBKIT_CONTEXT_MENU_ACTION_PASTE, "粘贴"},
        {WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL, "全选"},
    };
    webkit_context_menu_remove_all(menu);
    if (!webkit_hit_test_result_context_is_editable(hit))
        return TRUE;
    for (const auto& item : edit_items)
        webkit_context_menu_append(menu, webkit_context_menu_item_new_from_stock_action_with_label(
                                             item.action, item.label));
    return FALSE;
}

gboolean GtkPlatform::on_view_close(WebKitWebView*, gpointer data) {
    auto* self = static_cast<GtkPlatform*>(data);
    if (self->may_close())
        self->quit(0);
    return TRUE;
}

void GtkPlatform::on_web_process_terminated(WebKitWebView* view,
                                            WebKitWebProcessTerminationReason reason,
                                            gpointer data) {
    if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API)
        return;
    auto* self = static_cast<GtkPlatform*>(data);
    if (self->quitting_ || gave_up)
        return;
    // A crashed page would leave an empty window; bring the planner back. A
    // page that dies again and again (a web process that cannot start) is not
    // reloaded for ever: after a few deaths within a minute the user is told.
    const gint64 now = g_get_monotonic_time();
    recent_deaths.push_back(now);
    while (now - recent_deaths.front() > kDeathWindowUs)
        recent_deaths.pop_front();
    if (recent_deaths.size() < kDeathsBeforeGivingUp) {
        // Loaded anew rather than reloaded: a process that died before the
        // page committed leaves nothing to reload.
        webkit_web_view_load_uri(
            view, (std::string(bridge::page_origin) + "/" + self->app_.main_window().url).c_str());
        return;
    }
    std::cerr << "Tavrel: the page's web process ended " << recent_deaths.size()
              << " times within a minute; it is not started again\n";
    gave_up = true;
    auto* notice = new PageLost{self, GTK_WINDOW(self->window_), self->app_.app_data_dir()};
    if (notice->window)
        g_object_add_weak_pointer(G_OBJECT(notice->window),
                                  reinterpret_cast<gpointer*>(&notice->window));
    // Told from the main loop, not from inside WebKit's signal.
    g_idle_add(&tell_page_lost, notice);
}

} // namespace tavrel::shell::gtk
