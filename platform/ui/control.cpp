/*
 * Holds a UI control's properties and turns user input into calls of its event handlers. Most
 * setters store a value and, when it really changed, tell the owning Window which Property changed
 * through changed(). Showing, hiding or disabling also lets the window check focus again. Handlers
 * run through raise(), which passes the call to the window with this control as sender. Label
 * links are kept in both directions (labelledBy_ and labelFor_), so a caption change reaches the
 * controls it names. Keys and activation go userPressKey, then actOnKey, then userActivate.
 */
#include "platform/ui/control.h"

#include <algorithm>

#include "platform/ui/integer_input.h"
#include "platform/ui/window.h"

namespace ui {

Control::Control(Window& window, int id, ControlKind kind, std::string name, Control* container)
    : window_(window), id_(id), kind_(kind), name_(std::move(name)), container_(container)
{
}

Handle Control::handle() const { return Handle{window_.id(), id_}; }

// The name comes from the first of these that applies: an explicit accessible name, the caption of
// the label linked to this control, its own caption for labels and buttons, and the caption of its
// tab page. Otherwise the name is empty.
std::string Control::accessibleName() const
{
    if (!properties_.accessibleName.empty())
        return properties_.accessibleName;
    if (labelledBy_ != nullptr && !labelledBy_->properties_.caption.empty())
        return labelledBy_->properties_.caption;
    switch (kind_) {
    case ControlKind::Label:
    case ControlKind::TransparentLabel:
    case ControlKind::HyperlinkLabel:
    case ControlKind::Button: return properties_.caption;
    default: break;
    }
    // A label or button with an empty caption has already returned empty and never gets here. A
    // tabPage outside the container's captions falls through to the empty name.
    if (container_ != nullptr && container_->kind_ == ControlKind::TabControl && properties_.tabPage >= 0 &&
        properties_.tabPage < static_cast<int>(container_->properties_.pageCaptions.size()))
        return container_->properties_.pageCaptions[properties_.tabPage];
    return "";
}

// A clone takes its template's name plus its clone number, so clone 3 of a template named tile
// gives "tile 3". Any other control uses its own name.
std::string Control::accessibleId() const
{
    if (template_ == nullptr)
        return name_;
    return template_->name() + " " + std::to_string(cloneNumber_);
}

// Enter and Space activate a control only when this is true.
bool Control::activatable() const { return events.onLeftPress != nullptr || events.onClicked != nullptr; }

// The control counts as shown only when it and every container above it are visible.
bool Control::shownOnScreen() const
{
    for (const Control* control = this; control != nullptr; control = control->container_) {
        if (!control->properties_.visible)
            return false;
    }
    return true;
}

void Control::changed(Property property) { window_.controlChanged(*this, property); }

void Control::raise(const std::function<void()>& call) { window_.withSender(this, call); }

// Stores the value only when it differs and reports whether it did, which lets setters report only
// real changes.
template <typename T>
static bool assign(T& field, const T& value)
{
    if (field == value)
        return false;
    field = value;
    return true;
}

void Control::setLeft(int left) { setBounds(left, properties_.top, properties_.width, properties_.height); }
void Control::setTop(int top) { setBounds(properties_.left, top, properties_.width, properties_.height); }
void Control::setWidth(int width) { setBounds(properties_.left, properties_.top, width, properties_.height); }
void Control::setHeight(int height) { setBounds(properties_.left, properties_.top, properties_.width, height); }

// Each assign runs before its ||, so every side is stored even when an earlier side already
// changed. Negative sizes are stored as 0, so setWidth(-5) on a width of 0 reports nothing.
void Control::setBounds(int left, int top, int width, int height)
{
    bool moved = assign(properties_.left, left);
    moved = assign(properties_.top, top) || moved;
    moved = assign(properties_.width, std::max(0, width)) || moved;
    moved = assign(properties_.height, std::max(0, height)) || moved;
    if (moved)
        changed(Property::Bounds);
}

// Nothing happens on an equal value. Otherwise the window is asked to check focus after the change
// is reported, since a hidden control may have held it.
void Control::setVisible(bool visible)
{
    if (!assign(properties_.visible, visible))
        return;
    changed(Property::Visible);
    window_.focusMayBeLost();
}

void Control::setDisabled(bool disabled)
{
    if (!assign(properties_.disabled, disabled))
        return;
    changed(Property::Disabled);
    window_.focusMayBeLost();
}

void Control::setTag(const std::string& tag)
{
    if (assign(properties_.tag, tag))
        changed(Property::Tag);
}

// Controls labelled by this one may take their accessible name from this caption, so each of them
// reports a name change.
void Control::setCaption(const std::string& caption)
{
    if (!assign(properties_.caption, caption))
        return;
    changed(Property::Caption);
    for (Control* named : labelFor_)
        named->changed(Property::AccessibleName);
}

// onTextChanged fires for any real change, including text set by code and not only user edits.
void Control::setText(const std::string& text)
{
    if (!assign(properties_.text, text))
        return;
    changed(Property::Text);
    if (events.onTextChanged)
        raise([&] { events.onTextChanged(*this); });
}

// A picture is set even when the bytes are equal, so a failed poster fetch always clears the tile.
void Control::setPicture(const Bytes& picture)
{
    properties_.picture = picture;
    properties_.decodedPicture.reset();
    changed(Property::Picture);
}

// The raw bytes are cleared so that only the decoded picture remains. Like setPicture, it reports
// a change even when the picture is the same.
void Control::setDecodedPicture(std::shared_ptr<const Picture> picture)
{
    properties_.picture.clear();
    properties_.decodedPicture = std::move(picture);
    changed(Property::Picture);
}

void Control::setTextColor(std::optional<Color> color)
{
    if (assign(properties_.textColor, color))
        changed(Property::Colors);
}

void Control::setBackColor(std::optional<Color> color)
{
    if (assign(properties_.backColor, color))
        changed(Property::Colors);
}

void Control::setFont(const Font& font)
{
    if (assign(properties_.font, font))
        changed(Property::Font);
}

void Control::setBorder(BorderStyle border)
{
    if (assign(properties_.border, border))
        changed(Property::Border);
}

void Control::setEditStyle(bool multiline, bool readOnly, bool integerOnly, int maxLength, Alignment alignment)
{
    bool any = assign(properties_.multiline, multiline);
    any = assign(properties_.readOnly, readOnly) || any;
    any = assign(properties_.integerOnly, integerOnly) || any;
    any = assign(properties_.maxLength, maxLength) || any;
    any = assign(properties_.alignment, alignment) || any;
    if (any)
        changed(Property::EditStyle);
}

void Control::setButtonColors(const ButtonColors& colors)
{
    if (assign(properties_.buttonColors, colors))
        changed(Property::Colors);
}

void Control::setAccessibleName(const std::string& name)
{
    if (assign(properties_.accessibleName, name))
        changed(Property::AccessibleName);
}

void Control::setAnnounces(bool announces)
{
    if (assign(properties_.announces, announces))
        changed(Property::AccessibleName);
}

// Keeps both ends of the link: this control leaves the old label's labelFor_ and joins the new
// one's, so each label's caption changes reach the right controls. Passing nullptr only unlinks.
void Control::setLabelledBy(Control* label)
{
    if (label == labelledBy_)
        return;
    if (labelledBy_ != nullptr)
        std::erase(labelledBy_->labelFor_, this);
    labelledBy_ = label;
    if (label != nullptr)
        label->labelFor_.push_back(this);
    changed(Property::AccessibleName);
}

void Control::setEnterActivates(const std::string& name) { properties_.enterActivates = name; }

void Control::setAsksToClose(bool on) { properties_.asksToClose = on; }

// Replacing the items always drops the selection to -1 and reports a change, even when the items
// are equal.
void Control::setItems(const std::vector<std::string>& items)
{
    properties_.items = items;
    properties_.selection = -1;
    changed(Property::Items);
}

void Control::addItem(const std::string& item)
{
    properties_.items.push_back(item);
    changed(Property::Items);
}

void Control::clearItems() { setItems({}); }

// An index below 0, or any index on an empty list, gives -1. An index past the end gives the last
// item: 7 with 3 items selects 2.
void Control::setSelection(int index)
{
    int count = static_cast<int>(properties_.items.size());
    int clamped = (index < 0 || count == 0) ? -1 : std::min(index, count - 1);
    if (assign(properties_.selection, clamped))
        changed(Property::Selection);
}

void Control::setColumns(const std::vector<ListViewColumn>& columns)
{
    if (assign(properties_.columns, columns))
        changed(Property::Columns);
}

// Each new row holds one cell per column and at least one, so row[0] always exists. The answer is
// the new row's index.
int Control::addRow(const std::string& firstCell)
{
    std::vector<std::string> row(std::max<std::size_t>(1, properties_.columns.size()));
    row[0] = firstCell;
    properties_.rows.push_back(std::move(row));
    changed(Property::Rows);
    return static_cast<int>(properties_.rows.size()) - 1;
}

// A row out of range or a negative column is ignored. A column past the row's end makes that row
// longer.
void Control::setCell(int row, int column, const std::string& text)
{
    if (row < 0 || row >= static_cast<int>(properties_.rows.size()) || column < 0)
        return;
    std::vector<std::string>& cells = properties_.rows[row];
    if (column >= static_cast<int>(cells.size()))
        cells.resize(column + 1);
    cells[column] = text;
    changed(Property::Rows);
}

std::string Control::cell(int row, int column) const
{
    if (row < 0 || row >= static_cast<int>(properties_.rows.size()) || column < 0)
        return "";
    const std::vector<std::string>& cells = properties_.rows[row];
    return column < static_cast<int>(cells.size()) ? cells[column] : "";
}

void Control::clearRows()
{
    properties_.rows.clear();
    properties_.selectedRow = -1;
    changed(Property::Rows);
}

// Any row outside the current rows, -1 included, is stored as -1.
void Control::setSelectedRow(int row)
{
    int clamped = (row < 0 || row >= static_cast<int>(properties_.rows.size())) ? -1 : row;
    if (assign(properties_.selectedRow, clamped))
        changed(Property::SelectedRow);
}

void Control::setPageCaptions(const std::vector<std::string>& captions)
{
    if (!assign(properties_.pageCaptions, captions))
        return;
    changed(Property::Pages);
    for (Control* child : children_) {
        if (child->properties_.tabPage >= 0)
            child->changed(Property::AccessibleName); // a page is called by its caption
    }
}

// Pages run from 0 up to the caption count, and page 0 is allowed even with no captions. Children
// with a tabPage below 0 keep their visibility. Setting the page that is already current still
// reports a change.
void Control::setCurrentPage(int page)
{
    if (page < 0 || page >= static_cast<int>(std::max<std::size_t>(1, properties_.pageCaptions.size())))
        return;
    properties_.currentPage = page;
    // The focus is handed on once the new page is shown, not while no page is.
    window_.batch([&] {
        for (Control* child : children_) {
            if (child->properties_.tabPage >= 0)
                child->setVisible(child->properties_.tabPage == page);
        }
    });
    changed(Property::CurrentPage);
}

// Only records the page: no change is reported, and visibility follows at the next setCurrentPage.
void Control::setTabPage(int page) { properties_.tabPage = page; }

void Control::navigate(const std::string& address)
{
    // Navigating again to the same address reloads it, so observers hear of every navigation.
    properties_.address = address;
    changed(Property::Address);
}

void Control::userPressLeft(int x, int y, int keys)
{
    if (events.onLeftPress)
        raise([&] { events.onLeftPress(*this, x, y, keys); });
}

void Control::userReleaseLeft(int x, int y, int keys)
{
    if (events.onLeftRelease)
        raise([&] { events.onLeftRelease(*this, x, y, keys); });
}

void Control::userMoveMouse(int x, int y, int keys)
{
    if (events.onMouseMove)
        raise([&] { events.onMouseMove(*this, x, y, keys); });
}

void Control::userDoubleClick(int x, int y, int keys)
{
    if (events.onDoubleClick)
        raise([&] { events.onDoubleClick(*this, x, y, keys); });
}

// The onKeyPress handler runs first and then the control's own key action. The answer says whether
// that action took the key, not whether a handler ran.
bool Control::userPressKey(int key, int keys)
{
    if (events.onKeyPress)
        raise([&] { events.onKeyPress(*this, key, keys); });
    return actOnKey(key, keys);
}

bool Control::actOnKey(int key, int keys)
{
    switch (kind_) {
    // Enter activates the control named by enterActivates, looked up by name in the window on each
    // press. An unknown name leaves the key untaken.
    case ControlKind::EditBox: {
        if (key != KeyEnter || properties_.enterActivates.empty())
            return false;
        Control* target = window_.find(properties_.enterActivates);
        if (target == nullptr)
            return false;
        target->userActivate(keys);
        return true;
    }
    case ControlKind::Button:
    case ControlKind::Label:
    case ControlKind::TransparentLabel:
    case ControlKind::HyperlinkLabel:
    case ControlKind::PictureBox:
        if ((key == KeyEnter || key == KeySpace) && activatable()) {
            userActivate(keys);
            return true;
        }
        if (key == KeyLeft || key == KeyRight || key == KeyUp || key == KeyDown) {
            // Arrow keys are taken only in a clone grid: by a clone, which has a template, or by a
            // control the window counts clones of.
            const bool inGrid = template_ != nullptr || window_.cloneCounts_.contains(this);
            if (!inGrid)
                return false;
            // At the grid's edge the key does nothing, and still does not leave the grid.
            if (Control* neighbour = window_.keyboardFocus().neighbour(*this, key))
                window_.keyboardFocus().moveTo(neighbour);
            return true;
        }
        return false;
    default: return false;
    }
}

// Hidden or disabled controls and a destroyed window ignore activation. A button clicks. Other
// controls get a press and a release at their centre, so a 100 x 40 picture box gets them at (50,
// 20).
void Control::userActivate(int keys)
{
    if (!shownOnScreen() || properties_.disabled || window_.destroyed())
        return;
    if (kind_ == ControlKind::Button) {
        userClick();
        return;
    }
    const int x = properties_.width / 2;
    const int y = properties_.height / 2;
    userPressLeft(x, y, keys);
    // The press may have closed the window (the exit area); a mouse's release then reaches nothing.
    if (!window_.destroyed())
        userReleaseLeft(x, y, keys);
}

void Control::userScrollWheel(int notches, int keys)
{
    if (events.onWheel)
        raise([&] { events.onWheel(*this, notches, keys); });
}

void Control::userClick()
{
    if (events.onClicked)
        raise([&] { events.onClicked(*this); });
}

// The selection is clamped and stored before onItemSelected runs, so the handler reads the stored
// index.
void Control::userSelectItem(int index)
{
    setSelection(index);
    if (events.onItemSelected)
        raise([&] { events.onItemSelected(*this); });
}

// Selecting a row also raises onClicked, after the row is stored.
void Control::userSelectRow(int row)
{
    setSelectedRow(row);
    userClick();
}

// A user edit must pass three checks in order: not read-only, integer-only input, and maximum
// length. A rejected edit keeps the old text and raises nothing.
void Control::userEditText(const std::string& text)
{
    if (properties_.readOnly)
        return;
    if (properties_.integerOnly && !isIntegerInputAllowed(text))
        return;
    if (!fitsMaxLength(text, properties_.maxLength))
        return;
    setText(text);
}

// Leaving an integer-only box rewrites its text in normalised form. setText raises onTextChanged
// only if that alters the text.
void Control::userLeaveFocus()
{
    if (properties_.integerOnly)
        setText(normaliseIntegerText(properties_.text));
}

} // namespace ui
