#pragma once

#include <gtk/gtk.h>

#include <vector>

namespace ui::gtkview {

// A container that puts each child at an exact rectangle of its own client area, whatever size the
// child would like, and asks for no size itself: the window can shrink below its controls' extent.
// With `ownWindow` it has a window of its own, so it clips its children, takes mouse input and lies
// in the stacking order of its siblings.
GtkWidget* newPlacementBox(bool ownWindow);

// Sets the order in which the box paints its children, topmost first; children not listed are
// painted first, beneath them. GTK on its own paints them in the order they were added, whatever
// the stacking of their windows.
void setPaintOrder(GtkWidget* box, const std::vector<GtkWidget*>& topmostFirst);

// Adds `child` to `box` at the rectangle, or moves it there when it is already in.
void placeChild(GtkWidget* box, GtkWidget* child, int left, int top, int width, int height);

} // namespace ui::gtkview
