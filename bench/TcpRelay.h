#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// A relay on 127.0.0.1 in front of a server port that counts what passes: bytes each way and
// round trips, a round trip being a client send that follows an answer of the server on the
// same connection (or opens it). Runs on threads of its own, so a client that blocks on the
// server in the bench's own thread is still served. With a delay, each piece of data is passed
// on that many milliseconds after it arrived, each way: a network's latency where the kernel
// offers no qdisc to add it.
class TcpRelay
{
  public:
    struct Counts
    {
        std::uint64_t toServer = 0;
        std::uint64_t toClient = 0;
        std::uint64_t roundTrips = 0;
        Counts operator-(const Counts& o) const
        {
            return {toServer - o.toServer, toClient - o.toClient, roundTrips - o.roundTrips};
        }
    };

    // Listens on a free port of 127.0.0.1; every connection goes on to 127.0.0.1:serverPort.
    explicit TcpRelay(int serverPort, int delayMs = 0);
    ~TcpRelay();
    TcpRelay(const TcpRelay&) = delete;
    TcpRelay& operator=(const TcpRelay&) = delete;

    int port() const { return m_port; }
    Counts counts() const;

  private:
    struct Connection;
    void acceptLoop();
    void forward(const std::shared_ptr<Connection>& c, bool toServer);

    int m_serverPort;
    int m_delayMs;
    int m_listen = -1;
    int m_port = 0;
    int m_wake[2] = {-1, -1};
    std::atomic<bool> m_stop{false};
    std::atomic<std::uint64_t> m_toServer{0}, m_toClient{0}, m_roundTrips{0};
    std::thread m_acceptor;
    std::mutex m_mutex;
    std::vector<std::shared_ptr<Connection>> m_connections;
    std::vector<std::thread> m_threads;
};
