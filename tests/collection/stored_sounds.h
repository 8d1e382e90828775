#pragma once
// A small catalogued sound for tests that store files through CatalogDbObj: a record of a
// 2-second mono WAVE file and its one variant with a ten-point waveform summary.

#include "collection/sound_file.h"

#include <string>
#include <vector>

inline SoundFileObj StoredSound(const std::string& path, int soundClass = 1,
                                const std::string& category = "Animals",
                                const std::string& subcategory = {}) {
    SoundFileObj f;
    f.path = path;
    f.sampleRate = 44100;
    f.duration = 2000;
    f.format = 1, f.size = 1000, f.channels = 1, f.compression = 17;
    f.soundClass = soundClass;
    f.category = category;
    f.subcategory = subcategory;
    f.signature = {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 0, 0, ' '}};
    return f;
}

inline std::vector<SoundVariantObj> StoredSoundVariant() {
    SoundVariantObj v;
    v.sampleRate = 44100;
    v.duration = 2000;
    v.bpm = -1;
    v.key = 13;
    v.signature = {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 0, 0, ' '}};
    const unsigned char points[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    v.SetData(points, 10);
    return {v};
}
