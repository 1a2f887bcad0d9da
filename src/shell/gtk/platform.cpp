// The GTK 3 + WebKitGTK backend: window, web view, page bridge transport,
// URI schemes, dragging, the event loop. Compiled with TAVREL_AUTOMATION=1
// into the test builds' shell only.
#include "../bridge.hpp"
#include "../navigation.hpp"
#include "../page_store.hpp"
#include "../runtime.hpp"
#include "../window_fit.hpp"
#include "../window_state.hpp"
#include "gobject.hpp"
#include "os/file_lock.hpp"
#include "os/process.hpp"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <sstream>
#include <string_view>

#ifndef TAVREL_AUTOMATION
#define TAVREL_AUTOMATION 0
#endif

namespace tavrel::shell {
namespace {

using gtk::Object;

void reply_unref(WebKitScriptMessageReply* r) {
    webkit_script_message_reply_unref(r);
}
void reply_ref(WebKitScriptMessageReply* r) {
    webkit_script_message_reply_ref(r);
}
using ReplyRef = gtk::Ref<WebKitScriptMessageReply, &reply_ref, &reply_unref>;

// Mesa can only rasterise in software when the machine offers no GPU render
// node (or is told to). WebKit's GPU path then costs more than it gives: the
// software GL driver keeps every core busy for seconds after start and holds
// some 150 MiB in the web process, so such machines get CPU painting, as
// browsers do there.
bool software_gl_only() {
    if (const char* forced = std::getenv("LIBGL_ALWAYS_SOFTWARE");
        forced && *forced && std::string_view(forced) != "0")
        return true;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", ec))
        if (entry.path().filename().string().starts_with("renderD"))
            return false;
    return true;
}

gboolean run_posted(gpointer data) {
    (*static_cast<std::function<void()>*>(data))();
    return G_SOURCE_REMOVE;
}
void drop_posted(gpointer data) {
    std::unique_ptr<std::function<void()>>(static_cast<std::function<void()>*>(data));
}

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

// The configured size, shrunk to the work area of the monitor the window
// opens on, and centred there. Set before the window is shown, so that it
// maps there at once; window managers that place windows themselves still
// get a size that fits.
void place_window(GtkWindow* window, const WindowConfig& config) {
    WindowPlacement placement{
        {0, 0, config.width, config.height}, config.min_width, config.min_height};
    GdkDisplay* display = gdk_display_get_default();
    GdkMonitor* monitor = display ? gdk_display_get_primary_monitor(display) : nullptr;
    if (!monitor && display)
        monitor = gdk_display_get_monitor(display, 0);
    GdkRectangle whole{}, work{};
    if (monitor) {
        gdk_monitor_get_geometry(monitor, &whole);
        gdk_monitor_get_workarea(monitor, &work);
    }
    const bool known = whole.width > 0 && whole.height > 0;
    if (known)
        placement = fit_window(config, {whole.x, whole.y, whole.width, whole.height},
                               {work.x, work.y, work.width, work.height});
    gtk_window_set_default_size(window, placement.frame.width, placement.frame.height);
    if (placement.min_width || placement.min_height) {
        GdkGeometry geometry{};
        geometry.min_width = placement.min_width.value_or(0);
        geometry.min_height = placement.min_height.value_or(0);
        gtk_window_set_geometry_hints(window, nullptr, &geometry, GDK_HINT_MIN_SIZE);
    }
    if (known)
        gtk_window_move(window, placement.frame.x, placement.frame.y);
}

// The application's own icon (the window list, the task switcher); a window
// without one shows the desktop's generic icon.
void set_window_icon(GtkWindow* window, const std::optional<WindowIcon>& icon) {
    if (!icon || icon->width <= 0 || icon->height <= 0 ||
        icon->rgba.size() != static_cast<std::size_t>(icon->width) * icon->height * 4)
        return;
    GBytes* bytes = g_bytes_new(icon->rgba.data(), icon->rgba.size());
    GdkPixbuf* pixbuf = gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8, icon->width,
                                                  icon->height, icon->width * 4);
    gtk_window_set_icon(window, pixbuf);
    g_object_unref(pixbuf);
    g_bytes_unref(bytes);
}

class GtkPlatform final : public Platform {
  public:
    // The program's path is taken now: after an update has replaced the file,
    // the system names the old, deleted one, and a restart must run the new.
    explicit GtkPlatform(ShellApp& app)
        : app_(app), arguments_(os::program_arguments()),
          program_(os::program_path().value_or(std::filesystem::path())) {}

    Result<void> init();
    // One copy per user: exits when another copy runs.
    Result<void> claim_single_instance();
    // Exits when another copy holds the name and was asked to show its window.
    void claim_bus_name();

    void run_on_main(std::function<void()> work) override {
        // The idle source owns the work until drop_posted.
        auto heap = std::make_unique<std::function<void()>>(std::move(work));
        g_idle_add_full(G_PRIORITY_DEFAULT, run_posted, heap.release(), drop_posted);
    }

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
    void create_window();
    void show_window();
    void close_window();
    Result<void> open_page_store();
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
    static gboolean on_view_close(WebKitWebView*, gpointer self);
    static void on_web_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason,
                                          gpointer);
#if TAVREL_AUTOMATION
    static void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session,
                                      gpointer self);
    static WebKitWebView* on_create_web_view(WebKitAutomationSession*, gpointer self);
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

Result<void> GtkPlatform::init() {
    // Before WebKit starts: the per-view policy below alone still lets the web
    // context load and set up the GL driver (some 100 ms on the main thread);
    // WebKit's own switch skips that too. A value the user set wins.
    software_gl_ = software_gl_only();
    if (software_gl_) {
        g_setenv("WEBKIT_DISABLE_COMPOSITING_MODE", "1", FALSE);
        // GDK would otherwise load the software GL driver (and LLVM) while it
        // opens the display, only to choose visuals for GL drawing that a
        // window without compositing never does: some 60 ms before WebKit's
        // processes can start.
        g_setenv("GDK_GL", "disable", FALSE);
    }
    // The page is Chinese. Under another language fontconfig's default
    // sans-serif has no Chinese glyphs, so the web process walks the page's
    // whole font list again for every run of Chinese text: some 600 ms of the
    // first layout. Set before GTK and WebKit start, so that the web process
    // inherits it; a value the user set wins.
    g_setenv("FC_LANG", "zh-cn", FALSE);
    if (!gtk_init_check(nullptr, nullptr))
        return fail("failed to initialize GTK: cannot open the display");
    if (auto claimed = claim_single_instance(); !claimed)
        return claimed;

    std::error_code ec;
    const auto data = app_.app_data_dir();
    std::filesystem::create_directories(data / "webview", ec);
    if (ec)
        return fail("cannot create the data folder " + data.string() + ": " + ec.message());

    auto manager = Object<WebKitWebsiteDataManager>::adopt(
        webkit_website_data_manager_new("base-data-directory", (data / "webview").c_str(),
                                        "base-cache-directory", (data / "cache").c_str(), nullptr));
    context_ = Object<WebKitWebContext>::adopt(
        webkit_web_context_new_with_website_data_manager(manager.get()));
    webkit_web_context_set_sandbox_enabled(context_.get(), TRUE);
    webkit_web_context_set_cache_model(context_.get(), WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);

    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context_.get());
    std::vector<std::string> schemes = app_.custom_schemes();
    schemes.insert(schemes.begin(), std::string(bridge::page_scheme));
    for (const auto& scheme : schemes) {
        webkit_web_context_register_uri_scheme(context_.get(), scheme.c_str(),
                                               &GtkPlatform::on_scheme, this, nullptr);
        webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
        webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
    }

    content_ = Object<WebKitUserContentManager>::adopt(webkit_user_content_manager_new());
    const std::string source = bridge::bridge_script(app_.invoke_key());
    const std::string origin_pattern = std::string(bridge::page_origin) + "/*";
    const char* allow[] = {origin_pattern.c_str(), nullptr};
    WebKitUserScript* script =
        webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow, nullptr);
    webkit_user_content_manager_add_script(content_.get(), script);
    webkit_user_script_unref(script);
    const std::string state = window_state::document_start_script(software_gl_);
    script = webkit_user_script_new(state.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                    WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow, nullptr);
    webkit_user_content_manager_add_script(content_.get(), script);
    webkit_user_script_unref(script);
    const std::string handler(bridge::handler_name);
    g_signal_connect(content_.get(), ("script-message-with-reply-received::" + handler).c_str(),
                     G_CALLBACK(&GtkPlatform::on_message), this);
    webkit_user_content_manager_register_script_message_handler_with_reply(
        content_.get(), handler.c_str(), nullptr);
    if (auto opened = open_page_store(); !opened)
        return opened;

#if TAVREL_AUTOMATION
    automation_ = app_.options().automation;
    if (automation_) {
        webkit_web_context_set_automation_allowed(context_.get(), TRUE);
        g_signal_connect(context_.get(), "automation-started",
                         G_CALLBACK(&GtkPlatform::on_automation_started), this);
    }
#endif
    return {};
}

void GtkPlatform::create_window() {
    const WindowConfig& config = app_.main_window();
    window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window_), config.title.c_str());
    gtk_window_set_resizable(GTK_WINDOW(window_), config.resizable);
    gtk_window_set_decorated(GTK_WINDOW(window_), config.decorations);
    gtk_window_set_deletable(GTK_WINDOW(window_), config.closable);
    place_window(GTK_WINDOW(window_), config);
    set_window_icon(GTK_WINDOW(window_), app_.context().icon);

    view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_.get(),
                                         "user-content-manager", content_.get(),
                                         "is-controlled-by-automation", automation_, nullptr));
    WebKitSettings* settings = webkit_web_view_get_settings(view_);
    webkit_settings_set_enable_developer_extras(settings, automation_);
    webkit_settings_set_javascript_can_access_clipboard(settings, TRUE);
    webkit_settings_set_enable_back_forward_navigation_gestures(settings, FALSE);
    if (software_gl_)
        webkit_settings_set_hardware_acceleration_policy(settings,
                                                         WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);

    g_signal_connect(view_, "decide-policy", G_CALLBACK(&GtkPlatform::on_decide_policy), this);
    g_signal_connect(view_, "button-press-event", G_CALLBACK(&GtkPlatform::on_button), this);
    g_signal_connect(view_, "button-release-event", G_CALLBACK(&GtkPlatform::on_button), this);
    g_signal_connect(view_, "load-changed", G_CALLBACK(&GtkPlatform::on_load_changed), this);
    g_signal_connect(view_, "close", G_CALLBACK(&GtkPlatform::on_view_close), this);
    g_signal_connect(view_, "web-process-terminated",
                     G_CALLBACK(&GtkPlatform::on_web_process_terminated), this);
    g_signal_connect(window_, "destroy", G_CALLBACK(&GtkPlatform::on_destroy), this);

    gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
}

// Shown only once the page is loading: starting WebKit's processes is the
// longest step to the first paint, and the window is realised and mapped
// while they start. A view that is mapped before its web process starts also
// makes its first draw wait up to half a second for that process, which in
// turn waits for this thread.
void GtkPlatform::show_window() {
    gtk_widget_show_all(window_);
    if (app_.main_window().focus)
        gtk_window_present(GTK_WINDOW(window_));
}

void GtkPlatform::run(std::function<void()> on_ready) {
    create_window();
    if (auto set_up = app_.run_setup_hook(); !set_up) {
        std::fprintf(stderr, "Failed to setup app: %s\n", set_up.error().c_str());
        std::fflush(stderr);
        std::_Exit(101);
    }
    // The hook has run: page commands may flow from here on.
    const std::string address = std::string(bridge::page_origin) + "/" + app_.main_window().url;
    webkit_web_view_load_uri(view_, address.c_str());
    claim_bus_name();
    show_window();
    if (on_ready)
        on_ready();

    gtk_main();
    if (store_)
        store_->flush(); // every change the page made is on disk before the process ends

    // Let the web view's processes settle so that storage is written out.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
    while (std::chrono::steady_clock::now() < deadline) {
        if (!g_main_context_iteration(nullptr, FALSE))
            g_usleep(10'000);
    }
    std::fflush(stdout);
    std::fflush(stderr);
    if (restarting_ && !arguments_.empty()) {
        release_single_instance(); // the new image claims the id and the lock again
        const Error failed = os::run_again(program_, arguments_);
        std::fprintf(stderr, "restart failed: %s\n", g_strerror(failed.code));
        std::_Exit(1);
    }
    std::_Exit(exit_code_);
}

void GtkPlatform::close_window() {
    if (window_) {
        GtkWidget* window = std::exchange(window_, nullptr);
        view_ = nullptr;
        gtk_widget_destroy(window);
    }
}

void GtkPlatform::quit(int code) {
    if (quitting_)
        return;
    quitting_ = true;
    exit_code_ = code;
    close_window();
    gtk_main_quit();
}

void GtkPlatform::restart() {
    if (quitting_)
        return;
    restarting_ = true;
    quit(0);
}

Result<void> GtkPlatform::start_dragging() {
    if (!window_)
        return fail("the window is gone");
    GdkWindow* gdk_window = gtk_widget_get_window(window_);
    if (!gdk_window || !press_.down)
        return {};
    GdkSeat* seat = gdk_display_get_default_seat(gdk_window_get_display(gdk_window));
    GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
    if (!pointer)
        return {};
    GdkModifierType mask{};
    gdk_window_get_device_position(gdk_window, pointer, nullptr, nullptr, &mask);
    const guint held =
        press_.button >= 1 && press_.button <= 5 ? (GDK_BUTTON1_MASK << (press_.button - 1)) : 0;
    if (!(mask & held))
        return {}; // released before the page asked
    gtk_window_begin_move_drag(GTK_WINDOW(window_), static_cast<gint>(press_.button),
                               static_cast<gint>(press_.x_root), static_cast<gint>(press_.y_root),
                               press_.time);
    press_.down = false;
    return {};
}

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

gboolean GtkPlatform::on_button(GtkWidget*, GdkEventButton* event, gpointer data) {
    auto* self = static_cast<GtkPlatform*>(data);
    if (event->type == GDK_BUTTON_PRESS) {
        self->press_ = {true, event->button, event->x_root, event->y_root, event->time};
    } else if (event->type == GDK_BUTTON_RELEASE) {
        self->press_.down = false;
    }
    return FALSE; // the page still gets the event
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

void GtkPlatform::on_destroy(GtkWidget* widget, gpointer data) {
    auto* self = static_cast<GtkPlatform*>(data);
    if (self->window_ != widget)
        return; // closed by quit()
    self->window_ = nullptr;
    self->view_ = nullptr;
    self->quit(self->exit_code_);
}

gboolean GtkPlatform::on_view_close(WebKitWebView*, gpointer data) {
    static_cast<GtkPlatform*>(data)->quit(0);
    return TRUE;
}

void GtkPlatform::on_web_process_terminated(WebKitWebView* view,
                                            WebKitWebProcessTerminationReason reason, gpointer) {
    // A crashed page would leave an empty window; bring the planner back.
    if (reason != WEBKIT_WEB_PROCESS_TERMINATED_BY_API)
        webkit_web_view_reload(view);
}

// ---- one copy per user ------------------------------------------------------------

// The data folder's lock decides at once. The name on the session bus, which
// lets a later copy bring this one's window to the front, is claimed once the
// page is loading (claim_bus_name): the bus's round trips then overlap the
// start of WebKit's processes instead of delaying it.
Result<void> GtkPlatform::claim_single_instance() {
    std::string id = app_.context().config.identifier;
    // Test builds run many copies side by side, each on its own data folder.
    if (const auto& dir = app_.options().data_dir) {
        char hash[17];
        std::snprintf(hash, sizeof hash, "%016zx", std::hash<std::string>{}(dir->string()));
        id += ".test_";
        id += hash;
    }
    // Made now, so that WebKit's processes see the application's id.
    if (g_application_id_is_valid(id.c_str())) {
        instance_ = gtk_application_new(id.c_str(), G_APPLICATION_DEFAULT_FLAGS);
        g_signal_connect(instance_, "activate", G_CALLBACK(&GtkPlatform::on_activate), this);
    }
    std::error_code ec;
    const auto data = app_.app_data_dir();
    std::filesystem::create_directories(data, ec);
    if (ec)
        return fail("cannot create the data folder " + data.string() + ": " + ec.message());
    // A lock file that cannot be opened leaves the bus name alone to decide.
    if (auto lock = os::FileLock::try_take(data / ".lock", 0600)) {
        if (lock->busy()) {
            claim_bus_name(); // ends here when the running copy answers on the bus
            std::fprintf(stderr, "Tavrel is already running on %s.\n", data.c_str());
            std::fflush(stderr);
            std::_Exit(0);
        }
        lock_.emplace(std::move(*lock));
    }
    return {};
}

void GtkPlatform::claim_bus_name() {
    if (!instance_)
        return;
    GError* error = nullptr;
    // Without a session bus this succeeds as the only copy; the lock decides.
    if (!g_application_register(G_APPLICATION(instance_), nullptr, &error)) {
        std::fprintf(stderr, "Tavrel: cannot claim %s on the session bus: %s\n",
                     g_application_get_application_id(G_APPLICATION(instance_)),
                     error ? error->message : "unknown error");
        g_clear_error(&error);
    } else if (g_application_get_is_remote(G_APPLICATION(instance_))) {
        g_application_activate(G_APPLICATION(instance_));
        if (GDBusConnection* bus = g_application_get_dbus_connection(G_APPLICATION(instance_)))
            g_dbus_connection_flush_sync(bus, nullptr, nullptr);
        std::fprintf(stderr, "Tavrel is already running; its window was brought to the front.\n");
        std::fflush(stderr);
        std::_Exit(0);
    }
}

void GtkPlatform::release_single_instance() {
    // Finalising the application gives its name back on the bus at once.
    if (instance_)
        g_object_unref(std::exchange(instance_, nullptr));
    lock_.reset();
}

void GtkPlatform::on_activate(GApplication*, gpointer data) {
    auto* self = static_cast<GtkPlatform*>(data);
    if (self->window_)
        gtk_window_present(GTK_WINDOW(self->window_));
}

// ---- the page's stored keys ---------------------------------------------------------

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

} // namespace

Result<std::unique_ptr<Platform>> create_platform(ShellApp& app) {
    auto platform = std::make_unique<GtkPlatform>(app);
    if (auto started = platform->init(); !started)
        return started.failure();
    return std::unique_ptr<Platform>(std::move(platform));
}

} // namespace tavrel::shell
