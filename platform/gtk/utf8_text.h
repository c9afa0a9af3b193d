#pragma once

#include <string>

namespace ui::gtkview {

// The system's text is GBK; GTK's is UTF-8. These convert at the screen's boundary and never lose
// the rest of a text to one bad byte: an invalid sequence becomes U+FFFD (or "?" in GBK).
std::string gbkToUtf8ForScreen(const std::string& gbk);
std::string utf8ToGbkFromScreen(const std::string& utf8);

} // namespace ui::gtkview
