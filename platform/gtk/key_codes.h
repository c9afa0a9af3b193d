#pragma once

#include <gdk/gdk.h>

namespace ui::gtkview {

// The virtual-key number of a GDK key (Enter 13, Esc 27, letters as upper-case ASCII, digits as
// ASCII...), or 0 for keys the program has no number for.
int virtualKeyOf(guint keyval);
// GDK modifier bits as the model's key state: 1 Ctrl, 2 Shift, 4 Alt.
int keyStateOf(guint state);

} // namespace ui::gtkview
