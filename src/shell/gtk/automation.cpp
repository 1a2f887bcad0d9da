// WebKit automation, compiled into the test builds only: WebKitWebDriver's
// session drives the window's own web view, and the start-up benchmark reads
// the page's first paint from a program started without a driver.
#include "platform.hpp"

#include <cstdio>

namespace tavrel::shell::gtk {

#if TAVREL_AUTOMATION
namespace {

// Posts the page's first contentful paint, as epoch milliseconds, once.
constexpr const char* kPaintReportScript = R"((() => {
  new PerformanceObserver((list, observer) => {
    for (const entry of list.getEntries()) {
      if (entry.name !== "first-contentful-paint") continue;
      observer.disconnect();
      const at = performance.timeOrigin + entry.startTime;
      window.webkit.messageHandlers.tavrelFirstPaint.postMessage(String(at));
    }
  }).observe({ type: "paint", buffered: true });
})();)";

void on_paint_report(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer) {
    char* text = jsc_value_to_string(webkit_javascript_result_get_js_value(result));
    std::printf("first-contentful-paint %s\n", text);
    std::fflush(stdout);
    g_free(text);
}

} // namespace

void GtkPlatform::on_automation_started(WebKitWebContext*, WebKitAutomationSession* session,
                                        gpointer data) {
    auto* self = static_cast<GtkPlatform*>(data);
    WebKitApplicationInfo* info = webkit_application_info_new();
    webkit_application_info_set_name(info, self->app_.context().config.product_name.c_str());
    unsigned major = 0, minor = 0, micro = 0;
    std::sscanf(self->app_.context().config.version.c_str(), "%u.%u.%u", &major, &minor, &micro);
    webkit_application_info_set_version(info, static_cast<guint64>(major),
                                        static_cast<guint64>(minor), static_cast<guint64>(micro));
    webkit_automation_session_set_application_info(session, info);
    webkit_application_info_unref(info);
    g_signal_connect(session, "create-web-view", G_CALLBACK(&GtkPlatform::on_create_web_view),
                     self);
}

WebKitWebView* GtkPlatform::on_create_web_view(WebKitAutomationSession*, gpointer data) {
    return static_cast<GtkPlatform*>(data)->view_;
}

// "--report-first-paint": each page load prints "first-contentful-paint <epoch
// ms>" on standard output.
void GtkPlatform::add_paint_report() {
    WebKitUserScript* script =
        webkit_user_script_new(kPaintReportScript, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(content_.get(), script);
    webkit_user_script_unref(script);
    g_signal_connect(content_.get(), "script-message-received::tavrelFirstPaint",
                     G_CALLBACK(on_paint_report), nullptr);
    webkit_user_content_manager_register_script_message_handler(content_.get(), "tavrelFirstPaint");
}
#endif

} // namespace tavrel::shell::gtk
