/*
 * Moves keyboard focus over the window's tab order, where each stop is a template together with
 * its clones. next walks the stops with wrap-around and enters one through entryInto, and
 * neighbour picks a clone for an arrow key by comparing control centres. record keeps the focused
 * control, the one before it and the last focused member of each stop. moveTo tells the observer,
 * userMovedTo only records, and settle repairs lost focus.
 */
#include "platform/ui/keyboard_focus.h"

#include <algorithm>
#include <cstdlib>

#include "platform/ui/window.h"

namespace ui {

namespace {

// A control and its clones form one group; the template stands for it.
const Control* groupOf(const Control& control)
{
    return control.cloneTemplate() != nullptr ? control.cloneTemplate() : &control;
}

bool readsBefore(const Control* a, const Control* b)
{
    const ControlProperties& p = a->properties();
    const ControlProperties& q = b->properties();
    // Reading order puts the higher control first, then the one further left.
    return p.top != q.top ? p.top < q.top : p.left < q.left;
}

} // namespace

bool KeyboardFocus::canTake(const Control& control)
{
    return !control.window().destroyed() && control.shownOnScreen() && !control.properties().disabled;
}

const Control* KeyboardFocus::stopOf(const Control& control) const
{
    const Control* group = groupOf(control);
    // A control whose group is not in the tab order has no stop, so Tab from it acts as from
    // outside the order.
    return std::find(stops_.begin(), stops_.end(), group) != stops_.end() ? group : nullptr;
}

std::vector<Control*> KeyboardFocus::membersOf(const Control* stop) const
{
    std::vector<Control*> members;
    for (Control* control : window_.controls()) {
        if (control == stop || control->cloneTemplate() == stop)
            members.push_back(control);
    }
    return members;
}

Control* KeyboardFocus::entryInto(const Control* stop) const
{
    auto last = lastInStop_.find(stop);
    // The remembered clone is reused while it can still take the focus; otherwise the first member
    // in reading order is used.
    if (last != lastInStop_.end() && canTake(*last->second))
        return last->second;
    Control* first = nullptr;
    for (Control* member : membersOf(stop)) {
        if (canTake(*member) && (first == nullptr || readsBefore(member, first)))
            first = member;
    }
    return first;
}

Control* KeyboardFocus::next(const Control* from, bool backward) const
{
    const int count = static_cast<int>(stops_.size());
    const Control* fromStop = from != nullptr ? stopOf(*from) : nullptr;
    auto at = std::find(stops_.begin(), stops_.end(), fromStop);
    // Not on a stop: Tab starts before the first, Shift+Tab after the last.
    const int start = fromStop != nullptr ? static_cast<int>(at - stops_.begin()) : backward ? count : -1;
    for (int step = 1; step <= count; ++step) {
        // The double modulo keeps the index non-negative: with 3 stops, Shift+Tab from stop 0
        // gives ((0 - 1) % 3 + 3) % 3 = 2. With no stops the loop never runs.
        const int index = ((start + (backward ? -step : step)) % count + count) % count;
        // The stop being left is skipped, so with a single stop the result is nullptr rather than
        // that stop.
        if (stops_[index] == fromStop)
            continue;
        if (Control* entry = entryInto(stops_[index]))
            return entry;
    }
    return nullptr;
}

Control* KeyboardFocus::neighbour(const Control& from, int arrowKey) const
{
    const ControlProperties& f = from.properties();
    const int fromX = f.left + f.width / 2;
    const int fromY = f.top + f.height / 2;
    Control* best = nullptr;
    int bestDistance = 0;
    for (Control* member : membersOf(groupOf(from))) {
        if (member == &from || !canTake(*member))
            continue;
        const ControlProperties& m = member->properties();
        const int dx = m.left + m.width / 2 - fromX;
        const int dy = m.top + m.height / 2 - fromY;
        // A clone is in the same row when its centre lies less than half of from's height away:
        // with a height of 40, dy runs from -19 to 19.
        const bool sameRow = std::abs(dy) * 2 < f.height;
        const bool sameColumn = std::abs(dx) * 2 < f.width;
        int distance = 0;
        switch (arrowKey) {
        case KeyLeft: distance = sameRow ? -dx : 0; break;
        case KeyRight: distance = sameRow ? dx : 0; break;
        case KeyUp: distance = sameColumn ? -dy : 0; break;
        case KeyDown: distance = sameColumn ? dy : 0; break;
        default: return nullptr;
        }
        // Only clones in the key's direction have a positive distance. The nearest one wins, and
        // the first found wins a tie.
        if (distance > 0 && (best == nullptr || distance < bestDistance)) {
            best = member;
            bestDistance = distance;
        }
    }
    return best;
}

void KeyboardFocus::record(Control* control)
{
    if (control == focused_)
        return;
    // previous_ keeps the last non-null focus, which settle falls back to.
    if (focused_ != nullptr)
        previous_ = focused_;
    focused_ = control;
    if (control != nullptr)
        lastInStop_[groupOf(*control)] = control;
}

void KeyboardFocus::moveTo(Control* control)
{
    record(control);
    if (control != nullptr && window_.observer() != nullptr && !window_.destroyed())
        window_.observer()->focusMoved(*control);
}

void KeyboardFocus::userMovedTo(Control* control)
{
    // The observer is not told, since the renderer has already moved the focus.
    if (control != nullptr)
        record(control);
}

bool KeyboardFocus::userPressTab(bool backward)
{
    Control* target = next(focused_, backward);
    if (target == nullptr)
        return false;
    moveTo(target);
    return true;
}

void KeyboardFocus::settle()
{
    if (focused_ == nullptr || canTake(*focused_) || window_.destroyed())
        return;
    Control* lost = focused_;
    const ControlProperties& p = lost->properties();
    // True when the control itself was hidden or disabled, as a closed drop-down is, rather than a
    // container above it.
    const bool closedItself = !p.visible || p.disabled;
    const bool previousShown = previous_ != nullptr && previous_ != lost && canTake(*previous_);
    Control* target = closedItself && previousShown ? previous_ : next(lost, false);
    if (target == nullptr && previousShown)
        target = previous_;
    if (target == nullptr) {
        // The focus is cleared directly, not through record, so previous_ and the remembered
        // clones are kept for later moves.
        focused_ = nullptr;
        return;
    }
    moveTo(target);
}

} // namespace ui
