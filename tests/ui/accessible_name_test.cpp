/*
 * Checks how a control's accessible name is derived and kept current. A fixed table of control
 * kinds, captions, given names and label links runs through one window. An observer records which
 * controls the window reports as renamed when the caption of a naming label changes. A last test
 * checks that binding a left-press or click handler makes a control activatable, and that a clone
 * takes this from its template.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/window.h"

namespace {

using ui::Control;
using ui::ControlKind;

// Collects, in order, every control the window reports with a changed AccessibleName property and
// ignores every other notification, so the vector reads as the list of renames.
struct NameLog : ui::WindowObserver {
    void controlAdded(Control&) override {}
    void controlChanged(Control& control, ui::Property property) override
    {
        if (property == ui::Property::AccessibleName)
            renamed.push_back(&control);
    }
    void windowChanged(ui::WindowProperty) override {}
    void windowDestroyed() override {}
    std::vector<Control*> renamed;
};

// What a screen reader calls a control: the name given for it, else the caption of the label that
// names it, else its own caption, else the caption of the tab page it is; never its form name.
TEST(AccessibleName, ComesFromWhatAPersonReads)
{
    // The shared page is tab page 1 of a two-page tab control, so its own name must come from the
    // second caption. The label captioned 三体 sits on it so that rows marked labelled can point at
    // it.
    ui::Window window;
    Control& tabs = window.addControl(ControlKind::TabControl, "选择夹", nullptr);
    tabs.setPageCaptions({"片库", "播放"});
    Control& page = window.addControl(ControlKind::PictureBox, "图片框", &tabs);
    page.setTabPage(1);
    Control& caption = window.addControl(ControlKind::TransparentLabel, "标签_剧名", &page);
    caption.setCaption("三体");
    // A given name wins over a caption (rows 3 to 5). A label link wins over an empty caption (row
    // 6) but not over a given name (row 7). A picture box or list view with none of these is
    // unnamed.
    const struct {
        ControlKind kind;
        const char* caption;
        const char* given;
        bool labelled;
        std::string expected;
    } cases[] = {
        {ControlKind::HyperlinkLabel, "电视剧", nullptr, false, "电视剧"},
        {ControlKind::Button, "搜索", nullptr, false, "搜索"},
        {ControlKind::Label, "—", "最小化", false, "最小化"},
        {ControlKind::TransparentLabel, "", "退出", false, "退出"},
        {ControlKind::EditBox, "", "跳转页码", false, "跳转页码"},
        {ControlKind::PictureBox, "", nullptr, true, "三体"},
        {ControlKind::PictureBox, "", "海报", true, "海报"},
        {ControlKind::PictureBox, "", nullptr, false, ""},
        {ControlKind::ListView, "", nullptr, false, ""},
    };
    int n = 0;
    for (const auto& c : cases) {
        // The pre-increment names the forms 控件1, 控件2 and so on, so each row's accessible id can be
        // checked against the same form name that its accessible name never takes.
        Control& control = window.addControl(c.kind, "控件" + std::to_string(++n), &page);
        control.setCaption(c.caption);
        if (c.given != nullptr)
            control.setAccessibleName(c.given);
        if (c.labelled)
            control.setLabelledBy(&caption);
        EXPECT_EQ(control.accessibleName(), c.expected) << "case " << n;
        EXPECT_EQ(control.accessibleId(), "控件" + std::to_string(n));
    }
    EXPECT_EQ(page.accessibleName(), "播放") << "a page is called by its tab's caption";
    // The tab control has no caption, label or given name, and it is not itself a page, so nothing
    // names it.
    EXPECT_EQ(tabs.accessibleName(), "");
}

TEST(AccessibleName, FollowsTheLabelThatNamesItAndTheObserverHearsOfIt)
{
    ui::Window window;
    NameLog log;
    window.setObserver(&log);
    Control& tile = window.addControl(ControlKind::PictureBox, "画板", nullptr);
    Control& label = window.addControl(ControlKind::TransparentLabel, "标签_剧名", nullptr);
    label.setCaption("暂无");
    // Both the template and its label are cloned, and only the clone tile is linked to the clone
    // label, so a rename has to travel through the clone's own link.
    Control& clone = window.clone(tile);
    Control& cloneLabel = window.clone(label);
    clone.setLabelledBy(&cloneLabel);
    EXPECT_EQ(clone.accessibleName(), "暂无");
    // Clearing after the link is made keeps only the rename caused by the caption change that
    // follows.
    log.renamed.clear();
    cloneLabel.setCaption("流浪地球");
    EXPECT_EQ(clone.accessibleName(), "流浪地球");
    // Exactly one rename is reported, for the linked tile, not for the label whose caption
    // changed.
    EXPECT_EQ(log.renamed, std::vector<Control*>{&clone});
    EXPECT_EQ(tile.accessibleName(), "") << "the template is named by no clone's label";
    // With the label's caption empty, the clone has no caption or given name to fall back on, so
    // its name is empty.
    cloneLabel.setCaption("");
    EXPECT_EQ(clone.accessibleName(), "");
    // After unlinking, the label's caption changes must raise no rename for the tile.
    clone.setLabelledBy(nullptr);
    log.renamed.clear();
    cloneLabel.setCaption("三体");
    EXPECT_TRUE(log.renamed.empty()) << "a label no longer naming the tile leaves it alone";
}

TEST(Activatable, WhenAPressOrAClickIsBound)
{
    ui::Window window;
    Control& label = window.addControl(ControlKind::TransparentLabel, "label", nullptr);
    EXPECT_FALSE(label.activatable());
    // The handler body is empty; binding it is what makes the control activatable.
    label.events.onLeftPress = [](Control&, int, int, int) {};
    EXPECT_TRUE(label.activatable());
    Control& button = window.addControl(ControlKind::Button, "button", nullptr);
    button.events.onClicked = [](Control&) {};
    EXPECT_TRUE(button.activatable());
    EXPECT_TRUE(window.clone(label).activatable()) << "a clone takes its template's bindings";
}

} // namespace
