#include "platform/gtk/gtk_toolkit.h"

#include <gtk/gtk.h>

#include <deque>
#include <map>
#include <mutex>
#include <vector>

#include "platform/gtk/model_calls.h"
#include "platform/gtk/utf8_text.h"
#include "platform/gtk/window_renderer.h"

namespace ui {

struct GtkToolkit::Impl {
    std::mutex mutex;
    std::deque<std::function<void()>> queue;
    guint drainSource = 0; // the idle source that drains the queue, while one is scheduled
    std::map<const Window*, std::unique_ptr<gtkview::WindowRenderer>> renderers;
    std::map<const Window*, GMainLoop*> loops;
    // Renderers of destroyed windows, kept until the toolkit goes: the model window they showed may
    // already be gone, and another window may take its address.
    std::vector<std::unique_ptr<gtkview::WindowRenderer>> retired;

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
};

GtkToolkit::GtkToolkit() : impl_(std::make_unique<Impl>())
{
    gtk_init(nullptr, nullptr); // without a display GTK says so and ends the program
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
    impl_->renderers.clear();
    impl_->retired.clear();
    // Lets GTK finish tearing the windows down; bounded, as a busy source could keep work pending.
    for (int round = 0; round < 1000 && gtk_events_pending(); ++round)
        gtk_main_iteration_do(FALSE);
}

void GtkToolkit::post(std::function<void()> task)
{
    std::lock_guard lock(impl_->mutex);
    impl_->queue.push_back(std::move(task));
    if (impl_->drainSource == 0)
        impl_->drainSource = g_idle_add_full(G_PRIORITY_DEFAULT, &Impl::drain, impl_.get(), nullptr);
}

bool GtkToolkit::askOkCancel(const std::string& text, const std::string& title)
{
    GtkWidget* dialog = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_INFO, GTK_BUTTONS_OK_CANCEL, "%s",
                                               gtkview::gbkToUtf8ForScreen(text).c_str());
    gtk_window_set_title(GTK_WINDOW(dialog), gtkview::gbkToUtf8ForScreen(title).c_str());
    // GTK 3 message dialogs show no icon of their own any more: the information icon goes in front
    // of the text.
    GtkWidget* row = gtk_widget_get_parent(gtk_message_dialog_get_message_area(GTK_MESSAGE_DIALOG(dialog)));
    if (GTK_IS_BOX(row)) {
        GtkWidget* icon = gtk_image_new_from_icon_name("dialog-information", GTK_ICON_SIZE_DIALOG);
        gtk_widget_set_valign(icon, GTK_ALIGN_START);
        gtk_box_pack_start(GTK_BOX(row), icon, FALSE, FALSE, 0);
        gtk_box_reorder_child(GTK_BOX(row), icon, 0);
        gtk_widget_show(icon);
    }
    // As with a desktop message box, Enter takes the first button.
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
    if (GtkWidget* ok = gtk_dialog_get_widget_for_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK))
        gtk_widget_grab_focus(ok);
    gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER);
    gtk_window_set_keep_above(GTK_WINDOW(dialog), TRUE);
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
