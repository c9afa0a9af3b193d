// The baseline of the window start figure: a bare GTK window of about Zorvane's size, titled by its
// argument, shown as soon as GTK is up. bench/measure.sh times it with zorvane_map_watch.

#include <gtk/gtk.h>

int main(int argc, char** argv)
{
    gtk_init(&argc, &argv);
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), argc > 1 ? argv[1] : "bare");
    gtk_window_set_default_size(GTK_WINDOW(window), 1340, 700);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
    gtk_widget_show_all(window);
    gtk_main();
    return 0;
}
