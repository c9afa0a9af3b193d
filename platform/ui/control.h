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
inline constexpr int KeyEnter = 13;
inline constexpr int KeyEscape = 27;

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
    // The name shown to assistive technology: the form name, or for a clone its template's name,
    // a space and its number.
    std::string accessibleName() const;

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
    void userPressKey(int key, int keys);
    void userScrollWheel(int notches, int keys);
    void userClick();
    void userSelectItem(int index);
    void userSelectRow(int row);     // a click on the list view: selects the row (or none) and raises clicked
    void userEditText(const std::string& text);
    void userLeaveFocus();           // integer-only edit boxes rewrite their content here

    ControlEvents events;

private:
    friend class Window;
    void changed(Property property);
    void raise(const std::function<void()>& call);

    Window& window_;
    int id_;
    ControlKind kind_;
    std::string name_;
    Control* container_;
    std::vector<Control*> children_;
    const Control* template_ = nullptr;
    int cloneNumber_ = 0;
    ControlProperties properties_;
};

} // namespace ui
