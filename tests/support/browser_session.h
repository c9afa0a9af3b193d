#pragma once

#include "platform/inet/inet_api.h"

// Ends the browser session of the HTTP layer in use, as a program does through
// InternetSetOption(NULL, INTERNET_OPTION_END_BROWSER_SESSION): the cookies kept so far are
// forgotten. True when the layer knows the option.
inline bool endBrowserSession()
{
    return inet::inetApi().internetSetOption(0, inet::INTERNET_OPTION_END_BROWSER_SESSION, 0);
}
