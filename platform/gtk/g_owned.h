#pragma once

#include <gtk/gtk.h>

#include <memory>
#include <utility>

namespace ui::gtkview {

// Owns one reference to a GObject and drops it when it goes or is reset.
template <typename T>
class GOwned {
public:
    GOwned() = default;
    // Takes over a reference the caller holds: a new object, or a result the caller owns.
    static GOwned adopt(T* object)
    {
        GOwned owned;
        owned.object_ = object;
        return owned;
    }
    // Takes a reference of its own.
    static GOwned share(T* object)
    {
        if (object != nullptr)
            g_object_ref(object);
        return adopt(object);
    }
    ~GOwned() { reset(); }
    GOwned(GOwned&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
    GOwned& operator=(GOwned&& other) noexcept
    {
        if (this != &other) {
            reset();
            object_ = std::exchange(other.object_, nullptr);
        }
        return *this;
    }
    GOwned(const GOwned&) = delete;
    GOwned& operator=(const GOwned&) = delete;

    T* get() const { return object_; }
    explicit operator bool() const { return object_ != nullptr; }
    void reset()
    {
        if (object_ != nullptr)
            g_object_unref(std::exchange(object_, nullptr));
    }

private:
    T* object_ = nullptr;
};

struct GFreeText {
    void operator()(gchar* text) const { g_free(text); }
};
// A string that GLib allocated for the caller.
using GText = std::unique_ptr<gchar, GFreeText>;

struct FreeEvent {
    void operator()(GdkEvent* event) const { gdk_event_free(event); }
};
// A GDK event the caller owns (a copy, or one taken from the queue).
using OwnedEvent = std::unique_ptr<GdkEvent, FreeEvent>;

} // namespace ui::gtkview
