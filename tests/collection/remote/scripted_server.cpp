/*
 * Serves connections one at a time on a background thread, all answered the same way by the reply
 * and After given to the constructor. A single NetStopSignal is passed to the accept and to every
 * receive and send, so raising it in the destructor wakes the thread wherever it waits and ends
 * the loop. The request read is stored under a mutex and then flagged through an atomic, so
 * Request hands back either nothing or a whole stored request.
 */
#include "scripted_server.h"

#include "collection/remote/web_frame.h"
#include "platform/socket_errors.h"

// Port 0 lets the kernel choose a free port, and listening before the thread starts makes Address
// valid as soon as the constructor returns.
ScriptedServer::ScriptedServer(std::vector<unsigned char> reply, After after) {
    listener_.Listen({0x7F000001, 0});
    thread_ = std::thread(&ScriptedServer::Serve, this, std::move(reply), after);
}

ScriptedServer::~ScriptedServer() {
    // Raising the signal first wakes any accept or receive in progress, so the join that follows
    // can return.
    stop_.Raise();
    thread_.join();
}

std::vector<unsigned char> ScriptedServer::Request() const {
    // The flag is set only after request_ has been stored, so a set flag means the copy below
    // holds a full request.
    if (!requestDone_.load())
        return {};
    std::lock_guard lock(requestMutex_);
    return request_;
}

void ScriptedServer::Serve(std::vector<unsigned char> reply, After after) {
    for (;;) {
        TcpSocket socket;
        // Any nonzero result, the stop signal among them, ends the thread.
        if (listener_.Accept(&socket, nullptr, -1, &stop_) != 0)
            return;
        accepted_ = true;
        Answer(socket, reply, after);
        socket.ShutdownAndClose();
    }
}

void ScriptedServer::Answer(TcpSocket& socket, const std::vector<unsigned char>& reply,
                            After after) {
    if (after == After::Reset) {
        // One byte read, the rest of the request left unread: the close is then a reset.
        unsigned char first;
        std::size_t n = 0;
        socket.Receive(&first, 1, &n, 10000, &stop_);
        socket.Close();
        return;
    }
    unsigned char head[4];
    // A header that has not fully arrived within 10 s leaves nothing recorded and Request keeps
    // its last value.
    if (socket.ReceiveAll(head, 4, 10000, &stop_, -1) != 0)
        return;
    const std::uint32_t length = ReadBigEndian32(head);
    std::vector<unsigned char> request(head, head + 4);
    // The length counts the four header bytes themselves: a length of 10 reads 6 more bytes. A
    // length outside the accepted range records the bare header.
    if (length >= 4 && length <= kWebFrameMaxLength) {
        request.resize(length);
        if (socket.ReceiveAll(request.data() + 4, length - 4, 10000, &stop_, -1) != 0)
            return;
    }
    {
        std::lock_guard lock(requestMutex_);
        request_ = std::move(request);
    }
    // Set after the lock is released, so a reader that sees it also finds request_ stored.
    requestDone_ = true;
    if (!reply.empty())
        socket.SendAll(reply.data(), reply.size(), 10000, &stop_);
    if (after == After::StaySilent) {
        // Holds the connection open until the client lets go or the test ends.
        unsigned char byte;
        std::size_t n = 0;
        for (;;) {
            const int error = socket.Receive(&byte, 1, &n, 100, &stop_);
            // Ends on the stop signal, on the client closing (no error, no bytes) or on any error
            // other than the 100 ms timeout.
            if (error == kSocketInterrupted || (error == 0 && n == 0) ||
                (error != 0 && error != kSocketTimedOut))
                break;
        }
    }
}

// The port was free when bound and nothing listens on it once the probe is closed.
int ClosedPort() {
    TcpListener probe;
    probe.Listen({0x7F000001, 0});
    const int port = probe.Port();
    probe.Close();
    return port;
}
