#include "platform/gtk/playback_watch.h"

#include "platform/gtk/web_engine.h"

namespace ui::gtkview {

namespace {

constexpr const char* channelName = "zorvanePlayback";

// Runs in every frame: posts "FRAME playing" when a medium of the frame starts playing and
// "FRAME stopped" when none plays any more, FRAME being the frame document's own random name.
// Media events do not bubble, so they are caught on their way down. A medium taken out of the
// document stops without an event the document sees: while playing, the frame looks again every
// second.
constexpr const char* reportingScript = R"JS(
(function () {
  if (window.__zorvanePlayback) return;
  window.__zorvanePlayback = true;
  var frame = Math.random().toString(36).slice(2) + Date.now().toString(36);
  var reported = 'stopped';
  var timer = 0;
  function send(state) {
    if (state === reported) return;
    reported = state;
    if (state === 'playing' && !timer) timer = setInterval(check, 1000);
    if (state === 'stopped' && timer) { clearInterval(timer); timer = 0; }
    try { window.webkit.messageHandlers.zorvanePlayback.postMessage(frame + ' ' + state); } catch (e) {}
  }
  function anyPlaying() {
    var media = document.querySelectorAll('video, audio');
    for (var i = 0; i < media.length; i++)
      if (!media[i].paused && !media[i].ended) return true;
    return false;
  }
  function check() { send(anyPlaying() ? 'playing' : 'stopped'); }
  ['play', 'playing', 'pause', 'ended', 'emptied', 'abort', 'error'].forEach(function (type) {
    document.addEventListener(type, check, true);
  });
  window.addEventListener('pagehide', function () { send('stopped'); });
})();
)JS";

// WebKitLoadEvent's value for a navigation that has replaced the old page.
constexpr int loadCommitted = 2;
// A page could post any number of frame names; more playing frames than this are not told apart.
constexpr std::size_t mostFrames = 64;

} // namespace

PlaybackWatch::PlaybackWatch(GtkWidget* view, GtkWidget* window, std::string reason)
    : view_(GOwned<GtkWidget>::share(view)), window_(window), inhibitor_(std::move(reason))
{
    channel_ = GOwned<GObject>::share(openMessageChannel(view, channelName));
    if (channel_) {
        const std::string signal = std::string("script-message-received::") + channelName;
        g_signal_connect(channel_.get(), signal.c_str(), G_CALLBACK(messageArrived), this);
    }
    addScriptToEveryFrame(view, reportingScript);
    g_signal_connect(view, "load-changed", G_CALLBACK(loadChanged), this);
    g_signal_connect(view, "web-process-terminated", G_CALLBACK(processEnded), this);
    g_signal_connect(view, "destroy", G_CALLBACK(viewDestroyed), this);
}

PlaybackWatch::~PlaybackWatch()
{
    if (channel_)
        g_signal_handlers_disconnect_by_data(channel_.get(), this);
    g_signal_handlers_disconnect_by_data(view_.get(), this);
}

void PlaybackWatch::messageArrived(GObject*, gpointer message, gpointer self)
{
    static_cast<PlaybackWatch*>(self)->report(messageText(message));
}

void PlaybackWatch::loadChanged(GtkWidget*, int loadEvent, gpointer self)
{
    if (loadEvent == loadCommitted)
        static_cast<PlaybackWatch*>(self)->forgetAll();
}

void PlaybackWatch::processEnded(GtkWidget*, int, gpointer self) { static_cast<PlaybackWatch*>(self)->forgetAll(); }

void PlaybackWatch::viewDestroyed(GtkWidget*, gpointer self) { static_cast<PlaybackWatch*>(self)->forgetAll(); }

void PlaybackWatch::report(const std::string& message)
{
    const auto space = message.find(' ');
    if (space == std::string::npos || space == 0)
        return;
    const std::string frame = message.substr(0, space);
    const std::string state = message.substr(space + 1);
    if (state == "playing" && playingFrames_.size() < mostFrames)
        playingFrames_.insert(frame);
    else if (state == "stopped")
        playingFrames_.erase(frame);
    update();
}

void PlaybackWatch::forgetAll()
{
    playingFrames_.clear();
    update();
}

void PlaybackWatch::update()
{
    if (playing())
        inhibitor_.hold(window_ != nullptr ? GTK_WINDOW(window_) : nullptr);
    else
        inhibitor_.release();
}

} // namespace ui::gtkview
