// Texts longer than the catalog keeps, typed, pasted and imported into the update table: each
// cell shows what "Start Updating MyTambrel" then stores, byte for byte, and a later import of
// the same texts finds nothing changed.
#include "tests/windows/manage/manage_input_fixture.h"

#include "app/metadata_transfer.h"
#include "collection/sound_file_list.h"
#include "tests/support_qt/long_texts.h"

#include <QAbstractItemView>
#include <QClipboard>
#include <QHeaderView>
#include <QLineEdit>
#include <QTest>
#include <fstream>
#include <gtest/gtest.h>

namespace {

using C = CatalogUpdateItem;

class ManageTextLimit : public ManageByInput {
protected:
    // Scrolls row 0 of the column into view first, since the base method clicks the header where
    // it stands and an off-screen section would get no click.
    void ClickHeader(int column) {
        Table().scrollTo(Table().model()->index(0, column));
        ManageByInput::ClickHeader(column);
    }
    void ClickUpdate() {
        // ASSERT_NO_FATAL_FAILURE is needed because an ASSERT failing inside the base helper only
        // returns from that helper, and the status check would otherwise still run.
        ASSERT_NO_FATAL_FAILURE(ManageByInput::ClickUpdate());
        ASSERT_EQ(frame_->StatusText(), "Update Completed");
    }
    // The text the open editor of the current cell shows.
    std::string EditorText() {
        CEditableCell& editor = Table().Editor();
        if (QLineEdit* edit = editor.EditPart())
            return edit->text().toStdString();
        // When no edit or combo part exists, "(none)" is returned so a mismatch shows a readable
        // value in the failure.
        return editor.ComboPart() ? editor.ComboPart()->currentText().toStdString() : "(none)";
    }
    // Clicks a cell until its editor is open, empties it, and types the text.
    void TypeIntoCell(int row, int column, const std::string& text) {
        ClickCell(row, column);
        ASSERT_TRUE(Table().Editor().HasWindow());
        // A click can leave the editor idle; Return then opens it for typing, and the next line
        // checks that it did.
        if (Table().Editor().IsIdle())
            Press(Qt::Key_Return);
        ASSERT_FALSE(Table().Editor().IsIdle());
        // Ctrl+A and Delete empty the cell first, so earlier text cannot prefix the typed text.
        Press(Qt::Key_A, Qt::ControlModifier);
        Press(Qt::Key_Delete);
        TypeText(Window(), text);
    }
    std::string Stored(const std::string& path, int column) {
        SoundFileObj file;
        if (!catalog_->GetFileByPath(path, file))
            return "(not in MyTambrel)";
        // The stored record is wrapped in an update item, so the stored value is formatted the
        // same way as the row's column text it is compared with.
        return C(file).GetColumnText(column);
    }
};

TEST_P(ManageTextLimit, ATypedTextShowsAndStoresWhatTheCatalogKeeps) {
    const std::vector<LongText>& texts = LongTexts();
    std::vector<std::string> files;
    // Sound files are made in the order of LongTexts, so after the drop row i belongs to texts[i];
    // the cells below reach row 4, so at least five texts are needed.
    for (const LongText& text : texts)
        files.push_back(Sound(std::string(text.name) + ".wav"));
    ASSERT_TRUE(Drop(files));
    // Every text column, edit boxes and boxes with a list; a sub-category after its category.
    const struct Cell {
        int row;
        int column;
    } cells[] = {
        {0, C::kDescription}, {0, C::kCategory},    {0, C::kSubCategory}, {1, C::kGenre},
        {1, C::kSource},      {2, C::kCopyright},   {2, C::kNotes},       {3, C::kLink},
        {3, C::kCategory},    {3, C::kSubCategory}, {4, C::kDescription}, {4, C::kGenre},
    };
    for (const Cell& cell : cells) {
        const LongText& text = texts[cell.row];
        SCOPED_TRACE(std::string(text.name) + " in column " + std::to_string(cell.column));
        TypeIntoCell(cell.row, cell.column, text.typed);
        // The editor already shows the cut text while the cell is still being edited, before
        // Return commits it.
        EXPECT_EQ(EditorText(), text.kept);
        Press(Qt::Key_Return);
        EXPECT_EQ(Row(cell.row).GetColumnText(cell.column), text.kept);
    }
    ClickUpdate();
    for (const Cell& cell : cells) {
        SCOPED_TRACE(std::string(texts[cell.row].name) + " in column " +
                     std::to_string(cell.column));
        EXPECT_EQ(Stored(files[cell.row], cell.column), texts[cell.row].kept);
        EXPECT_EQ(Row(cell.row).GetColumnText(cell.column), texts[cell.row].kept);
        // After the update, no row is left marked edited, so a second update would have nothing to
        // store.
        EXPECT_FALSE(Row(cell.row).edited);
    }

    // The same texts imported whole into the open window: one message for the file, the rows
    // as they were, nothing to store again.
    const std::string tmi = TextFile("same.tmi", [&] {
        // The lambda is invoked at once, and its result becomes the file's contents.
        std::string out = "TAMBREL METADATA\n\n";
        for (size_t r = 0; r < files.size(); ++r) {
            out += "FILENAME " + files[r] + "\n";
            for (const Cell& cell : cells) {
                // Only the cells of row r become lines under that file's FILENAME.
                if (cell.row != int(r))
                    continue;
                // kLink is the only column in the cells list that none of the earlier tests match,
                // so it is the one that falls through to "LINK".
                const char* key = cell.column == C::kDescription   ? "DESCRIPTION"
                                  : cell.column == C::kCategory    ? "CATEGORY"
                                  : cell.column == C::kSubCategory ? "SUBCATEGORY"
                                  : cell.column == C::kGenre       ? "GENRE"
                                  : cell.column == C::kSource      ? "SOURCE"
                                  : cell.column == C::kCopyright   ? "COPYRIGHT"
                                  : cell.column == C::kNotes       ? "NOTES"
                                                                   : "LINK";
                // The uncut typed text is written, so the import itself must cut it; with twelve
                // cells, the message below counts 12.
                out += std::string(key) + " " + texts[r].typed + "\n";
            }
            out += "\n";
        }
        return out;
    }());
    SoundFileListObj list;
    ASSERT_TRUE(RunMetadataImport(nullptr, &tmi, list));
    // A cutting import shows exactly one message box, however many texts it cut.
    ASSERT_EQ(seams_.boxes.size(), 1u);
    EXPECT_EQ(seams_.boxes[0].text, "12 texts were longer than MyTambrel keeps (249 bytes). They "
                                    "are listed cut as they will be stored.");
    EXPECT_EQ(seams_.boxes[0].icon, MessageIcon::Information);
    ASSERT_EQ(list.Count(), int(files.size()));
    for (int i = 0; i < list.Count(); ++i) {
        EXPECT_EQ(list.Entry(i).value2, 0) << files[i];
        // Each entry's value2 is expected to be zero and is then handed on as the flag; the rows
        // must still equal the kept texts.
        box_->ImportUpdateItem(list.Entry(i).file, list.Entry(i).value2 != 0);
    }
    for (const Cell& cell : cells)
        EXPECT_EQ(Row(cell.row).GetColumnText(cell.column), texts[cell.row].kept);
    for (size_t r = 0; r < files.size(); ++r)
        EXPECT_FALSE(Row(int(r)).edited) << files[r];
}

TEST_P(ManageTextLimit, AnImportShowsEachTextCutAsTheUpdateStoresIt) {
    const std::vector<LongText>& texts = LongTexts();
    const std::string a = Sound("a.wav");
    const std::string b = Sound("b.wav");
    // A 315-byte description; a link whose cut ends in a blank, which goes too (an export
    // would read back without it); a source of just what the catalog keeps, which is no cut.
    const std::string description = Repeated("\xC3\xA9", 150) + Repeated("-", 15);
    const std::string tmi =
        TextFile("long.tmi", "TAMBREL METADATA\n\nFILENAME " + a + "\nDESCRIPTION " + description +
                                 "\nNOTES " + texts[2].typed + "\nLINK " + Repeated("a", 248) +
                                 " bcd\nSOURCE " + texts[0].kept + "\n\nFILENAME " + b +
                                 "\nCATEGORY " + texts[4].typed + "\n\n");
    SoundFileListObj list;
    ASSERT_TRUE(RunMetadataImport(nullptr, &tmi, list));
    ASSERT_EQ(seams_.boxes.size(), 1u);
    EXPECT_EQ(seams_.boxes[0].text, "4 texts were longer than MyTambrel keeps (249 bytes). They "
                                    "are listed cut as they will be stored.");
    for (int i = 0; i < list.Count(); ++i)
        box_->ImportUpdateItem(list.Entry(i).file, list.Entry(i).value2 != 0);
    ASSERT_EQ(Rows(), 2);
    // 124 repeats of the two-byte sequence make 248 bytes, one below the 249-byte limit stated in
    // the message.
    const std::string keptDescription = Repeated("\xC3\xA9", 124);
    EXPECT_EQ(Row(0).GetColumnText(C::kDescription), keptDescription);
    EXPECT_EQ(Row(0).GetColumnText(C::kNotes), texts[2].kept);
    // The first 249 bytes of the link end in the blank, and the blank is dropped, which leaves the
    // 248 letters.
    EXPECT_EQ(Row(0).GetColumnText(C::kLink), Repeated("a", 248));
    EXPECT_EQ(Row(0).GetColumnText(C::kSource), texts[0].kept);
    EXPECT_EQ(Row(1).GetColumnText(C::kCategory), texts[4].kept);
    // The update then stores exactly what the rows showed after the import.
    ClickUpdate();
    EXPECT_EQ(Stored(a, C::kDescription), keptDescription);
    EXPECT_EQ(Stored(a, C::kNotes), texts[2].kept);
    EXPECT_EQ(Stored(a, C::kLink), Repeated("a", 248));
    EXPECT_EQ(Stored(a, C::kSource), texts[0].kept);
    EXPECT_EQ(Stored(b, C::kCategory), texts[4].kept);

    // One text cut: the message says so in the singular; an import that cuts nothing says
    // nothing.
    seams_.boxes.clear();
    const std::string one =
        TextFile("one.tmi", "TAMBREL METADATA\n\nFILENAME " + a + "\nNOTES " + texts[1].typed +
                                "\n\nFILENAME " + b + "\nNOTES short\n\n");
    ASSERT_TRUE(RunMetadataImport(nullptr, &one, list));
    ASSERT_EQ(seams_.boxes.size(), 1u);
    EXPECT_EQ(seams_.boxes[0].text, "1 text was longer than MyTambrel keeps (249 bytes). It is "
                                    "listed cut as it will be stored.");
    seams_.boxes.clear();
    const std::string none = TextFile("none.tmi", "TAMBREL METADATA\n\nFILENAME " + a + "\nNOTES " +
                                                      texts[0].kept + "\n\n");
    ASSERT_TRUE(RunMetadataImport(nullptr, &none, list));
    EXPECT_TRUE(seams_.boxes.empty());
}

TEST_P(ManageTextLimit, APastedTextIsCutInEveryCellItGoesTo) {
    const std::vector<LongText>& texts = LongTexts();
    const std::vector<std::string> files = {Sound("a.wav"), Sound("b.wav"), Sound("c.wav")};
    ASSERT_TRUE(Drop(files));
    // Into the whole column at once, only the first line.
    QApplication::clipboard()->setText(QString::fromStdString(texts[3].typed + "\r\nnext"));
    // A header click selects every row of the column, which the next loop asserts before pasting.
    ClickHeader(C::kNotes);
    for (int r = 0; r < 3; ++r)
        ASSERT_TRUE(Row(r).selected) << r;
    Press(Qt::Key_V, Qt::ControlModifier);
    for (int r = 0; r < 3; ++r)
        EXPECT_EQ(Row(r).GetColumnText(C::kNotes), texts[3].kept) << r;

    // Into a cell being edited, after what was typed there.
    QApplication::clipboard()->setText(QString::fromStdString(texts[2].typed));
    TypeIntoCell(1, C::kSource, "x");
    Press(Qt::Key_V, Qt::ControlModifier);
    // One byte for "x" plus 82 three-byte repeats gives 247 bytes, so the paste is cut to fit
    // after what was already typed.
    const std::string keptAfterX = "x" + Repeated("\xE2\x82\xAC", 82);
    EXPECT_EQ(EditorText(), keptAfterX);
    Press(Qt::Key_Return);
    EXPECT_EQ(Row(1).GetColumnText(C::kSource), keptAfterX);

    ClickUpdate();
    for (const std::string& file : files)
        EXPECT_EQ(Stored(file, C::kNotes), texts[3].kept) << file;
    // Only file b's source was edited, so only its stored source is checked.
    EXPECT_EQ(Stored(files[1], C::kSource), keptAfterX);
}

// Each test runs once on each engine, SQLite and PostgreSQL, named by EngineName.
INSTANTIATE_TEST_SUITE_P(Catalog, ManageTextLimit,
                         testing::Values(Engine::SQLite, Engine::PostgreSQL), EngineName);

} // namespace
