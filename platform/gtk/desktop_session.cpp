#include "platform/gtk/desktop_session.h"

#include <string>
#include <system_error>

#include "platform/gtk/busy_wait.h"
#include "platform/gtk/model_calls.h"
#include "platform/gtk/utf8_text.h"

namespace ui::gtkview {

namespace {

// The program's name at the session manager (and its GApplication's on the session bus).
constexpr const char* applicationId = "org.zorvane.Zorvane";
// Where the session manager's word to a registered client comes from.
constexpr const char* sessionManagerName = "org.gnome.SessionManager";
constexpr const char* sessionClientInterface = "org.gnome.SessionManager.ClientPrivate";

void flushBus(GDBusConnection* connection)
{
    if (connection != nullptr)
        g_dbus_connection_flush_sync(connection, nullptr, nullptr);
}

} // namespace

DesktopSession::DesktopSession(SessionWindows& windows) : windows_(windows) {}

DesktopSession::~DesktopSession() { leave(); }

void DesktopSession::connectAhead()
{
    try {
        busAhead_ = std::async(std::launch::async, [] {
            return GOwned<GDBusConnection>::adopt(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr));
        });
    } catch (const std::system_error&) {
        // No thread to be had: the registration connects.
    }
}

void DesktopSession::join()
{
    // The bus connected ahead, held until the application has it: GLib keeps no reference of its own.
    const GOwned<GDBusConnection> connected = busAhead_.valid() ? busAhead_.get() : GOwned<GDBusConnection>();
    // Unique on the session bus: the first run owns the name, a later one hands over to it.
    application_ = GOwned<GtkApplication>::adopt(gtk_application_new(applicationId, G_APPLICATION_DEFAULT_FLAGS));
    GApplication* application = G_APPLICATION(application_.get());
    // Others find the program's application (and its session bus) through it: the idle inhibitor.
    g_application_set_default(application);
    g_object_set(application, "register-session", TRUE, nullptr);
    g_signal_connect(application, "query-end", G_CALLBACK(queryEnd), this);
    g_signal_connect(application, "activate", G_CALLBACK(presentWindows), this);
    GError* error = nullptr;
    if (!g_application_register(application, nullptr, &error)) {
        g_warning("the program is not known to the desktop session: %s", error->message);
        g_error_free(error);
        return;
    }
    if (g_application_get_is_remote(application)) {
        // Another run owns the session's window: it is asked to bring it to the front. The request
        // is sent before this run ends, as it ends without its main loop.
        g_application_activate(application);
        flushBus(g_application_get_dbus_connection(application));
        handedOver_ = true;
        return;
    }
    bus_ = g_application_get_dbus_connection(application);
    if (bus_ == nullptr)
        return;
    // GTK keeps the client's own path to itself; any client's will do, as the manager ends (or calls
    // off the end of) the session for every client at once.
    for (const char* signal : {"EndSession", "CancelEndSession"})
        subscriptions_.push_back(g_dbus_connection_signal_subscribe(bus_, sessionManagerName, sessionClientInterface,
                                                                    signal, nullptr, nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
                                                                    &sessionSignal, this, nullptr));
}

void DesktopSession::leave()
{
    if (endSource_ != 0)
        g_source_remove(endSource_);
    endSource_ = 0;
    releaseInhibitor();
    for (guint subscription : subscriptions_)
        g_dbus_connection_signal_unsubscribe(bus_, subscription);
    subscriptions_.clear();
    flush();
    if (application_ && g_application_get_default() == G_APPLICATION(application_.get()))
        g_application_set_default(nullptr);
    application_.reset();
    bus_ = nullptr;
}

void DesktopSession::flush() { flushBus(bus_); }

// A later run of the program was started: the windows shown come to the front, restored when
// minimized. GTK has taken the later run's startup notification id, so the window manager lets
// them take the focus.
void DesktopSession::presentWindows(GApplication*, gpointer self)
{
    auto* session = static_cast<DesktopSession*>(self);
    for (Window* window : session->windows_.shownWindows())
        if (GtkWidget* shown = session->windows_.gtkWindowOf(window))
            gtk_window_present(GTK_WINDOW(shown));
}

void DesktopSession::releaseInhibitor()
{
    if (inhibitor_ != 0)
        gtk_application_uninhibit(application_.get(), inhibitor_);
    inhibitor_ = 0;
}

// The session asks whether it may end: every shown window's can-be-closed event answers, as a close
// request would, but nothing is destroyed yet. A refusal holds the session with an inhibitor that
// names the window; GTK answers the manager once this returns.
void DesktopSession::queryEnd(GtkApplication*, gpointer self)
{
    auto* session = static_cast<DesktopSession*>(self);
    if (session->asking_)
        return; // the question for an earlier request is still open
    // A refusal answers one request: a new one asks afresh.
    session->releaseInhibitor();
    session->asking_ = true;
    // The question comes at once, not after the network: what the program waits for is given up.
    if (BusyWait* wait = session->windows_.busyWait(); wait != nullptr && wait->waiting())
        wait->abandonForClose();
    for (Window* window : session->windows_.shownWindows()) {
        if (session->windows_.gtkWindowOf(window) == nullptr)
            continue;
        bool mayClose = true;
        reportToModel([&] { mayClose = window->askCanClose(); });
        GtkWidget* shown = session->windows_.gtkWindowOf(window);
        if (mayClose || shown == nullptr)
            continue;
        // The manager shows this to the user who is logging off.
        const std::string reason =
            gbkToUtf8ForScreen(window->properties().caption) + reinterpret_cast<const char*>(u8" 仍在运行：退出没有确认");
        session->inhibitor_ = gtk_application_inhibit(session->application_.get(), GTK_WINDOW(shown),
                                                      GTK_APPLICATION_INHIBIT_LOGOUT, reason.c_str());
        break;
    }
    session->asking_ = false;
}

void DesktopSession::sessionSignal(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* signal,
                                   GVariant*, gpointer self)
{
    auto* session = static_cast<DesktopSession*>(self);
    if (g_strcmp0(signal, "CancelEndSession") == 0) {
        session->releaseInhibitor();
        return;
    }
    // The session ends, whatever the program answered. GTK answers the manager and signs off in its
    // own handler of this signal, at default priority: the windows go after it.
    if (session->endSource_ == 0)
        session->endSource_ = g_idle_add_full(G_PRIORITY_LOW, &endSession, session, nullptr);
}

gboolean DesktopSession::endSession(gpointer self)
{
    auto* session = static_cast<DesktopSession*>(self);
    // Not under a handler that still waits: the windows go once it has returned, which the
    // abandoned wait lets it do at once.
    if (BusyWait* wait = session->windows_.busyWait(); wait != nullptr && wait->waiting()) {
        wait->abandonForClose();
        return G_SOURCE_CONTINUE;
    }
    session->endSource_ = 0;
    session->releaseInhibitor();
    for (Window* window : session->windows_.shownWindows())
        if (session->windows_.gtkWindowOf(window) != nullptr)
            reportToModel([&] { window->destroy(); });
    return G_SOURCE_REMOVE;
}

} // namespace ui::gtkview
