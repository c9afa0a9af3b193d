#pragma once

#include <string>

#include "catalogue/load_outcome.h"

// The notice at the top of the window that tells the user, in plain words, what failed and why
// ("第2页没能载入：服务器没有应答。"). Screen readers read it out when it shows. It lies where it
// covers no control, and goes away at the next load that succeeds or after a few seconds.

inline constexpr int noticeMilliseconds = 6000;

// Shows "`what`没能`verb`：`why`。" and announces it, also when the same text is shown already.
void showFailureNotice(const std::string& what, const std::string& verb, const LoadOutcome& outcome);
void clearFailureNotice();

// Why a load failed, as a person would be told it.
std::string failureReason(const LoadOutcome& outcome);

// `text` cut to at most `maxBytes` bytes, never inside a double-byte character, with "…" when cut.
std::string shortened(const std::string& text, std::size_t maxBytes);
