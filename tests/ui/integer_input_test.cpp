/*
 * Checks the integer edit box. A box with a two-character limit accepts only digits and minus
 * while the user types, and on focus loss rewrites its text as the integer it denotes; zero and
 * non-numbers become empty. Other tests check that the limit counts a double-byte character once,
 * that typing and the rewrite on leaving each raise a text-changed event, and that a read-only box
 * ignores typing but takes text from the program.
 */
#include <gtest/gtest.h>

#include "platform/ui/control.h"
#include "platform/ui/integer_input.h"
#include "platform/ui/window.h"

namespace {

// One row of the focus-loss table: the text typed and the text the box must hold once it loses
// focus.
struct LeaveCase {
    const char* typed;
    const char* afterFocusLoss;
};

class PageBoxTest : public ::testing::Test {
protected:
    PageBoxTest() : box(window.addControl(ui::ControlKind::EditBox, "page", nullptr))
    {
        // The 2 is the two-character limit that the typing test relies on.
        box.setEditStyle(false, false, true, 2, ui::Alignment::Center);
    }
    ui::Window window;
    ui::Control& box;
};

TEST_F(PageBoxTest, LeavingTheBoxRewritesItsContentAsTheIntegerItDenotes)
{
    // "05" leaves as "5" and "3-" drops its trailing minus. "0", "00" and "-0" all denote zero and
    // leave empty, as does a lone "-".
    const LeaveCase cases[] = {
        {"05", "5"}, {"0", ""}, {"-", ""}, {"00", ""}, {"-0", ""}, {"7", "7"}, {"-3", "-3"}, {"24", "24"},
        {"3-", "3"}, {"", ""},
    };
    for (const LeaveCase& c : cases) {
        // Each case starts from an empty box set by the program, so one typed text cannot leak
        // into the next.
        box.setText("");
        box.userEditText(c.typed);
        ASSERT_EQ(box.properties().text, c.typed) << "typing " << c.typed;
        box.userLeaveFocus();
        EXPECT_EQ(box.properties().text, c.afterFocusLoss) << "typed " << c.typed;
    }
}

TEST_F(PageBoxTest, OnlyDigitsAndMinusUpToTwoCharactersCanBeTyped)
{
    box.userEditText("12");
    EXPECT_EQ(box.properties().text, "12");
    // A refused edit leaves the previous "12" in place. That holds for the full-width "１" too, and
    // for "+1", since a plus sign is not allowed.
    for (const char* refused : {"123", "1a", "a", " 1", "+1", "1.", "１"}) {
        box.userEditText(refused);
        EXPECT_EQ(box.properties().text, "12") << "typed " << refused;
    }
}

TEST(IntegerInput, MaximumLengthCountsDoubleByteCharactersOnce)
{
    EXPECT_TRUE(ui::fitsMaxLength("中文", 2));
    EXPECT_FALSE(ui::fitsMaxLength("中文a", 2));
    // A limit of 0 accepts text of any length.
    EXPECT_TRUE(ui::fitsMaxLength("anything at all", 0));
}

TEST(IntegerInput, TypedTextChangesRaiseTextChangedButLeavingWithTheSameTextDoesNot)
{
    ui::Window window;
    ui::Control& box = window.addControl(ui::ControlKind::EditBox, "page", nullptr);
    box.setEditStyle(false, false, true, 2, ui::Alignment::Center);
    int changes = 0;
    box.events.onTextChanged = [&](ui::Control&) { ++changes; };
    box.userEditText("5");
    box.userLeaveFocus();
    // Typing "5" raised one change, and leaving keeps "5", so it raises none.
    EXPECT_EQ(changes, 1);
    box.userEditText("05");
    box.userLeaveFocus();
    EXPECT_EQ(box.properties().text, "5");
    // Typing "05" is change 2, and the rewrite to "5" on leaving is change 3.
    EXPECT_EQ(changes, 3);
}

TEST(EditBox, ReadOnlyBoxIgnoresTypingButTakesTextFromTheProgram)
{
    ui::Window window;
    ui::Control& box = window.addControl(ui::ControlKind::EditBox, "synopsis", nullptr);
    box.setEditStyle(true, true, false, 0, ui::Alignment::Left);
    box.userEditText("typed");
    EXPECT_EQ(box.properties().text, "");
    box.setText("    简介：x");
    EXPECT_EQ(box.properties().text, "    简介：x");
}

} // namespace
