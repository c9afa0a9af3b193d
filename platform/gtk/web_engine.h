#pragma once

#include <gtk/gtk.h>

namespace ui::gtkview {

// The web engine is loaded when the first web view is made, not linked into the program: its
// library pulls in well over a hundred others (media, speech, image codecs, its script engine),
// and the loader would map and relocate them all at every start, before the window could show.

// A new web view, the engine loaded first if it is not yet; nullptr when the engine cannot be
// loaded (said once on the log).
GtkWidget* newWebView();
// Sends a view made by newWebView() to a UTF-8 address.
void loadWebAddress(GtkWidget* view, const char* uri);

} // namespace ui::gtkview
