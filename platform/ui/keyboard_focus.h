#pragma once

#include <map>
#include <vector>

namespace ui {

class Control;
class Window;

// Which control of a window has the keyboard focus, and where Tab, Shift+Tab and the arrow keys
// move it. The renderer reports where the focus went (a click, the toolkit's own moves) and hands
// Tab over; the moves decided here reach the renderer through the window's observer.
//
// A tab stop stands for a control and all its clones: a grid of clones is one stop, entered at the
// clone focused last (or the first shown, in reading order), and the arrow keys move within it.
class KeyboardFocus {
public:
    explicit KeyboardFocus(Window& window) : window_(window) {}
    KeyboardFocus(const KeyboardFocus&) = delete;
    KeyboardFocus& operator=(const KeyboardFocus&) = delete;

    void setTabOrder(const std::vector<Control*>& stops) { stops_ = stops; }
    const std::vector<Control*>& tabOrder() const { return stops_; }

    Control* focused() const { return focused_; }
    // Shown on screen and enabled: a control the focus may rest on.
    static bool canTake(const Control& control);

    // Where Tab (or Shift+Tab with `backward`) moves the focus from `from` (nullptr: from before the
    // first stop, or after the last); nullptr when no other stop can take it. The order wraps.
    Control* next(const Control* from, bool backward) const;
    // The clone of the same grid nearest to `from` in the direction of an arrow key, in its row for
    // Left and Right, in its column for Up and Down; nullptr at the grid's edge.
    Control* neighbour(const Control& from, int arrowKey) const;

    // The program moves the focus; the observer is told. nullptr leaves no control focused.
    void moveTo(Control* control);
    // The renderer reports that the focus is now on `control` (nullptr: none is ignored, the toolkit
    // drops the focus of what it hides before the model has handed it on).
    void userMovedTo(Control* control);
    // Tab or Shift+Tab: moves to the next stop. False when there was none to move to.
    bool userPressTab(bool backward);
    // Run once a change is complete: when the focused control has left the screen or been disabled,
    // the focus goes back where it came from if the control closed by itself (a drop-down list), or
    // on to the next stop shown if its page went away, so it is never lost.
    void settle();

private:
    const Control* stopOf(const Control& control) const;
    std::vector<Control*> membersOf(const Control* stop) const;
    Control* entryInto(const Control* stop) const;
    void record(Control* control);

    Window& window_;
    std::vector<Control*> stops_;
    Control* focused_ = nullptr;
    Control* previous_ = nullptr;
    std::map<const Control*, Control*> lastInStop_;
};

} // namespace ui
