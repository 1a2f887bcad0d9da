// The secret store on the Secret Service, through libsecret.
#include "../secret_store.hpp"

#include <libsecret/secret.h>

#include <memory>

namespace tavrel::services {

namespace {

// Static because the asynchronous calls go on using the schema after the method that started them
// has returned. The entry with the null name ends the attribute list. A secret is found by the
// pair of application and name, which get, set and remove must all pass alike.
const SecretSchema* schema() {
    static const SecretSchema value = {"com.tavrel.desktop.Secret",
                                       SECRET_SCHEMA_NONE,
                                       {
                                           {"application", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                           {"name", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                           {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
                                       },
                                       0,
                                       nullptr,
                                       nullptr,
                                       nullptr,
                                       nullptr,
                                       nullptr,
                                       nullptr,
                                       nullptr};
    return &value;
}

struct GObjectUnref {
    void operator()(gpointer object) const { g_object_unref(object); }
};

// One call in flight: its cancellable, its time-out and its answer.
struct Pending {
    SecretCallback done;
    std::unique_ptr<GCancellable, GObjectUnref> cancellable{g_cancellable_new()};
    // 0 means that no timer source is left to remove.
    guint timer = 0;
    bool timed_out = false;
    // Completes the sentence in failure, as in "protected storage could not read a secret". The
    // pointer is kept, not the text, so it must be a literal.
    const char* what = "";

    // The timer goes first, since it points at this object, which is freed soon after. The
    // callback is moved out and cleared before it runs, so a second answer does nothing.
    void answer(SecretResult outcome) {
        if (timer) {
            g_source_remove(timer);
            timer = 0;
        }
        if (done) {
            auto callback = std::move(done);
            done = nullptr;
            callback(std::move(outcome));
        }
    }
};

// The failure as a text: the service's message says what went wrong with
// the service, never what was stored.
Error failure(Pending& pending, GError* error) {
    std::string text = std::string("protected storage could not ") + pending.what;
    // Comes before the service's own message, which after a time-out would only report a cancelled
    // operation.
    if (pending.timed_out)
        return fail(text + ": the secret service did not answer in time");
    if (error && error->message)
        text += std::string(": ") + error->message;
    return fail(text);
}

Pending* start(const char* what, SecretCallback done, std::chrono::milliseconds timeout) {
    // Owned by the GLib callback that ends the call, which takes it back.
    auto owned = std::make_unique<Pending>();
    // The timer and the libsecret callback both hold this pointer, but only the latter frees it.
    Pending* pending = owned.release();
    pending->done = std::move(done);
    pending->what = what;
    pending->timer = g_timeout_add(
        static_cast<guint>(timeout.count()),
        [](gpointer data) -> gboolean {
            auto* p = static_cast<Pending*>(data);
            // Returning G_SOURCE_REMOVE destroys this source, so its id must be cleared or answer
            // would try to remove it again.
            p->timer = 0;
            p->timed_out = true;
            // Cancelling does not answer the caller. It makes the libsecret call finish with an
            // error, and the callback for that answers and frees the object.
            g_cancellable_cancel(p->cancellable.get());
            return G_SOURCE_REMOVE;
        },
        pending);
    return pending;
}

void on_lookup(GObject*, GAsyncResult* result, gpointer data) {
    // Takes ownership back, so every return below frees the object after it has answered.
    std::unique_ptr<Pending> pending(static_cast<Pending*>(data));
    GError* error = nullptr;
    gchar* value = secret_password_lookup_finish(result, &error);
    if (error) {
        auto outcome = failure(*pending, error);
        g_error_free(error);
        pending->answer(std::move(outcome));
        return;
    }
    // Neither an error nor a value means that no such secret is stored: the answer is then a
    // success holding an empty optional.
    std::optional<std::string> found;
    if (value) {
        found = std::string(value);
        secret_password_free(value); // wipes the copy
    }
    pending->answer(std::move(found));
}

void on_done(GObject*, GAsyncResult* result, gpointer data, bool clearing) {
    std::unique_ptr<Pending> pending(static_cast<Pending*>(data));
    GError* error = nullptr;
    // The finish function must belong to the call that was started. Its boolean is ignored and
    // only the error counts, so deleting a name that is not stored succeeds.
    if (clearing)
        secret_password_clear_finish(result, &error);
    else
        secret_password_store_finish(result, &error);
    if (error) {
        auto outcome = failure(*pending, error);
        g_error_free(error);
        pending->answer(std::move(outcome));
        return;
    }
    pending->answer(std::optional<std::string>());
}

Error bad_name() {
    return fail("not a valid secret name");
}

} // namespace

// A refused name is answered at once, before get returns and before any Pending exists; otherwise
// the answer comes later from on_lookup.
void SecretStore::get(const std::string& name, SecretCallback done) const {
    if (!valid_name(name))
        return done(bad_name());
    Pending* pending = start("read a secret", std::move(done), timeout_);
    secret_password_lookup(schema(), pending->cancellable.get(), on_lookup, pending, "application",
                           application_.c_str(), "name", name.c_str(), nullptr);
}

void SecretStore::set(const std::string& name, const std::string& value,
                      SecretCallback done) const {
    if (!valid_name(name))
        return done(bad_name());
    // Counts bytes, not characters; a value of exactly the limit passes.
    if (value.size() > max_value_bytes)
        return done(fail("a secret may be at most 64 KiB"));
    Pending* pending = start("store a secret", std::move(done), timeout_);
    // Only a readable title for keyring tools; lookups go by the attributes.
    const std::string label = application_ + ": " + name;
    // An item with the same attributes in the collection is overwritten, so setting a name twice
    // keeps the last value.
    secret_password_store(
        schema(), SECRET_COLLECTION_DEFAULT, label.c_str(), value.c_str(),
        pending->cancellable.get(),
        [](GObject* source, GAsyncResult* result, gpointer data) {
            on_done(source, result, data, false);
        },
        pending, "application", application_.c_str(), "name", name.c_str(), nullptr);
}

void SecretStore::remove(const std::string& name, SecretCallback done) const {
    if (!valid_name(name))
        return done(bad_name());
    Pending* pending = start("delete a secret", std::move(done), timeout_);
    secret_password_clear(
        schema(), pending->cancellable.get(),
        [](GObject* source, GAsyncResult* result, gpointer data) {
            on_done(source, result, data, true);
        },
        pending, "application", application_.c_str(), "name", name.c_str(), nullptr);
}

} // namespace tavrel::services
