#pragma once

// Servers on 127.0.0.1 for the tests of the real HTTP layer. Each listens on a free port, runs on
// its own thread and stops when it goes out of scope; nothing it does can outlive the test.

#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// A cpp-httplib server with routes set up by the test before start().
class WebServer {
public:
    httplib::Server server;

    void start()
    {
        port_ = server.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server.listen_after_bind(); });
        while (!server.is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~WebServer()
    {
        server.stop();
        if (thread_.joinable())
            thread_.join();
    }
    int port() const { return port_; }
    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

private:
    int port_ = 0;
    std::thread thread_;
};

// A bare TCP server: it records the exact bytes of each request and lets the test answer with any
// bytes it likes, including broken responses. Connections are served one after the other.
class RawServer {
public:
    // Called with the connected socket and the bytes of the request; the socket is closed after.
    using Answer = std::function<void(RawServer& server, int socket, const std::string& request)>;

    explicit RawServer(Answer answer) : answer_(std::move(answer))
    {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = 0;
        ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(listener_, 64);
        socklen_t length = sizeof address;
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] { run(); });
    }
    ~RawServer()
    {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        stopped_.notify_all();
        thread_.join();
        ::close(listener_);
    }

    int port() const { return port_; }
    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
    std::vector<std::string> requests() const
    {
        std::lock_guard lock(mutex_);
        return requests_;
    }

    static void sendAll(int socket, const std::string& bytes)
    {
        std::size_t sent = 0;
        while (sent < bytes.size()) {
            ssize_t written = ::send(socket, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (written <= 0)
                return;
            sent += static_cast<std::size_t>(written);
        }
    }
    // Waits until the server is being destroyed or `limit` has passed; for answers that stall.
    void waitForStop(std::chrono::seconds limit)
    {
        std::unique_lock lock(mutex_);
        stopped_.wait_for(lock, limit, [this] { return stopping_; });
    }
    // Waits until the peer closes the connection or `limit` has passed.
    static void waitForPeerClose(int socket, std::chrono::milliseconds limit)
    {
        pollfd entry{socket, POLLIN, 0};
        char byte;
        auto end = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < end) {
            if (::poll(&entry, 1, 50) > 0 && ::recv(socket, &byte, 1, 0) <= 0)
                return;
        }
    }
    // Closes with a reset instead of an orderly end.
    static void reset(int socket)
    {
        linger option{1, 0};
        ::setsockopt(socket, SOL_SOCKET, SO_LINGER, &option, sizeof option);
    }

private:
    bool stopping() const
    {
        std::lock_guard lock(mutex_);
        return stopping_;
    }

    void run()
    {
        while (!stopping()) {
            pollfd entry{listener_, POLLIN, 0};
            if (::poll(&entry, 1, 50) <= 0)
                continue;
            int socket = ::accept(listener_, nullptr, nullptr);
            if (socket < 0)
                continue;
            std::string request = readRequest(socket);
            {
                std::lock_guard lock(mutex_);
                requests_.push_back(request);
            }
            answer_(*this, socket, request);
            ::close(socket);
        }
    }

    // Reads up to the end of the header block and a body of Content-Length bytes, or what arrives
    // before the peer stops sending for a while (say a TLS greeting, which has no header block).
    static std::string readRequest(int socket)
    {
        std::string request;
        char buffer[4096];
        for (;;) {
            std::size_t headerEnd = request.find("\r\n\r\n");
            if (headerEnd != std::string::npos) {
                std::size_t length = 0;
                std::size_t field = request.find("Content-Length: ");
                if (field != std::string::npos && field < headerEnd)
                    length = std::stoul(request.substr(field + 16));
                if (request.size() >= headerEnd + 4 + length)
                    return request;
            }
            pollfd entry{socket, POLLIN, 0};
            if (::poll(&entry, 1, 2000) <= 0)
                return request;
            ssize_t received = ::recv(socket, buffer, sizeof buffer, 0);
            if (received <= 0)
                return request;
            request.append(buffer, static_cast<std::size_t>(received));
        }
    }

    Answer answer_;
    int listener_ = -1;
    int port_ = 0;
    std::thread thread_;
    mutable std::mutex mutex_;
    std::condition_variable stopped_;
    bool stopping_ = false;
    std::vector<std::string> requests_;
};
