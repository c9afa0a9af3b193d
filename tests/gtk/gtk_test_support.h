#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <string>

#include "platform/bytes.h"
#include "platform/gtk/control_widget.h"
#include "platform/gtk/gtk_toolkit.h"
#include "platform/gtk/window_renderer.h"
#include "platform/ui/window.h"

// The toolkit every GTK test shares; main() makes it before the tests run.
ui::GtkToolkit& testToolkit();

// Lets GTK and the X server catch up until `done` holds (or a generous limit passes); returns `done`.
bool settleUntil(const std::function<bool()>& done);
// Lets pending work finish: a few rounds of events with X round trips between them.
void settle();

// Encoded test pictures made with GdkPixbuf.
Bytes solidPng(int width, int height, std::uint32_t rgb);

// A pixel of what `widget` draws, rendered offscreen (0xRRGGBB).
std::uint32_t drawnPixel(GtkWidget* widget, int x, int y);

// The widget showing a control.
ui::gtkview::ControlWidget& widgetOf(const ui::Control& control);

std::string utf8(const std::string& gbk);

// The X window of a realized GTK window, as xdotool names it.
unsigned long xWindowOf(GtkWidget* window);
