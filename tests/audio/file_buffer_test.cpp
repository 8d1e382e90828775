/*
 * Tests CUP_FileBuffer, a stream buffer over caller-supplied storage that std::istream and
 * std::ostream drive. The tests cover a file that is written, patched by seeking and read back
 * with short reads, a missing file, paths that are not regular files and are refused with a
 * message naming their kind, and failed seeks. Each test builds the buffer over the fixture's
 * 512-byte vector and calls Open with a mode before any stream uses it. It then checks the outcome
 * through Open's result, IsOpen and OpenError.
 */
#include "audio/file_buffer.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <istream>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/sox_files.h"

namespace {

class FileBufferTest : public ::testing::Test {
protected:
    // Paths name entries inside the fixture's TempFolder, and each test gets a fresh fixture and
    // folder.
    std::string Path(const char* name) const { return folder.Path(name); }

    TempFolder folder;
    // The storage is a fixture member so that it outlives every buffer built over it during a
    // test; its size of 512 is what each buffer is given.
    std::vector<char> storage = std::vector<char>(512);
};

TEST_F(FileBufferTest, WritesThenReadsBackWithSeeksAndShortReads) {
    const std::string path = Path("ten.bin");
    {
        // The test relies on this buffer's destruction at the end of the scope to finish the file
        // before the same path is reopened for reading.
        CUP_FileBuffer buffer(storage.data(), static_cast<int>(storage.size()));
        ASSERT_TRUE(buffer.Open(path.c_str(), std::ios::out | std::ios::binary));
        std::ostream out(&buffer);
        out.write("0123456789", 10);
        out.put('!');
        // A writer goes back to patch what it wrote.
        out.seekp(2);
        EXPECT_EQ(out.tellp(), 2);
        // After this patch the file holds 01AB456789!, eleven bytes, which the seek to the end
        // confirms.
        out.write("AB", 2);
        out.seekp(0, std::ios::end);
        EXPECT_EQ(out.tellp(), 11);
        ASSERT_TRUE(out.good());
    }
    CUP_FileBuffer buffer(storage.data(), static_cast<int>(storage.size()));
    ASSERT_TRUE(buffer.Open(path.c_str(), std::ios::in | std::ios::binary));
    std::istream in(&buffer);

    EXPECT_EQ(in.peek(), '0'); // does not consume
    EXPECT_EQ(in.get(), '0');
    EXPECT_EQ(in.tellg(), 1);
    EXPECT_EQ(in.tellg(), 1); // current, offset 0: the position, unchanged

    // Three before the end of eleven bytes is offset 8, so the eight-byte read gets only 8, 9 and
    // !, and it sets both eofbit and failbit.
    in.seekg(-3, std::ios::end);
    char tail[8] = {};
    in.read(tail, 8);
    EXPECT_EQ(in.gcount(), 3);
    EXPECT_EQ(std::string(tail, 3), "89!");
    EXPECT_TRUE(in.eof());

    // The clear is required because every later seekg would fail while the short read's failbit is
    // still set.
    in.clear();
    in.seekg(4);
    char middle[3] = {};
    in.read(middle, 3);
    EXPECT_EQ(std::string(middle, 3), "456");
    in.seekg(0);
    char head[4] = {};
    in.read(head, 4);
    EXPECT_EQ(std::string(head, 4), "01AB");
    // Offset 7, then 2 more from the current position, lands on offset 9, which holds '9'.
    in.seekg(7);
    in.seekg(2, std::ios::cur);
    EXPECT_EQ(in.get(), '9');
}

TEST_F(FileBufferTest, MissingFileDoesNotOpen) {
    CUP_FileBuffer buffer(storage.data(), static_cast<int>(storage.size()));
    EXPECT_FALSE(buffer.Open(Path("missing.wav").c_str(), std::ios::in | std::ios::binary));
    EXPECT_FALSE(buffer.IsOpen());
    // The caller words a missing file itself.
    EXPECT_EQ(buffer.OpenError(), "");
    std::istream in(&buffer);
    // A buffer that never opened gives a reading stream end of file at once.
    EXPECT_EQ(in.get(), std::char_traits<char>::eof());
}

// A socket bound at the path for as long as the object lives.
class BoundSocket {
public:
    // The address is zeroed first, so copying at most one byte less than sun_path keeps it
    // NUL-terminated; a longer path is cut. bound is false when either socket or bind fails, and a
    // successful bind leaves a socket entry at the path.
    explicit BoundSocket(const std::string& path) : descriptor(::socket(AF_UNIX, SOCK_STREAM, 0)) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        bound = descriptor >= 0 &&
                ::bind(descriptor, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    // Only the descriptor is closed here; the socket entry stays in the folder.
    ~BoundSocket() {
        if (descriptor >= 0)
            ::close(descriptor);
    }
    bool bound = false;

private:
    int descriptor;
};

// A path that is not a regular file is refused, with its kind, and never blocks the caller:
// an open that has not come back within seconds is released by a writer and fails the test.
TEST_F(FileBufferTest, PathsThatAreNotRegularFilesAreRefusedWithoutBlocking) {
    // The FIFO is one of the cases, and it is also what the timeout branch opens for writing to
    // release a blocked open.
    ASSERT_EQ(::mkfifo(Path("y.wav").c_str(), 0600), 0);
    BoundSocket socket(Path("s.au"));
    ASSERT_TRUE(socket.bound);
    std::filesystem::create_directory(Path("d.aiff"));
    // The link resolves to the FIFO, so its case expects the FIFO message, but with the link's own
    // path in it.
    std::filesystem::create_symlink(Path("y.wav"), Path("link.mp3"));
    std::ofstream(Path("plain.wav")) << "RIFF";
    const struct {
        std::string path;
        std::string error; // empty: opens
    } cases[] = {
        {Path("y.wav"), "Not a file but a named pipe (FIFO): '" + Path("y.wav") + "'"},
        {Path("link.mp3"), "Not a file but a named pipe (FIFO): '" + Path("link.mp3") + "'"},
        {Path("s.au"), "Not a file but a socket: '" + Path("s.au") + "'"},
        {"/dev/null", "Not a file but a device: '/dev/null'"},
        {Path("d.aiff"), "Not a file but a folder: '" + Path("d.aiff") + "'"},
        {Path("plain.wav"), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        CUP_FileBuffer buffer(storage.data(), static_cast<int>(storage.size()));
        // Open runs on another thread so that an open that blocks, as opening a FIFO for reading
        // with no writer does, can be noticed and released instead of hanging the test.
        auto opened = std::async(std::launch::async, [&] {
            return buffer.Open(c.path.c_str(), std::ios::in | std::ios::binary);
        });
        if (opened.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
            // A nonblocking open for writing gives a reader blocked on the FIFO its writer.
            // Without a waiting reader that open fails, which is why the descriptor is checked
            // before closing.
            const int writer = ::open(Path("y.wav").c_str(), O_WRONLY | O_NONBLOCK);
            // The wait is needed before the loop moves on, because the task refers to buffer and c
            // by reference and both end with this iteration.
            opened.wait();
            if (writer >= 0)
                ::close(writer);
            ADD_FAILURE() << "the open blocked";
            continue;
        }
        EXPECT_EQ(opened.get(), c.error.empty());
        EXPECT_EQ(buffer.IsOpen(), c.error.empty());
        EXPECT_EQ(buffer.OpenError(), c.error);
    }
    // The same buffer opens a file after refusing a path, and forgets the refusal.
    CUP_FileBuffer buffer(storage.data(), static_cast<int>(storage.size()));
    EXPECT_FALSE(buffer.Open(Path("d.aiff").c_str(), std::ios::in | std::ios::binary));
    EXPECT_TRUE(buffer.Open(Path("plain.wav").c_str(), std::ios::in | std::ios::binary));
    EXPECT_EQ(buffer.OpenError(), "");
    std::istream in(&buffer);
    EXPECT_EQ(in.get(), 'R');
}

TEST_F(FileBufferTest, FailedSeekReportsFailure) {
    const std::string path = Path("one.bin");
    std::ofstream(path) << "x";
    // A null storage of size 0 still lets the file open; this test exercises only seeking.
    CUP_FileBuffer buffer(nullptr, 0);
    ASSERT_TRUE(buffer.Open(path.c_str(), std::ios::in | std::ios::binary));
    EXPECT_TRUE(buffer.IsOpen());
    // A target before the start is refused with a position of -1 rather than being clamped to 0.
    EXPECT_EQ(buffer.pubseekoff(-5, std::ios::beg), std::streampos(-1));
    std::istream in(&buffer);
    // From position 0, minus five is again before the start, and the stream turns the buffer's -1
    // into failbit.
    in.seekg(-5, std::ios::cur);
    EXPECT_TRUE(in.fail());
}

} // namespace
