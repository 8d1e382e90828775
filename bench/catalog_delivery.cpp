// The catalog's changes delivered as a Manage update delivers them: one change per delivery,
// 5,000 deliveries, each re-storing a file listed in the Manage table. Beside the table, the
// main list and two search windows' MyTambrel lists are open, none of which shows the
// updated files. BM_UpdateDeliveries/large has 20,000 rows in each list and 25,000 in Manage;
// /small has 100 rows in each list and only the update's 5,000 in Manage. A delivery should
// cost what its change costs: large within 1.3 times small. BM_FirstDelivery measures apart
// the first delivery after the windows were filled.
//
// The windows are the program's own (search windows and the Manage window on the offscreen
// platform); the main list is the controller's result list without its pane, which a
// delivery that changes none of its rows never redraws. No catalog is involved: the changes
// are queued as the controller queues what the catalog stored.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QSettings>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/app_controller.h"
#include "collection/catalog_update_item.h"
#include "collection/sound_file_list.h"
#include "windows/manage/indexer_box.h"
#include "windows/manage/manage_list_view.h"
#include "windows/manage/manage_window.h"
#include "windows/results/results_list.h"
#include "windows/search/search_box.h"

namespace {

constexpr int kDeliveries = 5000;

QApplication& App() {
    static std::unique_ptr<QApplication> app = [] {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        // The settings the controller reads go to a folder of the benchmark's own.
        static std::string home = "/tmp/bench_catalog_delivery_home";
        setenv("XDG_CONFIG_HOME", home.c_str(), 1);
        static int argc = 1;
        static char name[] = "bench_catalog_delivery";
        static char* argv[] = {name, nullptr};
        return std::make_unique<QApplication>(argc, argv);
    }();
    return *app;
}

SoundFileObj File(const std::string& folder, int i, const std::string& category) {
    SoundFileObj file;
    file.fileId = i + 1;
    file.path = "/sounds/" + folder + "/take" + std::to_string(i) + ".wav";
    file.sampleRate = 44100;
    file.soundClass = 1;
    file.category = category;
    file.description = "take " + std::to_string(i);
    return file;
}

SoundVariantObj Variant(const SoundFileObj& file) {
    SoundVariantObj variant;
    variant.fileId = file.fileId;
    variant.sampleRate = file.sampleRate;
    return variant;
}

class Factory : public ToolWindowFactory {
public:
    explicit Factory(AppController& controller) : controller_(controller) {}
    std::unique_ptr<EditorBoxLink> NewEditorBox() override { return nullptr; }
    std::unique_ptr<SearchBoxLink> NewSearchBox(bool, const std::string& keywords,
                                                const SoundSignature&) override {
        return std::make_unique<SearchBoxObj>(keywords, ProgramSearchBoxHost());
    }
    std::unique_ptr<ResultsListLink> NewMainList() override {
        return std::make_unique<ResultsListObj>(nullptr, ResultsListObj::kMyTambrel);
    }
    void RunValidator() override {}
    std::unique_ptr<ManageBoxLink> NewManageBox(IndexerBoxController& controller) override {
        return std::make_unique<IndexerBoxObj>(
            controller, [](IndexerBoxObj& box) { return CreateManageWindow(box); });
    }
    CategoryTreePane NewCategoryTreePane(QWidget*) override { return {}; }
    ResultsPane NewResultsPane(QWidget*) override { return {}; }

private:
    AppController& controller_;
};

void FillList(ResultsListLink& list, const std::string& folder, int rows) {
    for (int i = 0; i < rows; ++i) {
        const SoundFileObj file = File(folder, i, "Ambience");
        list.InsertRow(file, Variant(file), 0, 0, false, false);
    }
    list.Refresh(-1);
}

// The controller with its windows open and filled.
struct Program {
    AppController controller;
    Factory factory{controller};
    AppController* previous = theController;

    Program(int listRows, int manageRows) {
        App();
        theController = &controller;
        controller.SetToolWindowFactory(&factory);
        controller.Startup();
        controller.SetShownCategory(1, "Ambience", "");
        FillList(*controller.MainList(), "main", listRows);
        controller.OpenTextSearch("wind");
        controller.OpenTextSearch("rain");
        int n = 0;
        for (SearchBoxLink* box : controller.SearchBoxLinks())
            FillList(*box->LocalList(), "search" + std::to_string(n++), listRows);
        controller.ShowManageWindow(nullptr);
        auto* box = dynamic_cast<IndexerBoxObj*>(controller.ManageBox());
        auto* frame = box != nullptr ? dynamic_cast<CatalogFrm*>(box->Window()) : nullptr;
        if (frame != nullptr) {
            std::vector<std::unique_ptr<CatalogUpdateItem>> rows;
            rows.reserve(static_cast<std::size_t>(manageRows));
            for (int i = 0; i < manageRows; ++i)
                rows.push_back(std::make_unique<CatalogUpdateItem>(File("update", i, "Rain")));
            frame->ListView().AppendRows(rows);
        }
        QApplication::processEvents();
    }
    ~Program() {
        controller.QueryClose();
        QApplication::processEvents();
        controller.SetToolWindowFactory(nullptr);
        theController = previous;
    }
};

void Deliver(AppController& controller, int file, const std::string& description) {
    SoundFileObj stored = File("update", file, "Rain");
    stored.description = description;
    controller.ChangeQueue().Add(stored, Variant(stored), 0, 0, 1, 0);
    controller.ApplyCatalogChanges();
}

bool Opened(benchmark::State& state, Program& program) {
    if (program.controller.ManageBox() != nullptr &&
        program.controller.SearchBoxLinks().size() == 2)
        return true;
    state.SkipWithError("the windows could not be made");
    return false;
}

void Count(benchmark::State& state, int deliveries) {
    state.counters["deliveries"] = deliveries;
    state.counters["list rows"] = static_cast<double>(state.range(0));
    state.counters["Manage rows"] = static_cast<double>(state.range(1));
}

// The update's deliveries, after the first one (measured below).
void BM_UpdateDeliveries(benchmark::State& state) {
    Program program(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    if (!Opened(state, program))
        return;
    Deliver(program.controller, 0, "first");
    int round = 0;
    for (auto _ : state) {
        const std::string description = "stored in round " + std::to_string(++round);
        for (int i = 0; i < kDeliveries; ++i)
            Deliver(program.controller, i, description);
    }
    Count(state, kDeliveries);
}

// The first delivery after the windows were filled, which may index their rows.
void BM_FirstDelivery(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto program = std::make_unique<Program>(static_cast<int>(state.range(0)),
                                                 static_cast<int>(state.range(1)));
        if (!Opened(state, *program))
            return;
        state.ResumeTiming();
        Deliver(program->controller, 0, "first");
        state.PauseTiming();
        program.reset();
        state.ResumeTiming();
    }
    Count(state, 1);
}

} // namespace

BENCHMARK(BM_UpdateDeliveries)
    ->Name("BM_UpdateDeliveries/large")
    ->Args({20000, 25000})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UpdateDeliveries)
    ->Name("BM_UpdateDeliveries/small")
    ->Args({100, 5000})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstDelivery)
    ->Name("BM_FirstDelivery/large")
    ->Args({20000, 25000})
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstDelivery)
    ->Name("BM_FirstDelivery/small")
    ->Args({100, 5000})
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
