// Another program on the same catalog (the second connection of the fixture, standing in for
// another copy of this program) and this one (a CatalogDbObj of its own): the watch tells the
// other program's writes from this one's own by the change counter, and the path look-up gives
// the ids the rows are stored under now.
#include "collection/catalog_change_watch.h"
#include "collection/catalog_db.h"
#include "collection/catalog_message.h"
#include "collection/db/change_reads.h"

#include "db/catalog_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

class CatalogChangeWatchTest : public CatalogTest {
protected:
    void SetUp() override {
        CatalogTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        previousHook_ = SetCatalogMessageHook([](const char* text) { ADD_FAILURE() << text; });
        hooked_ = true;
        catalog = std::make_unique<CatalogDbObj>(dsn);
    }
    void TearDown() override {
        catalog.reset();
        if (hooked_)
            SetCatalogMessageHook(previousHook_);
        CatalogTest::TearDown();
    }
    // A file stored by the other program, in place of the entry `replacing` names when given.
    int32_t OtherStores(const std::string& path, int32_t replacing = 0) {
        std::unique_ptr<DB_file_sounds> file = MakeFile(path);
        file->file->fileId = replacing;
        DB_error err = DB_index(h, file.get(), 1);
        EXPECT_FALSE(err) << *err;
        return file->file->fileId;
    }
    // A file stored by this program.
    void OwnStores(const std::string& path) {
        SoundFileObj file;
        file.path = path;
        file.sampleRate = 44100;
        SoundVariantObj variant;
        variant.sampleRate = 44100;
        variant.duration = 1000;
        const unsigned char points[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
        variant.SetData(points, sizeof points);
        ASSERT_TRUE(catalog->AddFile(file, {variant}));
    }

    std::unique_ptr<CatalogDbObj> catalog;

private:
    CatalogMessageHook previousHook_ = nullptr;
    bool hooked_ = false;
};

TEST_P(CatalogChangeWatchTest, TellsOtherProgramsWritesFromOwnOnes) {
    CatalogChangeWatch watch(*catalog);
    watch.Settle();
    EXPECT_FALSE(watch.OthersWrote()) << "nothing written";

    OwnStores("/a/own1.wav");
    OwnStores("/a/own2.wav");
    ASSERT_TRUE(catalog->RemoveFile("/a/own1.wav"));
    EXPECT_FALSE(watch.OthersWrote()) << "three writes of this program's own";

    OtherStores("/b/other.wav");
    EXPECT_TRUE(watch.OthersWrote()) << "a write of the other program";
    EXPECT_FALSE(watch.OthersWrote()) << "told once";

    // Both at once: the other's write is not hidden behind this program's own.
    OwnStores("/a/own3.wav");
    OtherStores("/b/other2.wav");
    OwnStores("/a/own4.wav");
    EXPECT_TRUE(watch.OthersWrote());

    // A removal by the other program counts as well.
    int32_t id = -1;
    ASSERT_FALSE(DB_lookup(h, "/a/own3.wav", &id));
    ASSERT_FALSE(DB_unindex(h, id));
    EXPECT_TRUE(watch.OthersWrote());
    EXPECT_FALSE(watch.OthersWrote());
}

// Ids as they are stored now, for paths given in any order and number, in batches of any
// size; paths with quotes and non-ASCII letters go in as values. Which of a set of ids are
// still stored.
TEST_P(CatalogChangeWatchTest, FileIdsOfPathsAsStoredNow) {
    const std::vector<std::string> stored = {"/s/a.wav", "/s/it's.wav", "/s/Über \"x\".wav"};
    std::vector<int32_t> storedIds;
    for (const std::string& path : stored)
        storedIds.push_back(OtherStores(path));
    // Stored again: a new id.
    const int32_t replaced = storedIds[0];
    storedIds[0] = OtherStores(stored[0], replaced);
    ASSERT_NE(storedIds[0], replaced);
    const std::vector<std::string> asked = {stored[2], "/s/none.wav", stored[0], stored[1],
                                            stored[0], "/S/A.WAV"};
    const std::vector<int32_t> expected = {storedIds[2], -1, storedIds[0], storedIds[1],
                                           storedIds[0], -1};
    for (int perStatement : {1, 2, 200}) {
        std::vector<int32_t> ids;
        DB_error err = DB_get_file_ids(h, asked, &ids, perStatement);
        ASSERT_FALSE(err) << *err;
        EXPECT_EQ(ids, expected) << perStatement << " paths per statement";
    }
    // The id the file had before it was stored again is no longer stored; the others are.
    const std::vector<int32_t> before = {storedIds[1], 0, replaced, storedIds[2],
                                         storedIds[1], storedIds[0], -1};
    for (int perStatement : {1, 1000}) {
        std::vector<int32_t> still;
        DB_error err = DB_get_stored_file_ids(h, before, &still, perStatement);
        ASSERT_FALSE(err) << *err;
        std::vector<int32_t> expectedStill = {storedIds[0], storedIds[1], storedIds[2]};
        std::sort(expectedStill.begin(), expectedStill.end());
        EXPECT_EQ(still, expectedStill) << perStatement << " ids per statement";
    }
    std::vector<int32_t> ids = {7};
    EXPECT_FALSE(DB_get_file_ids(h, {}, &ids));
    EXPECT_TRUE(ids.empty());
    EXPECT_TRUE(DB_get_file_ids(h, {std::string(300, 'x')}, &ids)) << "longer than any stored path";
}

INSTANTIATE_ON_BOTH_ENGINES(CatalogChangeWatchTest);

} // namespace
