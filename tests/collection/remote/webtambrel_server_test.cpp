/*
 * Drives the WebTambrel search server end to end against a test catalog. Most fixture tests build
 * SearchCriteria and send them through Query to a running server. They check the reply's code, row
 * count, URLs and scores, then compare the rows with the catalog through ExpectRowsMatchCatalog.
 * Some tests restart the server with a changed config through StartServer, or call StopServer
 * before the log in log_ is read. Raw TcpSocket clients probe broken, oversized, silent and
 * trickling requests, and a ServerProcess runs the program itself to check its options, banner and
 * SIGTERM exit. Two plain tests call MakeSoundUrl and LogSafeText directly.
 */
#include "tests/collection/remote/webtambrel_server_fixture.h"
#include "tests/collection/remote/server_process.h"

#include "collection/db/query_builder.h"

#include <QString>
#include <QTemporaryDir>
#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

using namespace webtambrel_test;

// With ownPitchOnly set, each matching file gives one row at 44100 Hz, so the two published dog
// files give two rows; clearing it doubles that to four.
TEST_F(WebTambrelServerTest, KeywordSearchAnswersWithTheCatalogsRows) {
    SearchCriteria criteria;
    criteria.SetKeywords("dogs");
    criteria.ownPitchOnly = 1;
    TaskNotice notice = Query(criteria);
    ASSERT_EQ(notice.code, 2201) << notice.errorCode;
    // The file outside the shared folder is left out.
    ASSERT_EQ(notice.rowCount, 2);
    // Rows arrive ranked with howl first, and the space in "bark one" is percent-encoded as %20 in
    // the URL.
    EXPECT_EQ(notice.rows[0].url, "http://127.0.0.1:8080/pub/dogs/howl.wav");
    EXPECT_EQ(notice.rows[1].url, "http://127.0.0.1:8080/pub/dogs/bark%20one.wav");
    for (const WebResultRow& row : notice.rows)
        EXPECT_EQ(row.sound.sampleRate, 44100);
    ExpectRowsMatchCatalog(notice);

    criteria.ownPitchOnly = 0;
    notice = Query(criteria);
    ASSERT_EQ(notice.code, 2201);
    EXPECT_EQ(notice.rowCount, 4); // both variants of both dog files
    ExpectRowsMatchCatalog(notice);
    // The log is checked only after StopServer; the two queries above must have left exactly two
    // lines.
    StopServer();
    EXPECT_EQ(LineCount(log_.str()), 2);
}

// Signature(2) is the cat file's own signature, so over the full 0 to 100 score window the cat
// must lead with a perfect 100 and the rest follow in non-increasing score.
TEST_F(WebTambrelServerTest, SimilaritySearchRanksTheExampleFirst) {
    SearchCriteria criteria;
    criteria.SetTargetSignature(Signature(2)); // the cat
    criteria.scoreMin = 0;
    criteria.scoreMax = 100;
    criteria.ownPitchOnly = 1;
    TaskNotice notice = Query(criteria);
    ASSERT_EQ(notice.code, 2201) << notice.errorCode;
    ASSERT_EQ(notice.rowCount, 3);
    EXPECT_EQ(notice.rows[0].url, "http://127.0.0.1:8080/pub/cats/purr.wav");
    EXPECT_EQ(notice.rows[0].score, 100);
    for (int i = 1; i < notice.rowCount; ++i)
        EXPECT_LE(notice.rows[i].score, notice.rows[i - 1].score);
    ExpectRowsMatchCatalog(notice);
}

// A keyword that matches nothing still returns the same code 2201 as a successful search, with
// zero rows rather than an error.
TEST_F(WebTambrelServerTest, NothingFoundIsAnEmptyReply) {
    SearchCriteria criteria;
    criteria.SetKeywords("xylophone");
    TaskNotice notice = Query(criteria);
    EXPECT_EQ(notice.code, 2201);
    EXPECT_EQ(notice.rowCount, 0);
}

TEST_F(WebTambrelServerTest, MalformedAndSilentClientsAreLoggedAndDropped) {
    // A frame of the wrong type, and a client that sends nothing.
    TcpSocket socket;
    const NetAddress address{0x7F000001, server_->Port()};
    ASSERT_EQ(socket.Connect(address, 2000, nullptr), 0);
    // Forty zero bytes whose four-byte header, read big-endian as the oversized case below shows,
    // declares 40; the log must then report a malformed request.
    std::vector<unsigned char> junk(40, 0);
    junk[3] = 40;
    ASSERT_EQ(socket.SendAll(junk.data(), junk.size(), 2000, nullptr), 0);
    unsigned char byte;
    // Each dropped client gets the same result, 14, from a one-byte read instead of data.
    EXPECT_EQ(socket.ReceiveAll(&byte, 1, 5000, nullptr, 14), 14);
    socket.Close();

    ASSERT_EQ(socket.Connect(address, 2000, nullptr), 0);
    // The header bytes 00 10 00 00 declare 0x00100000 = 1048576 bytes, the size the log must
    // report as refused.
    std::vector<unsigned char> huge = {0, 0x10, 0, 0};
    ASSERT_EQ(socket.SendAll(huge.data(), huge.size(), 2000, nullptr), 0);
    EXPECT_EQ(socket.ReceiveAll(&byte, 1, 5000, nullptr, 14), 14);
    socket.Close();

    // The third client sends nothing at all, so the server gives up on it and logs that no request
    // came.
    ASSERT_EQ(socket.Connect(address, 2000, nullptr), 0);
    EXPECT_EQ(socket.ReceiveAll(&byte, 1, 5000, nullptr, 14), 14);
    socket.Close();

    // The server still answers afterwards.
    SearchCriteria criteria;
    criteria.SetKeywords("cat");
    // Two cat rows show the three bad connections left the server able to answer a normal query.
    EXPECT_EQ(Query(criteria).rowCount, 2);
    StopServer();
    const std::string log = log_.str();
    // Four lines: one for each of the three dropped clients and one for the query.
    EXPECT_EQ(LineCount(log), 4);
    EXPECT_NE(log.find("no request (socket error 10060)"), std::string::npos);
    EXPECT_NE(log.find("malformed request"), std::string::npos);
    EXPECT_NE(log.find("refused a request of 1048576 bytes"), std::string::npos);
}

// Files outside the root that rank above the published ones must not use up the limit.
TEST_F(WebTambrelServerTest, FilesOutsideTheRootDoNotCountTowardsTheLimit) {
    // Four exact matches of the cat's signature, outside the root and newer than it.
    for (int i = 0; i < 4; ++i)
        Index("/home/someone/cat" + std::to_string(i) + ".wav", "Private", 2);
    // And many dog files outside the root, newer than the published ones.
    for (int i = 0; i < 210; ++i)
        Index("/home/someone/dogs/" + std::to_string(i) + ".wav", "Private", 10 + i);

    // Each case gives the server's maxResults, the kind of search, the URLs expected at the head
    // of the reply, and the exact row count.
    struct Case {
        const char* name;
        bool similar;
        int max;
        std::vector<std::string> firstUrls;
        int rows;
    };
    // The counts show the limit is applied after out-of-root files are dropped. Limit 4 still
    // yields the three published cat rows even though four private exact matches outrank them, and
    // limit 200 keeps just the two published dog rows beside 210 private ones.
    const Case cases[] = {
        {"similar, limit 4", true, 4, {"http://127.0.0.1:8080/pub/cats/purr.wav"}, 3},
        {"similar, limit 1", true, 1, {"http://127.0.0.1:8080/pub/cats/purr.wav"}, 1},
        {"keywords, limit 200", false, 200,
         {"http://127.0.0.1:8080/pub/dogs/howl.wav",
          "http://127.0.0.1:8080/pub/dogs/bark%20one.wav"},
         2},
        {"keywords, limit 1", false, 1, {"http://127.0.0.1:8080/pub/dogs/howl.wav"}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Config() is copied afresh for each case, so only maxResults differs from the fixture's
        // defaults.
        WebServerConfig config = Config();
        config.maxResults = c.max;
        StartServer(config);
        SearchCriteria criteria;
        if (c.similar) {
            criteria.SetTargetSignature(Signature(2));
            criteria.scoreMin = 0;
            criteria.scoreMax = 100;
        } else {
            criteria.SetKeywords("dogs");
        }
        criteria.ownPitchOnly = 1;
        TaskNotice notice = Query(criteria);
        ASSERT_EQ(notice.code, 2201) << notice.errorCode;
        ASSERT_EQ(notice.rowCount, c.rows);
        for (std::size_t i = 0; i < c.firstUrls.size(); ++i)
            EXPECT_EQ(notice.rows[i].url, c.firstUrls[i]);
        ExpectRowsMatchCatalog(notice);
    }
}

// A folder below the root that is a link to elsewhere leads outside it; a root reached
// through a link is the folder it names.
TEST_F(WebTambrelServerTest, RootIsCheckedOnRealPaths) {
    namespace fs = std::filesystem;
    // Lays out root/real/a.wav, a sibling outside/b.wav, a link root/linked that points at
    // outside, and root-link that points at root.
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    const fs::path top = temp.path().toStdString();
    fs::create_directories(top / "root" / "real");
    fs::create_directories(top / "outside");
    std::ofstream(top / "root" / "real" / "a.wav") << "x";
    std::ofstream(top / "outside" / "b.wav") << "x";
    fs::create_directory_symlink(top / "outside", top / "root" / "linked");
    fs::create_directory_symlink(top / "root", top / "root-link");
    // b.wav is indexed twice through the link, once by a path that climbs back with "..". Neither
    // a textual prefix test nor lexical normalisation would show that these paths lie outside the
    // root.
    Index((top / "root" / "real" / "a.wav").string(), "Published", 20);
    Index((top / "root" / "linked" / "b.wav").string(), "Smuggled", 21);
    Index((top / "root" / "linked" / ".." / "linked" / "b.wav").string(), "Smuggled", 22);

    // Once with the real root and once with a link to it. Both must give the same single URL,
    // built from a.wav's path relative to the root's real location, so none of the fixture's other
    // dog rows may appear either.
    for (const fs::path& root : {top / "root", top / "root-link"}) {
        SCOPED_TRACE(root.string());
        WebServerConfig config = Config();
        config.root = root.string();
        StartServer(config);
        SearchCriteria criteria;
        criteria.SetKeywords("dogs");
        criteria.ownPitchOnly = 1;
        TaskNotice notice = Query(criteria);
        ASSERT_EQ(notice.code, 2201) << notice.errorCode;
        std::vector<std::string> urls;
        for (const WebResultRow& row : notice.rows)
            urls.push_back(row.url);
        EXPECT_EQ(urls, std::vector<std::string>{"http://127.0.0.1:8080/pub/real/a.wav"});
    }
}

// A client that trickles its request holds one worker until its deadline, no longer, and
// never the others.
TEST_F(WebTambrelServerTest, ATricklingClientNeitherBlocksOthersNorOutlivesItsDeadline) {
    // Two workers and a one-second receive deadline, so the slow client can hold one worker while
    // the other serves the query.
    WebServerConfig config = Config();
    config.workers = 2;
    config.receiveTimeoutMs = 1000;
    StartServer(config);

    constexpr int kBytes = 40; // one every 200 ms: 8 s, far past the deadline
    std::atomic<int> sent{0};
    std::atomic<bool> done{false}, cutOff{false};
    std::thread slow([&] {
        TcpSocket socket;
        // If the connection fails, done is set at once, which later makes answeredWhileTrickling
        // false and fails the test.
        if (socket.Connect({0x7F000001, server_->Port()}, 2000, nullptr) != 0) {
            done = true;
            return;
        }
        // The header announces a 100-byte request, but at most 40 more bytes ever follow, so the
        // request can never complete.
        const unsigned char head[4] = {0, 0, 0, 100};
        socket.SendAll(head, 4, 1000, nullptr);
        for (int i = 0; i < kBytes && !cutOff; ++i) {
            const unsigned char byte = 0;
            if (socket.SendAll(&byte, 1, 1000, nullptr) != 0) {
                cutOff = true;
                break;
            }
            ++sent;
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            // A zero-timeout read after each byte polls for the server's close without waiting for
            // it.
            unsigned char reply;
            std::size_t n = 1;
            // A successful read of zero bytes is the peer's orderly close.
            if (socket.Receive(&reply, 1, &n, 0, nullptr) == 0 && n == 0)
                cutOff = true; // the server closed the connection
        }
        done = true;
    });
    // Waits up to about 5 s for two bytes to go out, so the slow client is already holding a
    // worker when the query starts.
    for (int i = 0; i < 5000 && sent < 2; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));

    SearchCriteria criteria;
    criteria.SetKeywords("cat");
    TaskNotice notice = Query(criteria);
    // Sampled right after the reply: the slow thread must still be running, which shows the query
    // was served alongside it and not after it.
    const bool answeredWhileTrickling = !done;
    slow.join();
    EXPECT_EQ(notice.code, 2201) << notice.errorCode;
    EXPECT_EQ(notice.rowCount, 2);
    EXPECT_TRUE(answeredWhileTrickling);
    // The server must cut the slow client off before all 40 bytes go out, well inside the 8 s the
    // trickle would take.
    EXPECT_TRUE(cutOff);
    EXPECT_LT(sent, kBytes);
    StopServer();
    EXPECT_NE(log_.str().find("incomplete request"), std::string::npos);
}

TEST_F(WebTambrelServerTest, TheProgramChecksItsOptionsServesAndEndsOnSigterm) {
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        int exitCode;
        const char* error;
    };
    // These three options are what every successful start needs; with() appends extra arguments
    // after them.
    const std::vector<std::string> needed{"--dsn", dsn_, "--root", kRoot, "--url-base", kBase};
    auto with = [&](std::vector<std::string> extra) {
        std::vector<std::string> all = needed;
        all.insert(all.end(), extra.begin(), extra.end());
        return all;
    };
    // Unparsable or missing arguments exit with 2 and print usage, and an unusable listen address
    // also exits with 2. Values that parse but are rejected later exit with 1 and name the
    // problem.
    const Case cases[] = {
        {"nothing", {}, 2, "usage:"},
        {"no root", {"--dsn", dsn_, "--url-base", kBase}, 2, "usage:"},
        {"option without value", with({"--max"}), 2, "usage:"},
        {"unknown option", with({"--verbose", "1"}), 2, "usage:"},
        {"zero timeout", with({"--timeout", "0"}), 2, "usage:"},
        {"bad max", with({"--max", "ten"}), 2, "usage:"},
        {"too many workers", with({"--workers", "1000"}), 2, "usage:"},
        {"bad port", with({"--listen", "127.0.0.1:70000"}), 2, "cannot listen on '127.0.0.1:70000'"},
        {"bad url base", {"--dsn", dsn_, "--root", kRoot, "--url-base", "file:///x"}, 1,
         "the URL base must begin with http:// or ftp://"},
        {"relative root", {"--dsn", dsn_, "--root", "sounds", "--url-base", kBase}, 1,
         "the root must be an absolute folder"},
        {"unknown data source", {"--dsn", "NoSuchTambrelSource", "--root", kRoot, "--url-base", kBase},
         1, "could not connect to ODBC data source 'NoSuchTambrelSource'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ServerProcess process(c.arguments);
        // Each process must end on its own, with the case's exit code and its message on the error
        // stream.
        ASSERT_TRUE(process.Started());
        EXPECT_EQ(process.Wait(), c.exitCode);
        EXPECT_NE(process.Errors().find(c.error), std::string::npos);
    }

    // With port 0 the system picks a free port, which is then read back from the program's first
    // output line.
    ServerProcess server(with({"--listen", "127.0.0.1:0", "--max", "1", "--workers", "2"}));
    ASSERT_TRUE(server.Started());
    const std::string banner = server.ReadLine();
    const std::string prefix = "WebTambrel server on 127.0.0.1:";
    // rfind starting at position 0 can only match at the start, so this checks that the banner
    // begins with the prefix.
    ASSERT_EQ(banner.rfind(prefix, 0), 0u) << banner;
    // atoi reads the digits right after the prefix and stops at the first character that is not a
    // digit.
    const int port = std::atoi(banner.c_str() + prefix.size());
    ASSERT_GT(port, 0) << banner;
    EXPECT_NE(banner.find("catalog '" + dsn_ + "', files under /srv/sounds as " + kBase +
                          ", 2 workers"),
              std::string::npos)
        << banner;

    SearchCriteria criteria;
    criteria.SetKeywords("dogs");
    criteria.ownPitchOnly = 1;
    TaskNotice notice;
    notice.criteria = &criteria;
    notice.server = {0x7F000001, port};
    notice.timeouts = {2000, 10000};
    RunRemoteQuery(&notice);
    EXPECT_EQ(notice.code, 2201) << notice.errorCode;
    EXPECT_EQ(notice.rowCount, 1); // --max 1

    // SIGTERM must end the program with exit code 0, and by then its output must record the dogs
    // search with its one hit.
    server.Signal(SIGTERM);
    EXPECT_EQ(server.Wait(), 0) << server.Errors();
    EXPECT_NE(server.Output().find("keywords \"dogs\": 1 hits"), std::string::npos);
}

// Traced cases: trailing slashes on base and root still join with a single slash. Space, é (UTF-8
// C3 A9), # and ? are percent-encoded. Root /srv/a does not cover /srv/ab. A ".." step, the root
// itself and a relative path each give an empty URL.
TEST(MakeSoundUrl, PathsBelowTheRootOnly) {
    struct Case {
        const char* base;
        const char* root;
        const char* path;
        const char* url;
    };
    const Case cases[] = {
        {"http://h/s", "/srv/a", "/srv/a/x.wav", "http://h/s/x.wav"},
        {"http://h/s/", "/srv/a/", "/srv/a/b c/é#?.wav", "http://h/s/b%20c/%C3%A9%23%3F.wav"},
        {"ftp://h", "/", "/x/y.aiff", "ftp://h/x/y.aiff"},
        {"http://h", "/srv/a", "/srv/ab/x.wav", ""},
        {"http://h", "/srv/a", "/srv/a/../b/x.wav", ""},
        {"http://h", "/srv/a", "/srv/a", ""},
        {"http://h", "/srv/a", "relative/x.wav", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(MakeSoundUrl(c.base, c.root, c.path), c.url);
    }
}

// The log holds valid UTF-8 only: a client's control characters and broken sequences come out
// as escapes that cannot be told from nothing else.
TEST(WebTambrelServerLog, OnlyValidUtf8WithoutControlsReachesTheLog) {
    // Valid 2-, 3- and 4-byte UTF-8 passes unchanged. Each control byte, and each byte outside a
    // valid sequence, becomes \xHH in upper-case hex, one byte at a time. A literal backslash is
    // doubled.
    const struct {
        std::string in, out;
    } cases[] = {
        {"rain", "rain"},
        {"Stra\xc3\x9f" "e \xe2\x82\xac \xf0\x9f\x94\x94", "Stra\xc3\x9f" "e \xe2\x82\xac \xf0\x9f\x94\x94"},
        {"a\x1b[2Jb", "a\\x1B[2Jb"},                 // C0: escape
        {"a\x7f" "b", "a\\x7Fb"},                     // DEL
        {"a\x9b" "31mb", "a\\x9B31mb"},               // raw C1: control sequence introducer
        {"a\xc2\x9b" "31mb", "a\\xC2\\x9B31mb"},      // the same in UTF-8
        {"x\xe2\x9b", "x\\xE2\\x9B"},                 // a sequence cut short around a C1 byte
        {"\xe2\x9b" "a", "\\xE2\\x9Ba"},
        {"caf\xe9", "caf\\xE9"},                      // Latin-1
        {"\xc0\xaf \xe0\x80\xaf", "\\xC0\\xAF \\xE0\\x80\\xAF"}, // overlong forms
        {"\xed\xa0\x80", "\\xED\\xA0\\x80"},          // a surrogate
        {"\xf4\x90\x80\x80", "\\xF4\\x90\\x80\\x80"}, // above U+10FFFF
        {"a\\x41", "a\\\\x41"},                       // a backslash cannot forge an escape
    };
    for (const auto& c : cases)
        EXPECT_EQ(LogSafeText(c.in), c.out) << c.in;
}

TEST_F(WebTambrelServerTest, AClientsBrokenKeywordsAreLoggedAsValidUtf8) {
    SearchCriteria criteria;
    criteria.keywords = "dog \xe2\x9b\x1b[2J caf\xe9";
    TaskNotice notice = Query(criteria);
    EXPECT_EQ(notice.code, 2201) << notice.errorCode;
    StopServer();
    const std::string log = log_.str();
    // QString::fromUtf8 replaces invalid sequences, so the round trip leaves the log unchanged
    // only if it was already valid UTF-8.
    EXPECT_EQ(QString::fromUtf8(log).toUtf8().toStdString(), log) << "not valid UTF-8";
    // The cut-short three-byte sequence, the escape byte and the Latin-1 é each appear as \x
    // escapes inside the quoted keywords.
    EXPECT_NE(log.find("keywords \"dog \\xE2\\x9B\\x1B[2J caf\\xE9\""), std::string::npos) << log;
}

// A reply of many hits is read a slice at a time: every row is the catalog's, in the
// catalog's order, whichever slice it came from.
TEST_F(WebTambrelServerTest, ALongReplyHoldsTheCatalogsRowsInTheCatalogsOrder) {
    // 120 new Thunder files with two rates each offer 240 rows, more than the 200 the criteria ask
    // for.
    for (int i = 0; i < 120; ++i)
        Index("/srv/sounds/many/" + std::to_string(i) + ".wav", "Thunder", 100 + i);
    SearchCriteria criteria;
    criteria.SetKeywords("thunder");
    criteria.maxResults = 200;
    TaskNotice notice = Query(criteria);
    ASSERT_EQ(notice.code, 2201) << notice.errorCode;
    ASSERT_EQ(notice.rowCount, 200); // 100 files at both rates
    ExpectRowsMatchCatalog(notice);

    // The same criteria run straight against the catalog give the reference order. Position i of
    // the reply must carry the same file and rate as position i of the catalog's result.
    std::unique_ptr<DB_query_result> catalog;
    ASSERT_DB_OK(DB_process_query(db_, &criteria, &catalog));
    ASSERT_TRUE(catalog);
    ASSERT_EQ(catalog->hits.size(), 200u);
    for (std::size_t i = 0; i < catalog->hits.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(notice.rows[i].sound.fileId, catalog->hits[i].fileId);
        EXPECT_EQ(notice.rows[i].sound.sampleRate, catalog->hits[i].sampleRate);
    }
}
