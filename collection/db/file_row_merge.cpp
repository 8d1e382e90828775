/*
 * Builds the row to store by starting from the stored entry and laying over it only what the
 * writer changed against the version it read. Independent fields go one by one through Take. The
 * category choice, the analysis with its date, and the key with the tempo are each compared as a
 * group and copied whole.
 */
#include "collection/db/file_row_merge.h"

#include "collection/search_criteria.h"

namespace {

// Copies the writer's value only when the writer changed it since reading; otherwise `field` keeps
// what it holds, which is the stored value.
template <typename T>
void Take(T& field, const T& mine, const T& base) {
    if (mine != base)
        field = mine;
}

// INT0 to INT3: format, size, channels and encoding, which an analysis reads from the file.
constexpr std::size_t kAnalysedInts = 4;

constexpr std::size_t kClass = SearchCriteria::kClassField;
constexpr std::size_t kCategory = SearchCriteria::kCategoryField;
constexpr std::size_t kSubCategory = SearchCriteria::kSubCategoryField;

bool ChoiceDiffers(const DB_file& a, const DB_file& b) {
    return a.ints[kClass] != b.ints[kClass] || a.texts[kCategory] != b.texts[kCategory] ||
           a.texts[kSubCategory] != b.texts[kSubCategory];
}

// The analysis without its date.
bool AnalysisDiffers(const DB_file& a, const DB_file& b) {
    for (std::size_t i = 0; i < kAnalysedInts; ++i) {
        if (a.ints[i] != b.ints[i])
            return true;
    }
    return a.sampleRate != b.sampleRate || a.duration != b.duration || a.signature != b.signature;
}

} // namespace

DB_file DB_merge_file_row(const DB_file& mine, const DB_file& base, const DB_file& stored,
                          bool analysed) {
    // Starting from `stored` keeps what others stored meanwhile. The loops below skip INT0-3 and
    // the grouped fields, which are decided together further down.
    DB_file row = stored;
    row.fileId = mine.fileId;
    Take(row.fileName, mine.fileName, base.fileName);
    for (std::size_t i = 0; i < row.texts.size(); ++i) {
        if (i != kCategory && i != kSubCategory)
            Take(row.texts[i], mine.texts[i], base.texts[i]);
    }
    for (std::size_t i = kAnalysedInts; i < row.ints.size(); ++i) {
        if (i != kClass)
            Take(row.ints[i], mine.ints[i], base.ints[i]);
    }
    if (ChoiceDiffers(mine, base)) {
        row.ints[kClass] = mine.ints[kClass];
        row.texts[kCategory] = mine.texts[kCategory];
        row.texts[kSubCategory] = mine.texts[kSubCategory];
    }
    if (analysed || AnalysisDiffers(mine, base)) {
        for (std::size_t i = 0; i < kAnalysedInts; ++i)
            row.ints[i] = mine.ints[i];
        row.sampleRate = mine.sampleRate;
        row.duration = mine.duration;
        row.signature = mine.signature;
        row.indexDate = mine.indexDate;
    } else if (mine.indexDate != base.indexDate && !AnalysisDiffers(mine, stored)) {
        row.indexDate = mine.indexDate;
    }
    // After an analysis, a change to either key or tempo carries both; otherwise each goes alone
    // through Take.
    if (analysed && (mine.key != base.key || mine.bpm != base.bpm)) {
        row.key = mine.key;
        row.bpm = mine.bpm;
    } else {
        Take(row.key, mine.key, base.key);
        Take(row.bpm, mine.bpm, base.bpm);
    }
    return row;
}
