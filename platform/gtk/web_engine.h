#pragma once

#include <gtk/gtk.h>

#include <string>

namespace ui::gtkview {

// The web engine is loaded when the first web view is made, not linked into the program: its
// library pulls in well over a hundred others (media, speech, image codecs, its script engine),
// and the loader would map and relocate them all at every start, before the window could show.

// A new web view, the engine loaded first if it is not yet; nullptr when the engine cannot be
// loaded (said once on the log). The view is made for watching videos:
//  - it keeps nothing on disk: no cache, cookies, local storage, HSTS or media-key files;
//  - a page may start its video, with sound, without a click: opening a title asks to watch it;
//  - a page may ask for fullscreen (the view's enter-fullscreen and leave-fullscreen signals);
//  - scripts added with addScriptToEveryFrame run in every frame, iframes included.
GtkWidget* newWebView();
// Called first thing in main, before any thread: sets what the engine's libraries read from the
// environment. The engine brings a GL into the program (Mesa's, software or not), and Mesa writes
// its shader cache from a thread of the lowest priority (SCHED_BATCH, nice 19). At exit that thread
// is often the last to go and then tears the whole address space down at its priority: on a busy
// machine the program ended a second or more after OK. The cache is kept off (unless the user set
// MESA_SHADER_CACHE_DISABLE or MESA_GLSL_CACHE_DISABLE), so no such thread exists; the web
// processes inherit this and compile their few shaders afresh at each start.
void prepareWebEngineEnvironment();
// Loads the engine a moment after the window has settled, on this thread, unless it is loaded
// already: the first title opened then does not hold the window (and a close request) for the
// few hundred milliseconds that loading takes.
void loadWebEngineSoon();
// Sends a view made by newWebView() to a UTF-8 address.
void loadWebAddress(GtkWidget* view, const char* uri);

// Runs `source` at the start of every document of every frame of the view.
void addScriptToEveryFrame(GtkWidget* view, const char* source);
// Lets the view's pages post messages on `channel` (window.webkit.messageHandlers.CHANNEL). Returns
// the object whose "script-message-received::CHANNEL" signal carries them, or nullptr; connect to
// it before the page can post. Each message's text comes from messageText.
GObject* openMessageChannel(GtkWidget* view, const char* channel);
// The text of a message the signal above carried (its argument after the sender).
std::string messageText(gpointer message);
// Runs a script in the view's main frame, without waiting for its result.
void runScript(GtkWidget* view, const char* source);

} // namespace ui::gtkview
