// The Recording Attributes boxes of the advanced search, clicked as a user does, against a
// catalog holding a file of every encoding it stores: each file belongs to one box, and a
// search keeps every file of the boxes left ticked.
#include <QCheckBox>
#include <QScreen>
#include <QStyle>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

#include "tests/support/chunk_builder.h"
#include "tests/windows/search/search_catalog_fixture.h"
#include "windows/results/results_list.h"
#include "windows/search/advanced_search_view.h"

namespace {

constexpr int k8Bit = 1248, k16Bit = 1249, k24Bit = 1251, kCompressed = 1258;

struct EncodedFile {
    const char* name;
    const char* sox; // sox output options, or null for a file made here
    int box;         // the box the file belongs to
};

const EncodedFile kFiles[] = {
    {"pcm8.wav", "-b 8 -e unsigned-integer", k8Bit},
    {"pcm16.wav", "-b 16 -e signed-integer", k16Bit},
    {"pcm24.aiff", "-b 24 -e signed-integer", k24Bit},
    {"pcm32.wav", "-b 32 -e signed-integer", k24Bit},
    {"float32.wav", "-b 32 -e floating-point", k24Bit},
    {"ulaw.au", "-e u-law", kCompressed},
    {"alaw.wav", "-e a-law", kCompressed},
    {"layer2.mp2", "-C 128", kCompressed},
    {"layer3.mp3", "-C 64", kCompressed},
    {"ima.wav", "-e ima-adpcm", kCompressed},
    {"ms.wav", "-e ms-adpcm", kCompressed},
    {"ima4.aifc", nullptr, kCompressed},
};

// Bytes that decode to a busy sound whatever the codec makes of them.
std::vector<std::uint8_t> Noise(std::size_t count) {
    std::vector<std::uint8_t> bytes(count);
    std::uint32_t state = 12345;
    for (std::uint8_t& b : bytes) {
        state = state * 1103515245 + 12345;
        b = static_cast<std::uint8_t>(state >> 16);
    }
    return bytes;
}

// IMA ADPCM in AIFF-C packets, which sox does not write.
std::vector<std::uint8_t> Ima4Aifc() {
    constexpr int kPackets = 250; // 64 frames each
    // Each packet: a predictor and a step index of at most 88, then 64 nibbles.
    std::vector<std::uint8_t> packets = Noise(kPackets * 34);
    for (int p = 0; p < kPackets; ++p)
        packets[p * 34 + 1] %= 89;
    return FormAiff(
        "AIFC", Cat({Chunk(ByteOrder::Big, "FVER", Be(0xA2805140, 4)),
                     Chunk(ByteOrder::Big, "COMM", AiffComm(1, kPackets * 64, 16, 16000, "ima4")),
                     Ssnd(packets)}));
}

class EncodingBoxes : public SearchBoxTest {
protected:
    // A press and release on the check box's square, as the window system delivers them; the
    // box must be there to be hit.
    static void Click(SearchFrm* frame, QCheckBox* control) {
        const int square =
            control->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, control);
        const QPoint at = control->mapTo(frame, QPoint(square / 2 + 1, control->height() / 2));
        QWidget* hit = frame->childAt(at);
        ASSERT_TRUE(hit == control || control->isAncestorOf(hit))
            << control->objectName().toStdString() << " is not where it shows: at " << at.x() << ","
            << at.y() << " is " << (hit ? hit->metaObject()->className() : "nothing") << " "
            << (hit ? hit->objectName().toStdString() : "") << " frame " << frame->width() << "x"
            << frame->height() << " visible " << control->isVisible();
        QTest::mouseClick(frame->windowHandle(), Qt::LeftButton, {}, at);
    }

    static std::set<std::string> Found(SearchBoxObj& box) {
        std::set<std::string> names;
        for (int i = 0; i < box.LocalList()->Rows().Count(); ++i) {
            const std::string& path = box.LocalList()->Rows().Entry(i).file.path;
            names.insert(path.substr(path.rfind('/') + 1));
        }
        return names;
    }
};

TEST_P(EncodingBoxes, ASearchKeepsEveryFileOfTheBoxesLeftTicked) {
    std::vector<std::pair<std::string, std::string>> files;
    for (const EncodedFile& f : kFiles) {
        const std::string path = folder_.Path(std::string("bells/") + f.name);
        std::filesystem::create_directories(folder_.Path("bells"));
        if (f.sox != nullptr)
            ASSERT_TRUE(RunSox("-n -r 16000 -c 1 " + std::string(f.sox) + " '" + path +
                               "' synth 1 pluck 440"))
                << f.name;
        else
            WriteFileBytes(path, Ima4Aifc());
        files.emplace_back(path, "bell");
    }
    ASSERT_NO_FATAL_FAILURE(IndexFiles(files));

    SearchBoxObj& box = host_->OpenText("");
    SearchFrm* frame = box.Frame();
    frame->resize(frame->width(), frame->screen()->availableGeometry().height());
    frame->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame));
    SearchView* form = frame->Form();
    ASSERT_NO_FATAL_FAILURE(Click(frame, form->CheckBox(SearchView::kAdvancedId)));
    AdvancedSearchView* advanced = form->Advanced();
    ASSERT_TRUE(advanced->isVisible());
    ASSERT_NO_FATAL_FAILURE(Click(frame, advanced->CheckBox(1162))); // "Recording Attributes"

    const std::vector<std::vector<int>> cases = {
        {k8Bit, k16Bit, k24Bit, kCompressed},
        {k16Bit, k24Bit, kCompressed},
        {k8Bit, k16Bit, k24Bit},
        {kCompressed},
        {k24Bit},
        {k8Bit, k16Bit},
        {k8Bit, kCompressed},
    };
    for (const std::vector<int>& ticked : cases) {
        std::string trace = "ticked:";
        for (int id : ticked)
            trace += " " + advanced->CheckBox(id)->text().toStdString();
        SCOPED_TRACE(trace);
        for (int id : {k8Bit, k16Bit, k24Bit, kCompressed}) {
            QCheckBox* check = advanced->CheckBox(id);
            const bool wanted = std::count(ticked.begin(), ticked.end(), id) != 0;
            if (check->isChecked() != wanted) {
                // Scrolled to, as a user does when the results leave the form little room.
                advanced->ensureWidgetVisible(check);
                ASSERT_NO_FATAL_FAILURE(Click(frame, check));
            }
            ASSERT_EQ(check->isChecked(), wanted) << check->text().toStdString();
        }
        SearchFor(box, "bell");
        std::set<std::string> expected;
        for (const EncodedFile& f : kFiles)
            if (std::count(ticked.begin(), ticked.end(), f.box) != 0)
                expected.insert(f.name);
        EXPECT_EQ(Found(box), expected);
        ASSERT_TRUE(PumpUntil([&] { return WebDone(box); }));
    }
}

INSTANTIATE_ON_SQLITE(EncodingBoxes);

} // namespace
