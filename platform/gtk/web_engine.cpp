/*
 * Loads WebKit at run time with dlopen and keeps each needed entry point in a WebEngine held in a
 * function-local static. The first call to engine() does the loading, either from
 * loadWebEngineSoon's timer or from newWebView. Every public function checks loaded() first and
 * does nothing, or returns nullptr or empty, when loading failed. All views share one ephemeral
 * web context and are built with settings and policies for media playback.
 */
#include "platform/gtk/web_engine.h"

#include <dlfcn.h>
#include <webkit2/webkit2.h>

#include "platform/gtk/g_owned.h"

namespace ui::gtkview {

namespace {

// The engine's entry points that the program calls; only their types come from its headers.
struct WebEngine {
    // decltype gives each pointer the exact signature of the WebKit function, so calls through it
    // are type-checked against the header.
    decltype(&webkit_web_view_get_type) viewType = nullptr;
    decltype(&webkit_web_view_load_uri) loadUri = nullptr;
    decltype(&webkit_web_context_new_ephemeral) newEphemeralContext = nullptr;
    decltype(&webkit_settings_new) newSettings = nullptr;
    decltype(&webkit_website_policies_new_with_policies) newPolicies = nullptr;
    decltype(&webkit_user_content_manager_new) newUserContent = nullptr;
    decltype(&webkit_web_view_get_user_content_manager) userContentOf = nullptr;
    decltype(&webkit_user_script_new) newUserScript = nullptr;
    decltype(&webkit_user_script_unref) unrefUserScript = nullptr;
    decltype(&webkit_user_content_manager_add_script) addScript = nullptr;
    decltype(&webkit_user_content_manager_register_script_message_handler) registerChannel = nullptr;
    decltype(&webkit_javascript_result_get_js_value) messageValue = nullptr;
    decltype(&jsc_value_to_string) valueText = nullptr;
    decltype(&webkit_web_view_evaluate_javascript) evaluate = nullptr;
    // One data store for every view, held in memory only and gone with the program.
    WebKitWebContext* context = nullptr;

    // The context is made only after every function is found, so loaded() also means no pointer is
    // null.
    bool loaded() const { return context != nullptr; }
};

template <typename Function>
bool find(void* library, const char* name, Function& function)
{
    // dlsym returns void*, which POSIX lets be cast to a function pointer.
    function = reinterpret_cast<Function>(dlsym(library, name));
    return function != nullptr;
}

bool findAll(void* library, WebEngine& e)
{
    // && stops at the first missing name and leaves later pointers null; the caller then discards
    // the whole struct.
    return find(library, "webkit_web_view_get_type", e.viewType) &&
           find(library, "webkit_web_view_load_uri", e.loadUri) &&
           find(library, "webkit_web_context_new_ephemeral", e.newEphemeralContext) &&
           find(library, "webkit_settings_new", e.newSettings) &&
           find(library, "webkit_website_policies_new_with_policies", e.newPolicies) &&
           find(library, "webkit_user_content_manager_new", e.newUserContent) &&
           find(library, "webkit_web_view_get_user_content_manager", e.userContentOf) &&
           find(library, "webkit_user_script_new", e.newUserScript) &&
           find(library, "webkit_user_script_unref", e.unrefUserScript) &&
           find(library, "webkit_user_content_manager_add_script", e.addScript) &&
           find(library, "webkit_user_content_manager_register_script_message_handler", e.registerChannel) &&
           find(library, "webkit_javascript_result_get_js_value", e.messageValue) &&
           find(library, "jsc_value_to_string", e.valueText) &&
           find(library, "webkit_web_view_evaluate_javascript", e.evaluate);
}

WebEngine load()
{
    WebEngine engine;
    // RTLD_NOW resolves every symbol at load time, so a missing dependency fails here rather than
    // on a later call. RTLD_LOCAL keeps the library's symbols out of global lookup.
    void* library = dlopen(ZORVANE_WEB_ENGINE_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        g_warning("the web engine is not available: %s", dlerror());
        return engine;
    }
    // Kept loaded for the program's life: the views and the types they registered live in it.
    if (!findAll(library, engine)) {
        g_warning("the web engine " ZORVANE_WEB_ENGINE_LIBRARY " lacks functions the web view needs");
        // An empty engine reports loaded() false.
        return WebEngine{};
    }
    engine.context = engine.newEphemeralContext();
    return engine;
}

// Loaded once, on the user-interface thread, which alone makes widgets.
const WebEngine& engine()
{
    // A static local is initialised once and thread-safely. A failed load is not retried: later
    // calls get the same unloaded engine.
    static const WebEngine loaded = load();
    return loaded;
}

// Whether the machine has a GPU that programs may render with (a DRM render node).
bool hasRenderNode()
{
    // A missing /dev/dri means there is no render node.
    GDir* devices = g_dir_open("/dev/dri", 0, nullptr);
    if (devices == nullptr)
        return false;
    bool found = false;
    // Any entry whose name starts with "renderD" counts.
    while (const char* name = g_dir_read_name(devices))
        found = found || g_str_has_prefix(name, "renderD");
    g_dir_close(devices);
    return found;
}

// Returns a new reference that the caller owns; newWebView adopts it.
WebKitSettings* playerSettings(const WebEngine& e)
{
    WebKitSettings* settings = e.newSettings();
    g_object_set(settings, "enable-fullscreen", TRUE, "media-playback-requires-user-gesture", FALSE,
                 "enable-mediasource", TRUE, "enable-developer-extras", FALSE, nullptr);
    // Without a GPU, GL compositing runs on a software GL and doubles the CPU a playing video costs,
    // for no more frames; with one, the engine's own choice stands.
    if (!hasRenderNode())
        g_object_set(settings, "hardware-acceleration-policy", WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER, nullptr);
    return settings;
}

// Only valid for widgets made by newWebView.
WebKitWebView* viewOf(GtkWidget* view) { return reinterpret_cast<WebKitWebView*>(view); }

} // namespace

void prepareWebEngineEnvironment()
{
    // g_setenv overwrites, but it is only reached when neither variable is set, so a user's own
    // choice is kept.
    if (g_getenv("MESA_SHADER_CACHE_DISABLE") == nullptr && g_getenv("MESA_GLSL_CACHE_DISABLE") == nullptr)
        g_setenv("MESA_SHADER_CACHE_DISABLE", "true", TRUE);
}

void loadWebEngineSoon()
{
    // The flag makes repeated calls schedule only one timer.
    static bool scheduled = false;
    if (scheduled)
        return;
    scheduled = true;
    constexpr guint settleMilliseconds = 500;
    // Low priority, so pending UI events run first. Returning G_SOURCE_REMOVE makes it fire once.
    // If a view was made meanwhile, engine() just returns the loaded engine.
    g_timeout_add_full(
        G_PRIORITY_LOW, settleMilliseconds,
        [](gpointer) -> gboolean {
            engine();
            return G_SOURCE_REMOVE;
        },
        nullptr, nullptr);
}

GtkWidget* newWebView()
{
    const WebEngine& e = engine();
    if (!e.loaded())
        return nullptr;
    // The view takes references of its own to these.
    const auto settings = GOwned<WebKitSettings>::adopt(playerSettings(e));
    const auto policies =
        GOwned<WebKitWebsitePolicies>::adopt(e.newPolicies("autoplay", WEBKIT_AUTOPLAY_ALLOW, nullptr));
    const auto content = GOwned<WebKitUserContentManager>::adopt(e.newUserContent());
    // The context and content manager are passed at construction because WebKit accepts them only
    // then.
    return static_cast<GtkWidget*>(g_object_new(e.viewType(), "web-context", e.context, "settings", settings.get(),
                                                "website-policies", policies.get(), "user-content-manager",
                                                content.get(), nullptr));
}

void loadWebAddress(GtkWidget* view, const char* uri)
{
    if (view != nullptr && engine().loaded())
        engine().loadUri(viewOf(view), uri);
}

void addScriptToEveryFrame(GtkWidget* view, const char* source)
{
    const WebEngine& e = engine();
    if (view == nullptr || !e.loaded())
        return;
    // The null lists mean the script is not limited to any URL pattern.
    WebKitUserScript* script = e.newUserScript(source, WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    e.addScript(e.userContentOf(viewOf(view)), script);
    // The content manager keeps its own reference, so dropping this one leaves the script
    // installed.
    e.unrefUserScript(script);
}

GObject* openMessageChannel(GtkWidget* view, const char* channel)
{
    const WebEngine& e = engine();
    if (view == nullptr || !e.loaded())
        return nullptr;
    WebKitUserContentManager* content = e.userContentOf(viewOf(view));
    e.registerChannel(content, channel);
    // No reference is added: the view owns the content manager, and callers that keep it take
    // their own.
    return G_OBJECT(content);
}

std::string messageText(gpointer message)
{
    const WebEngine& e = engine();
    if (message == nullptr || !e.loaded())
        return {};
    // The JS value belongs to the message result and is not freed here; the string valueText
    // returns is new and is held by GText.
    JSCValue* value = e.messageValue(static_cast<WebKitJavascriptResult*>(message));
    const GText text(value != nullptr ? e.valueText(value) : nullptr);
    return text ? text.get() : "";
}

void runScript(GtkWidget* view, const char* source)
{
    if (view != nullptr && engine().loaded())
        engine().evaluate(viewOf(view), source, -1, nullptr, nullptr, nullptr, nullptr, nullptr);
}

} // namespace ui::gtkview
