#pragma once

#include <gtk/gtk.h>

namespace ui::gtkview {

struct ControlWidget;

// An event box that is one object to assistive technology: its accessible stands for the control
// (name, role, the click action of a control the mouse acts on), not for the label inside it.
GtkWidget* newControlBox(bool visibleWindow);

// The accessible type of control boxes and placement boxes (accessibility.cpp).
GType controlAccessibleType();

// Marks `outer` as the outermost widget of a control's widgets.
void markControlWidget(GtkWidget* outer, ControlWidget* cw);
// The control whose widgets hold `widget`: the nearest marked widget at or above it, or nullptr.
ControlWidget* owningControl(GtkWidget* widget);
// The control whose outermost widget `widget` is, or nullptr.
ControlWidget* controlOfOuter(GtkWidget* widget);

} // namespace ui::gtkview
