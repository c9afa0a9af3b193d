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
};

std::span<const ControlSpec> formControls();

inline constexpr int mainWindowWidth = 1359;
inline constexpr int mainWindowHeight = 685;
