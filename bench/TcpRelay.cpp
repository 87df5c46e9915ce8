/*
 * Passes bytes between loopback clients and a server port while counting them, optionally holding
 * each piece back by a fixed delay. The constructor listens on a kernel-chosen port and starts
 * acceptLoop. For each client, acceptLoop opens a new server socket, keeps the pair as a
 * Connection and starts one forward thread per direction. Each forward thread reads into a Queue
 * that a writer thread of its own drains. The counters are atomics shared by all threads. The
 * destructor wakes acceptLoop through a pipe, then shuts the sockets so every thread ends and can
 * be joined.
 */
#include "TcpRelay.h"

#include <arpa/inet.h>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <stdexcept>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

// Port 0 lets the kernel choose, as the constructor uses it.
sockaddr_in loopback(int port)
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(std::uint16_t(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
}

// The engine's protocol sends small packets; Nagle would add waits the real network has not.
void noDelay(int fd)
{
    const int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

// send may take only part of the buffer, so it loops; MSG_NOSIGNAL makes a write to a closed peer
// fail rather than raise SIGPIPE.
bool sendAll(int fd, const char* data, size_t n)
{
    while (n > 0) {
        const ssize_t w = send(fd, data, n, MSG_NOSIGNAL);
        if (w <= 0)
            return false;
        data += w;
        n -= size_t(w);
    }
    return true;
}

// What one direction has read and not yet passed on; an empty piece ends it.
struct Queue
{
    std::mutex m;
    std::condition_variable cv;
    std::deque<std::pair<Clock::time_point, std::string>> pieces;
};

} // namespace

// Both forward threads and m_connections hold it, so the sockets close only when the last of them
// lets go; any and lastFromClient are shared by both directions under m.
struct TcpRelay::Connection
{
    int client = -1;
    int server = -1;
    std::mutex m;
    bool lastFromClient = false;
    bool any = false;
    Queue up, down;
    ~Connection()
    {
        close(client);
        close(server);
    }
};

TcpRelay::TcpRelay(int serverPort, int delayMs) : m_serverPort(serverPort), m_delayMs(delayMs)
{
    m_listen = socket(AF_INET, SOCK_STREAM, 0);
    const int one = 1;
    setsockopt(m_listen, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a = loopback(0);
    if (bind(m_listen, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(m_listen, 16) != 0)
        throw std::runtime_error("relay: cannot listen on 127.0.0.1");
    socklen_t len = sizeof a;
    getsockname(m_listen, reinterpret_cast<sockaddr*>(&a), &len);
    m_port = ntohs(a.sin_port);
    if (pipe(m_wake) != 0)
        throw std::runtime_error("relay: no pipe");
    m_acceptor = std::thread([this] { acceptLoop(); });
}

TcpRelay::~TcpRelay()
{
    m_stop = true;
    const char c = 0;
    (void)!write(m_wake[1], &c, 1);
    m_acceptor.join();
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (const auto& c : m_connections) {
            // Each blocked recv then returns 0, which ends its direction and lets every thread be
            // joined below.
            shutdown(c->client, SHUT_RDWR);
            shutdown(c->server, SHUT_RDWR);
        }
    }
    for (std::thread& t : m_threads)
        t.join();
    close(m_listen);
    close(m_wake[0]);
    close(m_wake[1]);
}

TcpRelay::Counts TcpRelay::counts() const
{
    return {m_toServer.load(), m_toClient.load(), m_roundTrips.load()};
}

void TcpRelay::acceptLoop()
{
    while (!m_stop) {
        pollfd fds[2] = {{m_listen, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
        if (poll(fds, 2, -1) <= 0 || (fds[1].revents & POLLIN))
            continue;
        auto c = std::make_shared<Connection>();
        c->client = accept(m_listen, nullptr, nullptr);
        if (c->client < 0)
            continue;
        c->server = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a = loopback(m_serverPort);
        if (connect(c->server, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0)
            continue;
        noDelay(c->client);
        noDelay(c->server);
        std::lock_guard<std::mutex> lock(m_mutex);
        m_connections.push_back(c);
        m_threads.emplace_back([this, c] { forward(c, true); });
        m_threads.emplace_back([this, c] { forward(c, false); });
    }
}

// Reads one direction on this thread and passes it on from a second one, each piece when its
// delay is over, so that a piece waiting does not hold up the reading of the next.
void TcpRelay::forward(const std::shared_ptr<Connection>& c, bool toServer)
{
    const int from = toServer ? c->client : c->server;
    const int to = toServer ? c->server : c->client;
    Queue& q = toServer ? c->up : c->down;
    // q stays valid because the writer is joined before forward returns.
    std::thread writer([&q, to, this] {
        for (;;) {
            std::unique_lock<std::mutex> lock(q.m);
            q.cv.wait(lock, [&] { return !q.pieces.empty(); });
            auto [at, data] = std::move(q.pieces.front());
            q.pieces.pop_front();
            lock.unlock();
            if (data.empty())
                break;
            // Sleeps until arrival plus delay, so time spent queued counts toward it: with 50 ms,
            // a piece read at 0 ms that the writer reaches at 30 ms is sent at 50 ms.
            std::this_thread::sleep_until(at + std::chrono::milliseconds(m_delayMs));
            if (!sendAll(to, data.data(), data.size()))
                break;
        }
        shutdown(to, SHUT_WR);
    });
    char buf[65536];
    for (;;) {
        const ssize_t n = recv(from, buf, sizeof buf, 0);
        const auto at = Clock::now();
        if (n > 0) {
            std::lock_guard<std::mutex> lock(c->m);
            // A client piece counts when it opens the connection or follows server data: client,
            // client, server, client counts 2.
            if (toServer && (!c->any || !c->lastFromClient))
                ++m_roundTrips;
            c->any = true;
            c->lastFromClient = toServer;
            (toServer ? m_toServer : m_toClient) += std::uint64_t(n);
        }
        {
            std::lock_guard<std::mutex> lock(q.m);
            // An empty string marks the end that the writer stops on.
            q.pieces.emplace_back(at, n > 0 ? std::string(buf, size_t(n)) : std::string());
        }
        q.cv.notify_one();
        if (n <= 0)
            break;
    }
    writer.join();
}
