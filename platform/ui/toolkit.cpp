#include "platform/ui/toolkit.h"

#include <thread>  // std::chrono durations and clocks without <chrono>
#include <stdexcept>
#include <thread>

namespace ui {

namespace {
Toolkit* current = nullptr;
}

void Toolkit::startThread(std::function<void(int)> body, int argument)
{
    std::thread(std::move(body), argument).detach();
}

void Toolkit::sleepMilliseconds(int milliseconds)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

Toolkit& toolkit()
{
    if (current == nullptr)
        throw std::logic_error("no toolkit has been set");
    return *current;
}

void setToolkit(Toolkit* toolkit) { current = toolkit; }

} // namespace ui
