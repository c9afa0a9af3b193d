#pragma once

#include <gtk/gtk.h>

#include <memory>
#include <string>

#include "platform/gtk/g_owned.h"
#include "platform/gtk/picture_painter.h"
#include "platform/gtk/playback_watch.h"
#include "platform/ui/control.h"

namespace ui::gtkview {

class WindowRenderer;

// The widgets that show one control of the model.
struct ControlWidget {
    ControlWidget(Control& control, WindowRenderer& renderer) : control(control), renderer(renderer) {}
    ~ControlWidget();
    ControlWidget(const ControlWidget&) = delete;
    ControlWidget& operator=(const ControlWidget&) = delete;

    Control& control;
    WindowRenderer& renderer;
    GtkWidget* outer = nullptr;    // placed in the container; has its own window for stacking
    GtkWidget* inner = nullptr;    // the kind's own widget: label, entry, text view, tree view...
    GtkWidget* box = nullptr;      // holds the controls inside a tab control or picture box
    GOwned<GtkListStore> store;    // list box and list view rows
    GOwned<GtkCssProvider> css;
    std::unique_ptr<PicturePainter> picture;
    std::unique_ptr<PlaybackWatch> playback; // web browsers, once their view is made
    int syncing = 0;               // above zero while the renderer writes the model's state in
    double scrollRest = 0;         // smooth scrolling not yet counted as a notch
    bool builtMultiline = false;   // edit boxes: which widget the box was built with
    bool hovered = false;          // hyperlink labels
};

// Builds the widgets of a control with every property of the model applied; the renderer places it.
std::unique_ptr<ControlWidget> buildControlWidget(Control& control, WindowRenderer& renderer);
// Builds the edit box's widget, again when it switches between one line and many.
void buildEditWidget(ControlWidget& widget);
// Brings the widgets in line with one property of the model.
void syncProperty(ControlWidget& widget, Property property);
// Makes a web browser's view, once: when it first comes on screen or is first sent to an address.
void makeWebView(ControlWidget& widget);

// The widget that takes the keyboard focus for the control.
GtkWidget* focusWidget(const ControlWidget& widget);

// Input: turns the widget's events into the model's user actions (control_input.cpp).
void connectInput(ControlWidget& widget, GtkWidget* source, bool keys);
// Stops the events a control's inner widget left unhandled from reaching the container's control.
void stopEventsAt(GtkWidget* outer);

// Colours, fonts and borders through a CSS provider of the control's own (widget_style.cpp).
void applyStyle(ControlWidget& widget);
std::string cssColor(std::uint32_t rgb);
std::string cssFont(const Font& font);
// Draws a ring around the control while it has the keyboard focus and the keyboard is in use.
void connectFocusRing(ControlWidget& widget);

// Accessible name, role and ID (accessibility.cpp).
void applyAccessibility(ControlWidget& widget);
// The accessible that stands for the control: its box's for the kinds drawn by a box of ours
// (labels, pictures, containers, the browser's frame), the kind's own widget's for the others.
AtkObject* accessibleOf(const ControlWidget& widget);

} // namespace ui::gtkview
