// WebKit automation, compiled into the test builds only: WebKitWebDriver's
// session drives the window's own web view.
#include "platform.hpp"

#include <cstdio>

namespace tavrel::shell::gtk {

#if TAVREL_AUTOMATION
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
#endif

} // namespace tavrel::shell::gtk
