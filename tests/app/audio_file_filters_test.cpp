/*
 * Checks that each extension the File/Open dialog offers opens files of its format family.
 * OfferedExtensions reads the filters that a fake dialog was asked to show and reduces them to
 * lower-case extensions. The test then has sox write every variant of that extension's family and
 * checks the format ReadFileInfo reports.
 */
#include "app/app_util.h"
#include "audio/format_codes.h"
#include "collection/audio_file_util.h"
#include "collection/sound_file.h"
#include "fake_ui_seams.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/sox_files.h"

namespace {

// Every extension File/Open offers, as the dialog is asked for it.
std::set<std::string> OfferedExtensions() {
    // The fake records each dialog request instead of showing one; the last record holds this
    // call's filters.
    FakeUiSeams seams;
    std::string path;
    // The chosen path is ignored: only the filters the dialog was asked for matter.
    AppUtil::AskOpenAudioFile(nullptr, path, true);
    std::set<std::string> extensions;
    for (const FileFilter& filter : seams.dialogs.back().filters) {
        std::istringstream patterns(filter.patterns);
        std::string pattern;
        // Patterns are split on ';', so "*.wav; *.WAV" gives "*.wav" and " *.WAV"; the next line
        // strips the space, and both become ".wav", kept once by the set.
        while (std::getline(patterns, pattern, ';')) {
            pattern.erase(0, pattern.find_first_not_of(' '));
            // The catch-all pattern names no extension to test.
            if (pattern == "*.*")
                continue;
            // Everything from the first '.', so "*.aiff" gives ".aiff".
            std::string extension = pattern.substr(pattern.find('.'));
            std::transform(extension.begin(), extension.end(), extension.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
            extensions.insert(extension);
        }
    }
    return extensions;
}

struct Fixture {
    const char* soxArguments; // the output type is given by -t
    int format;
};

// A file named with any extension the open dialog offers opens with the reader of that
// family, whichever variant of the family it holds.
TEST(AudioFileFilters, EveryOfferedExtensionOpensItsFamilysFiles) {
    const Fixture aiff{"-r 22050 -c 1 -b 16 -t aiff", FileFormatAiff};
    const Fixture aifc{"-r 22050 -c 1 -b 16 -t aifc", FileFormatAiff};
    const Fixture au{"-r 8000 -c 1 -e mu-law -t au", FileFormatAu};
    const Fixture wave{"-r 11025 -c 2 -b 16 -t wav", FileFormatWave};
    const Fixture layer2{"-r 48000 -c 1 -C 64 -t mp2", FileFormatMpeg};
    const Fixture layer3{"-r 44100 -c 2 -C 128 -t mp3", FileFormatMpeg};
    // Each extension lists the variants it must open. AIFF names must also take AIFC, and MPEG
    // names other than .mp3 must take both layer 2 and layer 3.
    const std::map<std::string, std::vector<Fixture>> families = {
        {".aif", {aiff, aifc}},
        {".aiff", {aiff, aifc}},
        {".aifc", {aiff, aifc}},
        {".au", {au}},
        {".snd", {au}},
        {".wav", {wave}},
        {".mp3", {layer3}},
        {".mp2", {layer2, layer3}},
        {".mpg", {layer2, layer3}},
        {".mpeg", {layer2, layer3}},
    };
    const std::set<std::string> offered = OfferedExtensions();
    ASSERT_FALSE(offered.empty());
    TempFolder folder;
    int opened = 0;
    for (const std::string& extension : offered) {
        const auto family = families.find(extension);
        // An offered extension with no entry here fails the test, so every new filter needs a
        // fixture.
        ASSERT_NE(family, families.end()) << "no fixture for " << extension;
        for (const Fixture& fixture : family->second) {
            // The counter runs across all extensions, so no two files share a name.
            const std::string path = folder.Path("sound" + std::to_string(opened++) + extension);
            SCOPED_TRACE(std::string(fixture.soxArguments) + " as " + extension);
            // "-n" means no input file; synth makes 0.3 seconds of a 440 Hz sine in the type
            // given.
            ASSERT_TRUE(RunSox(std::string("-n ") + fixture.soxArguments + " " + path +
                               " synth 0.3 sine 440"));
            SoundFileObj file;
            EXPECT_TRUE(AudioFileUtil::ReadFileInfo(path, file)) << file.errorText;
            EXPECT_EQ(file.errorText, "");
            EXPECT_EQ(file.format, fixture.format);
        }
    }
}

} // namespace
