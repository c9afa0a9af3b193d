#pragma once

#include <gtk/gtk.h>

#include <string>

namespace ui::gtkview {

// A question asked inside a window rather than in a window of its own: a card with the information
// icon, the title, the text, Cancel and OK, over the dimmed client area. A Wayland compositor places
// a dialog where it likes (weston anywhere on the screen); this one is always over its window.
//
// While it is open nothing else in the window takes input: the pointer goes to the card or nowhere,
// Tab goes between its two buttons, Enter presses the focused one (OK at first), Esc cancels.
// Texts are UTF-8.
class WindowQuestion {
public:
    // Shows the question over `overlay`'s child and runs the main loop until it is answered: true for
    // OK; false for Cancel, Esc, or the window going away meanwhile.
    static bool ask(GtkOverlay* overlay, const std::string& text, const std::string& title);

    // True while a question is open in `window` (then the window's own key handling stands aside).
    static bool openIn(GtkWidget* window);
};

} // namespace ui::gtkview
