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
#include "platform/gtk/desktop_session.h"
#include "platform/gtk/g_owned.h"
#include "platform/gtk/model_calls.h"
#include "platform/gtk/utf8_text.h"
#include "platform/gtk/window_renderer.h"

namespace ui {

namespace {

// The icon in front of a question's text.
constexpr const char* questionIcon = "dialog-information";
// How long after the first window shows the first question is made ready (prepareQuestion): before
// the web engine loads, half a second after the window is built, so that a start that has settled
// has both behind it.
constexpr guint prepareQuestionMs = 300;

} // namespace

// The post queue and the renderers of the windows shown, which the desktop session and the wait of
// the user-interface thread look at.
struct GtkToolkit::Impl : gtkview::SessionWindows {
    std::mutex mutex;
    std::deque<std::function<void()>> queue;
    guint drainSource = 0; // the idle source that drains the queue, while one is scheduled
    std::map<const Window*, std::unique_ptr<gtkview::WindowRenderer>> renderers;
    std::map<const Window*, GMainLoop*> loops;
    // Renderers of destroyed windows, kept until the toolkit goes: the model window they showed may
    // already be gone, and another window may take its address.
    std::vector<std::unique_ptr<gtkview::WindowRenderer>> retired;
    gtkview::DesktopSession session{*this};
    bool questionPrepared = false; // the first question is made ready ahead (prepareQuestion)
    // The wait of the user-interface thread, once there has been one.
    std::unique_ptr<gtkview::BusyWait> wait;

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

    std::vector<Window*> shownWindows() const override
    {
        std::vector<Window*> windows;
        for (const auto& [window, renderer] : renderers)
            windows.push_back(&renderer->window());
        return windows;
    }

    GtkWidget* gtkWindowOf(const Window* window) const override
    {
        auto found = renderers.find(window);
        return found != renderers.end() ? found->second->gtkWindow() : nullptr;
    }

    gtkview::BusyWait* busyWait() const override { return wait.get(); }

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
};

GtkToolkit::GtkToolkit() : impl_(std::make_unique<Impl>())
{
    impl_->session.connectAhead();
    // Fontconfig reads its configuration and font caches on a thread of Pango's meanwhile, which
    // the window's first text would otherwise wait for.
    pango_cairo_font_map_get_default();
    gtk_init(nullptr, nullptr); // without a display GTK says so and ends the program
    impl_->session.join();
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
    impl_->session.leave();
    impl_->renderers.clear();
    impl_->retired.clear();
    // Lets GTK finish tearing the windows down; bounded, as a busy source could keep work pending.
    for (int round = 0; round < 1000 && gtk_events_pending(); ++round)
        gtk_main_iteration_do(FALSE);
}

bool GtkToolkit::handedToRunningInstance() const
{
    return impl_->session.handedOver();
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
    // Loaded for the theme's cache, and let go.
    gtkview::GOwned<GdkPixbuf>::adopt(
        gtk_icon_theme_load_icon(gtk_icon_theme_get_default(), questionIcon, size, GTK_ICON_LOOKUP_USE_BUILTIN, nullptr));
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
    impl_->session.flush();
}

void GtkToolkit::waitFor(const std::function<void()>& work, const std::function<void()>& abandon)
{
    if (std::this_thread::get_id() != uiThread_) {
        work();
        return;
    }
    if (!impl_->wait) {
        Impl* impl = impl_.get();
        impl_->wait =
            std::make_unique<gtkview::BusyWait>(uiThread_, [impl](GdkEvent* event) { return impl->isCloseRequest(event); });
    }
    impl_->wait->run(work, abandon);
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
