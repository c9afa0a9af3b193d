/*
 * Holds one window's model: the controls it owns, their stacking in each container, its own
 * properties and events, and the keyboard focus. Each property setter stores the value and then
 * tells the observer through changed or controlChanged, both of which go quiet once destroy has
 * run. Input and created handlers run through withSender or batch, which set the current sender
 * and hold back focus settling until the outermost batch ends. Controls are found by name, by a
 * handle made of the window id and a one-based creation index, or by a point through a recursive
 * topmost-first search.
 */
#include "platform/ui/window.h"

#include <algorithm>
#include <atomic>
#include <stdexcept>

namespace ui {

namespace {

// Shared by all windows in the process, so each window gets a distinct id starting at 1;
// find(Handle) uses it to turn away handles that belong to another window.
std::atomic<int> nextWindowId{1};

bool contains(const ControlProperties& p, int x, int y)
{
    // Half-open on the right and bottom: a control at left 1304 with width 53 covers x from 1304
    // to 1356.
    return x >= p.left && y >= p.top && x < p.left + p.width && y < p.top + p.height;
}

} // namespace

Window::Window() : id_(nextWindowId++) {}

Window::~Window() = default;

Control& Window::addControl(ControlKind kind, const std::string& name, Control* container)
{
    return insertControl(kind, name, container, nullptr);
}

Control& Window::insertControl(ControlKind kind, const std::string& name, Control* container, const Control* above)
{
    // One-based index into controls_, so a handle's control n maps to controls_[n - 1] in
    // find(Handle).
    int controlId = static_cast<int>(controls_.size()) + 1;
    controls_.push_back(std::make_unique<Control>(*this, controlId, kind, name, container));
    Control& control = *controls_.back();
    // A new control goes into its container's child list, or into the window's own list when
    // container is null; both lists run topmost first.
    std::vector<Control*>& stack = container != nullptr ? container->children_ : topLevel_;
    // With no above control, or one not found in the list, the new control goes at the end, below
    // all others; otherwise it goes just before above, which puts it on top of it.
    auto place = above != nullptr ? std::find(stack.begin(), stack.end(), above) : stack.end();
    stack.insert(place, &control);
    // Unnamed controls, such as clones, are reached only by handle or through the lists; a
    // repeated name points the map at the newest control.
    if (!name.empty())
        byName_[name] = &control;
    // An insertion above a template is a clone: clone tells the observer itself after copying the
    // template's properties, so the observer does not see the bare control.
    if (observer_ != nullptr && above == nullptr)
        observer_->controlAdded(control);
    return control;
}

Control& Window::clone(const Control& original)
{
    Control& copy = insertControl(original.kind(), "", original.container(), &original);
    copy.properties_ = original.properties_;
    // The copy starts hidden whatever the template shows.
    copy.properties_.visible = false;
    copy.events = original.events;
    copy.template_ = &original;
    // Counted per template: the first clone of a control gets 1, the second 2, apart from clones
    // of other templates.
    copy.cloneNumber_ = ++cloneCounts_[&original];
    if (observer_ != nullptr)
        observer_->controlAdded(copy);
    return copy;
}

Control* Window::find(const std::string& name) const
{
    auto found = byName_.find(name);
    return found == byName_.end() ? nullptr : found->second;
}

Control* Window::find(Handle handle) const
{
    // Handle 0, a negative one, one past the last control or one from another window all give
    // nullptr.
    if (handle.window != id_ || handle.control < 1 || handle.control > static_cast<int>(controls_.size()))
        return nullptr;
    return controls_[handle.control - 1].get();
}

Control& Window::control(const std::string& name) const
{
    Control* found = find(name);
    if (found == nullptr)
        throw std::logic_error("no control named " + name);
    return *found;
}

std::vector<Control*> Window::controls() const
{
    std::vector<Control*> all;
    for (const auto& control : controls_)
        all.push_back(control.get());
    return all;
}

Control* Window::controlAtIn(const std::vector<Control*>& stack, int x, int y) const
{
    for (Control* control : stack) {
        const ControlProperties& p = control->properties();
        // A hidden control is skipped together with its whole subtree.
        if (!p.visible || !contains(p, x, y))
            continue;
        // Children's places are relative to their container, so the point is shifted by the
        // container's left and top: 1000,100 over a container at 107,68 becomes 893,32 inside it.
        // A point inside a control but over none of its visible children hits the control itself.
        if (Control* inner = controlAtIn(control->children(), x - p.left, y - p.top))
            return inner;
        return control;
    }
    return nullptr;
}

Control* Window::controlAt(int x, int y) const { return controlAtIn(topLevel_, x, y); }

void Window::changed(WindowProperty property)
{
    // After destroy no change reaches the observer, including those made by the destroyed handler.
    if (observer_ != nullptr && !destroyed_)
        observer_->windowChanged(property);
}

void Window::controlChanged(Control& control, Property property)
{
    if (observer_ != nullptr && !destroyed_)
        observer_->controlChanged(control, property);
}

namespace {

// Sets a value for a scope and puts the old one back, also when a handler throws.
template <typename T>
struct ScopedValue {
    T& target;
    T saved;
    // saved captures the target's value before it is overwritten, so nested scopes unwind back to
    // each outer value in turn.
    ScopedValue(T& target, T value) : target(target), saved(target) { target = value; }
    ~ScopedValue() { target = saved; }
    ScopedValue(const ScopedValue&) = delete;
    ScopedValue& operator=(const ScopedValue&) = delete;
};

} // namespace

void Window::withSender(Control* sender, const std::function<void()>& call)
{
    // Nested calls put the outer sender back when the inner call returns.
    ScopedValue<Control*> current(eventSender_, sender);
    batch(call);
}

void Window::batch(const std::function<void()>& changes)
{
    {
        // The inner block ends the depth scope before the check, so only the outermost batch sees
        // zero and settles the focus; if changes throws, the depth still drops but settling is
        // skipped.
        ScopedValue<int> depth(batchDepth_, batchDepth_ + 1);
        changes();
    }
    if (batchDepth_ == 0)
        focus_.settle();
}

void Window::focusMayBeLost()
{
    // Inside a batch the settling waits for the batch's end, which settles the focus once for all
    // its changes.
    if (batchDepth_ == 0)
        focus_.settle();
}

void Window::setCaption(const std::string& caption)
{
    properties_.caption = caption;
    changed(WindowProperty::Caption);
}

void Window::setBorder(WindowBorder border)
{
    // Repeating the current border does nothing. Switching to None zeroes the frame insets, so the
    // client size equals the outer size.
    if (properties_.border == border)
        return;
    properties_.border = border;
    if (border == WindowBorder::None)
        insets_ = Insets{};
    changed(WindowProperty::Border);
}

void Window::setControlButtons(bool on)
{
    properties_.controlButtons = on;
    changed(WindowProperty::ControlButtons);
}

void Window::setMinMaxBoxes(bool minimize, bool maximize)
{
    properties_.minimizeBox = minimize;
    properties_.maximizeBox = maximize;
    changed(WindowProperty::ControlButtons);
}

void Window::setState(WindowState state)
{
    if (properties_.state == state)
        return;
    properties_.state = state;
    changed(WindowProperty::State);
}

// Moving or resizing from the program raises the moved and size-changed events, as the user's
// own moves do.
void Window::setLeft(int left) { userMovedTo(left, properties_.top); }
void Window::setTop(int top) { userMovedTo(properties_.left, top); }
void Window::setWidth(int width) { userResizedTo(width, properties_.height); }
void Window::setHeight(int height) { userResizedTo(properties_.width, height); }

void Window::placeQuietly(int left, int top)
{
    // Also notifies the observer when the place is unchanged.
    properties_.left = left;
    properties_.top = top;
    changed(WindowProperty::Bounds);
}

void Window::setBackColor(Color color)
{
    properties_.backColor = color;
    changed(WindowProperty::Background);
}

void Window::setBackgroundPicture(const Bytes& picture)
{
    properties_.backgroundPicture = picture;
    changed(WindowProperty::Background);
}

void Window::setIcon(const Bytes& icon)
{
    properties_.icon = icon;
    changed(WindowProperty::Icon);
}

// Neither this nor setFrameInsets tells the observer.
void Window::setEscCloses(bool on) { properties_.escCloses = on; }

void Window::setFrameInsets(const Insets& insets) { insets_ = insets; }

// Clamped at zero: a 10-pixel-wide window with 8-pixel side insets reports 0, not -6.
int Window::clientWidth() const { return std::max(0, properties_.width - insets_.left - insets_.right); }

int Window::clientHeight() const { return std::max(0, properties_.height - insets_.top - insets_.bottom); }

void Window::raiseCreated()
{
    // The created handler runs as one batch, so focus changes it causes settle once it returns.
    if (events.onCreated)
        batch([&] { events.onCreated(*this); });
}

void Window::raiseMoved()
{
    if (events.onMoved)
        events.onMoved(*this);
}

void Window::raiseSizeChanged()
{
    if (events.onSizeChanged)
        events.onSizeChanged(*this);
}

void Window::show()
{
    // A focus the model already had before showing is kept.
    const bool focusless = focus_.focused() == nullptr;
    properties_.visible = true;
    changed(WindowProperty::Visible);
    // Whatever the toolkit focused on its own while showing the window, the form's first stop has it.
    if (focusless)
        focus_.moveTo(focus_.next(nullptr, false));
}

bool Window::requestClose()
{
    // A request after destroy returns false without asking again.
    if (destroyed_ || !askCanClose())
        return false;
    destroy();
    return true;
}

bool Window::askCanClose()
{
    // An already destroyed window counts as closable.
    if (destroyed_)
        return true;
    std::optional<bool> answer;
    if (events.onCanClose)
        answer = events.onCanClose(*this);
    // No handler, or a handler answering nullopt, both allow the close.
    return !answer.has_value() || *answer;
}

void Window::destroy()
{
    if (destroyed_)
        return;
    // The observer hears of the destruction while destroyed_ is still false; from then on changed
    // and controlChanged stay silent, so the visibility drop is not announced.
    if (observer_ != nullptr)
        observer_->windowDestroyed();
    destroyed_ = true;
    properties_.visible = false;
    if (events.onDestroyed)
        events.onDestroyed(*this);
}

void Window::userPressLeft(int x, int y, int keys)
{
    // The sender is null because the press is on the window's own surface, not on a control.
    if (events.onLeftPress)
        withSender(nullptr, [&] { events.onLeftPress(*this, x, y, keys); });
}

void Window::userReleaseLeft(int x, int y, int keys)
{
    if (events.onLeftRelease)
        withSender(nullptr, [&] { events.onLeftRelease(*this, x, y, keys); });
}

void Window::userMoveMouse(int x, int y, int keys)
{
    if (events.onMouseMove)
        withSender(nullptr, [&] { events.onMouseMove(*this, x, y, keys); });
}

void Window::userDoubleClick(int x, int y, int keys)
{
    if (events.onDoubleClick)
        withSender(nullptr, [&] { events.onDoubleClick(*this, x, y, keys); });
}

void Window::userPressEscape()
{
    // With escCloses off, Esc does nothing here.
    if (properties_.escCloses)
        requestClose();
}

void Window::userMovedTo(int left, int top)
{
    if (properties_.left == left && properties_.top == top)
        return;
    properties_.left = left;
    properties_.top = top;
    changed(WindowProperty::Bounds);
    raiseMoved();
}

void Window::userResizedTo(int width, int height)
{
    // Negative sizes are clamped before the comparison, so setWidth(-5) on a zero-width window
    // changes nothing and raises no event.
    width = std::max(0, width);
    height = std::max(0, height);
    if (properties_.width == width && properties_.height == height)
        return;
    properties_.width = width;
    properties_.height = height;
    changed(WindowProperty::Bounds);
    raiseSizeChanged();
}

void Window::userChangedState(WindowState state)
{
    // Unlike setState, the observer is not told, and no size-changed event is raised.
    if (properties_.state == state)
        return;
    properties_.state = state;
    // A maximize or restore moves the window as far as the program can tell.
    raiseMoved();
}

} // namespace ui
