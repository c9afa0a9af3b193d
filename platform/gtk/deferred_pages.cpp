/*
 * Keeps the tab pages whose contents are built later rather than with the window. defer lists a
 * page once, and pageHolding finds which listed page encloses a control by walking its container
 * chain. complete removes a page and passes every window control inside it to the build callback.
 * completeSoon schedules a low-priority idle source that completes one page per run, and the
 * destructor removes that source if it is still scheduled.
 */
#include "platform/gtk/deferred_pages.h"

#include <algorithm>
#include <utility>

namespace ui::gtkview {

namespace {

bool inside(const Control& control, const Control& page)
{
    // The walk starts at the control's container, so a page is never inside itself.
    for (const Control* container = control.container(); container != nullptr; container = container->container())
        if (container == &page)
            return true;
    return false;
}

} // namespace

DeferredPages::DeferredPages(Window& window, std::function<void(Control&)> build)
    : window_(window), build_(std::move(build))
{
}

DeferredPages::~DeferredPages()
{
    if (source_ != 0)
        g_source_remove(source_);
}

bool DeferredPages::waitsWhenHidden(const Control& control)
{
    const Control* container = control.container();
    // Only a control whose direct container is a tab control and whose tabPage is non-negative
    // counts.
    return container != nullptr && container->kind() == ControlKind::TabControl && control.properties().tabPage >= 0;
}

void DeferredPages::defer(const Control& page)
{
    // A page deferred twice is listed once, so complete builds its contents once.
    if (!waiting(page))
        pages_.push_back(&page);
}

bool DeferredPages::waiting(const Control& page) const
{
    return std::find(pages_.begin(), pages_.end(), &page) != pages_.end();
}

const Control* DeferredPages::pageHolding(const Control& control) const
{
    for (const Control* page : pages_)
        if (inside(control, *page))
            return page;
    return nullptr;
}

void DeferredPages::complete(const Control& page)
{
    auto found = std::find(pages_.begin(), pages_.end(), &page);
    if (found == pages_.end())
        return;
    // Out of the list first: what is built from here on is built at once.
    pages_.erase(found);
    // Controls are built in the window's controls() order, skipping those outside the page.
    for (Control* control : window_.controls())
        if (inside(*control, page))
            build_(*control);
}

void DeferredPages::completeSoon()
{
    if (!pages_.empty() && source_ == 0)
        source_ = g_idle_add_full(G_PRIORITY_LOW, &DeferredPages::completeOne, this, nullptr);
}

gboolean DeferredPages::completeOne(gpointer self)
{
    auto* pages = static_cast<DeferredPages*>(self);
    if (!pages->pages_.empty())
        pages->complete(*pages->pages_.front());
    // The source keeps running while pages remain, then clears source_ so a later completeSoon can
    // schedule again.
    if (!pages->pages_.empty())
        return G_SOURCE_CONTINUE;
    pages->source_ = 0;
    return G_SOURCE_REMOVE;
}

} // namespace ui::gtkview
