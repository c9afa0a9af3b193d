#include "platform/ui/toolkit.h"

#include <stdexcept>
#include <system_error>
#include <thread> // also std::chrono durations and clocks, without <chrono>

namespace ui {

namespace {
Toolkit* current = nullptr;
}

void Toolkit::startThread(std::function<void(int)> body, int argument)
{
    try {
        std::thread(std::move(body), argument).detach();
    } catch (const std::system_error&) {
        // The system has no thread to give: that worker's job is left undone.
    }
}

void Toolkit::sleepMilliseconds(int milliseconds)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

void Toolkit::waitFor(const std::function<void()>& work, const std::function<void()>&) { work(); }

Toolkit& toolkit()
{
    if (current == nullptr)
        throw std::logic_error("no toolkit has been set");
    return *current;
}

void setToolkit(Toolkit* toolkit) { current = toolkit; }

} // namespace ui
