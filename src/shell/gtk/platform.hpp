// The GTK 3 + WebKitGTK backend's one object, shared by the files of this
// folder: platform.cpp (start-up, the event loop, quitting), window.cpp (the
// window and dragging), web_view.cpp (schemes, page messages, navigation),
// single_instance.cpp (one copy per user), stored_keys.cpp (the page's store)
// and automation.cpp (test builds only); message.hpp holds the plain message
// windows. Compiled with TAVREL_AUTOMATION=1 into the test builds' shell only.
#pragma once

#include "../page_store.hpp"
#include "../runtime.hpp"
#include "gobject.hpp"
#include "os/file_lock.hpp"
#include "result.hpp"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#ifndef TAVREL_AUTOMATION
#define TAVREL_AUTOMATION 0
#endif

namespace tavrel::shell::gtk {

inline void reply_unref(WebKitScriptMessageReply* r) {
    webkit_script_message_reply_unref(r);
}
inline void reply_ref(WebKitScriptMessageReply* r) {
    webkit_script_message_reply_ref(r);
}
using ReplyRef = Ref<WebKitScriptMessageReply, &reply_ref, &reply_unref>;

class GtkPlatform final : public Platform {
  public:
    explicit GtkPlatform(ShellApp& app);

    Result<void> init();
    // One copy per user: exits when another copy runs.
    Result<void> claim_single_instance();
    // Exits when another copy holds the name and was asked to show its window.
    void claim_bus_name();

    void run_on_main(std::function<void()> work) override;

    void eval_in_page(const std::string& script) override {
        if (!view_)
            return;
        webkit_web_view_evaluate_javascript(view_, script.c_str(),
                                            static_cast<gssize>(script.size()), nullptr, nullptr,
                                            nullptr, nullptr, nullptr);
    }

    Result<void> start_dragging() override;
    void quit(int code) override;
    void restart() override;
    [[noreturn]] void run(std::function<void()> on_ready) override;

  private:
    // Each group below lives in its own file of this folder: window.cpp, web_view.cpp,
    // single_instance.cpp, stored_keys.cpp and automation.cpp.
    void create_window();
    void show_window();
    void close_window();
    Result<void> open_page_store();
    Result<void> cannot_use_data_folder(Result<void> failed);
    // Before the window closes: lands what the store still holds, or asks.
    bool may_close();
    static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer self);
    void refresh_store_snapshot();
    void release_single_instance();

    static void on_scheme(WebKitURISchemeRequest* request, gpointer self);
    static gboolean on_message(WebKitUserContentManager*, JSCValue* value,
                               WebKitScriptMessageReply* reply, gpointer self);
    static gboolean on_store_message(WebKitUserContentManager*, JSCValue* value,
                                     WebKitScriptMessageReply* reply, gpointer self);
    static void on_activate(GApplication*, gpointer self);
    static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                     WebKitPolicyDecisionType type, gpointer self);
    static gboolean on_button(GtkWidget*, GdkEventButton* event, gpointer self);
    static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer self);
    static void on_destroy(GtkWidget*, gpointer self);
    static gboolean on_context_menu(WebKitWebView*, WebKitContextMenu* menu, GdkEvent*,
                                    WebKitHitTestResult* hit, gpointer);
    static gboolean on_view_close(WebKitWebView*, gpointer self);
    static void on_web_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason,
                                          gpointer);
#if TAVREL_AUTOMATION
    static void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session,
                                      gpointer self);
    static WebKitWebView* on_create_web_view(WebKitAutomationSession*, gpointer self);
    void add_paint_report();
#endif

    ShellApp& app_;
    std::vector<std::string> arguments_;
    std::filesystem::path program_;
    Object<WebKitWebContext> context_;
    Object<WebKitUserContentManager> content_;
    std::unique_ptr<PageStore> store_;
    WebKitUserScript* snapshot_ = nullptr; // the store's keys as the next page load sees them
    bool snapshot_stale_ = true;
    GtkApplication* instance_ = nullptr; // holds the application id on the session bus
    std::optional<os::FileLock> lock_;   // the data folder's lock, held for the process's life
    GtkWidget* window_ = nullptr;        // owned by GTK's toplevel list until destroyed
    WebKitWebView* view_ = nullptr;
    bool automation_ = false;
    bool software_gl_ = false;
    bool quitting_ = false;
    bool restarting_ = false;
    int exit_code_ = 0;
    struct Press {
        bool down = false;
        guint button = 0;
        double x_root = 0, y_root = 0;
        guint32 time = 0;
    } press_;
};

} // namespace tavrel::shell::gtk
