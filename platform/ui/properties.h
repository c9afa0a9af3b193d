#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/bytes.h"

struct Picture; // pixels, from platform/picture

namespace ui {

enum class ControlKind {
    TabControl,
    PictureBox,
    Label,
    TransparentLabel,
    HyperlinkLabel,
    EditBox,
    ListBox,
    ComboBox,
    ListView,
    Button,
    WebBrowser,
};

const char* kindName(ControlKind kind);

// 0xRRGGBB.
using Color = std::uint32_t;

struct Font {
    std::string face;      // empty: the toolkit's default face
    int pixelSize = 0;     // 0: the toolkit's default size
    bool bold = false;
    bool operator==(const Font&) const = default;
};

enum class BorderStyle { None, Single, Sunken };
enum class Alignment { Left, Center, Right };

struct ListViewColumn {
    std::string caption;
    int width = 0;
    bool operator==(const ListViewColumn&) const = default;
};

struct ButtonColors {
    Color normal = 0x2D2D33;
    Color hover = 0x45454F;
    Color focus = 0x3A3A44;
    bool operator==(const ButtonColors&) const = default;
};

// Every property a control can have. Kinds use the part that applies to them; keeping them in one
// record lets cloning, the renderer and tests treat all properties through one path.
struct ControlProperties {
    // Place relative to the container's client area.
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    bool visible = true;
    bool disabled = false;
    std::string tag;

    std::string caption;                // labels, hyperlink labels, buttons
    std::string text;                   // edit boxes
    Bytes picture;                      // picture boxes: encoded image bytes, stretched
    // Picture boxes: a picture already decoded (off the user-interface thread), shown as it is
    // instead of `picture`. At most one of the two is set.
    std::shared_ptr<const Picture> decodedPicture;
    std::optional<Color> textColor;
    std::optional<Color> backColor;     // unset: transparent / the toolkit's default
    Font font;
    BorderStyle border = BorderStyle::None;

    bool multiline = false;             // edit boxes
    bool readOnly = false;
    bool integerOnly = false;
    int maxLength = 0;                  // 0: unlimited
    Alignment alignment = Alignment::Left;

    std::vector<std::string> items;     // list and combo boxes
    int selection = -1;                 // 0-based; -1: none

    std::vector<ListViewColumn> columns; // list view
    std::vector<std::vector<std::string>> rows;
    int selectedRow = -1;

    std::vector<std::string> pageCaptions; // tab control
    int currentPage = 0;
    int tabPage = -1;                   // for a control directly in a tab control: its page

    std::string address;                // web browser: the address navigated to

    ButtonColors buttonColors;          // buttons: owner-drawn flat look

    std::string accessibleName;         // what assistive technology calls it, when not its caption
    std::string enterActivates;         // edit boxes: the control that Enter in the box activates
    bool announces = false;             // labels: a notice, which screen readers read out when it shows
    // A press on it asks to close the window (the exit mark): while the program waits for the
    // network, such a press is let through at once, as the close box and Esc are.
    bool asksToClose = false;

    bool operator==(const ControlProperties&) const = default;
};

// What changed, for observers that mirror the model (the GTK renderer).
enum class Property {
    Bounds,
    Visible,
    Disabled,
    Tag,
    Caption,
    Text,
    Picture,
    Colors,
    Font,
    Border,
    EditStyle,
    Items,
    Selection,
    Columns,
    Rows,
    SelectedRow,
    Pages,
    CurrentPage,
    Address,
    AccessibleName,
};

} // namespace ui
