#include "app/program.h"
#include "platform/gtk/gtk_toolkit.h"

int main()
{
    ui::GtkToolkit toolkit;
    return runProgram(toolkit);
}
