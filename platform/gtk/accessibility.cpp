#include "platform/gtk/control_widget.h"
#include "platform/gtk/utf8_text.h"

namespace ui::gtkview {

namespace {

AtkRole roleOf(const Control& control)
{
    switch (control.kind()) {
    case ControlKind::PictureBox: return control.children().empty() ? ATK_ROLE_IMAGE : ATK_ROLE_PANEL;
    case ControlKind::TabControl: return ATK_ROLE_PAGE_TAB_LIST;
    case ControlKind::HyperlinkLabel: return ATK_ROLE_LINK;
    default: return ATK_ROLE_INVALID; // the widget's own role
    }
}

// What assistive technology reads besides the name: the caption of captioned kinds, the page
// captions of a tab control.
std::string descriptionOf(const Control& control)
{
    const ControlProperties& p = control.properties();
    switch (control.kind()) {
    case ControlKind::Label:
    case ControlKind::TransparentLabel:
    case ControlKind::HyperlinkLabel:
    case ControlKind::Button: return p.caption;
    case ControlKind::TabControl: {
        std::string pages;
        for (const std::string& caption : p.pageCaptions)
            pages += (pages.empty() ? "" : " ") + caption;
        return pages;
    }
    default: return "";
    }
}

} // namespace

void applyAccessibility(ControlWidget& cw)
{
    // A web browser's view may not be made yet: its frame stands for it until then.
    AtkObject* accessible = gtk_widget_get_accessible(cw.inner != nullptr ? cw.inner : cw.outer);
    if (accessible == nullptr)
        return;
    atk_object_set_name(accessible, gbkToUtf8ForScreen(cw.control.accessibleName()).c_str());
    const AtkRole role = roleOf(cw.control);
    if (role != ATK_ROLE_INVALID)
        atk_object_set_role(accessible, role);
    const std::string description = gbkToUtf8ForScreen(descriptionOf(cw.control));
    if (!description.empty())
        atk_object_set_description(accessible, description.c_str());
}

} // namespace ui::gtkview
