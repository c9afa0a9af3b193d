/*
 * Exercises Window::clone on a fixture page that holds a picture tile and a label. The tile gets
 * its own bounds, picture bytes, colour, font, hidden state and a left-press handler that records
 * its sender. The tests check that a clone copies every property except visibility, shares the
 * template's handlers while naming itself as sender, and is numbered per template in order of
 * making. They also check that it changes independently and sits just before its template in the
 * container's child list.
 */
#include <gtest/gtest.h>

#include "platform/ui/control.h"
#include "platform/ui/window.h"

namespace {

class CloningTest : public ::testing::Test {
protected:
    // The window is declared before the three references, so it is already constructed when the
    // initialiser list calls addControl on it.
    CloningTest()
        : page(window.addControl(ui::ControlKind::PictureBox, "page", nullptr)),
          tile(window.addControl(ui::ControlKind::PictureBox, "tile", &page)),
          label(window.addControl(ui::ControlKind::TransparentLabel, "label", &page))
    {
        page.setBounds(0, 0, 500, 400);
        tile.setBounds(13, 27, 95, 128);
        tile.setPicture(Bytes{0x89, 'P', 'N', 'G'});
        tile.setTextColor(0x8080C0);
        tile.setFont({"SimSun", 12, true});
        tile.setVisible(false);
        // Records the sender of each press, so the tests can tell which clone a shared handler was
        // called for.
        tile.events.onLeftPress = [this](ui::Control& sender, int, int, int) { pressed.push_back(&sender); };
        label.setCaption("暂无");
    }

    ui::Window window;
    ui::Control& page;
    ui::Control& tile;
    ui::Control& label;
    std::vector<ui::Control*> pressed;
};

TEST_F(CloningTest, CloneCopiesEveryPropertyStartsHiddenAndLiesInTheTemplatesContainer)
{
    // The template is made visible first, so a hidden clone cannot be a mere copy of the
    // template's visibility.
    tile.setVisible(true);
    ui::Control& copy = window.clone(tile);

    ui::ControlProperties expected = tile.properties();
    expected.visible = false;
    EXPECT_EQ(copy.properties(), expected);
    EXPECT_EQ(copy.kind(), tile.kind());
    EXPECT_EQ(copy.container(), &page);
    // A clone gets a handle of its own that still carries the window's id, and find resolves that
    // handle to the clone.
    EXPECT_NE(copy.handle(), tile.handle());
    EXPECT_EQ(copy.handle().window, window.id());
    EXPECT_EQ(window.find(copy.handle()), &copy);
}

TEST_F(CloningTest, CloneSharesTheBindingsAndReportsItselfAsSender)
{
    ui::Control& first = window.clone(tile);
    ui::Control& second = window.clone(tile);
    // The clones are pressed in the reverse of their order of making, so the recorded senders show
    // that each call names its own clone.
    second.userPressLeft(1, 2, 0);
    first.userPressLeft(1, 2, 0);
    ASSERT_EQ(pressed.size(), 2u);
    EXPECT_EQ(pressed[0], &second);
    EXPECT_EQ(pressed[1], &first);
}

TEST_F(CloningTest, ClonesAreIdentifiedByTheirTemplateAndTheirNumberInOrderOfMaking)
{
    std::vector<ui::Control*> clones;
    for (int i = 0; i < 3; ++i)
        clones.push_back(&window.clone(label));
    ui::Control& otherClone = window.clone(tile);
    EXPECT_EQ(clones[0]->accessibleId(), "label 1");
    EXPECT_EQ(clones[2]->accessibleId(), "label 3");
    // Numbering is kept per template: the first clone of the tile is "tile 1" even after three
    // clones of the label.
    EXPECT_EQ(otherClone.accessibleId(), "tile 1");
    EXPECT_EQ(label.accessibleId(), "label");
    EXPECT_EQ(clones[1]->cloneTemplate(), &label);
    // Looking up an empty id yields null.
    EXPECT_EQ(window.find(""), nullptr);
}

TEST_F(CloningTest, ChangingTheCloneLeavesTheTemplateAlone)
{
    ui::Control& copy = window.clone(label);
    // Caption and left are changed on the clone only; the template must keep its own caption and
    // its left of 0.
    copy.setCaption("changed");
    copy.setLeft(200);
    EXPECT_EQ(label.properties().caption, "暂无");
    EXPECT_EQ(label.properties().left, 0);
}

TEST_F(CloningTest, CloneLiesDirectlyAboveItsTemplate)
{
    ui::Control& copy = window.clone(label);
    // The tile and then the label were added to the page, and the label's clone is placed just
    // before its template, so the list reads tile, clone, label.
    const std::vector<ui::Control*>& stack = page.children();
    ASSERT_EQ(stack.size(), 3u);
    EXPECT_EQ(stack[0], &tile);
    EXPECT_EQ(stack[1], &copy);
    EXPECT_EQ(stack[2], &label);
}

} // namespace
