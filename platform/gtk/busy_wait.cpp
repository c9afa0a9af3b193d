#include "platform/gtk/busy_wait.h"

#include <atomic>
#include <exception>
#include <utility>

namespace ui::gtkview {

namespace {

constexpr guint busyPointerDelayMs = 150;

// What the user does, as opposed to what the window system tells about the windows (exposure,
// moves, focus), which goes on being handled while the program waits.
bool isInput(GdkEventType type)
{
    switch (type) {
    case GDK_MOTION_NOTIFY:
    case GDK_BUTTON_PRESS:
    case GDK_2BUTTON_PRESS:
    case GDK_3BUTTON_PRESS:
    case GDK_BUTTON_RELEASE:
    case GDK_KEY_PRESS:
    case GDK_KEY_RELEASE:
    case GDK_SCROLL:
    case GDK_TOUCH_BEGIN:
    case GDK_TOUCH_UPDATE:
    case GDK_TOUCH_END:
    case GDK_TOUCH_CANCEL:
    case GDK_DELETE:
        return true;
    default:
        return false;
    }
}

// Input for a dialog that the program runs while it waits (the exit question asked when the
// session ends) reaches it: the dialog is the user's way out.
bool isForDialog(GdkEvent* event)
{
    GtkWidget* widget = gtk_get_event_widget(event);
    return widget != nullptr && GTK_IS_DIALOG(gtk_widget_get_toplevel(widget));
}

} // namespace

BusyWait::BusyWait(std::thread::id uiThread, std::function<bool(GdkEvent*)> isCloseRequest)
    : uiThread_(uiThread), isCloseRequest_(std::move(isCloseRequest))
{
}

BusyWait::~BusyWait()
{
    if (filtering_)
        gdk_event_handler_set([](GdkEvent* event, gpointer) { gtk_main_do_event(event); }, nullptr, nullptr);
    if (busyTimer_ != 0)
        g_source_remove(busyTimer_);
}

void BusyWait::run(const std::function<void()>& work, const std::function<void()>& abandon)
{
    if (std::this_thread::get_id() != uiThread_) {
        work();
        return;
    }
    std::atomic<bool> done{false};
    std::exception_ptr failure;
    std::thread worker;
    try {
        worker = std::thread([&] {
            try {
                work();
            } catch (...) {
                failure = std::current_exception();
            }
            done = true;
            g_main_context_wakeup(nullptr);
        });
    } catch (const std::system_error&) {
        work(); // no thread to be had: block as a plain call would
        return;
    }
    abandons_.push_back(abandon);
    beginWaiting();
    // A close request is on its way to the program: this wait is not worth starting.
    if (closePending_ && abandon)
        abandon();
    while (!done)
        g_main_context_iteration(nullptr, TRUE);
    worker.join();
    abandons_.pop_back();
    endWaiting();
    if (failure)
        std::rethrow_exception(failure);
}

void BusyWait::beginWaiting()
{
    if (depth_++ > 0)
        return;
    // Stays in place from the first wait on: between waits it passes every event on.
    if (!filtering_)
        gdk_event_handler_set(&BusyWait::filterEvent, this, nullptr);
    filtering_ = true;
    busyTimer_ = g_timeout_add(busyPointerDelayMs, &BusyWait::showBusyPointer, this);
}

void BusyWait::endWaiting()
{
    if (--depth_ > 0)
        return;
    if (busyTimer_ != 0)
        g_source_remove(busyTimer_);
    busyTimer_ = 0;
    if (busyShown_)
        setPointer(nullptr);
    busyShown_ = false;
    // Back in the queue, in order, ahead of anything the user does from now on: the main loop
    // delivers them once the handler that waited has returned (or holds them again, should the
    // handler wait once more).
    for (const OwnedEvent& event : held_)
        gdk_event_put(event.get()); // puts a copy
    held_.clear();
}

void BusyWait::abandonForClose()
{
    closePending_ = true;
    // A copy: an abandon may not add or remove waits, but it costs nothing to be sure.
    const std::vector<std::function<void()>> abandons = abandons_;
    for (const auto& abandon : abandons)
        if (abandon)
            abandon();
}

void BusyWait::filterEvent(GdkEvent* event, gpointer self)
{
    auto* wait = static_cast<BusyWait*>(self);
    const bool input = isInput(event->type);
    if (wait->depth_ > 0 && input && !isForDialog(event)) {
        wait->held_.push_back(OwnedEvent(gdk_event_copy(event)));
        if (wait->isCloseRequest_ && wait->isCloseRequest_(event))
            wait->abandonForClose();
        return;
    }
    // The close request itself is delivered now: waits from here on run as usual.
    if (input && wait->closePending_ && wait->isCloseRequest_ && wait->isCloseRequest_(event))
        wait->closePending_ = false;
    gtk_main_do_event(event);
}

gboolean BusyWait::showBusyPointer(gpointer self)
{
    auto* wait = static_cast<BusyWait*>(self);
    wait->busyTimer_ = 0;
    const auto busy = GOwned<GdkCursor>::adopt(gdk_cursor_new_from_name(gdk_display_get_default(), "wait"));
    wait->setPointer(busy.get());
    wait->busyShown_ = true;
    return G_SOURCE_REMOVE;
}

void BusyWait::setPointer(GdkCursor* cursor)
{
    GList* windows = gtk_window_list_toplevels();
    for (GList* item = windows; item != nullptr; item = item->next) {
        if (GdkWindow* window = gtk_widget_get_window(GTK_WIDGET(item->data)))
            gdk_window_set_cursor(window, cursor);
    }
    g_list_free(windows);
    gdk_display_flush(gdk_display_get_default());
}

} // namespace ui::gtkview
