/*
 * Gives each control kind a lower-case English name for display.
 */
#include "platform/ui/properties.h"

namespace ui {

const char* kindName(ControlKind kind)
{
    switch (kind) {
    case ControlKind::TabControl: return "tab control";
    case ControlKind::PictureBox: return "picture box";
    case ControlKind::Label: return "label";
    case ControlKind::TransparentLabel: return "transparent label";
    case ControlKind::HyperlinkLabel: return "hyperlink label";
    case ControlKind::EditBox: return "edit box";
    case ControlKind::ListBox: return "list box";
    case ControlKind::ComboBox: return "combo box";
    case ControlKind::ListView: return "list view";
    case ControlKind::Button: return "button";
    case ControlKind::WebBrowser: return "web browser";
    }
    // Reached only by a value that matches no enumerator.
    return "control";
}

} // namespace ui
