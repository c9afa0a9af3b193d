#pragma once

#include <gtk/gtk.h>

#include <future>
#include <vector>

#include "platform/gtk/g_owned.h"
#include "platform/ui/window.h"

namespace ui::gtkview {

class BusyWait;

// What the desktop session needs of the toolkit: the windows it shows and its wait.
class SessionWindows {
public:
    virtual ~SessionWindows() = default;
    // The model windows shown now. A copy: asking or destroying one may end its showing.
    virtual std::vector<Window*> shownWindows() const = 0;
    // The GTK window that shows `window`, or nullptr once it is not shown any more.
    virtual GtkWidget* gtkWindowOf(const Window* window) const = 0;
    // The wait of the user-interface thread, or nullptr before there has been one.
    virtual BusyWait* busyWait() const = 0;
};

// The program in the desktop session: unique on the session bus (a later run hands over to the
// first and brings its windows to the front), registered with the session manager, which asks
// before the user logs off or shuts down (every shown window's can-be-closed event answers; a
// refusal holds the session's end with an inhibitor that names the window) and ends the windows
// with the session.
class DesktopSession {
public:
    explicit DesktopSession(SessionWindows& windows);
    ~DesktopSession();
    DesktopSession(const DesktopSession&) = delete;
    DesktopSession& operator=(const DesktopSession&) = delete;

    // Connects to the session bus on a thread of its own while GTK starts: where no bus address is
    // set, finding the bus runs a program.
    void connectAhead();
    // Registers the program; call once GTK is initialised.
    void join();
    // Leaves the session: the refusal held, the watch on the manager and the application go. Going
    // does it too.
    void leave();
    // Sends what is still queued for the session manager (a release, an answer): the program may
    // end without running destructors.
    void flush();
    // True when the program already runs in this session: that run was asked to bring its window
    // to the front, and this one has nothing to show.
    bool handedOver() const { return handedOver_; }

private:
    void releaseInhibitor();
    static void presentWindows(GApplication* application, gpointer self);
    static void queryEnd(GtkApplication* application, gpointer self);
    static void sessionSignal(GDBusConnection* connection, const gchar* sender, const gchar* path,
                              const gchar* interface, const gchar* signal, GVariant* parameters, gpointer self);
    static gboolean endSession(gpointer self);

    SessionWindows& windows_;
    std::future<GOwned<GDBusConnection>> busAhead_;
    // GtkApplication registers the program and raises query-end when the user logs off or shuts
    // down; the manager's EndSession and CancelEndSession are watched here.
    GOwned<GtkApplication> application_;
    GDBusConnection* bus_ = nullptr; // the application's session bus, or nullptr without one
    std::vector<guint> subscriptions_;
    guint endSource_ = 0; // the idle source that ends the windows with the session, while scheduled
    guint inhibitor_ = 0; // the cookie of a refusal held against the session's end, or 0
    bool asking_ = false;
    bool handedOver_ = false; // another run owns the session's window and was asked to show it
};

} // namespace ui::gtkview
