#pragma once
// A TCP server on a free loopback port that takes one connection after another and treats
// each alike: it reads one request frame and then answers with given bytes, stays silent, or
// closes; or it closes on the request unread.

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/tcp_socket.h"

class ScriptedServer {
public:
    // Close: after the reply. StaySilent: holds the connection open after the reply. Reset:
    // reads the request's first byte only and closes, which the kernel answers with a reset
    // (no reply is sent).
    enum class After { Close, StaySilent, Reset };

    // Starts listening at once; the thread serves the connections until the server goes.
    ScriptedServer(std::vector<unsigned char> reply, After after);
    ~ScriptedServer();

    NetAddress Address() const { return {0x7F000001, listener_.Port()}; }
    // The last request as it arrived (empty until the server has read one).
    std::vector<unsigned char> Request() const;
    bool Accepted() const { return accepted_.load(); }

private:
    void Serve(std::vector<unsigned char> reply, After after);
    void Answer(TcpSocket& socket, const std::vector<unsigned char>& reply, After after);

    TcpListener listener_;
    NetStopSignal stop_;
    std::atomic<bool> accepted_{false};
    mutable std::mutex requestMutex_;
    std::vector<unsigned char> request_;
    std::atomic<bool> requestDone_{false};
    std::thread thread_;
};

// A port on which nothing listens: bound once, then closed again.
int ClosedPort();
