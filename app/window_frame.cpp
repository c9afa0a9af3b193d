#include "app/window_frame.h"

#include <array>

#include "platform/ui/toolkit.h"
#include "platform/ui/window.h"
#include "views/form_names.h"
#include "views/shared_state.h"

using ui::Control;
using ui::Window;
using ui::WindowBorder;

namespace {

constexpr int compactWidth = 500;
constexpr int compactHeight = 400;
// The browser leaves a strip under it (the frame's caption bar eats into the outer height) and
// reaches past the right edge, so no border of the player page shows.
constexpr int browserHeightCut = 35;
constexpr int browserWidthExtra = 5;

// The three controls that the compact player lays out over the whole window, in the order they are
// changed: the tab control, the player page's container, the embedded browser.
std::array<Control*, 3> compactControls(const Window& window)
{
    return {&window.control(form::pages), &window.control(form::playerPanel), &window.control(form::browser)};
}

ControlRect rectOf(const Control& control)
{
    const ui::ControlProperties& p = control.properties();
    return {p.left, p.top, p.width, p.height};
}

void restore(Control& control, const ControlRect& rect)
{
    control.setLeft(rect.left);
    control.setTop(rect.top);
    control.setWidth(rect.width);
    control.setHeight(rect.height);
}

bool compact(const Window& window) { return window.properties().border == WindowBorder::Sizable; }

// Puts the three controls at the top left corner and sizes them to the window's outer size; the
// window's size is read afresh before each dimension, as each step may have changed it.
void fillWindow(Window& window)
{
    const std::array<Control*, 3> controls = compactControls(window);
    for (Control* control : controls) {
        control->setLeft(0);
        control->setTop(0);
    }
    const int height = window.properties().height;
    for (Control* control : controls)
        control->setHeight(height);
    const int width = window.properties().width;
    for (Control* control : controls)
        control->setWidth(width);
}

bool askExitQuestion()
{
    return ui::toolkit().askOkCancel("确认要退出吗？", mainWindow().properties().caption);
}

void showPage(int page) { mainWindow().control(form::pages).setCurrentPage(page); }

} // namespace

void beginWindowDrag(int x, int y)
{
    SharedState& state = sharedState();
    state.dragActive = true;
    state.dragOffsetX = x;
    state.dragOffsetY = y;
}

// The offsets are client coordinates taken as if the client area began at the window's corner,
// which holds for the borderless window that is dragged this way.
void followWindowDrag()
{
    const SharedState& state = sharedState();
    if (!state.dragActive)
        return;
    Window& window = mainWindow();
    const ui::Point cursor = ui::toolkit().cursorPosition();
    window.setLeft(cursor.x - state.dragOffsetX);
    window.setTop(cursor.y - state.dragOffsetY);
}

void endWindowDrag() { sharedState().dragActive = false; }

void confirmExit()
{
    if (!askExitQuestion())
        return;
    // Destroyed once this handler has returned, so the control that raised the event is not torn
    // down under it; no close request, so no second question.
    Window& window = mainWindow();
    ui::toolkit().post([&window, alive = window.lifetime()] {
        if (!alive.expired())
            window.destroy();
    });
}

std::optional<bool> confirmClose() { return askExitQuestion(); }

void showLibraryPage() { showPage(form::libraryPage); }

void showPlayerPage() { showPage(form::playerPage); }

void showSearchPage() { showPage(form::searchPage); }

// Entered from the full window only: a second entry from a compact window widened past the "—"
// label would save the compact layout over the full one.
void enterCompactPlayer()
{
    if (compact(mainWindow()))
        return;
    showPage(form::playerPage);
    setCompactPlayer(true);
}

void setCompactPlayer(bool on)
{
    Window& window = mainWindow();
    if (on == compact(window))
        return;
    const std::array<Control*, 3> controls = compactControls(window);
    SavedLayout& saved = sharedState().savedLayout;
    if (on) {
        saved.windowWidth = window.properties().width;
        saved.windowHeight = window.properties().height;
        saved.tabRect = rectOf(*controls[0]);
        saved.playerPanelRect = rectOf(*controls[1]);
        saved.browserRect = rectOf(*controls[2]);
        fillWindow(window);
        window.setControlButtons(true);
        window.setBorder(WindowBorder::Sizable);
        // Each size change raises the size-changed event, which lays the controls out again.
        window.setHeight(compactHeight);
        window.setWidth(compactWidth);
        return;
    }
    window.setControlButtons(false);
    window.setBorder(WindowBorder::None);
    window.setWidth(saved.windowWidth);
    window.setHeight(saved.windowHeight);
    restore(*controls[0], saved.tabRect);
    restore(*controls[1], saved.playerPanelRect);
    restore(*controls[2], saved.browserRect);
}

// A maximize ends the compact player. The full window is never maximized: its maximize (which the
// desktop may offer from the task bar or a shortcut) is undone and its layout kept, so the layout
// saved before any compact mode (all zeros) is never restored.
void onWindowMoved()
{
    Window& window = mainWindow();
    if (window.properties().state != ui::WindowState::Maximized)
        return;
    if (compact(window))
        setCompactPlayer(false);
    window.setState(ui::WindowState::Normal);
}

void onWindowResized()
{
    Window& window = mainWindow();
    if (!compact(window))
        return;
    fillWindow(window);
    Control& browser = window.control(form::browser);
    browser.setHeight(window.properties().height - browserHeightCut);
    browser.setWidth(window.properties().width + browserWidthExtra);
}
