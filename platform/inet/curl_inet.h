#pragma once

#include "platform/inet/inet_api.h"

// The libcurl implementation of the WinINet-shaped interface.
//
// Every transfer gets its own easy handle and runs to its end inside httpSendRequest or
// internetOpenUrl; the body is kept and handed out by internetReadFile. Only http and https are
// fetched, also after a redirect; at most 10 redirects are followed. The limits come from
// internetSetOption (connect time, time without a byte, total time, largest body); without them a
// connection must be made within 60 s, a transfer that receives nothing for 30 s is broken off,
// there is no total limit, and a body is cut at 64 MiB. A transfer that breaks off keeps the bytes
// it received, and the read after the last of them fails. INTERNET_OPTION_END_BROWSER_SESSION on
// handle 0 empties the program-wide cookie store.
namespace inet {

InetApi& curlInetApi();

} // namespace inet
