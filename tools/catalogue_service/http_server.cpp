/*
 * Accepts loopback connections on one reading thread driven by epoll and buffers each until a
 * whole request has arrived, then parses it into a Job. A pool of worker threads takes Jobs from a
 * shared queue, calls the handler and writes the answer; only workers block, in sendAll. A
 * kept-alive connection goes back through returned_ and a write to the eventfd, and the reading
 * thread watches it again together with any pipelined bytes. While serving, connections_ belongs
 * to the reading thread; jobs_ and returned_ are shared under their own mutexes. bind must succeed
 * before serve, and stop may come from any thread.
 */
#include "http_server.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>
#include <string_view>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

// A steady clock, so deadlines do not jump when the wall clock is set; its epoch is arbitrary, and
// only differences between two readings matter.
long long nowMilliseconds()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch()).count();
}

// A status not listed here still gets a well-formed status line, with the generic phrase "Status".
const char* reasonPhrase(int status)
{
    switch (status) {
    case 200: return "OK";
    case 204: return "No Content";
    case 206: return "Partial Content";
    case 400: return "Bad Request";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 408: return "Request Timeout";
    case 411: return "Length Required";
    case 413: return "Content Too Large";
    case 416: return "Range Not Satisfiable";
    case 431: return "Request Header Fields Too Large";
    case 500: return "Internal Server Error";
    case 503: return "Service Unavailable";
    default: return "Status";
    }
}

// Lowers ASCII A to Z only; every other byte, UTF-8 included, is left as it is. Used to compare
// the Connection header without regard to case.
std::string lower(std::string text)
{
    for (auto& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// Strips spaces and tabs only; an all-blank string gives an empty one. Example: " bytes=0-9\t"
// gives "bytes=0-9".
std::string trimmed(const std::string& text)
{
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// Sends all of `data`, waiting at most `waitMs` each time the client's window is full.
bool sendAll(int fd, const char* data, std::size_t length, long waitMs, const std::atomic<bool>& stopping)
{
    // A partial send moves the pointer on, EINTR retries at once, and any error other than a full
    // send buffer gives up immediately.
    while (length > 0) {
        const ssize_t sent = ::send(fd, data, length, MSG_NOSIGNAL);
        if (sent > 0) {
            data += sent;
            length -= static_cast<std::size_t>(sent);
            continue;
        }
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
            return false;
        // The client reads slowly: wait for room in short steps, so a stop is noticed.
        long waited = 0;
        pollfd ready{fd, POLLOUT, 0};
        // Each timeout of poll adds 200 ms, so with a waitMs of 10000 a stalled reader is given up
        // on after about 50 empty steps. Once poll reports readiness, or fails, the loop ends and
        // send is tried again.
        while (::poll(&ready, 1, 200) == 0) {
            waited += 200;
            if (waited >= waitMs || stopping)
                return false;
        }
        // A socket that broke or hung up while the server waited shows it here, not through send.
        if (ready.revents & (POLLERR | POLLHUP | POLLNVAL))
            return false;
    }
    return true;
}

// Passes a streamed body's chunks to sendAll and counts what went out, so that answer can compare
// the count with the length it announced.
class SocketWriter : public BodyWriter {
public:
    SocketWriter(int fd, long waitMs, const std::atomic<bool>& stopping) : fd_(fd), waitMs_(waitMs), stopping_(stopping) {}
    bool write(const char* data, std::size_t length) override
    {
        // Checking stopping_ first ends a stream at shutdown even when the socket still has room.
        if (stopping_ || !sendAll(fd_, data, length, waitMs_, stopping_))
            return false;
        written += length;
        return true;
    }
    bool clientClosed() const override
    {
        // POLLRDHUP reports that the peer shut down its writing side; the zero timeout makes this
        // a check that never blocks.
        pollfd watched{fd_, POLLRDHUP, 0};
        return ::poll(&watched, 1, 0) > 0 && (watched.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0;
    }
    std::size_t written = 0;

private:
    int fd_;
    long waitMs_;
    const std::atomic<bool>& stopping_;
};

// One range "bytes=A-B", "bytes=A-" or "bytes=-N" of a body of `size` bytes; false for anything
// else (several ranges, other units), which is answered with the whole body.
bool singleRange(const std::string& header, std::size_t size, std::size_t& first, std::size_t& last, bool& satisfiable)
{
    // Blanks around the value and after "bytes=" are ignored; any comma means several ranges,
    // which fall back to the whole body.
    const std::string value = trimmed(header);
    if (value.rfind("bytes=", 0) != 0 || value.find(',') != std::string::npos)
        return false;
    const std::string spec = trimmed(value.substr(6));
    const auto dash = spec.find('-');
    if (dash == std::string::npos)
        return false;
    const std::string from = spec.substr(0, dash), to = spec.substr(dash + 1);
    // At most 18 digits, so stoull cannot overflow a 64-bit value.
    const auto digits = [](const std::string& s) {
        return !s.empty() && s.size() <= 18 && s.find_first_not_of("0123456789") == std::string::npos;
    };
    // A lone "-" or anything that is not digits gives false, and the whole body is sent.
    if ((!from.empty() && !digits(from)) || (!to.empty() && !digits(to)) || (from.empty() && to.empty()))
        return false;
    satisfiable = true;
    // Suffix form, the last count bytes. Example with size 1000: "bytes=-200" gives 800 to 999,
    // "bytes=-5000" is clamped to 0 to 999, and "bytes=-0" is unsatisfiable.
    if (from.empty()) {
        const std::size_t count = std::stoull(to);
        satisfiable = count > 0 && size > 0;
        first = size - std::min(count, size);
        last = size == 0 ? 0 : size - 1;
        return true;
    }
    // Example with size 1000: "bytes=100-" gives 100 to 999, "bytes=100-5000" clamps last to 999,
    // "bytes=1000-" is unsatisfiable because first is not below size, and "bytes=50-10" is
    // unsatisfiable because the end lies before the start.
    first = std::stoull(from);
    last = to.empty() ? size - 1 : std::min<std::size_t>(std::stoull(to), size - 1);
    satisfiable = first < size && (to.empty() || std::stoull(to) >= first);
    return true;
}

} // namespace

// A connection the reading thread watches: what has arrived of the next request, and when the
// connection must have delivered it.
struct HttpServer::Connection {
    int fd = -1;
    // Bytes of the request being read so far, plus whatever the client sent after it.
    std::string buffer;
    long long opened = 0;   // when it began waiting for this request
    long long deadline = 0; // idle deadline until the first byte, then the request's
    // Set by the first byte of a request, or by pipelined bytes handed back. It chooses between
    // the idle and the request deadline, and decides whether an expiry is answered with 408 or
    // simply closed.
    bool begun = false;
};

HttpServer::HttpServer(ServerLimits limits, Handler handler) : limits_(limits), handler_(std::move(handler))
{
    // Each connection is a descriptor: allow as many as the hard limit lets.
    rlimit files{};
    // Raises the soft descriptor limit to the hard one; a failing setrlimit is ignored, and the
    // second getrlimit reads whichever limit is in force.
    if (::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
        files.rlim_cur = files.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &files);
    }
    // Keeps 128 descriptors back for everything else. Example: a soft limit of 1024 caps
    // connections at 896.
    if (::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur > 128)
        limits_.maxConnections = std::min<std::size_t>(limits_.maxConnections, files.rlim_cur - 128);
}

HttpServer::~HttpServer()
{
    // stop wakes the workers waiting for jobs, so the joins end. When serve has already run, it
    // has joined and cleared workers_, and this loop finds none.
    stop();
    for (auto& worker : workers_)
        if (worker.joinable())
            worker.join();
    for (std::size_t fd = 0; fd < connections_.size(); ++fd)
        if (connections_[fd])
            ::close(static_cast<int>(fd));
    for (int fd : {listener_, epoll_, wake_})
        if (fd >= 0)
            ::close(fd);
}

bool HttpServer::bind(int port)
{
    // Non-blocking, so acceptConnections can drain the queue until accept fails.
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (listener_ < 0)
        return false;
    const int yes = 1;
    ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(listener_, 1024) != 0)
        return false;
    epoll_ = ::epoll_create1(EPOLL_CLOEXEC);
    wake_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (epoll_ < 0 || wake_ < 0)
        return false;
    // Both are level-triggered readers; data.fd is what serve uses to tell them from client
    // connections.
    for (int fd : {listener_, wake_}) {
        epoll_event event{};
        event.events = EPOLLIN;
        event.data.fd = fd;
        ::epoll_ctl(epoll_, EPOLL_CTL_ADD, fd, &event);
    }
    return true;
}

void HttpServer::stop()
{
    // The flag is set before the notification, so a woken worker sees it.
    stopping_ = true;
    {
        // Taken so that a worker between its check and its wait cannot miss the notification.
        std::lock_guard lock(jobsMutex_);
    }
    jobsReady_.notify_all();
    // The eventfd write wakes epoll_wait at once, instead of after its 100 ms timeout.
    if (wake_ >= 0) {
        const std::uint64_t one = 1;
        [[maybe_unused]] const auto written = ::write(wake_, &one, sizeof one);
    }
}

void HttpServer::serve()
{
    for (int i = 0; i < limits_.workers; ++i)
        workers_.emplace_back([this] { work(); });
    epoll_event events[256];
    long long lastSweep = nowMilliseconds();
    while (!stopping_) {
        // The 100 ms timeout bounds how long a stop or an expiry sweep can wait when nothing
        // arrives.
        const int count = ::epoll_wait(epoll_, events, 256, 100);
        // Once stopping_ is set, the rest of the batch is dropped.
        for (int i = 0; i < count && !stopping_; ++i) {
            const int fd = events[i].data.fd;
            if (fd == listener_)
                acceptConnections();
            else if (fd == wake_) {
                std::uint64_t value = 0;
                // Draining the counter matters: level-triggered epoll would otherwise keep
                // reporting the eventfd.
                [[maybe_unused]] const auto read = ::read(wake_, &value, sizeof value);
            } else if (static_cast<std::size_t>(fd) < connections_.size() && connections_[fd])
                readFrom(*connections_[fd]);
        }
        // Connections that a worker has answered wait here for their next request.
        std::vector<std::pair<int, std::string>> back;
        {
            std::lock_guard lock(returnedMutex_);
            // Swapping under the lock keeps the critical section short; watch then runs without
            // the lock.
            back.swap(returned_);
        }
        for (auto& [fd, rest] : back)
            watch(fd, std::move(rest));
        // Sweeps at most every 100 ms, so deadlines hold to within about that much.
        if (nowMilliseconds() - lastSweep >= 100) {
            closeExpired();
            lastSweep = nowMilliseconds();
        }
    }
    // Wakes every worker still blocked on the condition; each sees stopping_ and returns.
    jobsReady_.notify_all();
    for (auto& worker : workers_)
        worker.join();
    workers_.clear();
    // The workers are joined first, so no thread still uses these. Jobs never taken, and
    // kept-alive connections not yet watched again, are closed unanswered.
    for (Job& job : jobs_)
        ::close(job.fd);
    jobs_.clear();
    for (auto& [fd, rest] : returned_)
        ::close(fd);
    returned_.clear();
}

void HttpServer::acceptConnections()
{
    for (;;) {
        // The listener is level-triggered, and one report may cover several waiting clients, so
        // accepting goes on until accept fails, EAGAIN included.
        const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0)
            return;
        watch(fd, {});
    }
}

void HttpServer::watch(int fd, std::string buffered)
{
    std::size_t open = 0;
    for (const auto& c : connections_)
        open += c ? 1 : 0;
    // At the limit one connection is closed before this one is added, so the count never rises
    // above maxConnections.
    if (open >= limits_.maxConnections)
        makeRoom();
    // connections_ is indexed by descriptor number and grows to fit the largest one.
    if (static_cast<std::size_t>(fd) >= connections_.size())
        connections_.resize(static_cast<std::size_t>(fd) + 1);
    auto connection = std::make_unique<Connection>();
    connection->fd = fd;
    connection->opened = nowMilliseconds();
    // A connection handed back by a worker gets a fresh idle deadline, counted from now.
    connection->deadline = connection->opened + limits_.idleMilliseconds;
    connection->buffer = std::move(buffered);
    // The reference is taken before the unique_ptr moves into the vector; the Connection itself
    // does not move.
    Connection& c = *connection;
    connections_[fd] = std::move(connection);
    epoll_event event{};
    event.events = EPOLLIN | EPOLLRDHUP;
    event.data.fd = fd;
    ::epoll_ctl(epoll_, EPOLL_CTL_ADD, fd, &event);
    // A pipelined request may already be here whole.
    if (!c.buffer.empty()) {
        c.begun = true;
        c.deadline = c.opened + limits_.requestMilliseconds;
        // A whole pipelined request goes straight to a worker without waiting for a read event; a
        // partial one waits for more bytes under the request deadline.
        takeRequest(c);
    }
}

// At the limit of open connections, the one that has waited longest for its request makes way.
void HttpServer::makeRoom()
{
    // opened is set in watch, so a kept-alive connection counts from its return rather than from
    // its first accept. With the strict comparison, ties go to the lowest descriptor.
    int oldest = -1;
    for (std::size_t fd = 0; fd < connections_.size(); ++fd)
        if (connections_[fd] && (oldest < 0 || connections_[fd]->opened < connections_[oldest]->opened))
            oldest = static_cast<int>(fd);
    if (oldest >= 0)
        closeConnection(oldest);
}

void HttpServer::closeConnection(int fd)
{
    ::epoll_ctl(epoll_, EPOLL_CTL_DEL, fd, nullptr);
    // Clearing the slot makes later events and sweeps skip this descriptor.
    if (static_cast<std::size_t>(fd) < connections_.size())
        connections_[fd].reset();
    ::close(fd);
}

// Sweeps only connections still being read. Those handed to workers have left connections_, and
// only writeMilliseconds limits them.
void HttpServer::closeExpired()
{
    const long long now = nowMilliseconds();
    for (std::size_t fd = 0; fd < connections_.size(); ++fd) {
        Connection* c = connections_[fd].get();
        if (c == nullptr || now < c->deadline)
            continue;
        // A request that began but did not arrive in time is told so; an idle connection just ends.
        if (c->begun)
            refuse(static_cast<int>(fd), 408, "the request did not arrive in time");
        else
            closeConnection(static_cast<int>(fd));
    }
}

void HttpServer::readFrom(Connection& connection)
{
    const int fd = connection.fd;
    char chunk[4096];
    for (;;) {
        // Reads in 4 KB chunks until the socket is empty. EINTR also ends the loop, and
        // level-triggered epoll reports the socket again later.
        const ssize_t got = ::recv(fd, chunk, sizeof chunk, 0);
        if (got == 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
            // A client that sent its whole request and then closed its side still gets the answer.
            // (A refused request has closed its connection already.)
            if (got < 0 || (!takeRequest(connection) && connections_[fd]))
                closeConnection(fd);
            return;
        }
        if (got < 0)
            break;
        // With the defaults, a connection may idle for 5 s; once the first byte arrives, the whole
        // request has 10 s from that moment.
        if (!connection.begun) {
            connection.begun = true;
            connection.deadline = nowMilliseconds() + limits_.requestMilliseconds;
        }
        connection.buffer.append(chunk, static_cast<std::size_t>(got));
        // Never more than one head and one body is kept; what lies beyond waits in the socket.
        if (connection.buffer.size() >= limits_.headBytes + limits_.bodyBytes)
            break;
    }
    takeRequest(connection);
}

// True only when a request went to a worker. False both when more bytes are needed and when a
// refusal has already closed the connection, which readFrom tells apart by the emptied slot.
bool HttpServer::takeRequest(Connection& connection)
{
    const int fd = connection.fd;
    std::string& buffer = connection.buffer;
    const auto headEnd = buffer.find("\r\n\r\n");
    if (headEnd == std::string::npos) {
        // With no blank line yet, more than headBytes is refused; anything less waits for more.
        if (buffer.size() > limits_.headBytes) {
            refuse(fd, 431, "the request's head is longer than " + std::to_string(limits_.headBytes) + " bytes");
            return false;
        }
        return false;
    }
    // The head, counting its closing CRLF CRLF, must fit. Example: with headBytes 8192, a blank
    // line at offset 8190 makes 8194, which is refused.
    if (headEnd + 4 > limits_.headBytes) {
        refuse(fd, 431, "the request's head is longer than " + std::to_string(limits_.headBytes) + " bytes");
        return false;
    }
    Job job{fd, {}, {}};
    httplib::Request& request = job.request;
    // The target is whatever lies between the first and the last space. Example: "GET /a?b=1
    // HTTP/1.1" gives method GET, target /a?b=1 and version HTTP/1.1.
    const auto lineEnd = buffer.find("\r\n");
    const std::string line = buffer.substr(0, lineEnd);
    const auto space1 = line.find(' '), space2 = line.rfind(' ');
    if (space1 == std::string::npos || space2 == space1 || line.compare(space2 + 1, 5, "HTTP/") != 0) {
        refuse(fd, 400, "not an HTTP request line");
        return false;
    }
    request.method = line.substr(0, space1);
    request.target = line.substr(space1 + 1, space2 - space1 - 1);
    request.version = line.substr(space2 + 1);
    std::size_t at = lineEnd + 2;
    // Each line is split at its first colon and the value trimmed; a repeated name adds another
    // entry.
    while (at < headEnd) {
        const auto end = buffer.find("\r\n", at);
        const std::string header = buffer.substr(at, end - at);
        at = end + 2;
        const auto colon = header.find(':');
        if (colon == std::string::npos || colon == 0) {
            refuse(fd, 400, "a header line without a name");
            return false;
        }
        request.headers.emplace(header.substr(0, colon), trimmed(header.substr(colon + 1)));
    }
    // The body must announce its length, and a small one.
    if (request.has_header("Transfer-Encoding")) {
        refuse(fd, 411, "a request body must come with its length");
        return false;
    }
    std::size_t bodyLength = 0;
    if (request.has_header("Content-Length")) {
        const std::string value = request.get_header_value("Content-Length");
        // Plain digits only, at most 18, so stoull cannot overflow, and signs or inner blanks are
        // refused.
        if (value.empty() || value.size() > 18 || value.find_first_not_of("0123456789") != std::string::npos) {
            refuse(fd, 400, "a bad Content-Length");
            return false;
        }
        bodyLength = std::stoull(value);
        if (bodyLength > limits_.bodyBytes) {
            refuse(fd, 413, "a request body may be at most " + std::to_string(limits_.bodyBytes) + " bytes");
            return false;
        }
    }
    // The body is still arriving; since bodyLength is at most bodyBytes, the wait holds no more
    // than one head and one body.
    if (buffer.size() < headEnd + 4 + bodyLength)
        return false;
    request.body = buffer.substr(headEnd + 4, bodyLength);
    // Whatever follows this request, a pipelined next one or part of it, travels with the job and
    // is watched again later.
    job.rest = buffer.substr(headEnd + 4 + bodyLength);
    const auto question = request.target.find('?');
    // The path is percent-decoded with plus signs kept as they are; the query string fills params.
    request.path = httplib::detail::decode_url(request.target.substr(0, question), false);
    if (question != std::string::npos)
        httplib::detail::parse_query_text(request.target.substr(question + 1), request.params);
    ::epoll_ctl(epoll_, EPOLL_CTL_DEL, fd, nullptr);
    connections_[fd].reset();
    {
        std::lock_guard lock(jobsMutex_);
        jobs_.push_back(std::move(job));
    }
    jobsReady_.notify_one();
    return true;
}

void HttpServer::refuse(int fd, int status, const std::string& why)
{
    // Example: "431 Request Header Fields Too Large: the request's head is longer than 8192 bytes"
    // followed by a newline.
    const std::string body = std::to_string(status) + " " + reasonPhrase(status) + ": " + why + "\n";
    const std::string answer = "HTTP/1.1 " + std::to_string(status) + " " + reasonPhrase(status) +
                               "\r\nServer: zorvane-catalogue\r\nContent-Type: text/plain; charset=utf-8\r\n"
                               "Content-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
    // Best effort and without waiting: a client that does not read its refusal loses it.
    [[maybe_unused]] const auto sent = ::send(fd, answer.data(), answer.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    // Closing with unread bytes in the socket would reset the connection and could destroy the
    // refusal before the client reads it; half-close first, so the client sees the answer.
    ::shutdown(fd, SHUT_WR);
    // A refusal always ends the connection, and any pipelined requests with it.
    closeConnection(fd);
}

void HttpServer::work()
{
    for (;;) {
        Job job;
        {
            std::unique_lock lock(jobsMutex_);
            // When stopping_ is set, the worker returns even if jobs remain; serve closes those.
            jobsReady_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
            if (stopping_)
                return;
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        // A kept connection returns with its leftover bytes, and the eventfd write wakes the
        // reading thread so it is watched again without waiting for the epoll timeout. Otherwise
        // the worker closes it.
        if (answer(job)) {
            {
                std::lock_guard lock(returnedMutex_);
                returned_.emplace_back(job.fd, std::move(job.rest));
            }
            const std::uint64_t one = 1;
            [[maybe_unused]] const auto written = ::write(wake_, &one, sizeof one);
        } else {
            ::close(job.fd);
        }
    }
}

bool HttpServer::answer(Job& job)
{
    const httplib::Request& request = job.request;
    // A HEAD answer announces the full body's length but sends no body.
    const bool head = request.method == "HEAD";
    Reply reply;
    try {
        // An exception derived from std::exception becomes a plain 500.
        reply = handler_(request);
    } catch (const std::exception&) {
        reply = Reply{500, "text/plain; charset=utf-8", "500 Internal Server Error\n", 0, {}};
    }
    // Only HTTP/1.1 without "Connection: close" keeps the connection; every HTTP/1.0 request
    // closes it.
    const bool keepAlive = request.version == "HTTP/1.1" && lower(request.get_header_value("Connection")) != "close";
    std::string extra;
    std::string_view body = reply.body;
    // A streamed answer announces reply.length, a plain one its body's size.
    std::size_t length = reply.stream ? reply.length : reply.body.size();
    // A whole answer can be asked for in part (the video, the parse folder's files).
    if (!reply.stream && reply.status == 200 && request.has_header("Range")) {
        std::size_t first = 0, last = 0;
        bool satisfiable = false;
        if (singleRange(request.get_header_value("Range"), reply.body.size(), first, last, satisfiable)) {
            if (!satisfiable) {
                reply.status = 416;
                extra += "Content-Range: bytes */" + std::to_string(reply.body.size()) + "\r\n";
                // A 416 keeps its Content-Type and sends an empty body with Content-Length 0.
                body = {};
            } else {
                reply.status = 206;
                extra += "Content-Range: bytes " + std::to_string(first) + "-" + std::to_string(last) + "/" +
                         std::to_string(reply.body.size()) + "\r\n";
                // Example: a 1000-byte body and "bytes=100-199" give a 206 with "Content-Range:
                // bytes 100-199/1000" and 100 bytes.
                body = body.substr(first, last - first + 1);
            }
            length = body.size();
        }
    }
    // Only an answer still at 200 advertises ranges, so a 206 or a 416 does not.
    if (!reply.stream && reply.status == 200)
        extra += "Accept-Ranges: bytes\r\n";
    std::string headText = "HTTP/1.1 " + std::to_string(reply.status) + " " + reasonPhrase(reply.status) +
                           "\r\nServer: zorvane-catalogue\r\n";
    // A 204 carries neither Content-Type nor Content-Length.
    if (reply.status != 204) {
        headText += "Content-Type: " + reply.contentType + "\r\n";
        headText += "Content-Length: " + std::to_string(length) + "\r\n";
    }
    headText += extra;
    headText += keepAlive ? "Connection: keep-alive\r\n\r\n" : "Connection: close\r\n\r\n";
    if (!sendAll(job.fd, headText.data(), headText.size(), limits_.writeMilliseconds, stopping_))
        return false;
    // HEAD and 204 end after the head, and the connection may stay open.
    if (head || reply.status == 204)
        return keepAlive;
    if (!reply.stream)
        return sendAll(job.fd, body.data(), body.size(), limits_.writeMilliseconds, stopping_) && keepAlive;
    SocketWriter writer(job.fd, limits_.writeMilliseconds, stopping_);
    const bool ended = reply.stream(writer);
    // A stream that stopped short leaves its body cut off: the connection must end.
    return ended && writer.written == reply.length && keepAlive;
}
