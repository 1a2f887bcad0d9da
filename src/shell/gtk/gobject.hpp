// Owning references for GLib objects and boxed types.
#pragma once

#include <glib-object.h>

#include <utility>

namespace tavrel::shell::gtk {

template <class T, void (*AddRef)(T*), void (*DropRef)(T*)> class Ref {
  public:
    Ref() = default;
    // Takes over a reference the caller owns.
    static Ref adopt(T* p) {
        Ref r;
        r.p_ = p;
        return r;
    }
    // Adds a reference of its own.
    static Ref retain(T* p) {
        if (p)
            AddRef(p);
        Ref r;
        r.p_ = p;
        return r;
    }
    Ref(const Ref& other) : p_(other.p_) {
        if (p_)
            AddRef(p_);
    }
    Ref(Ref&& other) noexcept : p_(std::exchange(other.p_, nullptr)) {}
    Ref& operator=(Ref other) noexcept {
        std::swap(p_, other.p_);
        return *this;
    }
    ~Ref() {
        if (p_)
            DropRef(p_);
    }
    T* get() const { return p_; }
    explicit operator bool() const { return p_ != nullptr; }

  private:
    T* p_ = nullptr;
};

template <class T> void object_ref(T* p) {
    g_object_ref(p);
}
template <class T> void object_unref(T* p) {
    g_object_unref(p);
}
template <class T> using Object = Ref<T, &object_ref<T>, &object_unref<T>>;

} // namespace tavrel::shell::gtk
