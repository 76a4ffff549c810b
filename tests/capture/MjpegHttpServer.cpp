/*
 * Sends JPEG frames in a loop to clients on the loopback interface. The constructor binds a
 * listening socket and starts a thread in serve(), which accepts connections and gives each one a
 * thread running stream(). The frames aren't changed once that thread runs, so the client threads
 * read them without a lock. Shutdown hangs on one atomic flag: the destructor sets it, the loops
 * see it, serve() joins its clients, and the destructor joins serve() before closing the listener.
 */
#include "MjpegHttpServer.h"

#include <algorithm>
#include <arpa/inet.h>
#include <chrono>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace capturetest {
namespace {

constexpr const char* Boundary = "spoorwachtframe";

// send() may take only part of the bytes, so it is repeated from where it stopped. MSG_NOSIGNAL
// turns a vanished client into an error return, where SIGPIPE would end the whole test program.
bool sendAll(int socket, const QByteArray& bytes) {
    qsizetype sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n =
            ::send(socket, bytes.constData() + sent, size_t(bytes.size() - sent), MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        sent += n;
    }
    return true;
}

} // namespace

MjpegHttpServer::MjpegHttpServer(QByteArray frame)
    : MjpegHttpServer(std::vector<QByteArray>{std::move(frame)}, 10) {}

// A rate below 1 is raised to 1, since stream() divides by it.
MjpegHttpServer::MjpegHttpServer(std::vector<QByteArray> frames, int framesPerSecond)
    : frames_(std::move(frames)), framesPerSecond_(std::max(framesPerSecond, 1)) {
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system pick a free one; getsockname() below reads back which.
    address.sin_port = 0;
    socklen_t length = sizeof address;
    if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        ::listen(listener_, 4) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        if (listener_ >= 0)
            ::close(listener_);
        // url() takes -1 to mean the server never started.
        listener_ = -1;
        return;
    }
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { serve(); });
}

MjpegHttpServer::~MjpegHttpServer() {
    stopping_ = true;
    if (thread_.joinable())
        thread_.join();
    if (listener_ >= 0)
        ::close(listener_);
}

QString MjpegHttpServer::url() const {
    if (listener_ < 0)
        return {};
    return QStringLiteral("http://127.0.0.1:%1/video.mjpg").arg(port_);
}

void MjpegHttpServer::serve() {
    while (!stopping_) {
        pollfd waiting{listener_, POLLIN, 0};
        // Waits at most 50 ms, so stopping_ is noticed even when nobody connects.
        if (::poll(&waiting, 1, 50) <= 0)
            continue;
        const int client = ::accept(listener_, nullptr, nullptr);
        if (client < 0)
            continue;
        ++clients_;
        // Each client on its own thread: a camera serves a new connection while an old one
        // is still open.
        streams_.emplace_back([this, client] {
            stream(client);
            ::close(client);
        });
    }
    // Only this thread touches streams_, so it needs no lock.
    for (std::thread& t : streams_)
        t.join();
}

void MjpegHttpServer::stream(int client) {
    // A client that stopped reading is let go of, so the server can always stop.
    const timeval patience{2, 0};
    ::setsockopt(client, SOL_SOCKET, SO_SNDTIMEO, &patience, sizeof patience);
    // The request itself doesn't matter; read until its blank line.
    QByteArray request;
    char buffer[1024];
    while (!request.contains("\r\n\r\n") && !stopping_) {
        pollfd readable{client, POLLIN, 0};
        if (::poll(&readable, 1, 50) <= 0)
            continue;
        const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
        if (n <= 0)
            return;
        request.append(buffer, n);
    }
    if (!sendAll(client, QByteArray("HTTP/1.0 200 OK\r\nContent-Type: multipart/x-mixed-replace; "
                                    "boundary=") +
                             Boundary + "\r\nCache-Control: no-cache\r\n\r\n"))
        return;
    std::vector<QByteArray> parts;
    for (const QByteArray& frame : frames_)
        parts.push_back(QByteArray("--") + Boundary +
                        "\r\nContent-Type: image/jpeg\r\nContent-Length: " +
                        QByteArray::number(frame.size()) + "\r\n\r\n" + frame + "\r\n");
    // Paced by the steady clock, so a slow send doesn't slow the frame rate down.
    const auto interval = std::chrono::microseconds(1000000 / framesPerSecond_);
    auto due = std::chrono::steady_clock::now();
    for (size_t i = 0; !stopping_; i = (i + 1) % parts.size()) {
        if (!sendAll(client, parts[i]))
            return;
        // At 10 frames a second this adds 100 ms. After a stall the due time lies in the past, so
        // frames go out without a pause until caught up.
        due += interval;
        std::this_thread::sleep_until(due);
    }
}

} // namespace capturetest
