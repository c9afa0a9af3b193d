/*
 * Builds GTK CSS for each control from its kind and properties, loads it into one provider per
 * control, and attaches that provider at application priority to the control's outer widget and
 * every widget inside it. Font faces arrive in GBK and are mapped to installed families. Calling
 * applyStyle again reuses the control's provider, and the new CSS replaces the old. A two-tone
 * focus ring is drawn over the control after its own drawing, only while the window shows keyboard
 * focus and focus lies in that control.
 */
#include <cstdio>

#include "platform/gtk/control_box.h"
#include "platform/gtk/control_widget.h"
#include "platform/gtk/g_owned.h"
#include "platform/gtk/utf8_text.h"

namespace ui::gtkview {

namespace {

// Text colours for labels the form gives none: the window is dark, so a light grey, and a light blue
// for links.
constexpr Color defaultLabelText = 0xE0E0E0;
constexpr Color defaultLinkText = 0x6CA6FF;
constexpr Color defaultButtonText = 0xFFFFFF;

// Only `text` is casefolded, so `part` must already be lower case: "SimSun" folds to "simsun" and
// matches.
bool contains(const std::string& text, const char* part)
{
    const GText folded(g_utf8_casefold(text.c_str(), -1));
    return std::string(folded.get()).find(part) != std::string::npos;
}

// The form names Windows faces; these are the Debian fonts that stand in for them.
std::string familiesFor(const std::string& face, bool& italic)
{
    // Reset on every call, so a stale value never carries over.
    italic = false;
    // Script faces are tested first, so a face matching both groups gets the chancery list.
    if (contains(face, "script") || contains(face, "brush") || contains(face, "chancery")) {
        italic = true;
        return "\"Z003\", \"URW Chancery L\", \"DejaVu Serif\", serif";
    }
    // An empty face also falls to the CJK family.
    if (face.empty() || contains(face, "simsun") || contains(face, "yahei") || contains(face, reinterpret_cast<const char*>(u8"宋体")) ||
        contains(face, reinterpret_cast<const char*>(u8"雅黑")) || contains(face, "song") || contains(face, "hei"))
        return "\"WenQuanYi Micro Hei\", sans-serif";
    // Any other face is tried first, with the CJK family and sans-serif after it.
    return "\"" + face + "\", \"WenQuanYi Micro Hei\", sans-serif";
}

std::string border(BorderStyle style)
{
    switch (style) {
    case BorderStyle::None: return "border: none;";
    case BorderStyle::Single: return "border: 1px solid #808080;";
    case BorderStyle::Sunken: return "border-width: 2px; border-style: inset; border-color: #a0a0a0;";
    }
    // Reached only for a value outside the listed styles.
    return "";
}

std::string labelCss(const ControlProperties& p, ControlKind kind)
{
    // A hyperlink label falls back to the link colour; every other label falls back to the grey.
    const Color fallback = kind == ControlKind::HyperlinkLabel ? defaultLinkText : defaultLabelText;
    std::string css = "label { color: " + cssColor(p.textColor.value_or(fallback)) + "; " + cssFont(p.font) + " }\n";
    // A transparent label never gets a background, even when the form gives one.
    if (p.backColor && kind != ControlKind::TransparentLabel)
        css += "eventbox { background-color: " + cssColor(*p.backColor) + "; }\n";
    return css;
}

std::string editCss(const ControlProperties& p)
{
    // background-image is cleared so a theme gradient cannot hide the background colour. The caret
    // takes the text colour so it shows on the same background.
    std::string colours = "background-image: none; " + cssFont(p.font);
    if (p.textColor)
        colours += " color: " + cssColor(*p.textColor) + "; caret-color: " + cssColor(*p.textColor) + ";";
    if (p.backColor)
        colours += " background-color: " + cssColor(*p.backColor) + ";";
    return "entry, textview, textview text {" + colours + " }\n" +
           "entry { border-radius: 0; box-shadow: none; min-height: 0; padding: 0 3px; " + border(p.border) + " }\n" +
           "scrolledwindow { border-radius: 0; " + border(p.border) + " }\n";
}

std::string buttonCss(const ControlProperties& p)
{
    const ButtonColors& c = p.buttonColors;
    const std::string text = cssColor(p.textColor.value_or(defaultButtonText));
    // button:focus and the hover rule have the same specificity, so the later rule wins: a focused
    // button under the pointer shows the hover colour. The label inside gets the text colour by
    // its own rule.
    return "button { background-image: none; background-color: " + cssColor(c.normal) + "; color: " + text +
           "; border: none; border-radius: 0; box-shadow: none; text-shadow: none; outline-width: 0;"
           " padding: 0; min-height: 0; min-width: 0; " + cssFont(p.font) + " }\n" +
           "button:focus { background-color: " + cssColor(c.focus) + "; }\n" +
           "button:hover, button:active { background-color: " + cssColor(c.hover) + "; }\n" +
           "button label { color: " + text + "; }\n";
}

std::string listCss(const ControlProperties& p)
{
    std::string css = "treeview, combobox, combobox button, cellview, menuitem {" + cssFont(p.font);
    if (p.textColor)
        css += " color: " + cssColor(*p.textColor) + ";";
    if (p.backColor)
        css += " background-color: " + cssColor(*p.backColor) + ";";
    return css + " }\n";
}

// An empty result means applyStyle adds no provider.
std::string cssFor(const ControlWidget& cw)
{
    const ControlProperties& p = cw.control.properties();
    switch (cw.control.kind()) {
    case ControlKind::Label:
    case ControlKind::TransparentLabel:
    case ControlKind::HyperlinkLabel: return labelCss(p, cw.control.kind());
    case ControlKind::EditBox: return editCss(p);
    case ControlKind::Button: return buttonCss(p);
    case ControlKind::ComboBox:
        // The form's combo box is 20 pixels high: the theme's padding would leave its text a
        // sliver, so the button gives up its padding and minimum height.
        return listCss(p) + "combobox button { min-height: 0; padding-top: 0; padding-bottom: 0; }\n";
    case ControlKind::ListBox:
    case ControlKind::ListView: return listCss(p);
    case ControlKind::TabControl:
    case ControlKind::PictureBox:
    case ControlKind::WebBrowser: return "";
    }
    return "";
}

// The focus ring, inside the control's edge: 2 px of near white, seen on the dark form, then 2 px of
// near black, seen on the white panels of the player page and on a light poster.
constexpr double ringLight = 0xF0 / 255.0;
constexpr double ringDark = 0x14 / 255.0;
// Width of each of the two ring lines, in pixels.
constexpr double ringLine = 2;

bool showsFocus(const ControlWidget& cw)
{
    // A web page shows its own focus; a ring round the browser would cut into the video.
    if (cw.control.kind() == ControlKind::WebBrowser)
        return false;
    GtkWidget* top = gtk_widget_get_toplevel(cw.outer);
    // gtk_window_get_focus_visible is false while focus came from the mouse, so no ring shows
    // then.
    if (!GTK_IS_WINDOW(top) || !gtk_window_get_focus_visible(GTK_WINDOW(top)))
        return false;
    GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(top));
    // owningControl maps the focused widget, which may sit deep inside the control, to a control;
    // the ring shows only when that control is this one.
    return focus != nullptr && owningControl(focus) == &cw;
}

gboolean drawFocusRing(GtkWidget* widget, cairo_t* cr, gpointer data)
{
    if (!showsFocus(*static_cast<ControlWidget*>(data)))
        return FALSE;
    const double width = gtk_widget_get_allocated_width(widget);
    const double height = gtk_widget_get_allocated_height(widget);
    cairo_save(cr);
    cairo_set_line_width(cr, ringLine);
    cairo_set_source_rgb(cr, ringLight, ringLight, ringLight);
    // A stroke is centred on its path, so a 2 px line on a rectangle inset 1 px covers pixels 0 to
    // 2. The inner one, inset 3 px, covers 2 to 4. For a width of 100 the inner rectangle runs
    // from 3 to 97.
    cairo_rectangle(cr, ringLine / 2, ringLine / 2, width - ringLine, height - ringLine);
    cairo_stroke(cr);
    cairo_set_source_rgb(cr, ringDark, ringDark, ringDark);
    cairo_rectangle(cr, ringLine * 1.5, ringLine * 1.5, width - ringLine * 3, height - ringLine * 3);
    cairo_stroke(cr);
    cairo_restore(cr);
    // FALSE lets any later draw handlers run.
    return FALSE;
}

// Reaches internal children too. Only widgets present now get the provider; children added later
// get none.
void addProvider(GtkWidget* widget, gpointer provider)
{
    gtk_style_context_add_provider(gtk_widget_get_style_context(widget), GTK_STYLE_PROVIDER(provider),
                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    if (GTK_IS_CONTAINER(widget))
        gtk_container_forall(GTK_CONTAINER(widget), addProvider, provider);
}

} // namespace

std::string cssColor(std::uint32_t rgb)
{
    char text[8];
    // Masks to 24 bits: 0x12345678 gives "#345678". The buffer holds '#', six hex digits and the
    // nul.
    std::snprintf(text, sizeof text, "#%06X", static_cast<unsigned>(rgb & 0xFFFFFF));
    return text;
}

std::string cssFont(const Font& font)
{
    bool italic = false;
    std::string css = "font-family: " + familiesFor(gbkToUtf8ForScreen(font.face), italic) + ";";
    // A size of zero or less leaves the theme's size.
    if (font.pixelSize > 0)
        css += " font-size: " + std::to_string(font.pixelSize) + "px;";
    // Weight is always written, so a theme's bold never carries over to a control set to normal.
    css += font.bold ? " font-weight: bold;" : " font-weight: normal;";
    if (italic)
        css += " font-style: italic;";
    return css;
}

void connectFocusRing(ControlWidget& cw)
{
    // Drawn after the control and everything in it, so nothing covers it.
    g_signal_connect_after(cw.outer, "draw", G_CALLBACK(drawFocusRing), &cw);
}

void applyStyle(ControlWidget& cw)
{
    const std::string css = cssFor(cw);
    if (css.empty())
        return;
    // The provider is made once and kept; later calls reload it.
    if (!cw.css)
        cw.css = GOwned<GtkCssProvider>::adopt(gtk_css_provider_new());
    // Loading replaces the provider's earlier rules; parse errors are not reported.
    gtk_css_provider_load_from_data(cw.css.get(), css.c_str(), -1, nullptr);
    addProvider(cw.outer, cw.css.get());
}

} // namespace ui::gtkview
