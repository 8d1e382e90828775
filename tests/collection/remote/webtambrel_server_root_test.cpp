// What the server publishes: only files whose real path lies below the real root, and only
// through the words a reply shows.

#include "tests/collection/remote/webtambrel_server_fixture.h"

#include <QTemporaryDir>
#include <filesystem>
#include <fstream>
#include <map>

using namespace webtambrel_test;

namespace {

namespace fs = std::filesystem;

void Touch(const fs::path& path) {
    fs::create_directories(path.parent_path());
    std::ofstream(path) << "x";
}

} // namespace

// Every spelling of a path is judged where the kernel would find the file: a link is followed
// before a ".." after it, so "linkdir/.." is the parent of the link's target, not the root.
TEST_F(WebTambrelServerTest, OnlyFilesWhoseRealPathIsBelowTheRealRootAreOffered) {
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    const fs::path top = temp.path().toStdString();
    const fs::path root = top / "root";
    Touch(root / "real" / "a.wav");
    Touch(root / "real" / "b.wav");
    Touch(root / "x.wav");
    Touch(top / "elsewhere" / "x.wav");
    Touch(top / "elsewhere" / "deep" / "y.wav");
    Touch(top / "root2" / "a.wav");
    fs::create_directory_symlink(top / "elsewhere" / "deep", root / "linkdir");
    fs::create_directory_symlink(root / "real", root / "inlink");
    fs::create_symlink(top / "elsewhere" / "x.wav", root / "filelink.wav");
    fs::create_symlink(top / "elsewhere" / "none.wav", root / "dangling.wav");
    fs::create_symlink(root / "loop", root / "loop");
    fs::create_directory_symlink(root, top / "root-link");

    const std::string r = root.string();
    const std::string base = "http://127.0.0.1:8080/pub/";
    const struct {
        std::string path;
        std::string url; // empty: not offered
    } cases[] = {
        {r + "/real/a.wav", base + "real/a.wav"},
        {r + "/./real//a.wav", base + "real/a.wav"},
        {r + "/real/../real/b.wav", base + "real/b.wav"},
        {r + "/inlink/a.wav", base + "real/a.wav"},
        {r + "/gone.wav", base + "gone.wav"}, // catalogued, since removed: still below the root
        {r + "/linkdir/../../root/real/b.wav", base + "real/b.wav"},
        {r + "/linkdir/../x.wav", ""}, // the kernel opens elsewhere/x.wav
        {r + "/linkdir/y.wav", ""},
        {r + "/filelink.wav", ""},
        {r + "/dangling.wav", ""},
        {r + "/loop/a.wav", ""},
        {r + "/missing/../x.wav", ""}, // no file: "missing" does not exist
        {r + "/../elsewhere/x.wav", ""},
        {(top / "root2" / "a.wav").string(), ""},
        {"root/real/a.wav", ""},
    };
    std::map<std::int32_t, std::size_t> caseOfFile;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        Index(cases[i].path, "Probe", 30 + static_cast<int>(i));
        std::int32_t id = -1;
        ASSERT_DB_OK(DB_lookup(db_, cases[i].path.c_str(), &id));
        caseOfFile[id] = i;
    }

    for (const fs::path& published : {root, top / "root-link"}) {
        SCOPED_TRACE("root " + published.string());
        WebServerConfig config = Config();
        config.root = published.string();
        StartServer(config);
        SearchCriteria criteria;
        criteria.SetKeywords("probe");
        criteria.ownPitchOnly = 1;
        TaskNotice notice = Query(criteria);
        ASSERT_EQ(notice.code, 2201) << notice.errorCode;
        std::map<std::size_t, std::string> offered;
        for (const WebResultRow& row : notice.rows) {
            ASSERT_EQ(caseOfFile.count(row.sound.fileId), 1u);
            offered[caseOfFile[row.sound.fileId]] = row.url;
            EXPECT_EQ(row.texts[SearchCriteria::kPathField], row.url);
        }
        for (std::size_t i = 0; i < std::size(cases); ++i) {
            SCOPED_TRACE(cases[i].path);
            const auto found = offered.find(i);
            EXPECT_EQ(found == offered.end() ? std::string() : found->second, cases[i].url);
        }
    }
}

// The folders above the root are the server's own: their words find nothing, while the words
// of every text a reply shows (the path below the root among them) still do.
TEST_F(WebTambrelServerTest, WordsOfTheFoldersAboveTheRootFindNothing) {
    QTemporaryDir temp; // itself below /tmp
    ASSERT_TRUE(temp.isValid());
    const fs::path root = fs::path(temp.path().toStdString()) / "home" / "alice" / "sounds";
    const std::string r = root.string();
    Touch(root / "dogs" / "bark.wav");
    Touch(root / "cats" / "purr.wav");
    Touch(root / "alarm.wav");
    Index(r + "/dogs/bark.wav", "Barking", 40, "Dogs");
    Index(r + "/cats/purr.wav", "Purring", 41, "Cats");
    Index(r + "/alarm.wav", "Home alarm", 42, "Alarms");
    WebServerConfig config = Config();
    config.root = r;
    StartServer(config);

    const std::string base = "http://127.0.0.1:8080/pub/";
    const struct {
        const char* keywords;
        bool similar;
        std::vector<std::string> urls;
    } cases[] = {
        {"tmp", false, {}},
        {"alice sounds", false, {}},
        {"home", false, {base + "alarm.wav"}},         // in a text the reply shows
        {"purr", false, {base + "cats/purr.wav"}},     // a word of the path below the root
        {"dogs tmp", false, {base + "dogs/bark.wav"}}, // the file's own subcategory, and path
        {"tmp", true, {}},
        {"dogs", true, {base + "dogs/bark.wav"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.keywords) + (c.similar ? ", similar" : ""));
        SearchCriteria criteria;
        criteria.SetKeywords(c.keywords);
        criteria.ownPitchOnly = 1;
        if (c.similar) {
            criteria.SetTargetSignature(Signature(40));
            criteria.scoreMin = 0;
            criteria.scoreMax = 100;
        }
        TaskNotice notice = Query(criteria);
        ASSERT_EQ(notice.code, 2201) << notice.errorCode;
        std::vector<std::string> urls;
        for (const WebResultRow& row : notice.rows)
            urls.push_back(row.url);
        EXPECT_EQ(urls, c.urls);
    }
}
