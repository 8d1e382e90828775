// Clients that connect and send nothing, from one address or from many, and a server that runs
// out of descriptors: none of them keeps the server from answering anyone else.

#include "tests/collection/remote/server_process.h"
#include "tests/collection/remote/webtambrel_server_fixture.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <atomic>
#include <fstream>
#include <thread>

using namespace webtambrel_test;

namespace {

constexpr std::uint32_t kLoopback = 0x7F000000; // 127.0.0.0: the whole /8 is this machine

// A connection from the given loopback address (any port), or a closed socket.
TcpSocket ConnectFrom(std::uint32_t source, const NetAddress& server) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return TcpSocket();
    TcpSocket socket(fd);
    sockaddr_in from{};
    from.sin_family = AF_INET;
    from.sin_addr.s_addr = htonl(source);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(server.ipv4);
    to.sin_port = htons(static_cast<std::uint16_t>(server.port));
    if (bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0)
        return TcpSocket();
    if (connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0 && errno != EINPROGRESS)
        return TcpSocket();
    pollfd p{fd, POLLOUT, 0};
    int error = 0;
    socklen_t length = sizeof error;
    if (poll(&p, 1, 5000) != 1 || getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0 ||
        error != 0)
        return TcpSocket();
    return socket;
}

// Idle connections from `addresses` loopback addresses starting at 127.0.0.<first>, `each`
// from every one; every other one sends the first two bytes of a request and then nothing.
std::vector<TcpSocket> IdleConnections(const NetAddress& server, int first, int addresses,
                                       int each) {
    std::vector<TcpSocket> idle;
    for (int a = 0; a < addresses; ++a) {
        for (int k = 0; k < each; ++k) {
            TcpSocket socket =
                ConnectFrom(kLoopback | static_cast<std::uint32_t>(first + a), server);
            if (!socket.IsOpen())
                return idle;
            if (k % 2 == 1) {
                const unsigned char start[2] = {0, 0};
                socket.SendAll(start, 2, 2000, nullptr);
            }
            idle.push_back(std::move(socket));
        }
    }
    return idle;
}

int Count(const std::string& text, const std::string& part) {
    int n = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

// User and system time of a process so far, in seconds.
double CpuSeconds(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    long ticks = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i)
        if (i == 14 || i == 15)
            ticks += std::stol(field);
    return static_cast<double>(ticks) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

} // namespace

// Hundreds of silent connections, far more than there are workers, from many addresses and
// more than one address may hold: a client from elsewhere is answered long before any of
// them runs out of time, and only the connections beyond an address's share are turned away.
TEST_F(WebTambrelServerTest, IdleConnectionsDoNotLockOthersOut) {
    WebServerConfig config = Config();
    config.workers = 2;
    config.receiveTimeoutMs = 20000;
    config.connectionsPerAddress = 8;
    StartServer(config);
    const NetAddress server{0x7F000001, server_->Port()};
    const std::vector<TcpSocket> idle = IdleConnections(server, 10, 25, 10);
    ASSERT_EQ(idle.size(), 250u);

    SearchCriteria criteria;
    criteria.SetKeywords("cat");
    TaskNotice notice;
    notice.criteria = &criteria;
    notice.server = server;
    notice.timeouts = {2000, 3000};
    RunRemoteQuery(&notice);
    EXPECT_EQ(notice.code, 2201) << notice.errorCode;
    EXPECT_EQ(notice.rowCount, 2);
    StopServer();
    // The answered client's connection came after every idle one: all were taken by then.
    EXPECT_EQ(Count(log_.str(), "turned away: 8 connections from this address are open"), 25 * 2)
        << log_.str();
}

// Fifty clients at once against two workers: each is answered, none turned away.
TEST_F(WebTambrelServerTest, ClientsBeyondTheWorkersWaitTheirTurn) {
    WebServerConfig config = Config();
    config.workers = 2;
    config.receiveTimeoutMs = 10000;
    StartServer(config);
    std::atomic<int> answered{0};
    std::vector<std::thread> clients;
    for (int i = 0; i < 50; ++i) {
        clients.emplace_back([&, i] {
            SearchCriteria criteria;
            criteria.SetKeywords(i % 2 == 0 ? "cat" : "dogs");
            criteria.ownPitchOnly = 1;
            TaskNotice notice;
            notice.criteria = &criteria;
            notice.server = {0x7F000001, server_->Port()};
            notice.timeouts = {5000, 10000};
            RunRemoteQuery(&notice);
            if (notice.code == 2201 && notice.rowCount == (i % 2 == 0 ? 1 : 2))
                ++answered;
        });
    }
    for (std::thread& client : clients)
        client.join();
    EXPECT_EQ(answered, 50);
    StopServer();
    EXPECT_EQ(Count(log_.str(), " hits, "), 50);
}

// Out of descriptors, the server neither spins on accept nor fills its log: it says so once,
// and answers again once descriptors are free.
TEST_F(WebTambrelServerTest, AtTheOpenFileLimitAcceptingWaitsAndSaysSoOnce) {
    ServerProcess program({"--dsn", dsn_, "--root", kRoot, "--url-base", kBase, "--listen",
                           "127.0.0.1:0", "--workers", "2", "--timeout", "30"},
                          32);
    ASSERT_TRUE(program.Started());
    const std::string banner = program.ReadLine();
    const auto colon = banner.find("127.0.0.1:");
    ASSERT_NE(colon, std::string::npos) << banner << program.Errors();
    const NetAddress server{0x7F000001, std::atoi(banner.c_str() + colon + 10)};

    // More connections than the limit leaves descriptors for; the kernel's backlog takes the
    // rest.
    std::vector<TcpSocket> idle = IdleConnections(server, 20, 5, 8);
    ASSERT_EQ(idle.size(), 40u);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const double before = CpuSeconds(program.Pid());
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const double busy = CpuSeconds(program.Pid()) - before;
    EXPECT_LT(busy, 0.5) << "the server spun for want of a descriptor";

    idle.clear();
    SearchCriteria criteria;
    criteria.SetKeywords("cat");
    TaskNotice notice;
    notice.criteria = &criteria;
    notice.server = server;
    notice.timeouts = {5000, 10000};
    RunRemoteQuery(&notice);
    EXPECT_EQ(notice.code, 2201) << notice.errorCode;

    program.Signal(SIGTERM);
    EXPECT_EQ(program.Wait(), 0);
    const std::string log = program.Output();
    EXPECT_EQ(Count(log, "no descriptor left for new connections"), 1) << log;
    EXPECT_EQ(program.Errors(), "");
}
