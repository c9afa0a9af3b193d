#pragma once

#include <glib.h>

#include <exception>

namespace ui::gtkview {

// Runs a call into the model from a GTK signal handler. An exception must not unwind through GTK's
// C frames: it is logged and the event counts as handled.
template <typename Call>
void reportToModel(Call call)
{
    try {
        call();
    } catch (const std::exception& error) {
        g_warning("an event handler failed: %s", error.what());
    } catch (...) {
        g_warning("an event handler failed");
    }
}

} // namespace ui::gtkview
