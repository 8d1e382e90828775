// The catalog under real failures of its disk and of its file, and under another program's
// lock: one failed write says why in the program's words, changes nothing, and leaves the
// running program's catalog working for the next action once the cause is gone.

#include "collection/catalog_db.h"
#include "collection/catalog_message.h"
#include "collection/db/catalog.h"
#include "collection/db/schema.h"

#include "db/catalog_test_env.h"
#include "tests/collection/one_message.h"
#include "tests/support/small_disk.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

std::vector<std::string> shownMessages;

void RecordMessage(const char* text) {
    shownMessages.emplace_back(text);
}

SoundVariantObj Variant(int rate) {
    SoundVariantObj v;
    v.sampleRate = rate;
    v.duration = 2000;
    v.bpm = -1;
    v.key = 13;
    v.signature = {{10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120, 5, 0, 0, ' '}};
    const std::vector<unsigned char> points(500, 7);
    v.SetData(points.data(), static_cast<int>(points.size()));
    return v;
}

// A file with `variants` pitch variants and long texts: storing it takes many pages.
SoundFileObj Record(const std::string& path) {
    SoundFileObj f;
    f.path = path;
    f.sampleRate = 44100;
    f.duration = 2000;
    f.format = 1, f.size = 352844, f.channels = 2, f.compression = 17;
    f.soundClass = 1;
    f.category = "Animals", f.subcategory = "Dog", f.genre = "Ambient";
    for (int i = 0; i < 30; ++i)
        f.description += "bark" + std::to_string(i) + " ";
    f.notes = f.description;
    f.signature = {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 0, 0, ' '}};
    return f;
}

std::vector<SoundVariantObj> Variants(int count) {
    std::vector<SoundVariantObj> variants;
    for (int i = 0; i < count; ++i)
        variants.push_back(Variant(44100 + i));
    return variants;
}

class CatalogFailureTest : public testing::Test {
protected:
    void SetUp() override {
        previousHook_ = SetCatalogMessageHook(RecordMessage);
        shownMessages.clear();
        const CatalogTestEnv& env = CatalogTestEnv::Get();
        dsn_ = env.preparedDsn;
        database_ = env.preparedFolder + "/catalog.db";
    }
    void TearDown() override {
        catalog_.reset();
        SetCatalogMessageHook(previousHook_);
        std::error_code ec;
        for (const char* suffix : {"", "-wal", "-shm", "-journal"})
            std::filesystem::remove(database_ + suffix, ec);
    }

    // The catalog's tables, made by a connection that is closed again.
    void MakeCatalog() {
        std::error_code ec;
        for (const char* suffix : {"", "-wal", "-shm", "-journal"})
            std::filesystem::remove(database_ + suffix, ec);
        DB_handle* h = nullptr;
        DB_error err = DB_connect(dsn_.c_str(), "", "", &h);
        ASSERT_FALSE(err) << *err;
        std::vector<std::string> created;
        err = DB_create_catalog_tables(h, DB_engine::SQLite, &created);
        if (!err)
            err = DB_build_shadow_tables(h, 0);
        EXPECT_FALSE(err) << *err;
        EXPECT_FALSE(DB_disconnect(h));
    }

    // Mounts a small file system of its own where the catalog lies.
    void MountSmallDisk(std::size_t bytes) {
        const std::string failure = disk_.Mount(CatalogTestEnv::Get().preparedFolder, bytes);
        if (!failure.empty())
            GTEST_SKIP() << "no file system of the test's own can be mounted: " << failure;
    }

    int CategoryTotal() {
        std::unique_ptr<DB_cats> cats;
        if (!catalog_->GetCategoryCounts(cats) || !cats)
            return -1;
        return cats->total;
    }

    SmallDisk disk_;
    std::string dsn_;
    std::string database_;
    std::unique_ptr<CatalogDbObj> catalog_;
    CatalogMessageHook previousHook_ = nullptr;
};

TEST_F(CatalogFailureTest, AFullDiskFailsOneWriteAndTheNextActionsWorkOnceThereIsRoom) {
    MountSmallDisk(4 << 20);
    MakeCatalog();
    catalog_ = std::make_unique<CatalogDbObj>(dsn_);
    SoundFileObj first = Record("/sounds/first.wav");
    ASSERT_TRUE(catalog_->AddFile(first, Variants(2)));
    ASSERT_TRUE(shownMessages.empty());

    ASSERT_TRUE(disk_.Fill());
    SoundFileObj second = Record("/sounds/second.wav");
    EXPECT_FALSE(catalog_->AddFile(second, Variants(60)));
    ASSERT_TRUE(OneMessageBeginningWith(
        shownMessages,
        "MyTambrel could not be changed: the disk is full. Nothing was changed in MyTambrel."));
    // The driver's own words follow.
    EXPECT_NE(shownMessages[0].find("database or disk is full"), std::string::npos);
    EXPECT_TRUE(catalog_->CatalogWideFailure());

    // Once there is room again the same running catalog reads and writes, and holds exactly
    // what was stored before the failure and after it.
    disk_.Free();
    shownMessages.clear();
    EXPECT_FALSE(catalog_->IsInCatalog(second.path));
    EXPECT_EQ(CategoryTotal(), 1);
    ASSERT_TRUE(catalog_->AddFile(second, Variants(60)));
    SoundFileObj back;
    ASSERT_TRUE(catalog_->GetFileByPath(second.path, back));
    EXPECT_TRUE(back.IsEqual(second));
    EXPECT_EQ(catalog_->GetSoundCount(second.path), 60);
    EXPECT_EQ(catalog_->GetSoundCount(first.path), 2);
    EXPECT_EQ(CategoryTotal(), 2);
    int files = 0, sounds = 0;
    ASSERT_TRUE(catalog_->GetCounts(files, sounds));
    EXPECT_EQ(files, 2);
    EXPECT_EQ(sounds, 62);
    // Closing has no transaction left behind to complain of.
    catalog_.reset();
    EXPECT_TRUE(shownMessages.empty()) << shownMessages[0];
}

// A catalog whose file system is read-only when the program starts opens its file read-only
// and keeps it so; made writable again, the next action writes.
TEST_F(CatalogFailureTest, AnUnwritableCatalogFileIsWrittenOnceWritableAgain) {
    MountSmallDisk(4 << 20);
    MakeCatalog();
    {
        CatalogDbObj before(dsn_);
        SoundFileObj first = Record("/sounds/first.wav");
        ASSERT_TRUE(before.AddFile(first, Variants(1)));
    }
    ASSERT_TRUE(disk_.SetReadOnly(true));
    catalog_ = std::make_unique<CatalogDbObj>(dsn_);
    SoundFileObj second = Record("/sounds/second.wav");
    EXPECT_FALSE(catalog_->AddFile(second, Variants(1)));
    ASSERT_FALSE(shownMessages.empty());
    EXPECT_EQ(shownMessages[0].rfind("MyTambrel could not be", 0), 0u) << shownMessages[0];
    EXPECT_NE(shownMessages[0].find("the catalog file cannot be"), std::string::npos)
        << shownMessages[0];

    ASSERT_TRUE(disk_.SetReadOnly(false));
    shownMessages.clear();
    ASSERT_TRUE(catalog_->AddFile(second, Variants(1)));
    EXPECT_TRUE(catalog_->IsInCatalog("/sounds/first.wav"));
    EXPECT_TRUE(catalog_->IsInCatalog(second.path));
    EXPECT_EQ(CategoryTotal(), 2);
    catalog_.reset();
    EXPECT_TRUE(shownMessages.empty()) << shownMessages[0];
}

// The tree refreshing right after a write failed on the unwritable file reads the catalog
// again: that read must not count as the repair. Once the file is writable, the user's first
// try goes in.
TEST_F(CatalogFailureTest, TheFirstTryOnceTheFileIsWritableAgainGoesInAfterReadsMeanwhile) {
    MountSmallDisk(4 << 20);
    MakeCatalog();
    // Without its write-ahead log the file can be read where it cannot be written: SQLite then
    // opens it read-only without a word, as it does a file the user may not write.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(database_.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "PRAGMA journal_mode=DELETE", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
    ASSERT_TRUE(disk_.SetReadOnly(true));
    catalog_ = std::make_unique<CatalogDbObj>(dsn_);
    SoundFileObj first = Record("/sounds/first.wav");
    EXPECT_FALSE(catalog_->AddFile(first, Variants(1)));
    ASSERT_TRUE(OneMessageBeginningWith(
        shownMessages, "MyTambrel could not be changed: the catalog file cannot be written."));
    // Reads while the file is still unwritable.
    EXPECT_FALSE(catalog_->IsInCatalog(first.path));
    EXPECT_EQ(CategoryTotal(), 0);

    ASSERT_TRUE(disk_.SetReadOnly(false));
    shownMessages.clear();
    EXPECT_TRUE(catalog_->AddFile(first, Variants(1)));
    EXPECT_TRUE(shownMessages.empty()) << shownMessages[0];
    EXPECT_TRUE(catalog_->IsInCatalog(first.path));
    EXPECT_EQ(CategoryTotal(), 1);
}

// A program started on a disk that is already full: SQLite cannot make the files it keeps
// beside the catalog, and its driver says "disk I/O error". The disk is full all the same, and
// the box says so.
TEST_F(CatalogFailureTest, AStartOnAFullDiskIsToldAsAFullDisk) {
    MountSmallDisk(4 << 20);
    MakeCatalog();
    {
        CatalogDbObj before(dsn_);
        SoundFileObj first = Record("/sounds/first.wav");
        ASSERT_TRUE(before.AddFile(first, Variants(1)));
    }
    ASSERT_TRUE(disk_.Fill());
    catalog_ = std::make_unique<CatalogDbObj>(dsn_);
    EXPECT_FALSE(catalog_->BuildShadowTables(0));
    ASSERT_TRUE(OneMessageBeginningWith(
        shownMessages, "MyTambrel could not be changed: the disk is full. Nothing was changed in "
                       "MyTambrel. Make room on the disk, then try again."));

    disk_.Free();
    shownMessages.clear();
    EXPECT_TRUE(catalog_->IsInCatalog("/sounds/first.wav"));
    SoundFileObj second = Record("/sounds/second.wav");
    EXPECT_TRUE(catalog_->AddFile(second, Variants(1)));
    EXPECT_EQ(CategoryTotal(), 2);
    EXPECT_TRUE(shownMessages.empty()) << shownMessages[0];
}

// Another program inside BEGIN EXCLUSIVE: a write waits a few seconds, then says who holds
// MyTambrel and that nothing changed; reads go on meanwhile, and once the lock is gone the
// same write goes in.
TEST_F(CatalogFailureTest, AnotherProgramsLockFailsAWriteInTheProgramsWordsUntilItIsGone) {
    MakeCatalog();
    catalog_ = std::make_unique<CatalogDbObj>(dsn_);
    SoundFileObj first = Record("/sounds/first.wav");
    ASSERT_TRUE(catalog_->AddFile(first, Variants(1)));

    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(database_.c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    SoundFileObj second = Record("/sounds/second.wav");
    const bool added = catalog_->AddFile(second, Variants(1));
    const bool removed = catalog_->RemoveFile(first.path);
    SoundFileObj read;
    const bool readMeanwhile = catalog_->GetFileByPath(first.path, read);
    sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(other);

    EXPECT_FALSE(added);
    EXPECT_FALSE(removed);
    EXPECT_TRUE(readMeanwhile);
    ASSERT_EQ(shownMessages.size(), 2u);
    for (const std::string& text : shownMessages) {
        EXPECT_EQ(text.rfind("MyTambrel could not be changed: another program is changing "
                             "MyTambrel. Nothing was changed in MyTambrel.",
                             0),
                  0u)
            << text;
    }
    shownMessages.clear();
    EXPECT_TRUE(catalog_->AddFile(second, Variants(1)));
    EXPECT_TRUE(catalog_->RemoveFile(first.path));
    EXPECT_FALSE(catalog_->IsInCatalog(first.path));
    EXPECT_TRUE(catalog_->IsInCatalog(second.path));
    EXPECT_TRUE(shownMessages.empty());
}

} // namespace
