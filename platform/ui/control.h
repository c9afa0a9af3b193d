#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/ui/handle.h"
#include "platform/ui/properties.h"

namespace ui {

class Window;

// Key state bits passed with mouse, key and wheel events.
inline constexpr int KeyCtrl = 1;
inline constexpr int KeyShift = 2;
inline constexpr int KeyAlt = 4;

// Key codes the program looks at (virtual-key numbering).
inline constexpr int KeyTab = 9;
inline constexpr int KeyEnter = 13;
inline constexpr int KeyEscape = 27;
inline constexpr int KeySpace = 32;
inline constexpr int KeyLeft = 37;
inline constexpr int KeyUp = 38;
inline constexpr int KeyRight = 39;
inline constexpr int KeyDown = 40;

// Event bindings of a control. Each receives the control that raised it, so a clone that copies the
// bindings needs no reference to its template.
struct ControlEvents {
    std::function<void(class Control& sender, int x, int y, int keys)> onLeftPress;
    std::function<void(class Control& sender, int x, int y, int keys)> onLeftRelease;
    std::function<void(class Control& sender, int x, int y, int keys)> onMouseMove;
    std::function<void(class Control& sender, int x, int y, int keys)> onDoubleClick;
    std::function<void(class Control& sender, int key, int keys)> onKeyPress;
    std::function<void(class Control& sender, int notches, int keys)> onWheel;
    std::function<void(class Control& sender)> onClicked;       // buttons, list view
    std::function<void(class Control& sender)> onItemSelected;  // list and combo boxes
    std::function<void(class Control& sender)> onTextChanged;   // edit boxes
};

class Control {
public:
    Control(Window& window, int id, ControlKind kind, std::string name, Control* container);
    Control(const Control&) = delete;
    Control& operator=(const Control&) = delete;

    Window& window() const { return window_; }
    Handle handle() const;
    ControlKind kind() const { return kind_; }
    const std::string& name() const { return name_; }
    // The control this one lies in; nullptr for a control directly on the window.
    Control* container() const { return container_; }
    // Controls inside this one, topmost first.
    const std::vector<Control*>& children() const { return children_; }

    // For clones: the template and the clone's number among that template's clones (1-based).
    const Control* cloneTemplate() const { return template_; }
    int cloneNumber() const { return cloneNumber_; }
    // What assistive technology calls the control, as a person reads it or would be told it: the
    // name the form gives it for that, else the caption of the label that names it, else its own
    // caption (labels, links, buttons), else for a page of a tab control the page's caption.
    std::string accessibleName() const;
    // How automation finds the control: the form name, or for a clone its template's name, a space
    // and its number.
    std::string accessibleId() const;
    // The label whose caption names this control (a tile's title under its poster), or nullptr.
    const Control* labelledBy() const { return labelledBy_; }
    // True when the mouse can act on the control: a press or a click is bound to it.
    bool activatable() const;

    const ControlProperties& properties() const { return properties_; }
    // True when this control and every container above it are visible.
    bool shownOnScreen() const;

    void setLeft(int left);
    void setTop(int top);
    void setWidth(int width);
    void setHeight(int height);
    void setBounds(int left, int top, int width, int height);
    void setVisible(bool visible);
    void setDisabled(bool disabled);
    void setTag(const std::string& tag);
    void setCaption(const std::string& caption);
    // Edit boxes: replaces the content and raises the text-changed event (also for changes made by
    // the program), unless the text is unchanged.
    void setText(const std::string& text);
    void setPicture(const Bytes& picture);
    // Shows pixels that were decoded elsewhere; an empty picture or nullptr shows none.
    void setDecodedPicture(std::shared_ptr<const Picture> picture);
    void setTextColor(std::optional<Color> color);
    void setBackColor(std::optional<Color> color);
    void setFont(const Font& font);
    void setBorder(BorderStyle border);
    void setEditStyle(bool multiline, bool readOnly, bool integerOnly, int maxLength, Alignment alignment);
    void setButtonColors(const ButtonColors& colors);
    void setAccessibleName(const std::string& name);
    void setLabelledBy(Control* label);
    // Labels: makes the label a notice, which assistive technology reads out as soon as it shows.
    void setAnnounces(bool announces);
    // Edit boxes: Enter in the box activates the control of this form name.
    void setEnterActivates(const std::string& name);
    void setAsksToClose(bool on);

    // List and combo boxes. Setting the selection from the program never raises item-selected.
    void setItems(const std::vector<std::string>& items);
    void addItem(const std::string& item);
    void clearItems();
    void setSelection(int index);

    // List view.
    void setColumns(const std::vector<ListViewColumn>& columns);
    int addRow(const std::string& firstCell);
    void setCell(int row, int column, const std::string& text);
    std::string cell(int row, int column) const;
    void clearRows();
    void setSelectedRow(int row);

    // Tab control: selecting a page shows the controls of that page and hides the others.
    void setPageCaptions(const std::vector<std::string>& captions);
    void setCurrentPage(int page);
    void setTabPage(int page);

    // Web browser.
    void navigate(const std::string& address);

    // Input from the user, as the renderer or a test reports it. These update the model the way the
    // user's action does (typed text, the item picked) and then raise the bound event.
    void userPressLeft(int x, int y, int keys);
    void userReleaseLeft(int x, int y, int keys);
    void userMoveMouse(int x, int y, int keys);
    void userDoubleClick(int x, int y, int keys);
    // Raises the key event, then does what the key does to a control of this kind: Enter or Space
    // activates a button, link, label or picture that the mouse acts on; Enter in an edit box
    // activates the control the box names; an arrow key moves the focus within a grid of clones.
    // True when the key did such a thing (the renderer then keeps it from the widget).
    bool userPressKey(int key, int keys);
    void userScrollWheel(int notches, int keys);
    void userClick();
    void userSelectItem(int index);
    void userSelectRow(int row);     // a click on the list view: selects the row (or none) and raises clicked
    void userEditText(const std::string& text);
    void userLeaveFocus();           // integer-only edit boxes rewrite their content here
    // The keyboard's way to do what the mouse does: a button is clicked; any other control is
    // pressed and released at its centre, so the handlers bound to the mouse run unchanged.
    void userActivate(int keys);

    ControlEvents events;

private:
    friend class Window;
    void changed(Property property);
    void raise(const std::function<void()>& call);
    bool actOnKey(int key, int keys);

    Window& window_;
    int id_;
    ControlKind kind_;
    std::string name_;
    Control* container_;
    std::vector<Control*> children_;
    const Control* template_ = nullptr;
    int cloneNumber_ = 0;
    Control* labelledBy_ = nullptr;
    std::vector<Control*> labelFor_; // the controls this one's caption names
    ControlProperties properties_;
};

} // namespace ui
