/*
 * Maps sound records and their pitch variants to and from catalog rows. ToFileRow and FromFileRow
 * move a record's numbers, signature and texts through DB_file's fixed slots, with every stored
 * text cut by CutText to 249 bytes without splitting a character; CopyTo and CopyFromRow do the
 * same for a variant's DB_sound row and its waveform summary.
 */
#include "collection/sound_file.h"

#include "collection/db/records.h"
#include "collection/text_cut.h"

#include <algorithm>
#include <cstring>

namespace {

// The catalog's binary column of a waveform summary: 100 points of 5 bytes.
constexpr std::size_t kRowDataBytes = 500;

} // namespace

void SoundFileObj::ToFileRow(DB_file& row) const {
    row.fileId = fileId;
    std::memcpy(row.signature.data(), signature.bytes, sizeof signature.bytes);
    row.sampleRate = sampleRate;
    row.duration = duration;
    row.bpm = bpm;
    row.key = key;
    // The six numbers go in this order, and FromFileRow reads them back in the same order; the
    // remaining four slots are written as 0.
    row.ints = {format, size, channels, compression, soundClass, loop, 0, 0, 0, 0};
    const auto texts = CatalogTexts();
    for (std::size_t i = 0; i < texts.size(); ++i)
        row.texts[i] = CutText(*texts[i], kCatalogTextBytes);
    row.fileName = CutText(path, kCatalogTextBytes);
    // Slot 8 repeats the cut path and slot 9 stays empty; FromFileRow takes the path from fileName
    // only.
    row.texts[8] = row.fileName;
    row.texts[9].clear();
    row.indexDate = CutText(indexDate, kCatalogTextBytes);
}

void SoundFileObj::FromFileRow(const DB_file& row) {
    fileId = row.fileId;
    std::memcpy(signature.bytes, row.signature.data(), sizeof signature.bytes);
    sampleRate = row.sampleRate;
    duration = row.duration;
    bpm = row.bpm;
    key = row.key;
    // These must follow ToFileRow's order, or a stored format would come back as a size.
    int* const ints[6] = {&format, &size, &channels, &compression, &soundClass, &loop};
    for (int i = 0; i < 6; ++i)
        *ints[i] = row.ints[i];
    const auto texts = CatalogTexts();
    for (std::size_t i = 0; i < texts.size(); ++i)
        *texts[i] = row.texts[i];
    path = row.fileName;
    indexDate = row.indexDate;
}

void SoundVariantObj::CopyFromRow(const DB_sound& row) {
    fileId = row.fileId;
    sampleRate = row.sampleRate;
    duration = row.duration;
    bpm = row.bpm;
    key = row.key;
    std::memcpy(signature.bytes, row.signature.data(), sizeof signature.bytes);
    // The summary is taken whole, whatever length the row holds; only CopyTo caps it at 500 bytes.
    data.assign(row.data.begin(), row.data.end());
}

void SoundVariantObj::CopyTo(DB_sound& row) const {
    row.fileId = fileId;
    row.sampleRate = sampleRate;
    row.duration = duration;
    row.bpm = bpm;
    row.key = key;
    std::memcpy(row.signature.data(), signature.bytes, sizeof signature.bytes);
    // A summary from a remote reply can be of any length; the catalog keeps 100 points.
    const std::size_t n = std::min(data.size(), kRowDataBytes);
    row.data.assign(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(n));
}
