#include "views/failure_notice.h"

#include <cstdint>

#include "net/text.h"
#include "platform/ui/toolkit.h"
#include "platform/ui/window.h"
#include "views/form_names.h"
#include "views/shared_state.h"

namespace {

constexpr const char* noticeName = form::notice;

// Counts the notices shown; a notice's timer only takes away the notice it was set for.
std::uint64_t noticesShown = 0;

bool leadByte(unsigned char byte) { return byte >= 0x81 && byte != 0xFF; }

} // namespace

std::string failureReason(const LoadOutcome& outcome)
{
    switch (outcome.failure) {
    case LoadFailure::NoAnswer: return "服务器没有应答";
    case LoadFailure::BrokenOff: return "传输中途断开了";
    case LoadFailure::ErrorStatus: return "服务器出错（" + intToText(outcome.status) + "）";
    case LoadFailure::Unreadable: return "收到的页面无法读取";
    case LoadFailure::None: break;
    }
    return "原因不明";
}

std::string shortened(const std::string& text, std::size_t maxBytes)
{
    if (text.size() <= maxBytes)
        return text;
    std::size_t end = 0;
    while (end < text.size()) {
        const std::size_t step = leadByte(static_cast<unsigned char>(text[end])) && end + 1 < text.size() ? 2 : 1;
        if (end + step > maxBytes)
            break;
        end += step;
    }
    return text.substr(0, end) + "…";
}

void showFailureNotice(const std::string& what, const std::string& verb, const LoadOutcome& outcome)
{
    ui::Control& notice = mainWindow().control(noticeName);
    notice.setCaption(what + "没能" + verb + "：" + failureReason(outcome) + "。");
    // Shown anew even when it shows already: a screen reader announces a notice as it shows, so a
    // repeated failure is heard again.
    notice.setVisible(false);
    notice.setVisible(true);
    const std::uint64_t shown = ++noticesShown;
    ui::toolkit().postAfter(noticeMilliseconds, [shown] {
        if (hasMainWindow() && shown == noticesShown)
            clearFailureNotice();
    });
}

void clearFailureNotice()
{
    ui::Control& notice = mainWindow().control(noticeName);
    notice.setVisible(false);
    notice.setCaption("");
}
