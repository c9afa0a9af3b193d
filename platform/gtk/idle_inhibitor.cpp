#include "platform/gtk/idle_inhibitor.h"

namespace ui::gtkview {

namespace {

// The screen saver's inhibition service, as KDE, Xfce and others offer it on the session bus.
constexpr const char* screenSaverName = "org.freedesktop.ScreenSaver";
constexpr const char* screenSaverPath = "/org/freedesktop/ScreenSaver";
constexpr int screenSaverTimeoutMs = 5000;

void screenSaverUninhibit(GDBusConnection* bus, guint32 cookie)
{
    g_dbus_connection_call(bus, screenSaverName, screenSaverPath, screenSaverName, "UnInhibit",
                           g_variant_new("(u)", cookie), nullptr, G_DBUS_CALL_FLAGS_NO_AUTO_START,
                           screenSaverTimeoutMs, nullptr, nullptr, nullptr);
}

} // namespace

struct IdleInhibitor::ScreenSaverCall {
    explicit ScreenSaverCall(GDBusConnection* connection)
        : bus(GOwned<GDBusConnection>::share(connection))
    {
    }

    // The screen saver answers an inhibition with its cookie. One released meanwhile is let go at once.
    static void answered(GObject* source, GAsyncResult* result, gpointer data)
    {
        std::unique_ptr<std::shared_ptr<ScreenSaverCall>> holder(static_cast<std::shared_ptr<ScreenSaverCall>*>(data));
        ScreenSaverCall& call = **holder;
        call.pending = false;
        GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, nullptr);
        if (reply == nullptr)
            return; // no screen saver of this kind on this desktop
        guint32 cookie = 0;
        g_variant_get(reply, "(u)", &cookie);
        g_variant_unref(reply);
        if (call.wanted) {
            call.cookie = cookie;
            call.holding = true;
        } else {
            screenSaverUninhibit(call.bus.get(), cookie);
        }
    }

    void hold(const std::string& reason, const std::shared_ptr<ScreenSaverCall>& self)
    {
        wanted = true;
        if (pending || holding)
            return;
        pending = true;
        const char* application = g_get_application_name() != nullptr ? g_get_application_name() : "";
        g_dbus_connection_call(bus.get(), screenSaverName, screenSaverPath, screenSaverName, "Inhibit",
                               g_variant_new("(ss)", application, reason.c_str()), G_VARIANT_TYPE("(u)"),
                               G_DBUS_CALL_FLAGS_NO_AUTO_START, screenSaverTimeoutMs, nullptr, &answered,
                               new std::shared_ptr<ScreenSaverCall>(self));
    }

    void release()
    {
        wanted = false;
        if (holding)
            screenSaverUninhibit(bus.get(), cookie);
        holding = false;
    }

    GOwned<GDBusConnection> bus;
    bool wanted = false;  // held by the program
    bool pending = false; // an Inhibit call awaits its answer
    bool holding = false; // the screen saver gave `cookie`
    guint32 cookie = 0;
};

IdleInhibitor::IdleInhibitor(std::string reason) : reason_(std::move(reason)) {}

IdleInhibitor::~IdleInhibitor()
{
    release();
    // The program may end right after this without running the main loop again.
    if (screenSaver_)
        g_dbus_connection_flush_sync(screenSaver_->bus.get(), nullptr, nullptr);
}

void IdleInhibitor::hold(GtkWindow* window)
{
    if (held_)
        return;
    held_ = true;
    GApplication* application = g_application_get_default();
    if (application == nullptr || !GTK_IS_APPLICATION(application))
        return;
    // The session manager (GNOME's), through the toolkit's own inhibitor.
    application_ = GOwned<GtkApplication>::share(GTK_APPLICATION(application));
    sessionCookie_ = gtk_application_inhibit(application_.get(), window, GTK_APPLICATION_INHIBIT_IDLE, reason_.c_str());
    GDBusConnection* bus = g_application_get_dbus_connection(application);
    if (bus == nullptr)
        return;
    if (!screenSaver_)
        screenSaver_ = std::make_shared<ScreenSaverCall>(bus);
    screenSaver_->hold(reason_, screenSaver_);
}

void IdleInhibitor::release()
{
    if (!held_)
        return;
    held_ = false;
    if (application_ && sessionCookie_ != 0)
        gtk_application_uninhibit(application_.get(), sessionCookie_);
    application_.reset();
    sessionCookie_ = 0;
    if (screenSaver_)
        screenSaver_->release();
}

} // namespace ui::gtkview
