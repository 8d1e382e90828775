#include "collection/db/file_row_merge.h"

namespace {

template <typename T>
void Take(T& field, const T& mine, const T& base) {
    if (mine != base)
        field = mine;
}

// INT0 to INT3: format, size, channels and encoding, which an analysis reads from the file.
constexpr int kAnalysedInts = 4;

} // namespace

DB_file DB_merge_file_row(const DB_file& mine, const DB_file& base, const DB_file& stored,
                          bool analysed) {
    DB_file row = stored;
    row.fileId = mine.fileId;
    row.indexDate = mine.indexDate;
    Take(row.fileName, mine.fileName, base.fileName);
    Take(row.bpm, mine.bpm, base.bpm);
    Take(row.key, mine.key, base.key);
    for (std::size_t i = 0; i < row.texts.size(); ++i)
        Take(row.texts[i], mine.texts[i], base.texts[i]);
    for (std::size_t i = 0; i < row.ints.size(); ++i) {
        if (analysed && i < kAnalysedInts)
            row.ints[i] = mine.ints[i];
        else
            Take(row.ints[i], mine.ints[i], base.ints[i]);
    }
    if (analysed) {
        row.sampleRate = mine.sampleRate;
        row.duration = mine.duration;
        row.signature = mine.signature;
    } else {
        Take(row.sampleRate, mine.sampleRate, base.sampleRate);
        Take(row.duration, mine.duration, base.duration);
        Take(row.signature, mine.signature, base.signature);
    }
    return row;
}
