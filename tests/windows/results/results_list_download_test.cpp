// Remote previews through the real download manager against loopback servers: a download
// that fails or is cancelled leaves no file behind and gives the row its buttons back; one
// that arrives plays through the controller.
#include <QCoreApplication>
#include <QTest>
#include <arpa/inet.h>
#include <atomic>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

#include "app/app_controller.h"
#include "collection/remote/web_task_manager.h"
#include "platform/hand_clock_device.h"
#include "tests/app/fake_ui_seams.h"
#include "tests/windows/results/results_list_stand_ins.h"
#include "tests/support_qt/wait_until.h"

namespace {

// An empty path counts as absent without asking the file system, so a row that never got a local
// path also passes the "no file left behind" checks.
bool Exists(const std::string& path) {
    return !path.empty() && access(path.c_str(), F_OK) == 0;
}

// A loopback listening socket on a free port. Without Serve it never answers: connections
// wait in its queue.
class LoopbackServer {
public:
    // Binding with a zeroed address leaves the port at 0, so the kernel picks a free loopback
    // port, which getsockname then reads back. After listen, clients complete their connection and
    // wait in the backlog of 8 until accepted, which is how a server without Serve stays silent.
    LoopbackServer() {
        fd_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        listen(fd_, 8);
        socklen_t size = sizeof address;
        getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &size);
        port_ = ntohs(address.sin_port);
    }
    // The socket is shut down and closed before the join, so a Serve thread still waiting in
    // accept gets a negative descriptor and returns instead of holding the join forever.
    ~LoopbackServer() {
        stop_ = true;
        shutdown(fd_, SHUT_RDWR);
        close(fd_);
        if (thread_.joinable())
            thread_.join();
    }
    // Answers one request with the body as an audio file.
    void Serve(std::string body) {
        // One thread accepting one connection: the request is read once and not parsed, and the
        // reply is HTTP/1.0 with a Content-Length, closed right after. MSG_NOSIGNAL turns a client
        // that already hung up into a failed send rather than a SIGPIPE for the test process.
        // Serve may run once per server, since assigning to a still-joinable std::thread
        // terminates.
        thread_ = std::thread([this, body = std::move(body)] {
            const int client = accept(fd_, nullptr, nullptr);
            if (client < 0)
                return;
            char request[2048];
            (void)recv(client, request, sizeof request, 0);
            const std::string reply = "HTTP/1.0 200 OK\r\nContent-Type: audio/wav\r\n"
                                      "Content-Length: " +
                                      std::to_string(body.size()) + "\r\n\r\n" + body;
            (void)send(client, reply.data(), reply.size(), MSG_NOSIGNAL);
            close(client);
        });
    }
    std::string Url(const std::string& name) const {
        return "http://127.0.0.1:" + std::to_string(port_) + "/" + name;
    }

private:
    int fd_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// A port with nobody behind it.
int ClosedPort() {
    LoopbackServer probe;
    const std::string url = probe.Url("");
    return std::stoi(url.substr(url.rfind(':') + 1));
}

// A RIFF/WAVE file of 16-bit mono PCM: 22050 frames at 44100 Hz, half a second. Its data takes
// 44100 bytes, so the whole string is 8 + 36 + 44100 = 44144 bytes, the size Add gives each row.
std::string WaveBytes() {
    std::string wave = "RIFF";
    auto le32 = [&wave](std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            wave += static_cast<char>((v >> (8 * i)) & 0xff);
    };
    auto le16 = [&wave](std::uint16_t v) {
        wave += static_cast<char>(v & 0xff);
        wave += static_cast<char>(v >> 8);
    };
    const std::uint32_t frames = 22050;
    // The RIFF size counts everything after its own eight bytes: 36 header bytes plus 44100 data
    // bytes gives 44136.
    le32(36 + frames * 2);
    wave += "WAVEfmt ";
    // In order: a fmt chunk of 16 bytes, format 1 (PCM), one channel, 44100 Hz, byte rate 44100 ×
    // 2 = 88200, block align 2 and 16 bits per sample.
    le32(16);
    le16(1);
    le16(1);
    le32(44100);
    le32(88200);
    le16(2);
    le16(16);
    wave += "data";
    le32(frames * 2);
    // A square wave whose sign flips every 40 samples. The cast of -6000 keeps its
    // two's-complement bits, so le16 writes the signed sample.
    for (std::uint32_t i = 0; i < frames; ++i)
        le16(static_cast<std::uint16_t>((i / 40) % 2 ? 6000 : -6000));
    return wave;
}

// The download manager reports only to results lists here: it has no search boxes or editors, and
// its one list is the fixture's.
struct ListWindows : WebTaskWindows {
    std::vector<WebSearchBox*> SearchBoxes() override { return {}; }
    std::vector<WebDownloadList*> ResultLists() override { return lists; }
    std::vector<WebDownloadEditor*> Editors() override { return {}; }
    std::vector<WebDownloadList*> lists;
};

class ResultsListDownloadTest : public testing::Test {
protected:
    // The audio system and the global controller are swapped in and the previous ones kept for
    // restoring. The manager gets a 2-second connect and a 20-second receive timeout, which bound
    // how long the failure tests wait.
    ResultsListDownloadTest() {
        previousSystem_ = SetAudioSystem(&devices);
        previousController_ = theController;
        controller = std::make_unique<AppController>();
        theController = controller.get();
        NetTimeouts timeouts;
        timeouts.connectMs = 2000;
        timeouts.receiveMs = 20000;
        theWebTaskManager.SetTimeouts(timeouts);
        theWebTaskManager.SetWindows(&windows);
        windows.lists.push_back(&list);
    }
    // The reverse of the constructor. The manager is shut down first, while the list and
    // controller its tasks may report to still exist.
    ~ResultsListDownloadTest() override {
        theWebTaskManager.Shutdown();
        theWebTaskManager.SetWindows(nullptr);
        controller.reset();
        theController = previousController_;
        SetAudioSystem(previousSystem_);
    }
    // file.size is set to 44144, the length of WaveBytes(), so an arrived copy matches the size
    // the row expects.
    void Add(const std::string& url, int id) {
        SoundFileObj file;
        SoundVariantObj variant;
        MakeSound(file, variant, id, url, 44100, 44100, 500);
        file.size = 44144;
        list.InsertRow(file, variant, 50, 0, false, false);
    }

    HandClockAudioSystem devices;
    FakeUiSeams seams;
    std::unique_ptr<AppController> controller;
    ListWindows windows;
    RecordingResultsWindow window;
    // A web list, so each row's path is a URL and playing it starts a download.
    ResultsListObj list{&window, ResultsListObj::kWebTambrel};

private:
    AudioSystem* previousSystem_ = nullptr;
    AppController* previousController_ = nullptr;
};

// A connection to the closed port is refused. Within 10 seconds exactly one box must report it.
// rfind(prefix, 0) == 0 checks that the text starts with the prefix, and the size check requires a
// reason after it. The row goes from "state 0 playing" back to "state 0", with no download id,
// preview or temporary file.
TEST_F(ResultsListDownloadTest, AFailedDownloadLeavesNoFileAndReleasesTheRow) {
    const std::string url = "http://127.0.0.1:" + std::to_string(ClosedPort()) + "/gone.wav";
    Add(url, 1);
    list.PlayRow(0, false);
    const std::string temp = list.RowLocalPath(0);
    EXPECT_GE(list.DownloadId(), 0);
    EXPECT_THAT(window.log, testing::Contains("state 0 playing"));
    EXPECT_TRUE(WaitUntil([&] { return seams.boxes.size() == std::size_t{1}; }, 10000));
    EXPECT_EQ(seams.boxes[0].text.rfind("Could not download\n" + url + "\n\n", 0), 0u)
        << seams.boxes[0].text;
    EXPECT_GT(seams.boxes[0].text.size(), ("Could not download\n" + url + "\n\n").size());
    EXPECT_EQ(list.DownloadId(), -1);
    EXPECT_EQ(list.PreviewPath(), "");
    EXPECT_THAT(window.log, testing::Contains("state 0"));
    EXPECT_FALSE(Exists(temp)) << temp;
    EXPECT_FALSE(controller->Player().IsPlaying());
}

// The silent server accepts no request, so the first download stays pending with its temporary
// file on disk. Playing row 1 cancels it: the file disappears and the cancellation reports
// nothing. The second download then fails against the closed port, and after that the manager
// holds no tasks.
TEST_F(ResultsListDownloadTest, ACancelledDownloadLeavesNoFile) {
    LoopbackServer silent; // accepts nothing, answers nothing
    Add(silent.Url("slow.wav"), 1);
    Add("http://127.0.0.1:" + std::to_string(ClosedPort()) + "/other.wav", 2);
    list.PlayRow(0, false);
    const std::string first = list.RowLocalPath(0);
    ASSERT_TRUE(Exists(first));
    window.log.clear();
    list.PlayRow(1, false); // replaces the first preview
    EXPECT_THAT(window.log, testing::Contains("state 0"));
    EXPECT_TRUE(WaitUntil([&] { return !Exists(first); }, 10000));
    // The second download fails in its turn; only its failure is reported.
    EXPECT_TRUE(WaitUntil([&] { return seams.boxes.size() == std::size_t{1}; }, 10000));
    EXPECT_NE(seams.boxes[0].text.find("other.wav"), std::string::npos);
    EXPECT_TRUE(WaitUntil([&] { return theWebTaskManager.TaskCount() == std::size_t{0}; }, 10000));
}

// PlayRow's second argument is the loop flag; once the download ends (id back to -1), the copy
// plays through the controller looping, and progress reached 100 for the URL.
TEST_F(ResultsListDownloadTest, AnArrivedCopyPlaysThroughTheController) {
    LoopbackServer server;
    server.Serve(WaveBytes());
    Add(server.Url("tone.wav"), 1);
    list.PlayRow(0, true);
    EXPECT_TRUE(WaitUntil([&] { return list.DownloadId() == -1; }, 10000));
    EXPECT_TRUE(seams.boxes.empty()) << (seams.boxes.empty() ? "" : seams.boxes[0].text);
    const std::string copy = list.RowLocalPath(0);
    EXPECT_TRUE(Exists(copy));
    EXPECT_EQ(list.PreviewPath(), copy);
    EXPECT_EQ(controller->AuditionPath(), copy);
    EXPECT_TRUE(controller->Player().IsPlaying());
    EXPECT_TRUE(controller->Player().IsLooping()); // the loop flag came back with the notice
    EXPECT_THAT(window.log, testing::Contains("progress '' " + server.Url("tone.wav") + " 100"));
    // The copy serves the next preview without another download.
    list.PlayRow(0, false);
    // A second play of the row finds the local copy, so no download id is taken.
    EXPECT_EQ(list.DownloadId(), -1);
    EXPECT_EQ(theWebTaskManager.TaskCount(), 1u);
}

} // namespace
