#include "app/program.h"
#include "platform/gtk/gtk_toolkit.h"
#include "platform/inet/inet_api.h"

int main()
{
    // The HTTP layer's global set-up must run before any thread starts.
    inet::initInet();
    ui::GtkToolkit toolkit;
    return runProgram(toolkit);
}
