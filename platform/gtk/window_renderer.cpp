#include "platform/gtk/window_renderer.h"

#include <gdk/gdkwayland.h>

#include <algorithm>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/gtk/control_box.h"
#include "platform/gtk/key_codes.h"
#include "platform/gtk/model_calls.h"
#include "platform/gtk/placement_box.h"
#include "platform/gtk/utf8_text.h"
#include "platform/gtk/window_question.h"

namespace ui::gtkview {

namespace {

// A move or resize asked of the window manager is answered by configure events; until one matches
// the request (or this long has passed) the in-between sizes are not reported back to the model.
// A window manager that frames the window anew can take a while on a busy machine.
constexpr gint64 requestPatienceMicroseconds = 2000000;

} // namespace

WindowRenderer::WindowRenderer(Window& window, std::function<void()> onDestroyed)
    : model_(window), onDestroyed_(std::move(onDestroyed)), deferred_(window, [this](Control& control) { build(control); })
{
    gtkWindow_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    windowHold_ = GOwned<GtkWidget>::share(gtkWindow_);
    wayland_ = GDK_IS_WAYLAND_DISPLAY(gtk_widget_get_display(gtkWindow_));
    if (wayland_) {
        // Set before the window is realized, so that it decorates itself whenever it is framed.
        titlebar_ = gtk_header_bar_new();
        gtk_header_bar_set_show_close_button(GTK_HEADER_BAR(titlebar_), TRUE);
        gtk_window_set_titlebar(GTK_WINDOW(gtkWindow_), titlebar_);
        gtk_widget_show(titlebar_);
        // A thin outline instead of a wide soft shadow: the frame the user sees is the window's size.
        const auto css = GOwned<GtkCssProvider>::adopt(gtk_css_provider_new());
        gtk_css_provider_load_from_data(css.get(),
                                        "decoration { box-shadow: 0 0 0 1px rgba(0, 0, 0, 0.4); margin: 4px; }", -1,
                                        nullptr);
        gtk_style_context_add_provider(gtk_widget_get_style_context(gtkWindow_), GTK_STYLE_PROVIDER(css.get()),
                                       GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    }
    content_ = newPlacementBox(true);
    gtk_widget_add_events(content_, GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK | GDK_POINTER_MOTION_MASK);
    if (wayland_) {
        // Questions are asked inside the window there: it holds the client area under them.
        overlay_ = gtk_overlay_new();
        gtk_container_add(GTK_CONTAINER(gtkWindow_), overlay_);
        gtk_widget_show(overlay_);
    }
    gtk_container_add(GTK_CONTAINER(clientHolder()), content_);
    gtk_widget_show(content_);
    background_ = std::make_unique<PicturePainter>(content_);

    g_signal_connect(content_, "draw", G_CALLBACK(drawBackground), this);
    g_signal_connect(content_, "button-press-event", G_CALLBACK(surfaceButton), this);
    g_signal_connect(content_, "button-release-event", G_CALLBACK(surfaceButton), this);
    g_signal_connect(content_, "motion-notify-event", G_CALLBACK(surfaceMotion), this);
    g_signal_connect(gtkWindow_, "delete-event", G_CALLBACK(deleteRequested), this);
    g_signal_connect(gtkWindow_, "key-press-event", G_CALLBACK(keyPressed), this);
    g_signal_connect_after(gtkWindow_, "set-focus", G_CALLBACK(focusSet), this);
    g_signal_connect(gtkWindow_, "notify::focus-visible", G_CALLBACK(focusVisibilityChanged), this);
    g_signal_connect(gtkWindow_, "configure-event", G_CALLBACK(configured), this);
    g_signal_connect(gtkWindow_, "map-event", G_CALLBACK(mapChanged), this);
    g_signal_connect(gtkWindow_, "unmap-event", G_CALLBACK(mapChanged), this);
    g_signal_connect(gtkWindow_, "window-state-event", G_CALLBACK(stateChanged), this);
    g_signal_connect_after(gtkWindow_, "realize", G_CALLBACK(realized), this);
    g_signal_connect(gtkWindow_, "destroy", G_CALLBACK(gtkDestroyed), this);

    // The pictures decode on other threads while the widgets are made, and are stretched there to
    // the sizes they show at on screen now; so do the icon's images.
    try {
        iconAhead_ = std::async(std::launch::async, [icon = model_.properties().icon] { return iconImages(icon); });
    } catch (const std::system_error&) {
        // No thread to be had: the icon decodes when it is set.
    }
    std::vector<std::pair<const Bytes*, std::vector<PaintSize>>> pictures;
    auto showAt = [&pictures](const Bytes& bytes, PaintSize size, bool shown) {
        auto same = std::find_if(pictures.begin(), pictures.end(), [&](const auto& picture) { return *picture.first == bytes; });
        if (same == pictures.end())
            same = pictures.insert(pictures.end(), {&bytes, {}});
        if (shown && std::find(same->second.begin(), same->second.end(), size) == same->second.end())
            same->second.push_back(size);
    };
    showAt(model_.properties().backgroundPicture, {model_.clientWidth(), model_.clientHeight()}, true);
    for (Control* control : model_.controls())
        if (control->kind() == ControlKind::PictureBox && !control->properties().decodedPicture)
            showAt(control->properties().picture, {control->properties().width, control->properties().height},
                   control->shownOnScreen());
    for (const auto& [bytes, sizes] : pictures)
        decodeAhead(*bytes, sizes);

    // Controls in creation order: a container always comes before what it holds. The contents of
    // pages not shown wait (deferred_pages.h).
    for (Control* control : model_.controls())
        build(*control);

    const WindowProperties& p = model_.properties();
    gtk_window_set_skip_taskbar_hint(GTK_WINDOW(gtkWindow_), !p.inTaskbar);
    for (WindowProperty property : {WindowProperty::Caption, WindowProperty::Border, WindowProperty::Background,
                                    WindowProperty::Icon, WindowProperty::Bounds, WindowProperty::State})
        windowChanged(property);
    model_.setObserver(this);
    if (p.visible)
        windowChanged(WindowProperty::Visible);
}

WindowRenderer::~WindowRenderer()
{
    closing_ = true;
    if (unmaximizeAfterPaint_ != 0)
        g_signal_handler_disconnect(gtk_widget_get_frame_clock(gtkWindow_), unmaximizeAfterPaint_);
    if (focusSource_ != 0)
        g_source_remove(focusSource_);
    if (settleSource_ != 0)
        g_source_remove(settleSource_);
    if (!gtkWindowGone_) {
        // The model window outlives this renderer: it stops reporting to it.
        if (model_.observer() == this)
            model_.setObserver(nullptr);
        gtk_widget_destroy(gtkWindow_);
    }
}

ControlWidget* WindowRenderer::builtWidget(const Control& control) const
{
    auto found = widgets_.find(&control);
    return found == widgets_.end() ? nullptr : found->second.get();
}

ControlWidget* WindowRenderer::widgetOf(const Control& control)
{
    if (const Control* page = deferred_.pageHolding(control))
        deferred_.complete(*page);
    return builtWidget(control);
}

GtkWidget* WindowRenderer::boxOf(const Control* container) const
{
    if (container == nullptr)
        return content_;
    ControlWidget* holder = builtWidget(*container);
    return holder != nullptr && holder->box != nullptr ? holder->box : nullptr;
}

void WindowRenderer::build(Control& control)
{
    if (closing_ || builtWidget(control) != nullptr || boxOf(control.container()) == nullptr ||
        deferred_.pageHolding(control) != nullptr)
        return;
    std::unique_ptr<ControlWidget> built = buildControlWidget(control, *this);
    ControlWidget& widget = *built;
    widgets_[&control] = std::move(built);
    g_signal_connect_after(widget.outer, "map", G_CALLBACK(controlMapped), &widget);
    place(widget);
    if (control.container() != nullptr)
        applyAccessibility(*builtWidget(*control.container())); // a picture box holding controls is a panel
    if (DeferredPages::waitsWhenHidden(control) && !control.properties().visible)
        deferred_.defer(control);
}

void WindowRenderer::place(ControlWidget& widget)
{
    GtkWidget* box = boxOf(widget.control.container());
    if (box == nullptr)
        return;
    const ControlProperties& p = widget.control.properties();
    placeChild(box, widget.outer, p.left, p.top, p.width, p.height);
}

void WindowRenderer::restack(const Control* container)
{
    GtkWidget* box = boxOf(container);
    if (box == nullptr)
        return;
    // GDK lists child windows topmost first, as the model lists controls.
    std::map<GtkWidget*, int> rank;
    std::vector<GtkWidget*> topmostFirst;
    const std::vector<Control*>& stack = container != nullptr ? container->children() : model_.topLevel();
    for (const Control* control : stack) {
        if (ControlWidget* widget = builtWidget(*control)) {
            rank.emplace(widget->outer, static_cast<int>(rank.size()));
            topmostFirst.push_back(widget->outer);
        }
    }
    // Painting follows the box's own order; the windows' stacking decides who gets the pointer.
    setPaintOrder(box, topmostFirst);
    if (!gtk_widget_get_realized(box))
        return;
    std::vector<std::pair<int, GdkWindow*>> windows; // model rank and window, in GDK's order
    for (GList* item = gdk_window_peek_children(gtk_widget_get_window(box)); item != nullptr; item = item->next) {
        gpointer owner = nullptr;
        gdk_window_get_user_data(static_cast<GdkWindow*>(item->data), &owner);
        auto found = rank.find(static_cast<GtkWidget*>(owner));
        if (found != rank.end())
            windows.emplace_back(found->second, static_cast<GdkWindow*>(item->data));
    }
    auto byRank = [](const auto& a, const auto& b) { return a.first < b.first; };
    if (std::is_sorted(windows.begin(), windows.end(), byRank))
        return;
    std::stable_sort(windows.begin(), windows.end(), byRank);
    for (auto window = windows.rbegin(); window != windows.rend(); ++window)
        gdk_window_raise(window->second); // bottom-most first, so the topmost ends on top
}

void WindowRenderer::enterWebFullscreen(ControlWidget& browser)
{
    if (fullscreenBrowser_ != nullptr || closing_ || browser.inner == nullptr)
        return;
    fullscreenBrowser_ = &browser;
    boundsAfterFullscreen_ = false;
    GtkWidget* view = browser.inner;
    const GOwned<GtkWidget> moving = GOwned<GtkWidget>::share(view);
    contentAside_ = GOwned<GtkWidget>::share(content_); // held until the view goes back
    gtk_container_remove(GTK_CONTAINER(browser.outer), view);
    gtk_container_remove(GTK_CONTAINER(clientHolder()), content_);
    gtk_container_add(GTK_CONTAINER(clientHolder()), view);
    // Esc reaches the page through the focused view.
    gtk_widget_grab_focus(view);
}

void WindowRenderer::leaveWebFullscreen()
{
    if (fullscreenBrowser_ == nullptr || closing_)
        return;
    putWebViewBack();
    GdkWindow* window = gtk_widget_get_window(gtkWindow_);
    if (window != nullptr && (gdk_window_get_state(window) & GDK_WINDOW_STATE_FULLSCREEN) != 0)
        boundsAfterFullscreen_ = true; // the size goes back once the window manager has left fullscreen
    else
        applyBounds();
}

void WindowRenderer::putWebViewBack()
{
    ControlWidget& browser = *fullscreenBrowser_;
    fullscreenBrowser_ = nullptr;
    GtkWidget* view = browser.inner;
    const GOwned<GtkWidget> moving = GOwned<GtkWidget>::share(view);
    gtk_container_remove(GTK_CONTAINER(clientHolder()), view);
    gtk_container_add(GTK_CONTAINER(clientHolder()), content_);
    contentAside_.reset();
    gtk_container_add(GTK_CONTAINER(browser.outer), view);
}

GtkWidget* WindowRenderer::clientHolder() const { return overlay_ != nullptr ? overlay_ : gtkWindow_; }

std::optional<bool> WindowRenderer::askInside(const std::string& text, const std::string& title)
{
    if (overlay_ == nullptr || closing_ || gtkWindowGone_ || !gtk_widget_get_visible(gtkWindow_))
        return std::nullopt;
    return WindowQuestion::ask(GTK_OVERLAY(overlay_), text, title);
}

void WindowRenderer::controlMapped(GtkWidget*, gpointer controlWidget)
{
    auto* widget = static_cast<ControlWidget*>(controlWidget);
    widget->renderer.restack(widget->control.container());
}

void WindowRenderer::controlAdded(Control& control)
{
    if (!closing_)
        build(control);
}

void WindowRenderer::controlChanged(Control& control, Property property)
{
    if (closing_)
        return;
    if (ControlWidget* widget = builtWidget(control)) {
        // A page that waited is shown: what it holds is there when it comes on screen.
        if (property == Property::Visible && control.properties().visible && deferred_.waiting(control))
            deferred_.complete(control);
        syncProperty(*widget, property);
        return;
    }
    // A browser on a page that waits is sent somewhere: it makes its view and loads the address now,
    // as it would have had it been built. The rest of what the model holds is applied when the
    // widgets are made.
    if (property == Property::Address)
        if (const Control* page = deferred_.pageHolding(control))
            deferred_.complete(*page);
}

void WindowRenderer::focusMoved(Control& control)
{
    if (closing_)
        return;
    // Put there from the main loop, at once but outside whatever GTK is doing now: the move may
    // come from a handler that runs inside GTK's own focus change (a drop-down list that closes
    // when it takes the focus).
    pendingFocus_ = &control;
    if (focusSource_ == 0)
        focusSource_ = g_idle_add_full(G_PRIORITY_HIGH, applyFocus, this, nullptr);
}

gboolean WindowRenderer::applyFocus(gpointer self)
{
    auto* renderer = static_cast<WindowRenderer*>(self);
    renderer->focusSource_ = 0;
    Control* control = renderer->pendingFocus_;
    renderer->pendingFocus_ = nullptr;
    ControlWidget* widget = control != nullptr && !renderer->closing_ ? renderer->builtWidget(*control) : nullptr;
    GtkWidget* target = widget != nullptr ? focusWidget(*widget) : nullptr;
    if (target != nullptr) {
        // The model decides what takes the focus; a label or picture it hands the focus to takes it.
        gtk_widget_set_can_focus(target, TRUE);
        gtk_widget_grab_focus(target);
    }
    return G_SOURCE_REMOVE;
}

void WindowRenderer::redrawRing(ControlWidget* owner)
{
    if (owner != nullptr && owner->outer != nullptr)
        gtk_widget_queue_draw(owner->outer);
}

// GTK's focus moved (a click, Tab, the toolkit's own moves): the model follows, and the ring moves.
void WindowRenderer::focusSet(GtkWindow*, GtkWidget* widget, gpointer self)
{
    auto* renderer = static_cast<WindowRenderer*>(self);
    if (renderer->closing_)
        return;
    ControlWidget* owner = widget != nullptr ? owningControl(widget) : nullptr;
    if (owner != renderer->focusOwner_) {
        renderer->redrawRing(renderer->focusOwner_);
        renderer->redrawRing(owner);
        renderer->focusOwner_ = owner;
    }
    if (owner != nullptr)
        reportToModel([&] { renderer->model_.keyboardFocus().userMovedTo(&owner->control); });
}

void WindowRenderer::focusVisibilityChanged(GObject*, GParamSpec*, gpointer self)
{
    auto* renderer = static_cast<WindowRenderer*>(self);
    if (!renderer->closing_)
        renderer->redrawRing(renderer->focusOwner_);
}

// Tab and Shift+Tab go to the model, which keeps the form's tab order; a web page keeps its own.
bool WindowRenderer::takeTab(const GdkEventKey* event)
{
    const bool tab = event->keyval == GDK_KEY_Tab || event->keyval == GDK_KEY_ISO_Left_Tab ||
                     event->keyval == GDK_KEY_KP_Tab;
    if (!tab || (event->state & (GDK_CONTROL_MASK | GDK_MOD1_MASK)) != 0)
        return false;
    if (focusOwner_ != nullptr && focusOwner_->control.kind() == ControlKind::WebBrowser)
        return false;
    const bool backward = event->keyval == GDK_KEY_ISO_Left_Tab || (event->state & GDK_SHIFT_MASK) != 0;
    reportToModel([&] { model_.keyboardFocus().userPressTab(backward); });
    return true;
}

void WindowRenderer::windowChanged(WindowProperty property)
{
    if (closing_)
        return;
    const WindowProperties& p = model_.properties();
    GtkWindow* window = GTK_WINDOW(gtkWindow_);
    switch (property) {
    case WindowProperty::Caption:
        gtk_window_set_title(window, gbkToUtf8ForScreen(p.caption).c_str());
        if (titlebar_ != nullptr)
            gtk_header_bar_set_title(GTK_HEADER_BAR(titlebar_), gbkToUtf8ForScreen(p.caption).c_str());
        break;
    case WindowProperty::Border: applyBorder(); break;
    case WindowProperty::ControlButtons: applyFunctions(); break;
    case WindowProperty::State: applyState(); break;
    case WindowProperty::Bounds: applyBounds(); break;
    case WindowProperty::Background:
        background_->set(p.backgroundPicture);
        gtk_widget_queue_draw(content_);
        break;
    case WindowProperty::Icon: applyIcon(); break;
    case WindowProperty::Visible: gtk_widget_set_visible(gtkWindow_, p.visible); break;
    }
}

void WindowRenderer::windowDestroyed()
{
    if (closing_)
        return;
    closing_ = true;
    if (!gtkWindowGone_)
        gtk_widget_destroy(gtkWindow_);
}

void WindowRenderer::gtkDestroyed(GtkWidget*, gpointer self)
{
    auto* renderer = static_cast<WindowRenderer*>(self);
    renderer->gtkWindowGone_ = true;
    if (renderer->fullscreenBrowser_ != nullptr) {
        // The web view goes with the window; the client area, out of it, goes here.
        renderer->fullscreenBrowser_ = nullptr;
        gtk_widget_destroy(renderer->content_);
        renderer->contentAside_.reset();
    }
    // From here on the model may be destroyed before this renderer: nothing refers back to it.
    if (renderer->model_.observer() == renderer)
        renderer->model_.setObserver(nullptr);
    // Animations stop with their widgets.
    renderer->background_.reset();
    for (auto& [control, widget] : renderer->widgets_)
        widget->picture.reset();
    if (!renderer->closing_) {
        renderer->closing_ = true;
        renderer->model_.destroy();
    }
    if (renderer->onDestroyed_)
        renderer->onDestroyed_();
}

void WindowRenderer::applyBounds()
{
    const WindowProperties& p = model_.properties();
    request_ = BoundsRequest{p.left, p.top, p.width, p.height, g_get_monotonic_time(), true};
    gtk_window_move(GTK_WINDOW(gtkWindow_), p.left, p.top);
    gtk_window_resize(GTK_WINDOW(gtkWindow_), std::max(1, p.width - insets_.left - insets_.right),
                      std::max(1, p.height - insets_.top - insets_.bottom));
}

// On Wayland a program cannot place its window, and the surface is where the borderless window is
// dragged: a left press there starts a move that the compositor carries out, following the pointer
// from the press until the button is let go. The press reaches the model first, as anywhere.
void WindowRenderer::startCompositorMove(const GdkEventButton* press)
{
    const WindowProperties& p = model_.properties();
    if (!wayland_ || closing_ || fullscreenBrowser_ != nullptr || p.border != WindowBorder::None ||
        p.state != WindowState::Normal)
        return;
    gtk_window_begin_move_drag(GTK_WINDOW(gtkWindow_), static_cast<gint>(press->button),
                               static_cast<gint>(press->x_root), static_cast<gint>(press->y_root), press->time);
}

void WindowRenderer::applyBorder()
{

    const bool framed = model_.properties().border == WindowBorder::Sizable;
    if (!framed)
        insets_ = Insets{};
    gtk_window_set_resizable(GTK_WINDOW(gtkWindow_), TRUE);
    gtk_window_set_decorated(GTK_WINDOW(gtkWindow_), framed);
    applyFunctions();
}

// The caption bar's buttons as far as the window manager takes hints: close box, minimize and
// maximize boxes.
void WindowRenderer::applyFunctions()
{
    const WindowProperties& p = model_.properties();
    gtk_window_set_deletable(GTK_WINDOW(gtkWindow_), p.controlButtons);
    if (titlebar_ != nullptr)
        applyTitlebarButtons();
    GdkWindow* window = gtk_widget_get_window(gtkWindow_);
    if (window == nullptr)
        return;
    int functions = GDK_FUNC_MOVE | GDK_FUNC_RESIZE;
    int decorations = GDK_DECOR_BORDER | GDK_DECOR_RESIZEH;
    if (p.controlButtons) {
        functions |= GDK_FUNC_CLOSE;
        decorations |= GDK_DECOR_TITLE | GDK_DECOR_MENU;
    }
    if (p.minimizeBox) {
        functions |= GDK_FUNC_MINIMIZE;
        decorations |= GDK_DECOR_MINIMIZE;
    }
    if (p.maximizeBox) {
        functions |= GDK_FUNC_MAXIMIZE;
        decorations |= GDK_DECOR_MAXIMIZE;
    }
    gdk_window_set_functions(window, static_cast<GdkWMFunction>(functions));
    if (p.border == WindowBorder::Sizable)
        gdk_window_set_decorations(window, static_cast<GdkWMDecoration>(decorations));
}

// The title bar drawn on Wayland offers the buttons the frame would have.
void WindowRenderer::applyTitlebarButtons()
{
    const WindowProperties& p = model_.properties();
    std::string layout = ":";
    auto add = [&layout](const char* button) {
        if (layout.size() > 1)
            layout += ',';
        layout += button;
    };
    if (p.minimizeBox)
        add("minimize");
    if (p.maximizeBox)
        add("maximize");
    if (p.controlButtons)
        add("close");
    gtk_header_bar_set_decoration_layout(GTK_HEADER_BAR(titlebar_), layout.c_str());
}

void WindowRenderer::applyState()
{
    GtkWindow* window = GTK_WINDOW(gtkWindow_);
    switch (model_.properties().state) {
    case WindowState::Normal: {
        GdkWindow* gdkWindow = gtk_widget_get_window(gtkWindow_);
        if (gdkWindow != nullptr && (gdk_window_get_state(gdkWindow) & GDK_WINDOW_STATE_MAXIMIZED) != 0)
            boundsAfterUnmaximize_ = true;
        if (gdkWindow == nullptr || (gdk_window_get_state(gdkWindow) & GDK_WINDOW_STATE_ICONIFIED) != 0)
            gtk_window_deiconify(window);
        if (wayland_ && boundsAfterUnmaximize_)
            unmaximizeAfterNextFrame();
        else
            gtk_window_unmaximize(window);
        break;
    }
    case WindowState::Minimized: gtk_window_iconify(window); break;
    case WindowState::Maximized:
        gtk_window_deiconify(window);
        gtk_window_maximize(window);
        break;
    }
}

// A Wayland compositor takes a new state once the window has drawn a frame for it, and sets aside a
// request to leave the maximized state that comes before: the request waits for that frame.
void WindowRenderer::unmaximizeAfterNextFrame()
{
    GdkFrameClock* clock = gtk_widget_get_frame_clock(gtkWindow_);
    if (clock == nullptr) {
        gtk_window_unmaximize(GTK_WINDOW(gtkWindow_));
        return;
    }
    if (unmaximizeAfterPaint_ == 0)
        unmaximizeAfterPaint_ = g_signal_connect(clock, "after-paint", G_CALLBACK(framePainted), this);
    gtk_widget_queue_draw(gtkWindow_);
}

void WindowRenderer::framePainted(GdkFrameClock* clock, gpointer self)
{
    auto* renderer = static_cast<WindowRenderer*>(self);
    g_signal_handler_disconnect(clock, renderer->unmaximizeAfterPaint_);
    renderer->unmaximizeAfterPaint_ = 0;
    if (!renderer->closing_ && renderer->model_.properties().state == WindowState::Normal)
        gtk_window_unmaximize(GTK_WINDOW(renderer->gtkWindow_));
}

void WindowRenderer::applyIcon()
{
    const std::vector<GOwned<GdkPixbuf>> images =
        iconAhead_.valid() ? iconAhead_.get() : iconImages(model_.properties().icon);
    GList* list = nullptr;
    for (const GOwned<GdkPixbuf>& image : images)
        list = g_list_append(list, image.get());
    gtk_window_set_icon_list(GTK_WINDOW(gtkWindow_), list);
    g_list_free(list);
}

void WindowRenderer::realized(GtkWidget*, gpointer self) { static_cast<WindowRenderer*>(self)->applyFunctions(); }

gboolean WindowRenderer::drawBackground(GtkWidget* widget, cairo_t* cr, gpointer self)
{
    auto* renderer = static_cast<WindowRenderer*>(self);
    // The pages that wait are built once this first frame is on screen.
    renderer->deferred_.completeSoon();
    const Color back = renderer->model_.properties().backColor;
    cairo_set_source_rgb(cr, ((back >> 16) & 0xFF) / 255.0, ((back >> 8) & 0xFF) / 255.0, (back & 0xFF) / 255.0);
    cairo_paint(cr);
    if (renderer->background_)
        renderer->background_->paint(cr, gtk_widget_get_allocated_width(widget), gtk_widget_get_allocated_height(widget));
    return FALSE;
}

// Mouse input on the window's own surface, not covered by a control; x and y are client coordinates.
gboolean WindowRenderer::surfaceButton(GtkWidget* widget, GdkEventButton* event, gpointer self)
{
    auto* renderer = static_cast<WindowRenderer*>(self);
    if (renderer->closing_ || event->button != 1 || event->window != gtk_widget_get_window(widget))
        return FALSE;
    const int x = static_cast<int>(event->x);
    const int y = static_cast<int>(event->y);
    const int keys = keyStateOf(event->state);
    if (event->type == GDK_BUTTON_PRESS) {
        reportToModel([&] { renderer->model_.userPressLeft(x, y, keys); });
        renderer->startCompositorMove(event);
    }
    else if (event->type == GDK_2BUTTON_PRESS)
        reportToModel([&] { renderer->model_.userDoubleClick(x, y, keys); });
    else if (event->type == GDK_BUTTON_RELEASE)
        reportToModel([&] { renderer->model_.userReleaseLeft(x, y, keys); });
    return TRUE;
}

gboolean WindowRenderer::surfaceMotion(GtkWidget* widget, GdkEventMotion* event, gpointer self)
{
    auto* renderer = static_cast<WindowRenderer*>(self);
    if (renderer->closing_ || event->window != gtk_widget_get_window(widget))
        return FALSE;
    const int x = static_cast<int>(event->x);
    const int y = static_cast<int>(event->y);
    reportToModel([&] { renderer->model_.userMoveMouse(x, y, keyStateOf(event->state)); });
    return TRUE;
}

// The window manager's close: a close request that the can-be-closed handler may refuse. The model
// destroys the window itself when it agrees, so GTK's own destruction is always stopped here.
gboolean WindowRenderer::deleteRequested(GtkWidget*, GdkEvent*, gpointer self)
{
    auto* renderer = static_cast<WindowRenderer*>(self);
    if (!renderer->closing_)
        reportToModel([&] { renderer->model_.requestClose(); });
    return TRUE;
}

gboolean WindowRenderer::keyPressed(GtkWidget*, GdkEventKey* event, gpointer self)
{
    auto* renderer = static_cast<WindowRenderer*>(self);
    // In fullscreen the page has the keys: its Esc leaves fullscreen. A question asked inside the
    // window has them while it is open.
    if (renderer->closing_ || renderer->fullscreenBrowser_ != nullptr || WindowQuestion::openIn(renderer->gtkWindow_))
        return FALSE;
    if (renderer->takeTab(event))
        return TRUE;
    if (event->keyval != GDK_KEY_Escape || !renderer->model_.properties().escCloses)
        return FALSE;
    reportToModel([&] { renderer->model_.userPressEscape(); });
    return TRUE;
}

gboolean WindowRenderer::configured(GtkWidget*, GdkEventConfigure*, gpointer self)
{
    auto* renderer = static_cast<WindowRenderer*>(self);
    // Fullscreen sizes are the page's business, not the model's.
    const bool fullscreen = renderer->fullscreenBrowser_ != nullptr || renderer->boundsAfterFullscreen_;
    if (renderer->closing_ || fullscreen || !renderer->mapped_)
        return FALSE;
    if (renderer->wayland_) {
        renderer->configurePending_ = true;
        renderer->settleWaylandConfigureSoon();
    }
    else
        renderer->reportConfigure();
    return FALSE;
}

// A compositor tells the window its size together with its states, and GTK takes that size. Weston
// sends, with a mere change of focus (the exit question taking it, for one), the size it last
// asked for, which may be one the program has left since. So the configure is looked at once the
// states that came with it are known: a new size that comes with a change of focus alone, while
// the program asked for nothing and the window is neither maximized nor fullscreen, is set aside
// and the model's size asked for again. A size the user drags keeps the focus, and is reported.
void WindowRenderer::settleWaylandConfigureSoon()
{
    if (settleSource_ == 0)
        settleSource_ = g_idle_add(settleWaylandConfigure, this);
}

gboolean WindowRenderer::settleWaylandConfigure(gpointer self)
{
    auto* renderer = static_cast<WindowRenderer*>(self);
    renderer->settleSource_ = 0;
    const bool configured = std::exchange(renderer->configurePending_, false);
    const bool focusChanged = std::exchange(renderer->focusChangedUnsettled_, false);
    const bool fullscreen = renderer->fullscreenBrowser_ != nullptr || renderer->boundsAfterFullscreen_;
    if (!configured || renderer->closing_ || fullscreen || !renderer->mapped_)
        return G_SOURCE_REMOVE;
    if (focusChanged && renderer->staleCompositorSize())
        renderer->askBoundsAgain();
    else
        renderer->reportConfigure();
    return G_SOURCE_REMOVE;
}

// GTK asks for a size only when it differs from the one it asked for last, and the compositor's
// size came in between: the window's surface is sized directly, its shadow margins and title bar
// kept, and GTK lays the window out at that size as it does for a compositor's.
void WindowRenderer::askBoundsAgain()
{
    GdkWindow* window = gtk_widget_get_window(gtkWindow_);
    const WindowProperties& p = model_.properties();
    int width = 0;
    int height = 0;
    gtk_window_get_size(GTK_WINDOW(gtkWindow_), &width, &height);
    const int aroundWidth = gdk_window_get_width(window) - width;
    const int aroundHeight = gdk_window_get_height(window) - height;
    applyBounds();
    gdk_window_resize(window, std::max(1, p.width - insets_.left - insets_.right) + aroundWidth,
                      std::max(1, p.height - insets_.top - insets_.bottom) + aroundHeight);
}

bool WindowRenderer::staleCompositorSize() const
{
    const WindowProperties& p = model_.properties();
    GdkWindow* window = gtk_widget_get_window(gtkWindow_);
    const int fixedStates = GDK_WINDOW_STATE_MAXIMIZED | GDK_WINDOW_STATE_FULLSCREEN | GDK_WINDOW_STATE_TILED;
    if (window == nullptr || request_.pending || p.state != WindowState::Normal ||
        (gdk_window_get_state(window) & fixedStates) != 0)
        return false;
    int width = 0;
    int height = 0;
    gtk_window_get_size(GTK_WINDOW(gtkWindow_), &width, &height);
    return width + insets_.left + insets_.right != p.width || height + insets_.top + insets_.bottom != p.height;
}

// Once mapped, the window's frame, place and size are read: a window manager need send no configure
// event after it maps the window.
gboolean WindowRenderer::mapChanged(GtkWidget*, GdkEvent* event, gpointer self)
{
    auto* renderer = static_cast<WindowRenderer*>(self);
    renderer->mapped_ = event->type == GDK_MAP;
    const bool fullscreen = renderer->fullscreenBrowser_ != nullptr || renderer->boundsAfterFullscreen_;
    if (renderer->mapped_ && !renderer->closing_ && !fullscreen)
        renderer->reportConfigure();
    return FALSE;
}

// Reports the outer place and size (frame included) and the frame's insets to the model.
void WindowRenderer::reportConfigure()
{
    GdkWindow* window = gtk_widget_get_window(gtkWindow_);
    if (window == nullptr)
        return;
    if (wayland_) {
        reportWaylandConfigure();
        return;
    }
    GdkRectangle frame;
    gdk_window_get_frame_extents(window, &frame);
    int clientX = 0;
    int clientY = 0;
    gdk_window_get_origin(window, &clientX, &clientY);
    const int clientWidth = gdk_window_get_width(window);
    const int clientHeight = gdk_window_get_height(window);
    Insets insets{clientX - frame.x, clientY - frame.y, frame.x + frame.width - (clientX + clientWidth),
                  frame.y + frame.height - (clientY + clientHeight)};
    // A frame that does not hold the client area is one the window manager is still making (openbox
    // maps the window before it sizes and places the new frame; and the frame and the client's place
    // are read one after the other): the next configure event tells.
    if (insets.left < 0 || insets.top < 0 || insets.right < 0 || insets.bottom < 0)
        return;
    // A borderless window has no frame, whatever the window manager wraps it in: a compositor's
    // invisible margin (for its shadow or resize handles) is not part of the window.
    if (model_.properties().border == WindowBorder::None) {
        frame = GdkRectangle{clientX, clientY, clientWidth, clientHeight};
        insets = Insets{};
    }
    const bool newFrame = insets.left != insets_.left || insets.top != insets_.top || insets.right != insets_.right ||
                          insets.bottom != insets_.bottom;
    const bool recentRequest = g_get_monotonic_time() - request_.since < requestPatienceMicroseconds;
    if (newFrame && (request_.pending || recentRequest)) {
        // The window manager framed (or unframed) the window after the request: ask again for the
        // outer size the program wants, now that the frame's thickness is known.
        insets_ = insets;
        model_.setFrameInsets(insets_);
        applyBounds();
        return;
    }
    if (request_.pending) {
        const bool matches = frame.x == request_.left && frame.y == request_.top && frame.width == request_.width &&
                             frame.height == request_.height;
        if (!matches && g_get_monotonic_time() - request_.since < requestPatienceMicroseconds)
            return;
        request_.pending = false;
    }
    insets_ = insets;
    model_.setFrameInsets(insets_);
    reportToModel([&] { model_.userMovedTo(frame.x, frame.y); });
    if (!closing_)
        reportToModel([&] { model_.userResizedTo(frame.width, frame.height); });
}

// On Wayland the window's place is the compositor's secret and the frame is the window's own title
// bar: the outer size is the window's size (its title bar included, its shadow not), and the model
// keeps the place it last asked for.
void WindowRenderer::reportWaylandConfigure()
{
    const bool framed = titlebar_ != nullptr && gtk_widget_get_visible(titlebar_) &&
                        gtk_window_get_decorated(GTK_WINDOW(gtkWindow_));
    int width = 0;
    int height = 0;
    gtk_window_get_size(GTK_WINDOW(gtkWindow_), &width, &height);
    const int titlebarHeight = framed ? gtk_widget_get_allocated_height(titlebar_) : 0;
    const Insets insets{0, titlebarHeight, 0, 0};
    const bool recentRequest = g_get_monotonic_time() - request_.since < requestPatienceMicroseconds;
    if (insets.top != insets_.top && (request_.pending || recentRequest)) {
        // The title bar came or went after the request: ask again now that its height is known.
        insets_ = insets;
        model_.setFrameInsets(insets_);
        applyBounds();
        return;
    }
    if (request_.pending) {
        const bool matches = width + insets.left + insets.right == request_.width &&
                             height + insets.top + insets.bottom == request_.height;
        if (!matches && g_get_monotonic_time() - request_.since < requestPatienceMicroseconds)
            return;
        request_.pending = false;
    }
    insets_ = insets;
    model_.setFrameInsets(insets_);
    reportToModel([&] { model_.userResizedTo(width + insets.left + insets.right, height + insets.top + insets.bottom); });
}

gboolean WindowRenderer::stateChanged(GtkWidget*, GdkEventWindowState* event, gpointer self)
{
    auto* renderer = static_cast<WindowRenderer*>(self);
    if (renderer->wayland_ && (event->changed_mask & GDK_WINDOW_STATE_FOCUSED) != 0) {
        renderer->focusChangedUnsettled_ = true;
        renderer->settleWaylandConfigureSoon();
    }
    const int watched = GDK_WINDOW_STATE_ICONIFIED | GDK_WINDOW_STATE_MAXIMIZED;
    if (!renderer->closing_ && (event->changed_mask & watched) != 0)
        renderer->reportState(event->new_window_state);
    const bool unmaximized = (event->changed_mask & GDK_WINDOW_STATE_MAXIMIZED) != 0 &&
                             (event->new_window_state & GDK_WINDOW_STATE_MAXIMIZED) == 0;
    if (!renderer->closing_ && unmaximized && renderer->boundsAfterUnmaximize_) {
        renderer->boundsAfterUnmaximize_ = false;
        renderer->applyBounds();
    }
    const bool leftFullscreen = (event->changed_mask & GDK_WINDOW_STATE_FULLSCREEN) != 0 &&
                                (event->new_window_state & GDK_WINDOW_STATE_FULLSCREEN) == 0;
    if (!renderer->closing_ && leftFullscreen && renderer->boundsAfterFullscreen_) {
        renderer->boundsAfterFullscreen_ = false;
        renderer->applyBounds();
    }
    return FALSE;
}

void WindowRenderer::reportState(GdkWindowState state)
{
    WindowState now = WindowState::Normal;
    if (state & GDK_WINDOW_STATE_ICONIFIED)
        now = WindowState::Minimized;
    else if (state & GDK_WINDOW_STATE_MAXIMIZED)
        now = WindowState::Maximized;
    reportToModel([&] { model_.userChangedState(now); });
}

} // namespace ui::gtkview
