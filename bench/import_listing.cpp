// Tools/Import of a metadata file up to the rows the user works with: the file of
// TAMBREL_BENCH_IMPORT_FILES records (default 100,000) is read against a catalog that holds
// every one of its paths, and the records are listed in the Manage window's update table
// (goal: a few seconds for 100,000).

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <QApplication>
#include <QSettings>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/metadata_transfer.h"
#include "bench/bench_odbc.h"
#include "collection/catalog_db.h"
#include "collection/db/catalog.h"
#include "collection/db/connection.h"
#include "collection/db/schema.h"
#include "collection/db/statement.h"
#include "collection/sound_file_list.h"
#include "windows/manage/indexer_box.h"
#include "windows/manage/manage_list_ctrl.h"
#include "windows/manage/manage_list_view.h"
#include "windows/manage/manage_window.h"

namespace {

// Unset, unreadable, zero or negative values all fall back to 100,000, since atoi gives 0 for text
// it cannot read: "abc" and "-5" give 100,000, "2500" gives 2500. The environment is read again on
// every call, and the benchmarks compare their counts with it.
int RecordCount() {
    const char* text = std::getenv("TAMBREL_BENCH_IMPORT_FILES");
    const int n = text ? std::atoi(text) : 0;
    return n > 0 ? n : 100000;
}

// Built once by Shared(). Its constructor runs in a fixed order: the application, the temporary
// folder and its settings path, the data source, the tables and their rows, then the catalog
// object and the export that reads it.
struct Fixture {
    std::string folder;
    std::string tmi;
    std::unique_ptr<QApplication> app;
    std::unique_ptr<CatalogDbObj> catalog;

    Fixture() {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        // These are static because QApplication keeps argc and argv for its whole life, so they
        // must outlive the constructor call.
        static int argc = 1;
        static char name[] = "bench_import_listing";
        static char* argv[] = {name, nullptr};
        app = std::make_unique<QApplication>(argc, argv);
        char pattern[] = "/tmp/tambrel-bench-import.XXXXXX";
        folder = mkdtemp(pattern);
        // Settings of the user scope go under the temporary folder, so the Manage window reads and
        // writes them there.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                           QString::fromStdString(folder + "/profile"));
        UseBenchDataSource(folder, "BenchImport");

        // A raw connection fills the tables and is closed again before the catalog object opens
        // its own connection on the same data source.
        DB_handle* h = nullptr;
        DB_connect("BenchImport", "", "", &h);
        DB_engine engine;
        std::string engineName;
        std::vector<std::string> created;
        DB_detect_engine(h, &engine, &engineName);
        DB_create_catalog_tables(h, engine, &created);
        const std::string n = std::to_string(RecordCount());
        const std::string sounds = folder + "/sounds";
        // One statement writes all n rows: the recursive c counts 1 to n, and each i becomes one
        // row. For example, i = 3 gives the name <folder>/sounds/f3.wav, category Cat3 and
        // subcategory Sub3. No sound file is written to disk; the catalog only holds the paths.
        DB_finish(h, DB_run(h,
                            ("INSERT INTO AUDIO_FILE (FILE_NAME, FILE_SAMPLE_RATE, FILE_DURATION, "
                             "FILE_BPM, FILE_KEY, FILE_SIGNATURE, INT0, INT1, INT2, INT3, INT4, "
                             "INT5, INT6, INT7, INT8, INT9, TEXT0, TEXT1, TEXT2, TEXT3, TEXT4, "
                             "TEXT5, TEXT6, TEXT7, TEXT8, TEXT9, INDEX_DATE) WITH RECURSIVE c(i) "
                             "AS (SELECT 1 UNION ALL SELECT i + 1 FROM c WHERE i < " +
                             n + ") SELECT '" + sounds +
                             "/f' || i || '.wav', 44100, 2000, 96, 4, CAST(randomblob(13) || "
                             "X'000020' AS BLOB), 1, 44, 2, 17, 1 + i % 3, 2, 0, 0, 0, 0, "
                             "'sound number ' || i, 'Cat' || (i % 20), 'Sub' || (i % 7), 'Genre' "
                             "|| (i % 10), 'a source', '(c) someone', 'notes of ' || i, "
                             "'http://example.invalid/' || i, '" +
                             sounds + "/f' || i || '.wav', '', '2099-01-01 00:00:00' FROM c")
                                .c_str(),
                            nullptr));
        // This must follow the first insert: it makes one SOUND row for each AUDIO_FILE row,
        // reusing that row's FILE_ID and signature.
        DB_finish(h, DB_run(h,
                            "INSERT INTO SOUND SELECT A.FILE_ID, 44100, 2000, 96, 4, "
                            "A.FILE_SIGNATURE, randomblob(250) FROM AUDIO_FILE A",
                            nullptr));
        DB_build_shadow_tables(h, 1);
        DB_disconnect(h);
        catalog = std::make_unique<CatalogDbObj>("BenchImport");
        // Set before the export, which reads the catalog through this global; the destructor
        // clears it again before the catalog is destroyed.
        theCatalogDb = catalog.get();

        // The catalog's own export: one block a catalogued file.
        tmi = folder + "/import.tmi";
        MetadataExportCount count;
        std::string error;
        // A failed export is only written to stderr; construction goes on.
        if (!ExportMetadataFile(tmi, nullptr, count, error))
            std::fprintf(stderr, "export failed: %s\n", error.c_str());
    }
    ~Fixture() {
        theCatalogDb = nullptr;
        catalog.reset();
        std::error_code ec;
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::filesystem::remove_all(folder, ec);
        (void)app.release(); // Qt's globals are gone by the time static objects die
    }
};

// The fixture is built by the first benchmark that runs, not at registration, and is destroyed at
// exit.
Fixture& Shared() {
    static Fixture fixture;
    return fixture;
}

// Every catalog edit reports success without touching the catalog, so only the reading and the
// listing are measured.
class BenchController : public IndexerBoxController {
public:
    bool AddCatalogFile(SoundFileObj&, const std::vector<SoundVariantObj>&,
                        const SoundFileObj*) override {
        return true;
    }
    bool RemoveCatalogFile(const SoundFileObj&) override { return true; }
    bool UpdateCatalogFile(SoundFileObj&, const std::string*, const SoundFileObj*) override {
        return true;
    }
    void CloseIndexerWindow(ManageBoxLink*) override {}
};

// The file read and its records listed in a Manage window, as Tools/Import does it; with
// `rowByRow` each record goes in alone, as every record did before imports were listed in one
// go (run it with a smaller TAMBREL_BENCH_IMPORT_FILES: it grows with the square).
void ImportIntoManage(benchmark::State& state, bool rowByRow) {
    Fixture& f = Shared();
    BenchController controller;
    auto box = std::make_unique<IndexerBoxObj>(
        controller, [](IndexerBoxObj& b) { return CreateManageWindow(b); });
    auto* frame = static_cast<CatalogFrm*>(box->Window());
    frame->resize(1000, 700);
    // The window comes from the factory lambda; processEvents lets its first layout settle before
    // any timing starts.
    QApplication::processEvents();
    int rows = 0;
    for (auto _ : state) {
        SoundFileListObj list;
        std::string error;
        if (!BuildMetadataImportList(f.tmi, list, error))
            state.SkipWithError("the import could not be read");
        // The qualified call runs the ManageBoxLink version statically, passing over any override
        // in IndexerBoxObj.
        if (rowByRow)
            box->ManageBoxLink::ImportUpdateItems(list);
        else
            box->ImportUpdateItems(list);
        // repaint paints the viewport at once, so the time includes the first paint of the listed
        // rows.
        frame->ListView().Table().viewport()->repaint();
        QApplication::processEvents();
        // The count check and the clearing are untimed; clearing empties the table, so each
        // iteration lists into zero rows.
        state.PauseTiming();
        rows = frame->ListView().RowCount();
        if (rows != RecordCount())
            state.SkipWithError("not every record was listed");
        frame->ListView().ClearTable();
        state.ResumeTiming();
    }
    // Reports the row count of the last iteration only.
    state.counters["records"] = rows;
    // The box is released before its frame is deleted, and pending events are processed
    // afterwards.
    box.reset();
    delete frame;
    QApplication::processEvents();
}

// The reading alone: the file and the catalog's entries of its paths, before any row.
void BM_ReadImport(benchmark::State& state) {
    Fixture& f = Shared();
    for (auto _ : state) {
        SoundFileListObj list;
        std::string error;
        // The file is the catalog's own export, so a complete read yields exactly RecordCount()
        // entries.
        if (!BuildMetadataImportList(f.tmi, list, error) || list.Count() != RecordCount())
            state.SkipWithError("the import could not be read");
    }
}
BENCHMARK(BM_ReadImport)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

void BM_ImportIntoManage(benchmark::State& state) { ImportIntoManage(state, false); }
BENCHMARK(BM_ImportIntoManage)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

void BM_ImportIntoManageRowByRow(benchmark::State& state) { ImportIntoManage(state, true); }
// Only one iteration runs, because row-by-row listing grows with the square of the record count.
BENCHMARK(BM_ImportIntoManageRowByRow)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

} // namespace
