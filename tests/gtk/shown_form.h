#pragma once

#include <gtest/gtest.h>

#include "gtk_test_support.h"

// A window with a control of every kind, laid out like the main form, shown with the GTK toolkit.
class ShownForm : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    ui::Control& add(ui::ControlKind kind, const std::string& name, ui::Control* container, int left, int top,
                     int width, int height);
    // The control's widget has been mapped (shown on screen).
    bool mapped(const ui::Control& control) { return gtk_widget_get_mapped(widgetOf(control).outer); }
    // Mapped and laid out at the model's size.
    bool shown(const ui::Control& control);
    // The colour the X server shows at a screen point (0xRRGGBB).
    std::uint32_t screenPixel(int x, int y);
    // Screen coordinates of a point of a control's client area.
    void screenPointOf(const ui::Control& control, int x, int y, int& screenX, int& screenY);

    ui::Window window;
    ui::Control* searchButton = nullptr;
    ui::Control* dash = nullptr;
    ui::Control* suggestions = nullptr;
    ui::Control* searchBox = nullptr;
    ui::Control* tab = nullptr;
    ui::Control* exitArea = nullptr;
    ui::Control* link = nullptr;
    ui::Control* browsePage = nullptr;
    ui::Control* titleTemplate = nullptr;
    ui::Control* tileTemplate = nullptr;
    ui::Control* pageBox = nullptr;
    ui::Control* playerPage = nullptr;
    ui::Control* sourcePanel = nullptr;
    ui::Control* sourceLabel = nullptr;
    ui::Control* sources = nullptr;
    ui::Control* browser = nullptr;
    ui::Control* episodes = nullptr;
    ui::Control* synopsis = nullptr;
};
