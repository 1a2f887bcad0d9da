// One copy per user: the data folder's lock, and the application's name on
// the session bus that brings the running copy's window to the front.
#include "platform.hpp"

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

namespace tavrel::shell::gtk {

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
        return fail("cannot create the data folder " + data.string() + ": " + ec.message(),
                    ec.value());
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

} // namespace tavrel::shell::gtk
