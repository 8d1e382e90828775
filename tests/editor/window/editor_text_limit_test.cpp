// The editor's MyTambrel fields typed past what the catalog keeps, through the window: each
// box shows what a save then stores, byte for byte.
#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

#include "tests/editor/window/editor_window_fixture.h"
#include "tests/support_qt/long_texts.h"

namespace {

using EditorTextLimit = EditorByInput;

TEST_P(EditorTextLimit, EachTextBoxShowsAndSavesWhatTheCatalogKeeps) {
    // Each entry pairs a control id with a getter for the record field that control saves to, so
    // one table drives both the typing loop and the check of what the catalog stored.
    const struct Box {
        int id;
        std::function<std::string(const SoundFileObj&)> stored;
    } boxes[] = {
        {1110, [](const SoundFileObj& r) { return r.description; }},
        {1130, [](const SoundFileObj& r) { return r.source; }},
        {1126, [](const SoundFileObj& r) { return r.copyright; }},
        {1292, [](const SoundFileObj& r) { return r.notes; }},
        {1131, [](const SoundFileObj& r) { return r.link; }},
        {1107, [](const SoundFileObj& r) { return r.category; }},
        {1055, [](const SoundFileObj& r) { return r.subcategory; }},
        {1028, [](const SoundFileObj& r) { return r.genre; }},
    };
    // The texts are taken in turn by index modulo their count, so eight boxes never read past the
    // end of LongTexts whatever its length, and the same index picks the same text in both loops
    // below.
    const std::vector<LongText>& texts = LongTexts();
    const std::string path = Tone();
    Open(path);
    ShowActive();
    // Reads a box's text whether it is a line edit or a combo box; any other or missing widget
    // yields "(none)", which no expected text equals, so the check fails instead of dereferencing
    // null.
    auto shown = [&](int id) {
        QWidget* control = View().Control(id);
        if (auto* edit = qobject_cast<QLineEdit*>(control))
            return edit->text().toStdString();
        auto* combo = qobject_cast<QComboBox*>(control);
        return combo != nullptr ? combo->currentText().toStdString() : std::string("(none)");
    };
    for (size_t i = 0; i < std::size(boxes); ++i) {
        const LongText& text = texts[i % texts.size()];
        SCOPED_TRACE(std::to_string(boxes[i].id) + " " + text.name);
        QWidget* control = View().Control(boxes[i].id);
        ASSERT_NE(control, nullptr);
        auto* combo = qobject_cast<QComboBox*>(control);
        // An editable combo box takes keys through its own line edit, so the click goes there to
        // give it focus before typing.
        Click(combo != nullptr ? combo->lineEdit() : control);
        TypeText(Window(), text.typed);
        // Checked right after typing and before any save: the box must already show the kept form,
        // not the typed one.
        EXPECT_EQ(shown(boxes[i].id), text.kept);
    }
    QTest::keyClick(Window(), Qt::Key_S, Qt::ControlModifier);
    QCoreApplication::processEvents();
    EXPECT_TRUE(seams.boxes.empty()) << seams.boxes.front().text;
    SoundFileObj stored;
    ASSERT_TRUE(theCatalogDb->GetFileByPath(path, stored));
    // After the save each field must hold exactly the kept text and the boxes must still show it,
    // so the save neither cuts further nor shows something other than what it stored.
    for (size_t i = 0; i < std::size(boxes); ++i) {
        const LongText& text = texts[i % texts.size()];
        SCOPED_TRACE(std::to_string(boxes[i].id) + " " + text.name);
        EXPECT_EQ(boxes[i].stored(stored), text.kept);
        EXPECT_EQ(shown(boxes[i].id), text.kept);
    }
}

// A record whose texts are longer than the boxes take (a file's tags can be) shows them cut;
// closing the window unchanged asks nothing, and a save stores what was shown.
TEST_P(EditorTextLimit, TextsShownCutAreNoChangeOfTheUsers) {
    const std::string path = Tone();
    Open(path);
    // Set straight on the record and shown without typing, as a file's tags would arrive: 251
    // characters, of which the save further down keeps only the first 249 'd's.
    box->record.description = std::string(250, 'd') + "e";
    // 248 'n's, a blank and "xy": cut at the same length this leaves a trailing blank, which must
    // still not count as a change.
    box->record.notes = std::string(248, 'n') + " xy"; // the cut ends in a blank
    box->record.genre = LongTexts().at(2).typed;
    View().ShowRecord(box->record, 0);
    // Close(false) returns true when the window may close, and no message box may appear, so texts
    // shown cut are not taken for the user's edits.
    EXPECT_TRUE(box->Close(false));
    EXPECT_TRUE(seams.boxes.empty()) << seams.boxes.front().text;

    Open(path);
    box->record.description = std::string(250, 'd') + "e";
    View().ShowRecord(box->record, 0);
    ShowActive();
    QTest::keyClick(Window(), Qt::Key_S, Qt::ControlModifier);
    QCoreApplication::processEvents();
    SoundFileObj stored;
    ASSERT_TRUE(theCatalogDb->GetFileByPath(path, stored));
    // The 251-character description comes back as 249 'd's: the cut the box showed is what is
    // stored, with the 250th 'd' and the final 'e' gone.
    EXPECT_EQ(stored.description, std::string(249, 'd'));
}

INSTANTIATE_TEST_SUITE_P(Catalog, EditorTextLimit,
                         testing::Values(Engine::SQLite, Engine::PostgreSQL), EngineName);

} // namespace
