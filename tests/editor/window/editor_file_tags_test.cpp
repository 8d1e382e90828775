// A file's own tags that its boxes cannot show as they are (another encoding, longer than the
// boxes take, blanks at the end): opening and closing asks nothing, and saving an edit of the
// sound keeps every tag the user left alone byte for byte.
#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <cmath>
#include <gtest/gtest.h>

#include "tests/editor/window/editor_window_fixture.h"
#include "tests/support/chunk_builder.h"

namespace {

struct TagCase {
    const char* name;
    const char* infoId; // the WAVE LIST INFO chunk
    int kind;           // the tag kind the editor writes it as
    int control;        // the box that shows it
    std::string text;   // as the file holds it, without its NUL
};

const TagCase kTags[] = {
    {"Latin-1 description", "INAM", 4, 1110, "Caf\xE9 au lait"},
    {"Latin-1 copyright ending in blanks", "ICOP", 2, 1126, "\xA9 2001 Sound Lab  "},
    {"notes longer than the box takes", "ICMT", 1, 1292, [] {
         std::string text;
         for (int i = 0; i < 150; ++i)
             text += "\xC3\xA9"; // é
         return text;
     }()},
    {"Windows-1252 genre", "IGNR", 3, 1028, "Jazz\x96" "Funk"},
};

// 8000 Hz mono, one second of a tone, with the tags above.
Bytes TaggedWave() {
    std::vector<std::int16_t> samples(8000);
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<std::int16_t>(8000 * std::sin(i * 0.3));
    Bytes info;
    for (const TagCase& tag : kTags)
        info = Cat({info, Chunk(ByteOrder::Little, tag.infoId, Text(tag.text + '\0'))});
    return RiffWave(Cat({Chunk(ByteOrder::Little, "fmt ", WaveFmt(1, 1, 8000, 16)),
                         Chunk(ByteOrder::Little, "data", Int16Bytes(samples)),
                         Container(ByteOrder::Little, "LIST", "INFO", info)}));
}

std::string TagOf(const std::string& path, int kind) {
    EP_AudioFileEditor reader;
    if (!reader.Open(path))
        return "(not opened)";
    char text[1024];
    reader.tags->GetText(kind, text, sizeof text);
    return text;
}

using EditorFileTags = EditorByInput;

TEST_P(EditorFileTags, TagsTheBoxesCannotShowAsTheyAreAreNoChangeAndStayAsTheyWere) {
    const std::string path = folder.Path("tagged.wav");
    WriteFileBytes(path, TaggedWave());
    for (const TagCase& tag : kTags)
        ASSERT_EQ(TagOf(path, tag.kind), tag.text) << tag.name;

    // Opened and closed untouched: no question.
    Open(path);
    ShowActive();
    EXPECT_FALSE(View().FieldsChanged(box->record));
    Frame().close();
    QCoreApplication::processEvents();
    EXPECT_TRUE(seams.boxes.empty()) << seams.boxes.front().text;
    box.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // An edit of the sound and one typed source, saved: the other tags are the file's own.
    Open(path);
    ShowActive();
    DragSelect(0.2, 0.6);
    QTest::keyClick(Window(), Qt::Key_Delete);
    Click(View().Control(1130));
    for (const char ch : std::string("take"))
        QTest::keyClick(Window(), ch);
    QTest::keyClick(Window(), Qt::Key_S, Qt::ControlModifier);
    QCoreApplication::processEvents();
    EXPECT_TRUE(seams.boxes.empty()) << seams.boxes.front().text;
    EXPECT_LT(box->app.ShownTrack()->TotalFrames(), 8000);
    for (const TagCase& tag : kTags)
        EXPECT_EQ(TagOf(path, tag.kind), tag.text) << tag.name;
    EXPECT_EQ(TagOf(path, 5), "take");
    EXPECT_FALSE(View().FieldsChanged(box->record));
    // The catalog holds the texts as they were shown.
    SoundFileObj stored;
    ASSERT_TRUE(theCatalogDb->GetFileByPath(path, stored));
    EXPECT_EQ(stored.description, "Caf\xEF\xBF\xBD au lait");
    EXPECT_EQ(stored.source, "take");
}

INSTANTIATE_TEST_SUITE_P(Catalog, EditorFileTags,
                         testing::Values(Engine::SQLite, Engine::PostgreSQL), EngineName);

} // namespace
