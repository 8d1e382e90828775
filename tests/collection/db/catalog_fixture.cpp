/*
 * Gives every catalog test a fresh, empty catalog on the engine chosen by the test parameter, plus
 * helpers for checking what was stored. SetUp takes the DSN from the shared test environment,
 * connects, drops the five catalog tables, then recreates them and the register tables. TearDown
 * disconnects. Exec, CountRows, CatCount, GenreCount and Snapshot all run SQL through the handle
 * `h` that SetUp opened. MakeFile builds the in-memory file row, with its sound variants, that
 * tests hand to DB_index.
 */
#include "catalog_fixture.h"

#include "catalog_test_env.h"
#include "collection/db/schema.h"
#include "collection/db/statement.h"

// This becomes the suffix of each instantiated test name, so every test is listed once per engine.
std::string EngineName(const testing::TestParamInfo<Engine>& info) {
    return info.param == Engine::SQLite ? "SQLite" : "PostgreSQL";
}

void CatalogTest::SetUp() {
    CatalogTestEnv& env = CatalogTestEnv::Get();
    // When the skip reason is set, GTEST_SKIP returns from SetUp with `h` still null, so TearDown
    // has nothing to disconnect.
    if (GetParam() == Engine::PostgreSQL) {
        const std::string& reason = CatalogTestEnv::PostgresSkipReason();
        if (!reason.empty()) {
            GTEST_SKIP() << "PostgreSQL not available: " << reason;
        }
        dsn = env.postgresDsn;
    } else {
        dsn = env.sqliteDsn;
    }
    DB_error err = DB_connect(dsn.c_str(), "", "", &h);
    ASSERT_FALSE(err) << *err;
    // The same DSN serves every test, so rows left by the previous test are removed by dropping
    // the tables. IF EXISTS keeps the first run on an empty database from failing.
    for (const char* table : {"TERM", "SOUND", "AUDIO_FILE", "CATREGISTER", "GENREGISTER"}) {
        Exec(std::string("DROP TABLE IF EXISTS ") + table);
    }
    // The engine is read back from the live connection rather than taken from the parameter, and
    // then drives which table definitions are created.
    DB_engine engine;
    std::string name;
    err = DB_detect_engine(h, &engine, &name);
    ASSERT_FALSE(err) << *err;
    std::vector<std::string> created;
    err = DB_create_catalog_tables(h, engine, &created);
    ASSERT_FALSE(err) << *err;
    // Flag 0 builds any missing register table from the files and keeps existing counts. Here the
    // registers were just dropped, so they come back empty.
    err = DB_build_shadow_tables(h, 0);
    ASSERT_FALSE(err) << *err;
}

void CatalogTest::TearDown() {
    // `h` is null when the test was skipped or DB_connect failed.
    if (h != nullptr) {
        DB_error err = DB_disconnect(h);
        EXPECT_FALSE(err) << *err;
    }
}

void CatalogTest::Exec(const std::string& sql) {
    // The ASSERT inside this void helper only leaves the helper, not the calling test.
    DB_error err = DB_finish(h, DB_run(h, sql.c_str(), nullptr));
    ASSERT_FALSE(err) << sql << ": " << *err;
}

int CatalogTest::CountRows(const std::string& sql) {
    // The preset -1 survives when the query yields no row; CatCount and GenreCount rely on this to
    // report "no row". The fetch callback sets `*stop` on the first row, so only that row's first
    // column is read.
    int32_t value = -1;
    SQLLEN ind;
    DB_error err = DB_select(
        h, sql.c_str(), nullptr, [&] { return DB_bind_int_column(h, 1, &value, &ind); },
        [&](bool* stop) {
            *stop = true;
            return DB_error();
        });
    err = DB_finish(h, std::move(err));
    EXPECT_FALSE(err) << sql << ": " << *err;
    return value;
}

namespace {

std::string Quote(const std::string& s) {
    // Each single quote is doubled so the value can sit inside an SQL literal, e.g. O'Neil becomes
    // 'O''Neil'.
    std::string out = "'";
    for (char c : s) {
        out += c;
        if (c == '\'') {
            out += '\'';
        }
    }
    return out + "'";
}

} // namespace

int CatalogTest::CatCount(int supercat, const std::string& cat, const std::string& subcat) {
    // The match is exact text equality, so case variants such as "Bells" and "bells" are counted
    // as separate rows.
    return CountRows(
        "SELECT CATCOUNT FROM CATREGISTER WHERE SUPERCAT = " + std::to_string(supercat) +
        " AND CAT = " + Quote(cat) + " AND SUBCAT = " + Quote(subcat));
}

int CatalogTest::GenreCount(const std::string& genre) {
    return CountRows("SELECT GENCOUNT FROM GENREGISTER WHERE GENRE = " + Quote(genre));
}

std::string CatalogTest::Snapshot() {
    // Each query folds a row into one text column joined by '|', ordered by its keys so the text
    // does not depend on engine row order. A "--" line closes each table, so a row that moves from
    // one table to the next still changes the text.
    const char* queries[] = {
        "SELECT FILE_ID || '|' || FILE_NAME || '|' || FILE_SAMPLE_RATE || '|' || FILE_KEY || '|' "
        "|| FILE_BPM || '|' || INT4 || '|' || TEXT0 || '|' || TEXT1 || '|' || TEXT2 || '|' || "
        "TEXT3 || '|' || TEXT8 || '|' || INDEX_DATE FROM AUDIO_FILE ORDER BY FILE_ID",
        "SELECT FILE_ID || '|' || SOUND_SAMPLE_RATE || '|' || SOUND_DURATION || '|' || SOUND_BPM "
        "|| '|' || SOUND_KEY FROM SOUND ORDER BY FILE_ID, SOUND_SAMPLE_RATE",
        "SELECT FILE_ID || '|' || TEXT_FIELD || '|' || WORD_STEM FROM TERM ORDER BY FILE_ID, "
        "TEXT_FIELD, WORD_STEM",
        "SELECT SUPERCAT || '|' || CAT || '|' || SUBCAT || '|' || CATCOUNT FROM CATREGISTER "
        "ORDER BY SUPERCAT, CAT, SUBCAT",
        "SELECT GENRE || '|' || GENCOUNT FROM GENREGISTER ORDER BY GENRE",
    };
    std::string text;
    for (const char* sql : queries) {
        char value[DB_TEXT_COLUMN];
        SQLLEN ind;
        DB_error err = DB_select(
            h, sql, nullptr, [&] { return DB_bind_text_column(h, 1, value, &ind); },
            [&](bool*) {
                // DB_column_text turns the bound buffer and its indicator into the row's text, one
                // line per row.
                text += DB_column_text(value, ind) + "\n";
                return DB_error();
            });
        err = DB_finish(h, std::move(err));
        EXPECT_FALSE(err) << sql << ": " << *err;
        text += "--\n";
    }
    return text;
}

// Variant i has rate 44100*(i+1) and duration 1500/(i+1). With three variants the rates are 44100,
// 88200 and 132300, and the durations 1500, 750 and 500.
std::unique_ptr<DB_file_sounds> MakeFile(const std::string& path, int variants, int supercat,
                                         const std::string& cat, const std::string& subcat,
                                         const std::string& genre) {
    auto fs = std::make_unique<DB_file_sounds>();
    fs->file = std::make_unique<DB_file>();
    DB_file& f = *fs->file;
    f.fileName = path;
    f.sampleRate = 44100;
    f.duration = 1500;
    f.bpm = -1;
    f.key = 13;
    f.signature = {10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120, 5, 0, 0, ' '};
    // ints[4] holds the class that CatCount calls supercat; texts[1..3] hold category,
    // sub-category and genre, and texts[8] repeats the path.
    f.ints = {1, 12345, 2, 17, supercat, 2, 0, 0, 0, 0};
    f.texts[0] = "Barking dogs";
    f.texts[1] = cat;
    f.texts[2] = subcat;
    f.texts[3] = genre;
    f.texts[8] = path;
    f.indexDate = "2024-01-02 03:04:05";
    for (int i = 0; i < variants; ++i) {
        auto s = std::make_unique<DB_sound>();
        s->sampleRate = 44100 * (i + 1);
        s->duration = 1500 / (i + 1);
        s->bpm = -1;
        s->key = 13;
        s->signature = f.signature;
        s->data = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
        fs->sounds.push_back(std::move(s));
    }
    return fs;
}
