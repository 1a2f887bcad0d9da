// The backend's start-up (WebKit's context, schemes and scripts), its event
// loop, quitting and restarting, and the factory the shell calls.
#include "platform.hpp"
#include "../bridge.hpp"
#include "../window_state.hpp"
#include "message.hpp"
#include "os/process.hpp"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace tavrel::shell::gtk {
namespace {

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

} // namespace

// A start that cannot use its data folder ends, as every failed start does,
// but a student who started it from the launcher never sees standard error:
// a plain message says why first.
Result<void> GtkPlatform::cannot_use_data_folder(Result<void> failed) {
    std::string why;
    switch (failed.code()) {
    case EROFS:
        why = "它所在的磁盘是只读的";
        break;
    case EACCES:
    case EPERM:
        why = "没有权限写入它";
        break;
    case ENOSPC:
    case EDQUOT:
        why = "磁盘空间不足";
        break;
    default:
        why = "系统无法创建或打开它";
        break;
    }
    show_message(nullptr, "Tavrel 无法启动",
                 "数据文件夹「" + app_.app_data_dir().string() + "」无法使用：" + why +
                     "。计划都保存在这里，所以 Tavrel 现在只能退出。请处理好之后再打开。\n\n" +
                     failed.error());
    return failed;
}

// The program's path is taken now: after an update has replaced the file,
// the system names the old, deleted one, and a restart must run the new.
GtkPlatform::GtkPlatform(ShellApp& app)
    : app_(app), arguments_(os::program_arguments()),
      program_(os::program_path().value_or(std::filesystem::path())) {}

void GtkPlatform::run_on_main(std::function<void()> work) {
    // The idle source owns the work until drop_posted.
    auto heap = std::make_unique<std::function<void()>>(std::move(work));
    g_idle_add_full(G_PRIORITY_DEFAULT, run_posted, heap.release(), drop_posted);
}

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
        return cannot_use_data_folder(claimed);

    std::error_code ec;
    const auto data = app_.app_data_dir();
    std::filesystem::create_directories(data / "webview", ec);
    if (ec)
        return cannot_use_data_folder(fail(
            "cannot create the data folder " + data.string() + ": " + ec.message(), ec.value()));

    auto manager = Object<WebKitWebsiteDataManager>::adopt(
        webkit_website_data_manager_new("base-data-directory", (data / "webview").c_str(),
                                        "base-cache-directory", (data / "cache").c_str(), nullptr));
    context_ = Object<WebKitWebContext>::adopt(
        webkit_web_context_new_with_website_data_manager(manager.get()));
    webkit_web_context_set_sandbox_enabled(context_.get(), TRUE);
    webkit_web_context_set_cache_model(context_.get(), WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
    // WebKit lays out date and time fields by the web process's language, not by
    // the page's lang; under another system locale they would read month/day/year
    // and 12-hour inside the Chinese page.
    const char* languages[] = {"zh-CN", nullptr};
    webkit_web_context_set_preferred_languages(context_.get(), languages);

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
        return cannot_use_data_folder(opened);

#if TAVREL_AUTOMATION
    automation_ = app_.options().automation;
    if (automation_) {
        webkit_web_context_set_automation_allowed(context_.get(), TRUE);
        g_signal_connect(context_.get(), "automation-started",
                         G_CALLBACK(&GtkPlatform::on_automation_started), this);
    }
    if (app_.options().report_first_paint)
        add_paint_report();
#endif
    return {};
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

} // namespace tavrel::shell::gtk

namespace tavrel::shell {

Result<std::unique_ptr<Platform>> create_platform(ShellApp& app) {
    auto platform = std::make_unique<gtk::GtkPlatform>(app);
    if (auto started = platform->init(); !started)
        return started.failure();
    return std::unique_ptr<Platform>(std::move(platform));
}

} // namespace tavrel::shell
