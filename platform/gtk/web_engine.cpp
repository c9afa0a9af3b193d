#include "platform/gtk/web_engine.h"

#include <dlfcn.h>
#include <webkit2/webkit2.h>

namespace ui::gtkview {

namespace {

// The engine's entry points that the program calls; only their types come from its headers.
struct WebEngine {
    decltype(&webkit_web_view_new) newView = nullptr;
    decltype(&webkit_web_view_load_uri) loadUri = nullptr;
};

WebEngine load()
{
    WebEngine engine;
    void* library = dlopen(ZORVANE_WEB_ENGINE_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        g_warning("the web engine is not available: %s", dlerror());
        return engine;
    }
    // Kept loaded for the program's life: the views and the types they registered live in it.
    engine.newView = reinterpret_cast<decltype(engine.newView)>(dlsym(library, "webkit_web_view_new"));
    engine.loadUri = reinterpret_cast<decltype(engine.loadUri)>(dlsym(library, "webkit_web_view_load_uri"));
    if (engine.newView == nullptr || engine.loadUri == nullptr) {
        g_warning("the web engine " ZORVANE_WEB_ENGINE_LIBRARY " lacks the web view's functions");
        engine = {};
    }
    return engine;
}

// Loaded once, on the user-interface thread, which alone makes widgets.
const WebEngine& engine()
{
    static const WebEngine loaded = load();
    return loaded;
}

} // namespace

GtkWidget* newWebView()
{
    return engine().newView != nullptr ? engine().newView() : nullptr;
}

void loadWebAddress(GtkWidget* view, const char* uri)
{
    if (view != nullptr && engine().loadUri != nullptr)
        engine().loadUri(reinterpret_cast<WebKitWebView*>(view), uri);
}

} // namespace ui::gtkview
