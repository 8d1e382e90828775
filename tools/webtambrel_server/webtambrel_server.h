#pragma once
// A server of the remote search protocol over a catalog reached through ODBC: each request is
// answered with the catalog's own query builder, each hit carries a URL made from a base
// (http:// or ftp://) and the file's path below a root folder.
//
// One thread waits on every connection at once and reads the requests as they come; a
// connection costs a worker only once its whole request has arrived, and the reply goes back
// through the waiting thread too, so neither a silent client nor one that never reads holds
// a worker. Each worker has a catalog connection of its own. Every exchange has bounded sizes
// and a deadline; one address holds only a few connections at once; one log line per
// request.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "collection/search_criteria.h"
#include "platform/tcp_socket.h"
#include "tools/webtambrel_server/log_text.h"
#include "tools/webtambrel_server/published_paths.h"

struct DB_handle;
class PreparedRowReader;

struct WebServerConfig {
    std::string dataSource;
    NetAddress listen{0x7F000001, 59725};
    // Where the sound files can be fetched: "http://host/path" or "ftp://host/path".
    std::string urlBase;
    // The folder whose files the URLs name; hits outside it are left out.
    std::string root;
    // The longest a client may take to send its whole request, and to take the reply.
    int receiveTimeoutMs = 10000;
    // The most hits one reply holds, whatever the client asks for.
    int maxResults = 200;
    // Requests searched at once; each worker holds its own catalog connection.
    int workers = 4;
    // Connections one client address may hold open at once; more are turned away.
    int connectionsPerAddress = 64;
};

class WebTambrelServer {
public:
    WebTambrelServer() = default;
    ~WebTambrelServer();
    WebTambrelServer(const WebTambrelServer&) = delete;
    WebTambrelServer& operator=(const WebTambrelServer&) = delete;

    // Checks the configuration, connects to the catalog and starts listening. False with a
    // text saying why.
    bool Open(const WebServerConfig& config, std::ostream* log, std::string* errorText);
    // The port listened on (the free port chosen when the configuration asked for 0).
    int Port() const { return listener_.Port(); }
    // Answers connections until Stop is called; returns once every worker has ended.
    void Serve();
    // From any thread: Serve returns promptly, exchanges under way are cut short.
    void Stop() { stop_.Raise(); }

private:
    using Clock = std::chrono::steady_clock;
    struct Connection;
    // A whole request, handed to a worker.
    struct Job {
        std::uint64_t connection = 0;
        SearchCriteria criteria;
    };
    // A worker's answer: the reply to send, or none (the connection is closed); the log
    // line's text so far.
    struct Answer {
        std::uint64_t connection = 0;
        std::vector<unsigned char> reply;
        std::string logText;
    };

    void Work(DB_handle* db);
    Answer Search(DB_handle* db, PreparedRowReader* reader, const Job& job);
    // One line; the client's address first where there is one.
    void Log(const std::optional<NetAddress>& peer, const std::string& text);
    // The waiting thread's steps.
    void AcceptAll(std::vector<Connection>* connections, Clock::time_point* pausedUntil);
    // Reads or writes what the connection is ready for, and ends it at its deadline.
    void Step(Connection& connection, short revents, Clock::time_point now);
    // False when the connection is done with (closed and logged).
    bool ReadRequest(Connection& connection);
    bool WriteReply(Connection& connection);
    void TakeAnswers(std::vector<Connection>* connections);

    WebServerConfig config_;
    std::ostream* log_ = nullptr;
    std::mutex logMutex_;
    std::vector<DB_handle*> dbs_; // one per worker
    TcpListener listener_;
    NetStopSignal stop_;
    // Workers write a byte here when an answer is ready: it wakes the waiting thread.
    int wakeRead_ = -1, wakeWrite_ = -1;
    bool atFileLimit_ = false; // said in the log once, until no client waits to be taken
    // Saying that the server is out of descriptors must not itself fail for want of one (a
    // sanitized build checks a type through a pipe): two are held in reserve and given up
    // while the line is written.
    int reserve_[2] = {-1, -1};
    void TakeReserve();
    void ReleaseReserve();
    std::uint64_t nextConnection_ = 1;

    std::mutex jobsMutex_;
    std::condition_variable jobsChanged_;
    std::deque<Job> jobs_;
    bool closing_ = false;
    std::mutex answersMutex_;
    std::deque<Answer> answers_;
};
