#pragma once

#include <optional>
#include <span>

#include "platform/ui/properties.h"

// The main window's form as data: every control with its place, texts and state at load, listed
// container by container, each container's controls topmost first.

enum class FormPicture { None, PageBackground, Placeholder };

struct ControlSpec {
    const char* name;
    ui::ControlKind kind;
    const char* container = nullptr;   // nullptr: directly on the window
    int tabPage = -1;                  // a page of the tab control it lies in
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    const char* caption = "";          // caption, or an edit box's content
    bool hidden = false;
    bool disabled = false;
    std::optional<ui::Color> textColor = std::nullopt;
    std::optional<ui::Color> backColor = std::nullopt;
    ui::Font font = {};
    ui::BorderStyle border = ui::BorderStyle::None;
    FormPicture picture = FormPicture::None;
    // What assistive technology calls the control when its caption does not say it (nullptr: the
    // caption, or the label that names it).
    const char* accessibleName = nullptr;
};

std::span<const ControlSpec> formControls();
// The form's controls in the order Tab goes through them; a grid's template stands for its clones.
std::span<const char* const> formTabOrder();

inline constexpr int mainWindowWidth = 1359;
inline constexpr int mainWindowHeight = 685;
