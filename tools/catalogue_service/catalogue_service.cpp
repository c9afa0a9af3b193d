/*
 * Runs a local read-only HTTP site that serves a generated film catalogue, and can deliberately
 * spoil chosen answers. Each request goes through handle(): it is logged, optionally delayed,
 * answered normally by answer() from the catalogue, the poster cache, the parse folder or the
 * sample video, and then, if a fault rule matches, handed to deliverWithFault() to be replaced or
 * sent in a broken way. stop() sets a shared flag and wakes every pause(), so delays, slow
 * answers, stalls and trickles end early once the service stops. bind() must succeed before
 * serve() is called.
 */
#include "catalogue_service.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <random>
#include <regex>
#include <sstream>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "gbk_text.h"
#include "html_pages.h"
#include "posters.h"

namespace {

// 80 MiB, the length a huge answer announces and sends unless the real body is longer.
constexpr std::size_t hugeBodySize = 80u * 1024 * 1024;
constexpr long stallMs = 120000;
constexpr long stallLookMs = 100; // how often a stall looks whether its client is still there
constexpr long trickleIntervalMs = 1000;
constexpr long slowMs = 3000;

// A missing or unreadable file yields an empty string, which callers treat as nothing there.
std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Value of one hex digit in either case, or -1 so the caller can refuse the escape.
int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Each "%XY" with two hex digits becomes that byte, and a "%" without two hex digits after it is
// copied as is, so "a%2Fb%zz" becomes "a/b%zz"; "+" is not turned into a space.
std::string percentDecode(const std::string& text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 && hexValue(text[i + 2]) >= 0) {
            out += static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

// The parse service takes the address unencoded: everything after "v=" in the raw query.
std::string parseAddress(const httplib::Request& request)
{
    const auto question = request.target.find('?');
    if (question == std::string::npos)
        return {};
    const std::string query = request.target.substr(question + 1);
    // "v=" counts only at the start of the query or right after "&", so "xv=1" is not taken; the
    // value runs to the end of the query, later "&" parameters included.
    const auto at = query.rfind("v=", 0) == 0 ? 0 : query.find("&v=");
    if (at == std::string::npos)
        return {};
    return percentDecode(query.substr(at == 0 ? 2 : at + 3));
}

// The whole text must be a number: "3" gives 3, while "3a", "" or a value too large for int give
// 0, which listPage renders as an empty list.
int pageNumber(const std::string& text)
{
    try {
        std::size_t used = 0;
        const int page = std::stoi(text, &used);
        return used == text.size() ? page : 0;
    } catch (const std::exception&) {
        return 0;
    }
}

// Deterministic 32-bit hash of the bytes (xor each in, then multiply), so the same title seeds the
// same drawn poster on every run.
std::uint32_t seedOf(const std::string& text)
{
    std::uint32_t hash = 2166136261u;
    for (unsigned char c : text)
        hash = (hash ^ c) * 16777619u;
    return hash;
}

// The content type of a file served from the parse folder, by its name's extension.
std::string contentTypeOf(const std::string& name)
{
    static const std::map<std::string, std::string> types{
        {".html", "text/html; charset=utf-8"},
        {".htm", "text/html; charset=utf-8"},
        {".js", "text/javascript; charset=utf-8"},
        {".mjs", "text/javascript; charset=utf-8"},
        {".css", "text/css; charset=utf-8"},
        {".json", "application/json"},
        {".txt", "text/plain; charset=utf-8"},
        {".vtt", "text/vtt; charset=utf-8"},
        {".mp4", "video/mp4"},
        {".m4v", "video/mp4"},
        {".m4a", "audio/mp4"},
        {".m4s", "video/iso.segment"},
        {".webm", "video/webm"},
        {".m3u8", "application/vnd.apple.mpegurl"},
        {".ts", "video/mp2t"},
        {".aac", "audio/aac"},
        {".mp3", "audio/mpeg"},
        {".ogg", "audio/ogg"},
        {".png", "image/png"},
        {".jpg", "image/jpeg"},
        {".jpeg", "image/jpeg"},
        {".gif", "image/gif"},
        {".svg", "image/svg+xml"},
    };
    // The extension is lowercased first, so "CLIP.MP4" is served as video/mp4; a name without a
    // listed extension falls back to application/octet-stream.
    std::string extension = std::filesystem::path(name).extension().string();
    for (auto& c : extension)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    const auto it = types.find(extension);
    return it == types.end() ? "application/octet-stream" : it->second;
}

// A name below the parse folder: relative, and with no empty, "." or ".." part that could lead out.
bool safeRelativeName(const std::string& name)
{
    // A leading, doubled or trailing slash each produce an empty part and are refused, as is any
    // embedded NUL.
    if (name.empty() || name.find('\0') != std::string::npos)
        return false;
    std::size_t start = 0;
    while (true) {
        const auto slash = name.find('/', start);
        const std::string part = name.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        if (part.empty() || part == "." || part == "..")
            return false;
        if (slash == std::string::npos)
            return true;
        start = slash + 1;
    }
}

// Probes the loopback port with a plain connect; success means some other program already accepts
// connections there.
bool someoneListens(int port)
{
    const int sock = ::socket(AF_INET, SOCK_STREAM, 0);
    if (sock < 0)
        return false;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool connected = ::connect(sock, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(sock);
    return connected;
}

// Up to sixty poster transfers of the browse page and a search's twenty-four run at once, and a
// stalled or trickled answer holds its worker all along.
ServerLimits serviceLimits()
{
    ServerLimits limits;
    limits.workers = 128;
    return limits;
}

} // namespace

// base_ can read options_.port because options_ is declared, and so initialised, before base_.
CatalogueService::CatalogueService(Catalogue catalogue, ServiceOptions options, std::string sampleVideo)
    : catalogue_(std::move(catalogue)), options_(std::move(options)),
      base_("http://127.0.0.1:" + std::to_string(options_.port)), sampleVideoPath_(std::move(sampleVideo)),
      server_(serviceLimits(), [this](const httplib::Request& request) { return handle(request); })
{
    // Read once; when it is empty, /media/sample.webm falls through to the 404 page.
    sampleVideo_ = readFile(sampleVideoPath_);
    if (sampleVideo_.empty())
        std::cerr << "zorvane-catalogue: no sample video at " << sampleVideoPath_ << "; parse pages will not play\n";
    // Without a log file name nothing is logged.
    if (!options_.logFile.empty())
        log_ = std::make_unique<RequestLog>(options_.logFile);
}

bool CatalogueService::bind()
{
    // Another listener on the port is a reason to stop, not to share it.
    if (someoneListens(options_.port) || !server_.bind(options_.port)) {
        std::cerr << "zorvane-catalogue: cannot listen on 127.0.0.1:" << options_.port
                  << " (is another program using the port?)\n";
        return false;
    }
    return true;
}

void CatalogueService::serve() { server_.serve(); }

// stopping_ is set while holding stopMutex_, so a pause() between its predicate check and its wait
// cannot miss the change; the notify then wakes every waiting pause before the server itself is
// stopped.
void CatalogueService::stop()
{
    {
        std::lock_guard<std::mutex> lock(stopMutex_);
        stopping_ = true;
    }
    stopSignal_.notify_all();
    server_.stop();
}

bool CatalogueService::pause(long ms)
{
    std::unique_lock<std::mutex> lock(stopMutex_);
    // True only when the full time passed without a stop; once stopping_ is set it returns false
    // at once without waiting.
    return !stopSignal_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return stopping_.load(); });
}

Reply CatalogueService::handle(const httplib::Request& request)
{
    // The site is read-only; other methods are logged and refused.
    if (request.method != "GET" && request.method != "HEAD") {
        if (log_)
            log_->write(request);
        return {405, "text/html; charset=utf-8", errorPage(405, "只接受 GET 请求"), 0, {}};
    }
    // Only GET and HEAD reach here, so fault rules never apply to refused methods; the matched
    // mode's name goes into the log line.
    const FaultRule* rule = faultFor(request);
    if (log_)
        log_->write(request, rule ? faultModeName(rule->mode) : "");
    // The configured delay applies to every GET before any work is done; a stop during it gives an
    // empty 503.
    if (options_.delayMs > 0 && !pause(options_.delayMs))
        return {503, "text/plain; charset=utf-8", "", 0, {}};
    // The normal answer is built even for modes that discard it, such as status500.
    Answer normal = answer(request);
    if (rule != nullptr)
        return deliverWithFault(*rule, std::move(normal));
    // A zero length and an empty writer send the body as it is.
    return {normal.status, normal.contentType, std::move(normal.body), 0, {}};
}

Answer CatalogueService::answer(const httplib::Request& request)
{
    // Each pattern must match the whole path, not just part of it.
    static const std::regex list(R"(/([a-z]+)/list)"), detail(R"(/m/([a-z]{2}[0-9]+)\.html)"),
        poster(R"(/poster/([a-z]{2}[0-9]+\.(png|jpg|gif)))"), video(R"(/v/([a-z]{2}[0-9]+)/([0-9]{1,6})\.html)");
    const std::string& path = request.path;
    std::smatch m;
    // Checks run in order, and a route whose lookup fails falls through to the later ones, ending
    // at the 404 page; e.g. "/m/zz9.html" for an unknown id ends there.
    if (path == "/" || path == "/index.html")
        return {200, "text/html; charset=utf-8", indexPage(catalogue_)};
    if (std::regex_match(path, m, list) && Catalogue::isCategory(m[1].str())) {
        // A missing pageno means page 1; an unparsable one means 0, which renders an empty list.
        const int page = request.has_param("pageno") ? pageNumber(request.get_param_value("pageno")) : 1;
        return {200, "text/html; charset=utf-8", listPage(catalogue_, base_, m[1].str(), page)};
    }
    if (std::regex_match(path, m, detail)) {
        if (const CatalogueTitle* t = catalogue_.find(m[1].str()))
            return {200, "text/html; charset=utf-8", detailPage(base_, *t)};
    }
    if (path == "/index.php")
        return {200, "text/html; charset=utf-8", searchPage(catalogue_, base_, request.get_param_value("kw"))};
    if (path == "/su") {
        const auto suggestions = suggestionsFor(catalogue_, request.get_param_value("wd"));
        return {200, "text/javascript; charset=gbk", utf8ToGbkText(suggestionAnswer(suggestions))};
    }
    if (std::regex_match(path, m, poster)) {
        // A poster for an unknown id falls through, so the client gets the HTML 404 page rather
        // than an empty 404.
        Answer a = this->poster(m[1].str());
        if (a.status == 200)
            return a;
    }
    // With a parse folder configured, all of /webcloud is served from it; only without one do
    // "/webcloud" and "/webcloud/" get the generated parse page, and other /webcloud/ paths end at
    // 404.
    if (!options_.parseDir.empty() && (path == "/webcloud" || path.rfind("/webcloud/", 0) == 0))
        return parseDirFile(path);
    if (path == "/webcloud/" || path == "/webcloud")
        return {200, "text/html; charset=utf-8", parsePage(catalogue_, parseAddress(request))};
    if (std::regex_match(path, m, video)) {
        int number = 0;
        // findVideo also checks that the number lies within the title's videos, so "/v/ab1/0.html"
        // is a 404.
        if (const CatalogueTitle* t = findVideo(catalogue_, path, number))
            return {200, "text/html; charset=utf-8", videoPage(*t, number)};
    }
    if (path == "/media/sample.webm" && !sampleVideo_.empty())
        return {200, "video/webm", sampleVideo_};
    return {404, "text/html; charset=utf-8", errorPage(404, "没有这个页面：" + path)};
}

Answer CatalogueService::poster(const std::string& name)
{
    // The route's pattern guarantees one dot, splitting "ab12.png" into id "ab12" and format
    // "png".
    const auto dot = name.find('.');
    const std::string id = name.substr(0, dot), format = name.substr(dot + 1);
    const CatalogueTitle* t = catalogue_.find(id);
    if (t == nullptr)
        return {404, "", ""};
    const std::string type = format == "png" ? "image/png" : format == "jpg" ? "image/jpeg" : "image/gif";
    // A configured poster file is read on every request and never cached.
    if (!t->posterFile.empty())
        return {200, type, readFile(t->posterFile)};
    {
        std::lock_guard<std::mutex> lock(posterMutex_);
        // The cache key is the full name, so one title asked for in two formats is cached twice.
        const auto it = posterCache_.find(name);
        if (it != posterCache_.end())
            return {200, type, it->second};
    }
    // Drawn outside the lock, so the browse page's thirty poster requests do not queue behind
    // each other; two threads drawing the same poster at once make the same bytes.
    const auto bytes = makePoster(format, t->rank, seedOf(t->title));
    std::string poster(bytes.begin(), bytes.end());
    std::lock_guard<std::mutex> lock(posterMutex_);
    // emplace keeps the first entry if another thread stored this name meanwhile; both hold the
    // same bytes.
    posterCache_.emplace(name, poster);
    return {200, type, poster};
}

Answer CatalogueService::parseDirFile(const std::string& path) const
{
    // Read on every request, so a test can change the folder's files while the service runs.
    const std::string name = path == "/webcloud" || path == "/webcloud/" ? "index.html" : path.substr(10);
    // "report" answers 204 with no body and reads no file.
    if (name == "report")
        return {204, "", ""};
    if (safeRelativeName(name)) {
        const std::filesystem::path file = std::filesystem::path(options_.parseDir) / name;
        std::error_code error;
        // The error_code form does not throw; a missing entry, a folder or an error all count as
        // absent.
        if (std::filesystem::is_regular_file(file, error))
            return {200, contentTypeOf(name), readFile(file.string())};
    }
    return {404, "text/html; charset=utf-8", errorPage(404, "没有这个文件：" + path)};
}

const FaultRule* CatalogueService::faultFor(const httplib::Request& request) const
{
    // Rules are tried in options order, and the first whose pattern is found in either the full
    // target with its query or the bare path wins.
    for (const auto& rule : options_.faults)
        if (std::regex_search(request.target, rule.regex) || std::regex_search(request.path, rule.regex))
            return &rule;
    return nullptr;
}

Reply CatalogueService::deliverWithFault(const FaultRule& rule, Answer normal)
{
    switch (rule.mode) {
    case FaultMode::status500:
        return {500, "text/html; charset=utf-8", errorPage(500, "服务器内部错误"), 0, {}};
    case FaultMode::status503:
        return {503, "text/html; charset=utf-8", errorPage(503, "服务暂时不可用"), 0, {}};
    case FaultMode::empty:
        return {200, normal.contentType, "", 0, {}};
    case FaultMode::garbage: {
        std::random_device device;
        std::mt19937 random(device());
        // Between 4096 and 65535 bytes, filled anew on every request from a fresh seed.
        std::string bytes(4096 + random() % 61440, '\0');
        for (auto& b : bytes)
            b = static_cast<char>(random() & 0xFF);
        return {200, normal.contentType, std::move(bytes), 0, {}};
    }
    case FaultMode::reset:
    case FaultMode::stall: {
        // Announce the whole length, send the first half, then break off (after a long silence
        // for a stall), so the client sees a transfer that ends early.
        const bool stall = rule.mode == FaultMode::stall;
        auto body = std::make_shared<std::string>(std::move(normal.body));
        // Padding keeps the half above zero bytes: an empty body becomes 64 spaces, announced as
        // 64 with 32 sent.
        if (body->size() < 2)
            body->append(64, ' ');
        // The writer owns the body through the shared pointer and calls pause() through this, so
        // the service must outlive the transfer.
        return {normal.status, normal.contentType, "", body->size(), [this, body, stall](BodyWriter& writer) {
                    writer.write(body->data(), body->size() / 2);
                    // Silence for as long as the client listens: one that has given up does not
                    // hold a worker for the rest of the two minutes.
                    for (long waited = 0; stall && waited < stallMs && !writer.clientClosed(); waited += stallLookMs)
                        if (!pause(stallLookMs))
                            break;
                    // Both modes end with false after the half, whether the wait ran out, the
                    // client left or the service stopped.
                    return false;
                }};
    }
    case FaultMode::slow:
        // The whole answer, as it would be, only three seconds late.
        if (!pause(slowMs))
            return {503, "text/plain; charset=utf-8", "", 0, {}};
        return {normal.status, normal.contentType, std::move(normal.body), 0, {}};
    case FaultMode::trickle: {
        // The whole length is announced and the head goes out at once; then one byte a second,
        // so a client always sees progress but waits a second for every byte.
        auto body = std::make_shared<std::string>(std::move(normal.body));
        return {normal.status, normal.contentType, "", body->size(), [this, body](BodyWriter& writer) {
                    for (std::size_t offset = 0; offset < body->size(); ++offset) {
                        // The first byte goes out without a pause and each later one waits a
                        // second first, so a 10-byte body takes about nine seconds; a failed write
                        // or a stop ends with false, and an empty body sends nothing and returns
                        // true.
                        if ((offset > 0 && !pause(trickleIntervalMs)) || !writer.write(body->data() + offset, 1))
                            return false;
                    }
                    return true;
                }};
    }
    case FaultMode::huge: {
        auto body = std::make_shared<std::string>(std::move(normal.body));
        // No filler follows when the real body is already longer than 80 MiB.
        const std::size_t length = std::max(hugeBodySize, body->size());
        return {normal.status, normal.contentType, "", length, [this, body, length](BodyWriter& writer) {
                    if (!writer.write(body->data(), body->size()))
                        return false;
                    // Built once, on first use, into a block of whole comment lines just over 64
                    // KiB; the last chunk is cut short to hit the announced length exactly.
                    static const std::string filler = [] {
                        std::string line = "<!-- filler filler filler filler filler filler filler filler -->\r\n";
                        std::string block;
                        while (block.size() < 65536)
                            block += line;
                        return block;
                    }();
                    for (std::size_t sent = body->size(); sent < length;) {
                        const std::size_t n = std::min(length - sent, filler.size());
                        // stopping_ is checked before each block, so a stop ends the transfer
                        // within one block.
                        if (stopping_ || !writer.write(filler.data(), n))
                            return false;
                        sent += n;
                    }
                    return true;
                }};
    }
    }
    // Reached only by a mode value not handled above.
    return {500, "text/plain; charset=utf-8", "", 0, {}};
}
