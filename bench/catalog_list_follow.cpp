// What following a batch of catalog changes costs a list: a list of 20,000 rows takes an
// update of 5,000 of its files (the delivery of a long Manage update), each followed by a
// look-up of its path, not a scan of every row. The changes carry the variant at the file's
// own pitch, so no catalog read is involved.
#include <benchmark/benchmark.h>

#include <string>

#include "collection/catalog_list_follow.h"
#include "collection/sound_file_list.h"

namespace {

SoundFileObj File(int i) {
    SoundFileObj file;
    file.fileId = i + 1;
    file.path = "/sounds/folder" + std::to_string(i % 50) + "/take" + std::to_string(i) + ".wav";
    file.sampleRate = 44100;
    file.category = "Ambience";
    return file;
}

SoundVariantObj Variant(const SoundFileObj& file) {
    SoundVariantObj variant;
    variant.fileId = file.fileId;
    variant.sampleRate = file.sampleRate;
    return variant;
}

void FillList(SoundFileListObj& list, int rows) {
    for (int i = 0; i < rows; ++i) {
        const SoundFileObj file = File(i);
        list.Add(file, Variant(file), 0, 0, 0, 0);
    }
}

// Every fourth row's file changes; removals (range 1) take every eighth of them away.
void FillChanges(SoundFileListObj& changes, int rows, int count, bool withRemovals) {
    for (int c = 0; c < count; ++c) {
        SoundFileObj file = File((c * 4) % rows);
        file.description = "changed";
        const bool removed = withRemovals && c % 8 == 0;
        changes.Add(file, Variant(file), 0, 0, removed ? 0 : 1, 0);
    }
}

void BM_FollowCatalogChanges(benchmark::State& state) {
    const int rows = static_cast<int>(state.range(0));
    const int count = static_cast<int>(state.range(1));
    SoundFileListObj changes;
    FillChanges(changes, rows, count, state.range(2) != 0);
    for (auto _ : state) {
        state.PauseTiming();
        SoundFileListObj list;
        FillList(list, rows);
        state.ResumeTiming();
        const CatalogFollowResult result = FollowCatalogChanges(
            list, changes, [](const SoundFileListEntry& change) { return change.value1 != 0; });
        benchmark::DoNotOptimize(result);
    }
    state.counters["rows"] = rows;
    state.counters["changes"] = count;
}

} // namespace

BENCHMARK(BM_FollowCatalogChanges)
    ->Args({20000, 5000, 0})
    ->Args({20000, 5000, 1})
    ->Args({2000, 500, 0})
    ->Unit(benchmark::kMillisecond);
