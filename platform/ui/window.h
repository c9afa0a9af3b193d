#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/control.h"
#include "platform/ui/keyboard_focus.h"

namespace ui {

enum class WindowBorder { None, Sizable };
enum class WindowState { Normal, Minimized, Maximized };

struct WindowProperties {
    std::string caption;
    WindowBorder border = WindowBorder::None;
    bool controlButtons = true;    // caption bar with system menu and close box, while bordered
    bool minimizeBox = true;
    bool maximizeBox = true;
    WindowState state = WindowState::Normal;
    int left = 0;                  // outer place and size, screen coordinates
    int top = 0;
    int width = 0;
    int height = 0;
    bool escCloses = true;
    bool inTaskbar = true;
    Color backColor = 0x000000;
    Bytes backgroundPicture;       // stretched over the client area
    Bytes icon;                    // a multi-image icon
    bool visible = false;
    bool operator==(const WindowProperties&) const = default;
};

enum class WindowProperty { Caption, Border, ControlButtons, State, Bounds, Background, Icon, Visible };

// Mirrors the model on screen; the GTK renderer is one. Called on the user-interface thread.
class WindowObserver {
public:
    virtual ~WindowObserver() = default;
    virtual void controlAdded(Control& control) = 0;
    virtual void controlChanged(Control& control, Property property) = 0;
    virtual void windowChanged(WindowProperty property) = 0;
    virtual void windowDestroyed() = 0;
    // The model moved the keyboard focus to `control` (Tab, an arrow key, a control that left the
    // screen while focused): the renderer puts the toolkit's focus there.
    virtual void focusMoved(Control& control) { (void)control; }
};

struct Insets {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

struct WindowEvents {
    std::function<void(class Window& sender)> onCreated;
    std::function<void(class Window& sender)> onMoved;
    std::function<void(class Window& sender)> onSizeChanged;
    // May answer false to keep the window open; no answer (nullopt) lets it close.
    std::function<std::optional<bool>(class Window& sender)> onCanClose;
    std::function<void(class Window& sender, int x, int y, int keys)> onLeftPress;
    std::function<void(class Window& sender, int x, int y, int keys)> onLeftRelease;
    std::function<void(class Window& sender, int x, int y, int keys)> onMouseMove;
    std::function<void(class Window& sender, int x, int y, int keys)> onDoubleClick;
    std::function<void(class Window& sender)> onDestroyed;
};

class Window {
public:
    Window();
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    int id() const { return id_; }
    // Expires when this object is gone: a task posted for later keeps it to find out.
    std::weak_ptr<const void> lifetime() const { return lifetime_; }
    const WindowProperties& properties() const { return properties_; }

    // Creates a control. `container` null means directly on the window. A new control lies below
    // every control already in its container (controls are created topmost first, as a form lists
    // them); `tabPage` places a control directly in a tab control on one of its pages.
    Control& addControl(ControlKind kind, const std::string& name, Control* container);
    // A new control of the template's kind in the template's container, with every property and
    // event binding of the template; it starts hidden and lies directly above its template.
    Control& clone(const Control& original);

    Control* find(const std::string& name) const;
    Control* find(Handle handle) const;
    Control& control(const std::string& name) const; // the form's controls exist; throws for a wrong name
    // Every control, in creation order.
    std::vector<Control*> controls() const;
    // Controls directly on the window, topmost first.
    const std::vector<Control*>& topLevel() const { return topLevel_; }

    // The control under a point of the client area that gets a press there, or nullptr for the
    // window's own surface: topmost first, visible and enabled controls only, looking into containers.
    Control* controlAt(int x, int y) const;

    void setCaption(const std::string& caption);
    void setBorder(WindowBorder border);
    void setControlButtons(bool on);
    void setMinMaxBoxes(bool minimize, bool maximize);
    void setState(WindowState state);
    void setLeft(int left);
    void setTop(int top);
    void setWidth(int width);
    void setHeight(int height);
    // Places the window before it is first shown, without raising the moved event.
    void placeQuietly(int left, int top);
    void setBackColor(Color color);
    void setBackgroundPicture(const Bytes& picture);
    void setIcon(const Bytes& icon);
    void setEscCloses(bool on);

    // The frame's thickness around the client area (zero while borderless); the renderer reports it.
    void setFrameInsets(const Insets& insets);
    int clientWidth() const;
    int clientHeight() const;

    // The control whose event is being handled, or nullptr.
    Control* eventSender() const { return eventSender_; }

    // The keyboard focus: its tab order, the control that has it, Tab and the arrow keys.
    KeyboardFocus& keyboardFocus() { return focus_; }
    const KeyboardFocus& keyboardFocus() const { return focus_; }
    // Runs `changes` as one: a focused control that leaves the screen meanwhile hands the focus on
    // only once they are all made. Every event handler runs so.
    void batch(const std::function<void()>& changes);

    // Life cycle and input, raised by the program's start-up, the renderer or a test.
    void raiseCreated();
    void raiseMoved();
    void raiseSizeChanged();
    void show();                                   // makes the window visible, the focus on its first stop
    // A close request (Esc, close box): asks can-be-closed and destroys the window unless refused.
    // Returns true when the window was destroyed.
    bool requestClose();
    // Asks can-be-closed without closing anything: the session's end asks it first and destroys the
    // window only when the session does end. True when the window may close.
    bool askCanClose();
    void destroy();                                // destroys the window directly, without asking
    bool destroyed() const { return destroyed_; }
    void userPressLeft(int x, int y, int keys);    // on the window's own surface
    void userReleaseLeft(int x, int y, int keys);
    void userMoveMouse(int x, int y, int keys);
    void userDoubleClick(int x, int y, int keys);
    void userPressEscape();
    // The renderer reports a move or resize made by the window manager or the user.
    void userMovedTo(int left, int top);
    void userResizedTo(int width, int height);
    void userChangedState(WindowState state);

    void setObserver(WindowObserver* observer) { observer_ = observer; }
    WindowObserver* observer() const { return observer_; }

    WindowEvents events;

private:
    friend class Control;
    void controlChanged(Control& control, Property property);
    void changed(WindowProperty property);
    void focusMayBeLost();
    void withSender(Control* sender, const std::function<void()>& call);
    Control& insertControl(ControlKind kind, const std::string& name, Control* container, const Control* above);
    Control* controlAtIn(const std::vector<Control*>& stack, int x, int y) const;

    int id_;
    WindowProperties properties_;
    Insets insets_;
    std::vector<std::unique_ptr<Control>> controls_;
    std::vector<Control*> topLevel_;
    std::map<std::string, Control*> byName_;
    std::map<const Control*, int> cloneCounts_;
    Control* eventSender_ = nullptr;
    WindowObserver* observer_ = nullptr;
    bool destroyed_ = false;
    int batchDepth_ = 0;
    KeyboardFocus focus_{*this};
    std::shared_ptr<const void> lifetime_ = std::make_shared<const int>(0);
};

} // namespace ui
