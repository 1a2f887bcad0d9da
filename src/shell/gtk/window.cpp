// The window: its size and place on the screen, its icon, the web view inside
// it, showing and closing it, and dragging it from the page.
#include "../window_fit.hpp"
#include "platform.hpp"

namespace tavrel::shell::gtk {
namespace {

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

} // namespace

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
    g_signal_connect(view_, "context-menu", G_CALLBACK(&GtkPlatform::on_context_menu), this);
    g_signal_connect(view_, "close", G_CALLBACK(&GtkPlatform::on_view_close), this);
    g_signal_connect(view_, "web-process-terminated",
                     G_CALLBACK(&GtkPlatform::on_web_process_terminated), this);
    g_signal_connect(window_, "delete-event", G_CALLBACK(&GtkPlatform::on_delete), this);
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

void GtkPlatform::close_window() {
    if (window_) {
        GtkWidget* window = std::exchange(window_, nullptr);
        view_ = nullptr;
        gtk_widget_destroy(window);
    }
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

gboolean GtkPlatform::on_button(GtkWidget*, GdkEventButton* event, gpointer data) {
    auto* self = static_cast<GtkPlatform*>(data);
    if (event->type == GDK_BUTTON_PRESS) {
        self->press_ = {true, event->button, event->x_root, event->y_root, event->time};
    } else if (event->type == GDK_BUTTON_RELEASE) {
        self->press_.down = false;
    }
    return FALSE; // the page still gets the event
}

void GtkPlatform::on_destroy(GtkWidget* widget, gpointer data) {
    auto* self = static_cast<GtkPlatform*>(data);
    if (self->window_ != widget)
        return; // closed by quit()
    self->window_ = nullptr;
    self->view_ = nullptr;
    self->quit(self->exit_code_);
}

} // namespace tavrel::shell::gtk
