#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <future>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/gtk/control_widget.h"
#include "platform/gtk/deferred_pages.h"
#include "platform/gtk/g_owned.h"
#include "platform/gtk/picture_painter.h"
#include "platform/ui/window.h"

namespace ui::gtkview {

// Shows one model window with GTK: builds a widget for every control (and every clone made later),
// follows the model's changes and turns the user's input into the model's user actions.
class WindowRenderer : public WindowObserver {
public:
    // `onDestroyed` runs once the model window has been destroyed and its GTK window is gone.
    WindowRenderer(Window& window, std::function<void()> onDestroyed);
    ~WindowRenderer() override;
    WindowRenderer(const WindowRenderer&) = delete;
    WindowRenderer& operator=(const WindowRenderer&) = delete;

    void controlAdded(Control& control) override;
    void controlChanged(Control& control, Property property) override;
    void windowChanged(WindowProperty property) override;
    void windowDestroyed() override;
    void focusMoved(Control& control) override;

    Window& window() const { return model_; }
    GtkWidget* gtkWindow() const { return gtkWindow_; }
    // The client area: the window's background and the container of its top-level controls.
    GtkWidget* content() const { return content_; }
    // The widgets of `control`; those of a page that waits are built first (deferred_pages.h).
    ControlWidget* widgetOf(const Control& control);
    // Asks a question inside the window (UTF-8 texts) where questions are asked there (Wayland):
    // true for OK; nothing where they are not, or when the window is not shown.
    std::optional<bool> askInside(const std::string& text, const std::string& title);
    // True once the window is being torn down: widgets then report nothing to the model.
    bool closing() const { return closing_; }

    // Puts a control's widget at its place in its container.
    void place(ControlWidget& widget);
    // Orders the windows of a container's controls as the model stacks them (topmost last).
    void restack(const Control* container);

    // A page in a web browser control asked for fullscreen: its web view alone fills the window,
    // which the web engine then makes fullscreen. Meanwhile the window's size is not reported to the
    // model, and Esc goes to the page (which leaves fullscreen) instead of asking to close.
    void enterWebFullscreen(ControlWidget& browser);
    // The page left fullscreen: the web view goes back to its place and the window to the model's
    // size, place and state as they were.
    void leaveWebFullscreen();
    bool inWebFullscreen() const { return fullscreenBrowser_ != nullptr; }

private:
    struct BoundsRequest {
        int left = 0;
        int top = 0;
        int width = 0;
        int height = 0;
        gint64 since = 0;
        bool pending = false;
    };

    void build(Control& control);
    // The widgets of `control`, or nullptr while they are not built.
    ControlWidget* builtWidget(const Control& control) const;
    // What holds the client area: the window, or on Wayland the overlay that questions go over.
    GtkWidget* clientHolder() const;
    GtkWidget* boxOf(const Control* container) const;
    void applyBounds();
    void applyBorder();
    void applyFunctions();
    void applyState();
    void applyIcon();
    void reportConfigure();
    void reportWaylandConfigure();
    void settleWaylandConfigureSoon();
    static gboolean settleWaylandConfigure(gpointer self);
    bool staleCompositorSize() const;
    void askBoundsAgain();
    void applyTitlebarButtons();
    void startCompositorMove(const GdkEventButton* press);
    void unmaximizeAfterNextFrame();
    static void framePainted(GdkFrameClock* clock, gpointer self);
    void reportState(GdkWindowState state);
    void putWebViewBack();

    static gboolean drawBackground(GtkWidget* widget, cairo_t* cr, gpointer self);
    static gboolean surfaceButton(GtkWidget* widget, GdkEventButton* event, gpointer self);
    static gboolean surfaceMotion(GtkWidget* widget, GdkEventMotion* event, gpointer self);
    static gboolean deleteRequested(GtkWidget* widget, GdkEvent* event, gpointer self);
    static gboolean keyPressed(GtkWidget* widget, GdkEventKey* event, gpointer self);
    static gboolean configured(GtkWidget* widget, GdkEventConfigure* event, gpointer self);
    static gboolean mapChanged(GtkWidget* widget, GdkEvent* event, gpointer self);
    static gboolean stateChanged(GtkWidget* widget, GdkEventWindowState* event, gpointer self);
    static void realized(GtkWidget* widget, gpointer self);
    static void gtkDestroyed(GtkWidget* widget, gpointer self);
    static void controlMapped(GtkWidget* widget, gpointer controlWidget);
    static void focusSet(GtkWindow* window, GtkWidget* widget, gpointer self);
    static void focusVisibilityChanged(GObject* window, GParamSpec* property, gpointer self);
    static gboolean applyFocus(gpointer self);
    bool takeTab(const GdkEventKey* event);
    void redrawRing(ControlWidget* owner);

    Window& model_;
    std::function<void()> onDestroyed_;
    GtkWidget* gtkWindow_ = nullptr;
    GOwned<GtkWidget> windowHold_; // the window object outlives its destruction until this renderer goes
    GtkWidget* content_ = nullptr;
    // On Wayland the window draws its own frame: this title bar, shown while the window is framed.
    // The compositor alone places windows there, and moves them when asked from a press.
    bool wayland_ = false;
    GtkWidget* titlebar_ = nullptr;
    GtkWidget* overlay_ = nullptr;
    gulong unmaximizeAfterPaint_ = 0; // the frame clock's handler that unmaximizes, while waiting
    std::unique_ptr<PicturePainter> background_;
    std::future<std::vector<GOwned<GdkPixbuf>>> iconAhead_; // the icon's images, decoding as the window is built
    std::map<const Control*, std::unique_ptr<ControlWidget>> widgets_;
    DeferredPages deferred_;
    BoundsRequest request_;
    Insets insets_;
    // The window is mapped (its map notification came). The configure events before that come while
    // the window manager takes the window in: a reparenting manager's new frame window stands 1 x 1
    // at the screen's corner until the manager sizes and places it, so they tell nothing of the
    // window's frame, place or size.
    bool mapped_ = false;
    // The program took the window out of the maximized state: once the window manager has done so,
    // the model's size is asked for again, as the manager restores the size from before the maximize.
    bool boundsAfterUnmaximize_ = false;
    // The browser whose web view fills the window in fullscreen, or nullptr; the client area's
    // container is then out of the window, held by this renderer.
    ControlWidget* fullscreenBrowser_ = nullptr;
    GOwned<GtkWidget> contentAside_; // the client area, out of the window while in fullscreen
    // Fullscreen was left: once the window manager has taken the window out of it, the model's
    // size and place are asked for again.
    bool boundsAfterFullscreen_ = false;
    // Wayland: a configure event not yet looked at, a change of focus since the last one was, and
    // the idle task that looks at them once the states that came with the configure are known.
    bool configurePending_ = false;
    bool focusChangedUnsettled_ = false;
    guint settleSource_ = 0;
    // The control the model moved the focus to, until the main loop puts GTK's focus there.
    Control* pendingFocus_ = nullptr;
    guint focusSource_ = 0;
    ControlWidget* focusOwner_ = nullptr; // the control whose widget has GTK's focus
    bool closing_ = false;
    bool gtkWindowGone_ = false;
};

} // namespace ui::gtkview
