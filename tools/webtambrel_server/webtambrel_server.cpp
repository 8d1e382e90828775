/*
 * Runs the search server: one thread waits on every socket with poll, and a pool of workers, one
 * per catalog connection, runs the searches. The waiting thread reads a length-prefixed request,
 * queues a Job under jobsMutex_ and marks the connection Searching. A worker takes the job, calls
 * FindPublishedRows, pushes an Answer under answersMutex_ and writes a byte into the wake pipe.
 * The waiting thread then drains the pipe, hands each answer to its connection by id and sends the
 * reply. Open must succeed before Serve; when the stop signal rises, Serve drops the connections,
 * stops the workers and discards pending jobs and answers.
 */
#include "tools/webtambrel_server/webtambrel_server.h"

#include "collection/db/connection.h"
#include "collection/remote/web_frame.h"
#include "collection/remote/web_search_reply.h"
#include "collection/remote/web_search_request.h"
#include "collection/web_result_row.h"
#include "platform/socket_errors.h"
#include "tools/webtambrel_server/prepared_rows.h"
#include "tools/webtambrel_server/published_rows.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <thread>
#include <unordered_map>

namespace {

// A request holds the criteria and at most 250 bytes of keywords; anything longer is not a
// request of ours.
constexpr std::size_t kMaxRequestLength = 1024;
// Connections waited on at once; past this the kernel's backlog holds the newest.
constexpr std::size_t kMostConnections = 4096;
constexpr int kListenBacklog = 128;
// Connections taken in one turn of the waiting thread, so that the others are not starved.
constexpr int kAcceptsPerTurn = 64;
// How long accepting pauses when the process has no descriptor left for a new connection
// (or the kernel no memory); a connection that closes ends the pause sooner.
constexpr std::chrono::milliseconds kAcceptPause{250};

// Keywords pass through LogSafeText before they reach the log; a similarity search only adds ",
// similar", as in: keywords "drum loop", similar.
std::string Summary(const SearchCriteria& c) {
    std::string text = "keywords \"" + LogSafeText(c.keywords) + "\"";
    if (c.targetSignature)
        text += ", similar";
    return text;
}

// Errors meaning no descriptor or memory can be had right now; AcceptAll pauses accepting on these
// instead of retrying at once.
bool IsOutOfDescriptors(int error) {
    return error == EMFILE || error == ENFILE || error == ENOBUFS || error == ENOMEM;
}

} // namespace

// Only the waiting thread touches a Connection; workers know it only by its id, so an answer whose
// connection is gone is dropped in TakeAnswers.
struct WebTambrelServer::Connection {
    enum class State { Reading, Searching, Writing };
    // Taken from nextConnection_, which grows with each accepted connection; TakeAnswers matches
    // answers to connections by this id.
    std::uint64_t id = 0;
    TcpSocket socket;
    NetAddress peer;
    State state = State::Reading;
    // Reading: the whole request counts from the connection, so a client trickling bytes
    // gains nothing. Writing: taking the reply has a deadline of its own, as long.
    Clock::time_point deadline;
    // Starts as the 4-byte length prefix; ReadRequest grows it to the announced length once the
    // prefix has arrived.
    std::vector<unsigned char> frame = std::vector<unsigned char>(4);
    std::size_t received = 0;
    std::vector<unsigned char> reply;
    std::size_t sent = 0;
    std::string logText;
    // Set instead of removing the connection at once, so Serve closes and erases it only after
    // every Step has read its fds entry.
    bool finished = false;
};

// The reserve descriptors are released, each catalog connection is disconnected, and the wake
// pipe's ends are closed only if Open created them.
WebTambrelServer::~WebTambrelServer() {
    ReleaseReserve();
    for (DB_handle* db : dbs_)
        DB_disconnect(db);
    if (wakeRead_ >= 0)
        close(wakeRead_);
    if (wakeWrite_ >= 0)
        close(wakeWrite_);
}

// Checks the configuration, then opens one catalog connection per worker, the wake pipe, the
// reserve and the listener, in that order; on failure whatever was already opened is left for the
// destructor.
bool WebTambrelServer::Open(const WebServerConfig& config, std::ostream* log,
                            std::string* errorText) {
    config_ = config;
    log_ = log;
    if (config_.urlBase.rfind("http://", 0) != 0 && config_.urlBase.rfind("ftp://", 0) != 0) {
        *errorText = "the URL base must begin with http:// or ftp://";
        return false;
    }
    if (config_.root.empty() || config_.root[0] != '/') {
        *errorText = "the root must be an absolute folder";
        return false;
    }
    // Workers are held to 1..64, so 0 becomes 1 and 100 becomes 64; maxResults and
    // connectionsPerAddress are raised to at least 1.
    config_.workers = std::clamp(config_.workers, 1, 64);
    config_.maxResults = std::max(config_.maxResults, 1);
    config_.connectionsPerAddress = std::max(config_.connectionsPerAddress, 1);
    for (int i = 0; i < config_.workers; ++i) {
        DB_handle* db = nullptr;
        if (DB_error err = DB_connect(config_.dataSource.c_str(), "", "", &db); err) {
            *errorText =
                "could not connect to ODBC data source '" + config_.dataSource + "': " + *err;
            return false;
        }
        dbs_.push_back(db);
    }
    int wake[2];
    // Both ends are nonblocking, so a worker never blocks on a full pipe and the waiting thread's
    // drain loop stops once the pipe is empty.
    if (pipe2(wake, O_NONBLOCK | O_CLOEXEC) != 0) {
        *errorText = "could not make a pipe (error " + std::to_string(errno) + ")";
        return false;
    }
    wakeRead_ = wake[0];
    wakeWrite_ = wake[1];
    // The reserve is taken before listening, so it is already held when accept first runs.
    TakeReserve();
    if (int error = listener_.Listen(config_.listen, kListenBacklog); error != 0) {
        *errorText = "could not listen on " + IPv4Text(config_.listen.ipv4) + ":" +
                     std::to_string(config_.listen.port) + " (socket error " +
                     std::to_string(error) + ")";
        return false;
    }
    return true;
}

void WebTambrelServer::Serve() {
    {
        std::lock_guard lock(jobsMutex_);
        // Reset under the lock before the workers start, because Work returns as soon as it sees
        // closing_ set.
        closing_ = false;
    }
    std::vector<std::thread> workers;
    for (DB_handle* db : dbs_)
        workers.emplace_back([this, db] { Work(db); });

    std::vector<Connection> connections;
    std::vector<pollfd> fds;
    Clock::time_point pausedUntil{};
    while (!stop_.Raised()) {
        Clock::time_point now = Clock::now();
        // While paused or at kMostConnections the listener slot holds -1, which poll ignores, so
        // fds keeps its layout: stop, wake, listener, then one entry per connection.
        const bool listening = now >= pausedUntil && connections.size() < kMostConnections;
        fds.clear();
        fds.push_back({stop_.WaitHandle(), POLLIN, 0});
        fds.push_back({wakeRead_, POLLIN, 0});
        fds.push_back({listening ? listener_.Handle() : -1, POLLIN, 0});
        // Paused, accepting resumes at the pause's end; full, when a connection ends.
        Clock::time_point wakeAt = now < pausedUntil ? pausedUntil : Clock::time_point::max();
        for (const Connection& c : connections) {
            const short events = c.state == Connection::State::Reading   ? POLLIN
                                 : c.state == Connection::State::Writing ? POLLOUT
                                                                         : 0;
            // A Searching connection also gets -1 and no deadline, yet keeps its entry so that
            // fds[3 + i] stays connection i.
            fds.push_back(
                {c.state == Connection::State::Searching ? -1 : c.socket.Handle(), events, 0});
            if (c.state != Connection::State::Searching)
                wakeAt = std::min(wakeAt, c.deadline);
        }
        int timeoutMs = -1;
        if (wakeAt != Clock::time_point::max()) {
            // Rounded up so poll does not wake just before the deadline and spin, and capped at 60
            // s: 1.2 ms left gives 2.
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(wakeAt - now).count();
            timeoutMs = static_cast<int>(std::clamp<long long>(left, 0, 60000));
        }
        // EINTR only starts another turn; any other poll error ends serving.
        if (poll(fds.data(), fds.size(), timeoutMs) < 0 && errno != EINTR)
            break;
        if (stop_.Raised())
            break;
        // The pipe is drained completely, so one wake covers every answer queued so far; an answer
        // pushed later writes another byte.
        if (fds[1].revents != 0) {
            char drained[64];
            while (read(wakeRead_, drained, sizeof drained) > 0) {
            }
            TakeAnswers(&connections);
        }
        now = Clock::now();
        // Step runs for every connection, even one without events, so deadlines are checked on
        // each turn.
        for (std::size_t i = 0; i < connections.size(); ++i)
            Step(connections[i], fds[3 + i].revents, now);
        const auto before = connections.size();
        connections.erase(std::remove_if(connections.begin(), connections.end(),
                                         [](Connection& c) {
                                             if (c.finished)
                                                 c.socket.ShutdownAndClose();
                                             return c.finished;
                                         }),
                          connections.end());
        // A descriptor was freed: a pause for want of one can end.
        if (connections.size() < before)
            pausedUntil = std::min(pausedUntil, now);
        // Accepting needs the listener to have been watched this turn and to have reported
        // readiness.
        if (listening && fds[2].revents != 0)
            AcceptAll(&connections, &pausedUntil);
    }

    // Connections still open get no reply; closing_ then wakes every worker, queued jobs are
    // dropped, and answers that arrived in the meantime are cleared after the join.
    connections.clear();
    {
        std::lock_guard lock(jobsMutex_);
        closing_ = true;
        jobs_.clear();
    }
    jobsChanged_.notify_all();
    for (std::thread& worker : workers)
        worker.join();
    std::lock_guard lock(answersMutex_);
    answers_.clear();
}

// A Reading connection acts only on events, while a Writing one tries to send on every turn; once
// the I/O is done, any connection other than a Searching one that is past its deadline is logged
// as timed out and finished.
void WebTambrelServer::Step(Connection& c, short revents, Clock::time_point now) {
    if (c.finished)
        return;
    if (c.state == Connection::State::Reading && revents != 0)
        c.finished = !ReadRequest(c);
    else if (c.state == Connection::State::Writing)
        c.finished = !WriteReply(c);
    if (c.finished || c.state == Connection::State::Searching || now < c.deadline)
        return;
    const std::string timedOut = std::to_string(kSocketTimedOut);
    if (c.state == Connection::State::Reading) {
        // Fewer than 4 bytes means not even the length prefix arrived.
        Log(c.peer, c.received < 4 ? "no request (socket error " + timedOut + ")"
                                   : "incomplete request (error " + timedOut + ")");
    } else {
        Log(c.peer, c.logText + " (send failed, socket error " + timedOut + ")");
    }
    c.finished = true;
}

void WebTambrelServer::AcceptAll(std::vector<Connection>* connections,
                                 Clock::time_point* pausedUntil) {
    // Rebuilt from the open connections on each call, so an address's count falls as soon as its
    // connections are removed.
    std::unordered_map<std::uint32_t, int> perAddress;
    for (const Connection& c : *connections)
        ++perAddress[c.peer.ipv4];
    // At most kAcceptsPerTurn accepts per turn; connections turned away count toward it, while
    // EINTR and ECONNABORTED retries do not.
    for (int taken = 0; taken < kAcceptsPerTurn && connections->size() < kMostConnections;) {
        sockaddr_in address{};
        socklen_t length = sizeof address;
        const int fd = accept4(listener_.Handle(), reinterpret_cast<sockaddr*>(&address), &length,
                               SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            const int error = errno;
            if (error == EINTR || error == ECONNABORTED)
                continue;
            // Every waiting client taken: a later shortage is a new one, said again.
            if (error == EAGAIN || error == EWOULDBLOCK) {
                // The backlog is empty, so a later shortage is logged again.
                atFileLimit_ = false;
                return;
            }
            // Retried at once, accept would fail again at once: wait for a descriptor to be
            // freed, and say why new clients wait once, not at every try.
            if (!atFileLimit_ && IsOutOfDescriptors(error)) {
                atFileLimit_ = true;
                // The reserve descriptors are closed for the log write and reopened right after
                // it.
                ReleaseReserve();
                Log(std::nullopt, "no descriptor left for new connections (accept: " +
                                      std::string(std::strerror(error)) +
                                      "): they wait until one is freed");
                TakeReserve();
            }
            *pausedUntil = Clock::now() + kAcceptPause;
            return;
        }
        ++taken;
        Connection c;
        c.id = nextConnection_++;
        c.socket = TcpSocket(fd);
        c.peer = {ntohl(address.sin_addr.s_addr), ntohs(address.sin_port)};
        int& held = perAddress[c.peer.ipv4];
        // With connectionsPerAddress 2 and two connections already open from one address, a third
        // is closed at once and the count stays 2.
        if (held >= config_.connectionsPerAddress) {
            Log(c.peer,
                "turned away: " + std::to_string(held) + " connections from this address are open");
            c.socket.ShutdownAndClose();
            continue;
        }
        ++held;
        // The whole request must arrive within receiveTimeoutMs of this moment.
        c.deadline = Clock::now() + std::chrono::milliseconds(config_.receiveTimeoutMs);
        connections->push_back(std::move(c));
    }
}

// Reads until the socket would block; true keeps the connection, false finishes it. The big-endian
// length counts the whole frame, prefix included, so a length of 40 means 36 more bytes, and the
// parser receives all 40.
bool WebTambrelServer::ReadRequest(Connection& c) {
    for (;;) {
        const std::size_t expected = c.frame.size();
        const ssize_t n = recv(c.socket.Handle(), c.frame.data() + c.received,
                               expected - c.received, MSG_DONTWAIT);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return true;
        if (n <= 0) {
            const int error = n == 0 ? kWebConnectionClosed : SocketErrorFromErrno(errno);
            Log(c.peer, c.received < 4
                            ? "no request (socket error " + std::to_string(error) + ")"
                            : "incomplete request (error " + std::to_string(error) + ")");
            return false;
        }
        c.received += static_cast<std::size_t>(n);
        if (c.received < expected)
            continue;
        if (expected == 4) {
            const std::uint32_t length = ReadBigEndian32(c.frame.data());
            // A length of 12 or less is refused as too short, and one above kMaxRequestLength as
            // too long.
            if (length <= 12 || length > kMaxRequestLength) {
                Log(c.peer, "refused a request of " + std::to_string(length) + " bytes");
                return false;
            }
            c.frame.resize(length);
            continue;
        }
        Job job;
        job.connection = c.id;
        if (int bad = ParseSearchRequest(c.frame.data(), c.frame.size(), &job.criteria); bad != 0) {
            Log(c.peer, "malformed request (error " + std::to_string(bad) + ")");
            return false;
        }
        // A maxResults of 0 or less, or above the configured cap, becomes the cap.
        if (job.criteria.maxResults <= 0 || job.criteria.maxResults > config_.maxResults)
            job.criteria.maxResults = config_.maxResults;
        c.state = Connection::State::Searching;
        // The request buffer is freed while the search runs.
        c.frame = {};
        {
            std::lock_guard lock(jobsMutex_);
            jobs_.push_back(std::move(job));
        }
        jobsChanged_.notify_one();
        return true;
    }
}

// True while bytes remain and the socket would block; false on a send failure and also after the
// last byte, because the connection ends once its reply is sent and logged. MSG_NOSIGNAL turns a
// closed peer into an error instead of a signal.
bool WebTambrelServer::WriteReply(Connection& c) {
    while (c.sent < c.reply.size()) {
        const ssize_t n = send(c.socket.Handle(), c.reply.data() + c.sent, c.reply.size() - c.sent,
                               MSG_DONTWAIT | MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return true;
        if (n < 0) {
            Log(c.peer, c.logText + " (send failed, socket error " +
                            std::to_string(SocketErrorFromErrno(errno)) + ")");
            return false;
        }
        c.sent += static_cast<std::size_t>(n);
    }
    Log(c.peer, c.logText);
    return false;
}

// The queue is swapped out under the lock, so workers are not held up while the answers are
// applied.
void WebTambrelServer::TakeAnswers(std::vector<Connection>* connections) {
    std::deque<Answer> answers;
    {
        std::lock_guard lock(answersMutex_);
        answers.swap(answers_);
    }
    for (Answer& answer : answers) {
        auto c = std::find_if(connections->begin(), connections->end(),
                              [&](const Connection& x) { return x.id == answer.connection; });
        if (c == connections->end())
            continue;
        c->logText = std::move(answer.logText);
        // An empty reply marks a catalog error: the connection is logged and closed without any
        // reply.
        if (answer.reply.empty()) {
            Log(c->peer, c->logText);
            c->finished = true;
            continue;
        }
        c->state = Connection::State::Writing;
        c->reply = std::move(answer.reply);
        // The reply gets its own deadline, starting now.
        c->deadline = Clock::now() + std::chrono::milliseconds(config_.receiveTimeoutMs);
    }
}

// Refills only empty slots; an open that fails leaves -1, and the next call tries that slot again.
void WebTambrelServer::TakeReserve() {
    for (int& fd : reserve_) {
        if (fd < 0)
            fd = open("/dev/null", O_RDONLY | O_CLOEXEC);
    }
}

void WebTambrelServer::ReleaseReserve() {
    for (int& fd : reserve_) {
        if (fd >= 0)
            close(fd);
        fd = -1;
    }
}

// Each worker owns a PreparedRowReader whose statements live on this worker's connection for as
// long as the worker runs.
void WebTambrelServer::Work(DB_handle* db) {
    PreparedRowReader reader(db);
    for (;;) {
        Job job;
        {
            std::unique_lock lock(jobsMutex_);
            // Returns on closing_ even while jobs are still queued.
            jobsChanged_.wait(lock, [this] { return closing_ || !jobs_.empty(); });
            if (closing_)
                return;
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        Answer answer = Search(db, &reader, job);
        {
            std::lock_guard lock(answersMutex_);
            answers_.push_back(std::move(answer));
        }
        const char byte = 1;
        // A full pipe already wakes the waiting thread.
        [[maybe_unused]] const ssize_t written = write(wakeWrite_, &byte, 1);
    }
}

// Runs one search on this worker's connection; an empty reply tells TakeAnswers that the search
// failed.
WebTambrelServer::Answer WebTambrelServer::Search(DB_handle* db, PreparedRowReader* reader,
                                                  const Job& job) {
    Answer answer;
    answer.connection = job.connection;
    std::vector<WebResultRow> rows;
    std::string errorText;
    if (!FindPublishedRows(db, reader, job.criteria, config_.urlBase, config_.root, &rows,
                           &errorText)) {
        // No reply at all: an empty one would tell the user that nothing matched.
        answer.logText = Summary(job.criteria) + ": catalog error: " + errorText;
        return answer;
    }
    std::size_t sent = 0;
    // BuildSearchReply reports in sent how many rows it placed in the reply, and the log line
    // shows that next to the hit count.
    answer.reply = BuildSearchReply(rows, &sent);
    answer.logText = Summary(job.criteria) + ": " + std::to_string(rows.size()) + " hits, " +
                     std::to_string(sent) + " sent";
    return answer;
}

// Each line is written whole under logMutex_, prefixed with the local time and, when given, the
// peer's address and port; std::endl flushes it.
void WebTambrelServer::Log(const std::optional<NetAddress>& peer, const std::string& text) {
    if (log_ == nullptr)
        return;
    std::lock_guard lock(logMutex_);
    char when[32];
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    std::strftime(when, sizeof when, "%Y-%m-%d %H:%M:%S", &local);
    *log_ << when << ' ';
    if (peer)
        *log_ << IPv4Text(peer->ipv4) << ':' << peer->port << ' ';
    *log_ << text << std::endl;
}
