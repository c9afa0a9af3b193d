/*
 * Translates GDK key values and modifier masks into the program's virtual-key numbers and
 * key-state bits. virtualKeyOf tries letter, digit, keypad and function-key ranges first, then a
 * table of single keys; keyStateOf ORs one bit per modifier.
 */
#include "platform/gtk/key_codes.h"

#include "platform/ui/control.h"

namespace ui::gtkview {

int virtualKeyOf(guint keyval)
{
    // Upper-casing first lets a shifted and unshifted letter give one code: GDK_KEY_a and
    // GDK_KEY_A both return 'A'.
    const guint upper = gdk_keyval_to_upper(keyval);
    if (upper >= GDK_KEY_A && upper <= GDK_KEY_Z)
        return static_cast<int>('A' + (upper - GDK_KEY_A));
    if (keyval >= GDK_KEY_0 && keyval <= GDK_KEY_9)
        return static_cast<int>('0' + (keyval - GDK_KEY_0));
    // Keypad digits are numbered apart from the top row: KP_5 gives 0x60 + 5 = 0x65.
    if (keyval >= GDK_KEY_KP_0 && keyval <= GDK_KEY_KP_9)
        return static_cast<int>(0x60 + (keyval - GDK_KEY_KP_0));
    if (keyval >= GDK_KEY_F1 && keyval <= GDK_KEY_F12)
        return static_cast<int>(0x70 + (keyval - GDK_KEY_F1));
    switch (keyval) {
    case GDK_KEY_Return:
    case GDK_KEY_KP_Enter:
    case GDK_KEY_ISO_Enter: return KeyEnter;
    case GDK_KEY_Escape: return KeyEscape;
    case GDK_KEY_BackSpace: return 8;
    case GDK_KEY_Tab:
    // Shift+Tab arrives as ISO_Left_Tab and still counts as Tab.
    case GDK_KEY_ISO_Left_Tab: return 9;
    case GDK_KEY_space: return 32;
    case GDK_KEY_Page_Up: return 33;
    case GDK_KEY_Page_Down: return 34;
    case GDK_KEY_End: return 35;
    case GDK_KEY_Home: return 36;
    case GDK_KEY_Left: return 37;
    case GDK_KEY_Up: return 38;
    case GDK_KEY_Right: return 39;
    case GDK_KEY_Down: return 40;
    case GDK_KEY_Insert: return 45;
    case GDK_KEY_Delete: return 46;
    case GDK_KEY_minus:
    case GDK_KEY_KP_Subtract: return 189;
    case GDK_KEY_Shift_L:
    case GDK_KEY_Shift_R: return 16;
    case GDK_KEY_Control_L:
    case GDK_KEY_Control_R: return 17;
    case GDK_KEY_Alt_L:
    case GDK_KEY_Alt_R: return 18;
    default: return 0;
    }
}

int keyStateOf(guint state)
{
    int keys = 0;
    if (state & GDK_CONTROL_MASK)
        keys |= KeyCtrl;
    if (state & GDK_SHIFT_MASK)
        keys |= KeyShift;
    // MOD1 is the bit taken as Alt here.
    if (state & GDK_MOD1_MASK)
        keys |= KeyAlt;
    return keys;
}

} // namespace ui::gtkview
