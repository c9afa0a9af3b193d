#include "platform/gtk/gtk_toolkit.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/gtk/busy_wait.h"
#include "platform/gtk/control_box.h"
#include "platform/gtk/control_widget.h"
#include "platform/gtk/model_calls.h"
#include "platform/gtk/utf8_text.h"
#include "platform/gtk/window_renderer.h"

namespace ui {

namespace {

// The program's name at the session manager (and its GApplication's on the session bus).
constexpr const char* applicationId = "org.zorvane.Zorvane";
// Where the session manager's word to a registered client comes from.
constexpr const char* sessionManagerName = "org.gnome.SessionManager";
constexpr const char* sessionClientInterface = "org.gnome.SessionManager.ClientPrivate";
// The icon in front of a question's text.
constexpr const char* questionIcon = "dialog-information";
// How long after the first window shows the first question is made ready (prepareQuestion): before
// the web engine loads, half a second after the window is built, so that a start that has settled
// has both behind it.
constexpr guint prepareQuestionMs = 300;

} // namespace

struct GtkToolkit::Impl {
    std::mutex mutex;
    std::deque<std::function<void()>> queue;
    guint drainSource = 0; // the idle source that drains the queue, while one is scheduled
    std::map<const Window*, std::unique_ptr<gtkview::WindowRenderer>> renderers;
    std::map<const Window*, GMainLoop*> loops;
    // Renderers of destroyed windows, kept until the toolkit goes: the model window they showed may
    // already be gone, and another window may take its address.
    std::vector<std::unique_ptr<gtkview::WindowRenderer>> retired;

    // The desktop session: GtkApplication registers the program and raises query-end when the user
    // logs off or shuts down; the manager's EndSession and CancelEndSession are watched here.
    GtkApplication* application = nullptr;
    GDBusConnection* bus = nullptr; // the application's session bus, or nullptr without one
    std::vector<guint> subscriptions;
    guint endSource = 0;  // the idle source that ends the windows with the session, while scheduled
    guint inhibitor = 0;  // the cookie of a refusal held against the session's end, or 0
    bool askingSession = false;
    bool handedOver = false; // another run owns the session's window and was asked to show it
    bool questionPrepared = false; // the first question is made ready ahead (prepareQuestion)
    // The wait of the user-interface thread, once there has been one.
    std::shared_ptr<gtkview::BusyWait> busyWait;

    // Runs on the main loop: takes every task posted so far and runs them in order.
    static gboolean drain(gpointer self)
    {
        auto* impl = static_cast<Impl*>(self);
        std::deque<std::function<void()>> tasks;
        {
            std::lock_guard lock(impl->mutex);
            tasks.swap(impl->queue);
            impl->drainSource = 0;
        }
        for (std::function<void()>& task : tasks)
            gtkview::reportToModel(task); // one failing task does not drop the others
        return G_SOURCE_REMOVE;
    }

    void windowGone(const Window* window)
    {
        auto renderer = renderers.find(window);
        if (renderer != renderers.end()) {
            retired.push_back(std::move(renderer->second));
            renderers.erase(renderer);
        }
        auto loop = loops.find(window);
        if (loop != loops.end())
            g_main_loop_quit(loop->second);
    }

    // The model windows shown now. A copy: asking or destroying one may retire its renderer.
    std::vector<Window*> shownWindows() const
    {
        std::vector<Window*> windows;
        for (const auto& [window, renderer] : renderers)
            windows.push_back(&renderer->window());
        return windows;
    }

    bool stillShown(Window* window) const { return renderers.find(window) != renderers.end(); }

    gtkview::WindowRenderer* rendererShowing(GtkWindow* shown) const
    {
        for (const auto& [window, renderer] : renderers)
            if (shown != nullptr && renderer->gtkWindow() == GTK_WIDGET(shown))
                return renderer.get();
        return nullptr;
    }

    // The window a question belongs to: the active one, else any shown; nullptr when none is.
    GtkWindow* questionOwner() const
    {
        GtkWindow* owner = nullptr;
        for (const auto& [window, renderer] : renderers) {
            GtkWidget* shown = renderer->gtkWindow();
            if (shown == nullptr || !gtk_widget_get_visible(shown))
                continue;
            if (owner == nullptr || gtk_window_is_active(GTK_WINDOW(shown)))
                owner = GTK_WINDOW(shown);
        }
        return owner;
    }

    // The user's input that asks to close one of the program's windows: the close box, Esc where
    // it closes, and a press (or Enter or Space on the focus) on a control that asks to close.
    bool isCloseRequest(GdkEvent* event) const
    {
        GtkWidget* widget = gtk_get_event_widget(event);
        if (widget == nullptr)
            return false;
        GtkWidget* toplevel = gtk_widget_get_toplevel(widget);
        const gtkview::WindowRenderer* renderer = rendererShowing(GTK_IS_WINDOW(toplevel) ? GTK_WINDOW(toplevel) : nullptr);
        if (renderer == nullptr)
            return false;
        auto asksToClose = [](GtkWidget* inside) {
            const gtkview::ControlWidget* owner = gtkview::owningControl(inside);
            return owner != nullptr && owner->control.properties().asksToClose;
        };
        switch (event->type) {
        case GDK_DELETE:
            return true;
        case GDK_BUTTON_PRESS:
            return event->button.button == 1 && asksToClose(widget);
        case GDK_KEY_PRESS:
            switch (event->key.keyval) {
            case GDK_KEY_Escape:
                return renderer->window().properties().escCloses && !renderer->inWebFullscreen();
            case GDK_KEY_Return:
            case GDK_KEY_KP_Enter:
            case GDK_KEY_space:
                return asksToClose(gtk_window_get_focus(GTK_WINDOW(toplevel)));
            default:
                return false;
            }
        default:
            return false;
        }
    }

    void joinSession()
    {
        // Unique on the session bus: the first run owns the name, a later one hands over to it.
        application = gtk_application_new(applicationId, G_APPLICATION_DEFAULT_FLAGS);
        // Others find the program's application (and its session bus) through it: the idle inhibitor.
        g_application_set_default(G_APPLICATION(application));
        g_object_set(application, "register-session", TRUE, nullptr);
        g_signal_connect(application, "query-end", G_CALLBACK(queryEnd), this);
        g_signal_connect(application, "activate", G_CALLBACK(presentWindows), this);
        GError* error = nullptr;
        if (!g_application_register(G_APPLICATION(application), nullptr, &error)) {
            g_warning("the program is not known to the desktop session: %s", error->message);
            g_error_free(error);
            return;
        }
        if (g_application_get_is_remote(G_APPLICATION(application))) {
            // Another run owns the session's window: it is asked to bring it to the front. The
            // request is sent before this run ends, as it ends without its main loop.
            g_application_activate(G_APPLICATION(application));
            flushBus(g_application_get_dbus_connection(G_APPLICATION(application)));
            handedOver = true;
            return;
        }
        bus = g_application_get_dbus_connection(G_APPLICATION(application));
        if (bus == nullptr)
            return;
        // GTK keeps the client's own path to itself; any client's will do, as the manager ends (or
        // calls off the end of) the session for every client at once.
        for (const char* signal : {"EndSession", "CancelEndSession"})
            subscriptions.push_back(g_dbus_connection_signal_subscribe(bus, sessionManagerName, sessionClientInterface,
                                                                       signal, nullptr, nullptr,
                                                                       G_DBUS_SIGNAL_FLAGS_NONE, &sessionSignal, this,
                                                                       nullptr));
    }

    void leaveSession()
    {
        if (endSource != 0)
            g_source_remove(endSource);
        endSource = 0;
        releaseInhibitor();
        for (guint subscription : subscriptions)
            g_dbus_connection_signal_unsubscribe(bus, subscription);
        subscriptions.clear();
        flushSession();
        if (application != nullptr) {
            if (g_application_get_default() == G_APPLICATION(application))
                g_application_set_default(nullptr);
            g_object_unref(application);
        }
        application = nullptr;
        bus = nullptr;
    }

    // Sends what is still queued for the session manager (a release, an answer) before the
    // program ends, which it may do without running destructors.
    void flushSession() { flushBus(bus); }

    static void flushBus(GDBusConnection* connection)
    {
        if (connection != nullptr)
            g_dbus_connection_flush_sync(connection, nullptr, nullptr);
    }

    // A later run of the program was started: the windows shown come to the front, restored when
    // minimized. GTK has taken the later run's startup notification id, so the window manager lets
    // them take the focus.
    static void presentWindows(GApplication*, gpointer self)
    {
        auto* impl = static_cast<Impl*>(self);
        for (const auto& [window, renderer] : impl->renderers)
            if (GtkWidget* shown = renderer->gtkWindow())
                gtk_window_present(GTK_WINDOW(shown));
    }

    void releaseInhibitor()
    {
        if (inhibitor != 0)
            gtk_application_uninhibit(application, inhibitor);
        inhibitor = 0;
    }

    // The session asks whether it may end: every shown window's can-be-closed event answers, as a
    // close request would, but nothing is destroyed yet. A refusal holds the session with an
    // inhibitor that names the window; GTK answers the manager once this returns.
    static void queryEnd(GtkApplication*, gpointer self)
    {
        auto* impl = static_cast<Impl*>(self);
        if (impl->askingSession)
            return; // the question for an earlier request is still open
        // A refusal answers one request: a new one asks afresh.
        impl->releaseInhibitor();
        impl->askingSession = true;
        // The question comes at once, not after the network: what the program waits for is given up.
        if (impl->busyWait && impl->busyWait->waiting())
            impl->busyWait->abandonForClose();
        for (Window* window : impl->shownWindows()) {
            if (!impl->stillShown(window))
                continue;
            bool mayClose = true;
            gtkview::reportToModel([&] { mayClose = window->askCanClose(); });
            if (mayClose || !impl->stillShown(window))
                continue;
            // The manager shows this to the user who is logging off.
            const std::string reason = gtkview::gbkToUtf8ForScreen(window->properties().caption) +
                                       reinterpret_cast<const char*>(u8" 仍在运行：退出没有确认");
            GtkWidget* shown = impl->renderers[window]->gtkWindow();
            impl->inhibitor =
                gtk_application_inhibit(impl->application, GTK_WINDOW(shown), GTK_APPLICATION_INHIBIT_LOGOUT,
                                        reason.c_str());
            break;
        }
        impl->askingSession = false;
    }

    static void sessionSignal(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* signal,
                              GVariant*, gpointer self)
    {
        auto* impl = static_cast<Impl*>(self);
        if (g_strcmp0(signal, "CancelEndSession") == 0) {
            impl->releaseInhibitor();
            return;
        }
        // The session ends, whatever the program answered. GTK answers the manager and signs off in
        // its own handler of this signal, at default priority: the windows go after it.
        if (impl->endSource == 0)
            impl->endSource = g_idle_add_full(G_PRIORITY_LOW, &endSession, impl, nullptr);
    }

    static gboolean endSession(gpointer self)
    {
        auto* impl = static_cast<Impl*>(self);
        // Not under a handler that still waits: the windows go once it has returned, which the
        // abandoned wait lets it do at once.
        if (impl->busyWait && impl->busyWait->waiting()) {
            impl->busyWait->abandonForClose();
            return G_SOURCE_CONTINUE;
        }
        impl->endSource = 0;
        impl->releaseInhibitor();
        for (Window* window : impl->shownWindows())
            if (impl->stillShown(window))
                gtkview::reportToModel([&] { window->destroy(); });
        return G_SOURCE_REMOVE;
    }
};

GtkToolkit::GtkToolkit() : impl_(std::make_unique<Impl>())
{
    gtk_init(nullptr, nullptr); // without a display GTK says so and ends the program
    impl_->joinSession();
    setToolkit(this);
}

GtkToolkit::~GtkToolkit()
{
    {
        std::lock_guard lock(impl_->mutex);
        if (impl_->drainSource != 0)
            g_source_remove(impl_->drainSource);
        impl_->drainSource = 0;
        impl_->queue.clear();
    }
    impl_->leaveSession();
    impl_->renderers.clear();
    impl_->retired.clear();
    // Lets GTK finish tearing the windows down; bounded, as a busy source could keep work pending.
    for (int round = 0; round < 1000 && gtk_events_pending(); ++round)
        gtk_main_iteration_do(FALSE);
}

bool GtkToolkit::handedToRunningInstance() const
{
    return impl_->handedOver;
}

void GtkToolkit::post(std::function<void()> task)
{
    std::lock_guard lock(impl_->mutex);
    impl_->queue.push_back(std::move(task));
    if (impl_->drainSource == 0)
        impl_->drainSource = g_idle_add_full(G_PRIORITY_DEFAULT, &Impl::drain, impl_.get(), nullptr);
}

namespace {

gboolean runTimedTask(gpointer task)
{
    gtkview::reportToModel(*static_cast<std::function<void()>*>(task));
    return G_SOURCE_REMOVE;
}

void deleteTimedTask(gpointer task) { delete static_cast<std::function<void()>*>(task); }

} // namespace

void GtkToolkit::postAfter(int milliseconds, std::function<void()> task)
{
    g_timeout_add_full(G_PRIORITY_DEFAULT, static_cast<guint>(std::max(milliseconds, 0)), &runTimedTask,
                       new std::function<void()>(std::move(task)), &deleteTimedTask);
}

namespace {

// The question of askOkCancel as a dialog over `owner` (or none), made but not shown yet.
GtkWidget* newQuestion(const std::string& text, const std::string& title, GtkWindow* owner)
{
    GtkWidget* dialog = gtk_message_dialog_new(owner, GTK_DIALOG_MODAL, GTK_MESSAGE_INFO, GTK_BUTTONS_OK_CANCEL, "%s",
                                               gtkview::gbkToUtf8ForScreen(text).c_str());
    gtk_window_set_title(GTK_WINDOW(dialog), gtkview::gbkToUtf8ForScreen(title).c_str());
    // GTK 3 message dialogs show no icon of their own any more: the information icon goes in front
    // of the text.
    GtkWidget* row = gtk_widget_get_parent(gtk_message_dialog_get_message_area(GTK_MESSAGE_DIALOG(dialog)));
    if (GTK_IS_BOX(row)) {
        GtkWidget* icon = gtk_image_new_from_icon_name(questionIcon, GTK_ICON_SIZE_DIALOG);
        gtk_widget_set_valign(icon, GTK_ALIGN_START);
        gtk_box_pack_start(GTK_BOX(row), icon, FALSE, FALSE, 0);
        gtk_box_reorder_child(GTK_BOX(row), icon, 0);
        gtk_widget_show(icon);
    }
    // As with a desktop message box, Enter takes the first button.
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
    if (GtkWidget* ok = gtk_dialog_get_widget_for_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK))
        gtk_widget_grab_focus(ok);
    gtk_window_set_position(GTK_WINDOW(dialog), owner != nullptr ? GTK_WIN_POS_CENTER_ON_PARENT : GTK_WIN_POS_CENTER);
    gtk_window_set_keep_above(GTK_WINDOW(dialog), TRUE);
    return dialog;
}

// Makes a question once, unseen, and sizes it, and loads its icon: otherwise the first question
// shown (the exit question, asked at once even during a wait) pays for the style of a dialog and
// its buttons, the icon theme and the picture loaders while the user waits for it.
gboolean prepareQuestion(gpointer)
{
    GtkWidget* dialog = newQuestion("", "", nullptr);
    gtk_widget_get_preferred_size(dialog, nullptr, nullptr);
    gtk_widget_destroy(dialog);
    int size = 48;
    gtk_icon_size_lookup(GTK_ICON_SIZE_DIALOG, &size, nullptr);
    GdkPixbuf* icon =
        gtk_icon_theme_load_icon(gtk_icon_theme_get_default(), questionIcon, size, GTK_ICON_LOOKUP_USE_BUILTIN, nullptr);
    if (icon != nullptr)
        g_object_unref(icon);
    return G_SOURCE_REMOVE;
}

} // namespace

bool GtkToolkit::askOkCancel(const std::string& text, const std::string& title)
{
    // Over the window it belongs to: inside it where the compositor would place a dialog as it
    // likes (Wayland), else a dialog that GTK centres on it.
    GtkWindow* owner = impl_->questionOwner();
    if (gtkview::WindowRenderer* renderer = impl_->rendererShowing(owner))
        if (std::optional<bool> answer = renderer->askInside(gtkview::gbkToUtf8ForScreen(text),
                                                             gtkview::gbkToUtf8ForScreen(title)))
            return *answer;
    GtkWidget* dialog = newQuestion(text, title, owner);
    const gint response = gtk_dialog_run(GTK_DIALOG(dialog)); // closing the box answers as Cancel
    gtk_widget_destroy(dialog);
    return response == GTK_RESPONSE_OK;
}

Point GtkToolkit::cursorPosition()
{
    GdkDisplay* display = gdk_display_get_default();
    GdkSeat* seat = display != nullptr ? gdk_display_get_default_seat(display) : nullptr;
    GdkDevice* pointer = seat != nullptr ? gdk_seat_get_pointer(seat) : nullptr;
    if (pointer == nullptr)
        return {};
    Point position;
    gdk_device_get_position(pointer, nullptr, &position.x, &position.y);
    return position;
}

Point GtkToolkit::screenSize()
{
    GdkDisplay* display = gdk_display_get_default();
    if (display == nullptr)
        return {};
    GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
    if (monitor == nullptr)
        monitor = gdk_display_get_monitor(display, 0);
    if (monitor == nullptr)
        return {};
    GdkRectangle geometry;
    gdk_monitor_get_geometry(monitor, &geometry);
    return {geometry.width, geometry.height};
}

void GtkToolkit::showCentred(Window& window)
{
    if (window.destroyed())
        return;
    if (impl_->renderers.find(&window) == impl_->renderers.end()) {
        Impl* impl = impl_.get();
        impl_->renderers[&window] =
            std::make_unique<gtkview::WindowRenderer>(window, [impl, &window] { impl->windowGone(&window); });
    }
    const Point screen = screenSize();
    const WindowProperties& p = window.properties();
    window.userMovedTo((screen.x - p.width) / 2, (screen.y - p.height) / 2);
    window.show();
    // While the start settles.
    if (!impl_->questionPrepared) {
        impl_->questionPrepared = true;
        g_timeout_add_full(G_PRIORITY_LOW, prepareQuestionMs, &prepareQuestion, nullptr, nullptr);
    }
}

void GtkToolkit::runMessageLoop(Window& window)
{
    if (window.destroyed())
        return;
    GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
    impl_->loops[&window] = loop;
    g_main_loop_run(loop);
    impl_->loops.erase(&window);
    g_main_loop_unref(loop);
    impl_->flushSession();
}

gtkview::BusyWait& GtkToolkit::busyWait()
{
    if (!impl_->busyWait) {
        Impl* impl = impl_.get();
        impl_->busyWait =
            std::make_shared<gtkview::BusyWait>(uiThread_, [impl](GdkEvent* event) { return impl->isCloseRequest(event); });
    }
    return *impl_->busyWait;
}

gtkview::WindowRenderer* GtkToolkit::rendererOf(const Window& window) const
{
    auto found = impl_->renderers.find(&window);
    return found == impl_->renderers.end() ? nullptr : found->second.get();
}

void GtkToolkit::processPendingEvents()
{
    while (gtk_events_pending())
        gtk_main_iteration_do(FALSE);
}

} // namespace ui
