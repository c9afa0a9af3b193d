// Apart from the other test sources: Xlib's macros (None, Status...) clash with the model's names.
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

unsigned long xWindowOf(GtkWidget* window) { return gdk_x11_window_get_xid(gtk_widget_get_window(window)); }
