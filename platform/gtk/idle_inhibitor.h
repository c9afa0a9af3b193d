#pragma once

#include <gtk/gtk.h>

#include <memory>
#include <string>

#include "platform/gtk/g_owned.h"

namespace ui::gtkview {

// Keeps the screen awake while held: the desktop's session manager (through the program's
// application) and its screen saver (org.freedesktop.ScreenSaver, which KDE and others answer) are
// asked not to blank the screen or lock it for idleness, with a reason the desktop may show.
// Released when asked, and at the latest when the object goes.
class IdleInhibitor {
public:
    explicit IdleInhibitor(std::string reason);
    ~IdleInhibitor();
    IdleInhibitor(const IdleInhibitor&) = delete;
    IdleInhibitor& operator=(const IdleInhibitor&) = delete;

    // Holds the inhibition on behalf of `window` (may be nullptr); nothing when already held.
    void hold(GtkWindow* window);
    void release();
    bool held() const { return held_; }

private:
    struct ScreenSaverCall; // the screen saver's answer may come after a release, or after this object

    std::string reason_;
    bool held_ = false;
    GOwned<GtkApplication> application_; // while its inhibitor is held
    guint sessionCookie_ = 0;
    std::shared_ptr<ScreenSaverCall> screenSaver_;
};

} // namespace ui::gtkview
