// An editor left open while the file's entry changes in other windows (the category tree, the
// Manage window, an import): its fields follow the entry, the user's own edits stay, and a Save
// pressed afterwards stores those edits over the entry as it is now. Real editor, tree and
// Manage windows on the program's controller, over a catalog of the test's own.
#include <QComboBox>
#include <QListWidget>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolBar>
#include <QTreeWidget>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

#include "app/app_controller.h"
#include "app/settings.h"
#include "app/validator_dlg.h"
#include "collection/search_criteria.h"
#include "collection/sound_category_tree.h"
#include "collection/sound_file_list.h"
#include "editor/window/audio_file_frm.h"
#include "editor/window/audio_file_view.h"
#include "editor/window/property_box.h"
#include "platform/hand_clock_device.h"
#include "tests/app/shell/shell_stand_ins.h"
#include "tests/collection/db/failing_calls.h"
#include "tests/editor/window/editor_window_fixture.h"
#include "tests/windows/catalog_files_removed.h"
#include "tests/windows/editor_input.h"
#include "tests/windows/real_editors_factory.h"
#include "tests/windows/manage/manage_fixture.h"
#include "windows/category/category_tree_view.h"
#include "windows/category/controller_tree_host.h"
#include "windows/results/sound_drag.h"

namespace {

using C = CatalogUpdateItem;

class EditorFollowsCatalog : public IndexerCatalogTest {
protected:
    void SetUp() override {
        IndexerCatalogTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        for (int cls = 1; cls <= 3; ++cls)
            ASSERT_EQ(theSoundCategoryTree.FileCount(cls, {}, {}), 0) << "counts left behind";
        profile_ = std::make_unique<ScopedProfileFolder>();
        std::filesystem::create_directories(folder_.Path("sounds"));
        WriteProfileString(CatalogFileTreeView::kPathKey, folder_.Path("sounds/"));
        previousSystem_ = SetAudioSystem(&devices_);
        factory_ = std::make_unique<RealEditorsFactory>(log_);
        controller_ = std::make_unique<AppController>();
        controller_->SetToolWindowFactory(factory_.get());
        previous_ = theController;
        theController = controller_.get();
        tree_.reset(LocalFilesView::Create(std::make_unique<ControllerTreeHost>(), nullptr));
        tree_->resize(320, 480);
        controller_->SetMainPanes(tree_.get(), nullptr);
    }
    void TearDown() override {
        if (controller_) {
            for (EditorBoxLink* box : controller_->EditorBoxes())
                controller_->CloseEditorWindow(box);
            RemoveEveryFileThroughController(*controller_, *catalog_);
            QPointer<QWidget> manage = Manage();
            controller_->SetMainPanes(nullptr, nullptr);
            theController = previous_;
            controller_.reset();
            delete manage.data();
            tree_.reset();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            EP_AudioFileEditor::FreeClipboard();
            factory_.reset();
            SetAudioSystem(previousSystem_);
            profile_.reset();
        }
        IndexerCatalogTest::TearDown();
    }

    std::string Sound(const std::string& name, double seconds = 1) {
        const std::string path = folder_.Path("sounds/" + name);
        EXPECT_TRUE(RunSox("-n -r 8000 -c 1 -b 16 '" + path + "' synth " +
                           std::to_string(seconds) + " sine 440"))
            << path;
        return path;
    }
    SoundFileObj Stored(const std::string& path) {
        SoundFileObj stored;
        EXPECT_TRUE(catalog_->GetFileByPath(path, stored)) << path;
        return stored;
    }
    // A sound catalogued as an editor's save enters it, then filed under Effects > category
    // with the description and notes given.
    std::string Catalogued(const std::string& name, const std::string& category,
                           const std::string& description, const std::string& notes = {}) {
        const std::string path = Sound(name);
        {
            PropertyBoxObj first;
            EXPECT_TRUE(first.OpenFile(path));
            first.SaveToCollection(false);
        }
        SoundFileObj record = Stored(path);
        record.soundClass = 1;
        record.category = category;
        record.subcategory.clear();
        record.description = description;
        record.notes = notes;
        EXPECT_TRUE(controller_->UpdateCatalogFile(record, nullptr));
        controller_->ApplyCatalogChanges();
        return path;
    }

    // --- the editor, opened as the program opens a catalogued file
    PropertyBoxObj& OpenEditor(const std::string& path) {
        EXPECT_TRUE(controller_->OpenFile(path));
        auto* box = dynamic_cast<PropertyBoxObj*>(controller_->EditorBoxes().back());
        AudioFileFrm* frame = box->frame;
        frame->show();
        frame->activateWindow();
        QApplication::setActiveWindow(frame);
        EXPECT_TRUE(QTest::qWaitForWindowActive(frame));
        return *box;
    }
    static QString Text(PropertyBoxObj& box, int id) {
        return QString::fromStdString(FieldText(box, id));
    }

    // --- the category tree
    void ShowTree() {
        controller_->FillCategoryTree();
        tree_->expandAll();
        tree_->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(tree_.get()));
    }
    // The file's row dropped on a category of the tree, as a drag from a result list ends.
    void DropOnCategory(const std::string& path, const std::string& category) {
        QTreeWidgetItem* item = tree_->FindItem(1, category, {});
        ASSERT_NE(item, nullptr) << category;
        const SoundFileObj stored = Stored(path);
        const std::unique_ptr<QMimeData> data =
            SoundDragBlock::Rows({{stored.fileId, stored.path, stored.sampleRate,
                                   stored.sampleRate}})
                .ToMimeData();
        tree_->scrollToItem(item);
        const QPoint at = tree_->visualItemRect(item).center();
        QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, data.get(), Qt::LeftButton, {});
        QCoreApplication::sendEvent(tree_->viewport(), &enter);
        QDragMoveEvent move(at, Qt::CopyAction | Qt::MoveAction, data.get(), Qt::LeftButton, {});
        QCoreApplication::sendEvent(tree_->viewport(), &move);
        ASSERT_TRUE(move.isAccepted());
        QDropEvent drop(QPointF(at), Qt::CopyAction | Qt::MoveAction, data.get(), Qt::LeftButton,
                        {});
        QCoreApplication::sendEvent(tree_->viewport(), &drop);
    }

    // --- the Manage window
    IndexerBoxObj* Box() const {
        return controller_ ? dynamic_cast<IndexerBoxObj*>(controller_->ManageBox()) : nullptr;
    }
    CatalogFrm* Manage() const {
        IndexerBoxObj* box = Box();
        return box != nullptr && box->Window() != nullptr
                   ? static_cast<CatalogFrm*>(box->Window()->Widget())
                   : nullptr;
    }
    void ClickInManage(QWidget* widget, QPoint at) {
        CatalogFrm* frame = Manage();
        frame->activateWindow();
        QApplication::setActiveWindow(frame);
        QTest::mouseClick(frame->windowHandle(), Qt::LeftButton, {}, widget->mapTo(frame, at));
    }
    // Types into the file's cell of the update table and leaves it with Enter.
    void TypeIntoManage(const std::string& path, int column, const std::string& text) {
        int row = 0;
        while (row < static_cast<int>(Box()->Items().size()) &&
               Box()->Items()[static_cast<std::size_t>(row)]->record.path != path)
            ++row;
        ASSERT_LT(row, static_cast<int>(Box()->Items().size())) << path;
        CatalogListCtrl& table = Manage()->ListView().Table();
        const QModelIndex cell = table.model()->index(row, column);
        table.scrollTo(cell);
        ClickInManage(table.viewport(), table.visualRect(cell).center());
        for (char c : text)
            QTest::keyClick(Manage()->windowHandle(), c);
        QTest::keyClick(Manage()->windowHandle(), Qt::Key_Return);
    }
    // "Start Updating MyTambrel" clicked, and the update waited for.
    void UpdateInManage() {
        QPushButton& button = Manage()->UpdateButton();
        ASSERT_TRUE(button.isEnabled());
        ClickInManage(&button, button.rect().center());
        ASSERT_TRUE(PumpUntil([&] { return !Box()->IsRunning() && !Box()->Task().IsRunning(); }));
        ASSERT_EQ(Manage()->StatusText(), "Update Completed");
    }

    HandClockAudioSystem devices_;
    QueuedUiSeams seams_;
    std::unique_ptr<ScopedProfileFolder> profile_;
    ShellLog log_;
    std::unique_ptr<RealEditorsFactory> factory_;
    std::unique_ptr<AppController> controller_;
    std::unique_ptr<LocalFilesView> tree_;

private:
    AppController* previous_ = nullptr;
    AudioSystem* previousSystem_ = nullptr;
};

constexpr int kDescription = 1110;
constexpr int kNotes = 1292;
constexpr int kCategory = 1107;
constexpr int kTempo = 1114;

// Each change made elsewhere reaches the open editor; the note typed in the editor stays, and
// a Save with it (or with nothing typed) keeps the change.
TEST_P(EditorFollowsCatalog, ASaveKeepsWhatOtherWindowsChangedMeanwhile) {
    enum Edit { kNoteTyped, kNothing, kCut };
    int n = 0; // numbers each round's files and names: "#" in a name stands for it
    const auto numbered = [&n](std::string text) {
        const std::size_t at = text.find('#');
        return at == std::string::npos ? text : text.replace(at, 1, std::to_string(n));
    };
    const struct Case {
        const char* name;
        std::function<void(const std::string&)> change;
        const char* category;    // stored and shown afterwards
        const char* description; // stored and shown afterwards
        const char* notes;       // stored and shown afterwards, when the editor typed none
    } cases[] = {
        {"the row dropped on another category of the tree",
         [this](const std::string& path) {
             ShowTree();
             DropOnCategory(path, "Birds");
         },
         "Birds", "as catalogued", "old"},
        {"the category renamed in the tree",
         [&, this](const std::string&) {
             ShowTree();
             QTreeWidgetItem* item = tree_->FindItem(1, numbered("Dogs#"), {});
             ASSERT_NE(item, nullptr);
             tree_->RenameNode(item, numbered("Hounds#"));
         },
         "Hounds#", "as catalogued", "old"},
        {"the description typed in Manage and updated",
         [this](const std::string& path) {
             SoundFileListObj list;
             list.Add(Stored(path), SoundVariantObj(), 0, 0, 1, 0);
             controller_->ShowManageWindow(&list);
             ASSERT_NE(Manage(), nullptr);
             TypeIntoManage(path, C::kDescription, "from Manage");
             UpdateInManage();
         },
         "Dogs#", "from Manage", "old"},
        // The import takes every text of its records: the notes it has none of are emptied.
        {"a metadata import updated in Manage",
         [this](const std::string& path) {
             const std::string tmi = folder_.Path("in.tmi");
             {
                 std::ofstream out(tmi);
                 out << "TAMBREL METADATA\n\nFILENAME " << path
                     << "\nCLASS EFFECT\nCATEGORY Imported\nDESCRIPTION imported\n\n";
             }
             controller_->ImportMetadata(&tmi);
             ASSERT_NE(Manage(), nullptr);
             UpdateInManage();
         },
         "Imported", "imported", ""},
    };
    for (const Case& c : cases) {
        for (const Edit edit : {kNoteTyped, kNothing, kCut}) {
            ++n;
            const bool typed = edit == kNoteTyped;
            SCOPED_TRACE(std::string(c.name) + (typed             ? ", a note typed"
                                                : edit == kCut ? ", a cut made"
                                                               : ", nothing typed"));
            Catalogued(numbered("bird#.wav"), "Birds", "other");
            const std::string path =
                Catalogued(numbered("dog#.wav"), numbered("Dogs#"), "as catalogued", "old");
            PropertyBoxObj& editor = OpenEditor(path);
            if (typed)
                TypeInto(editor, kNotes, "typed in the editor");
            if (edit == kCut)
                Cut(editor);
            c.change(path);
            ASSERT_FALSE(HasFatalFailure());
            QCoreApplication::processEvents(); // the change's delivery
            const std::string notes = typed ? "typed in the editor" : c.notes;

            // Before any save, the fields show the entry as it is now.
            EXPECT_EQ(Text(editor, kCategory).toStdString(), numbered(c.category));
            EXPECT_EQ(Text(editor, kDescription).toStdString(), c.description);
            EXPECT_EQ(Text(editor, kNotes).toStdString(), notes);
            EXPECT_EQ(editor.frame->windowTitle().toStdString(),
                      std::filesystem::path(path).filename().string() +
                          (edit == kCut ? "*" : "") + " (in MyTambrel)");

            PressSave(editor);
            const SoundFileObj stored = Stored(path);
            if (edit == kCut) {
                EXPECT_LT(stored.duration, 900) << "the cut sound";
            }
            EXPECT_EQ(stored.category, numbered(c.category));
            EXPECT_EQ(stored.description, c.description);
            EXPECT_EQ(stored.notes, notes);
            EXPECT_TRUE(seams_.boxes.empty()) << seams_.boxes.front().text;
            seams_.boxes.clear();
            controller_->CloseEditorWindow(&editor);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
}

// The same field edited in both windows: the editor's, saved last, wins; a field edited only
// elsewhere keeps that edi
TEST_P(EditorFollowsCatalog, TheUsersOwnEditSavedLastWins) {
    const std::string path = Catalogued("dog.wav", "Dogs", "as catalogued", "old");
    PropertyBoxObj& editor = OpenEditor(path);
    TypeInto(editor, kDescription, "typed in the editor");

    SoundFileObj record = Stored(path);
    record.description = "changed elsewhere";
    record.notes = "noted elsewhere";
    ASSERT_TRUE(controller_->UpdateCatalogFile(record, nullptr));
    controller_->ApplyCatalogChanges();
    EXPECT_EQ(Text(editor, kDescription).toStdString(), "typed in the editor");
    EXPECT_EQ(Text(editor, kNotes).toStdString(), "noted elsewhere");

    PressSave(editor);
    const SoundFileObj stored = Stored(path);
    EXPECT_EQ(stored.description, "typed in the editor");
    EXPECT_EQ(stored.notes, "noted elsewhere");
}

// A file removed from MyTambrel elsewhere, or whose entry was moved to another file while this
// one stays where it is: the title says at once that this path is not in MyTambrel, and Remove
// is no longer offered.
TEST_P(EditorFollowsCatalog, AnEntryGoneFromThePathReachesTheTitle) {
    const struct {
        const char* name;
        bool moved;
    } cases[] = {{"removed in a list", false}, {"moved to another file", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = Catalogued(std::string(c.name) + ".wav", "Dogs", "catalogued");
        PropertyBoxObj& editor = OpenEditor(path);
        const std::string name = std::filesystem::path(path).filename().string();
        ASSERT_EQ(editor.frame->windowTitle().toStdString(), name + " (in MyTambrel)");
        ASSERT_TRUE(editor.frame->CommandAction(AudioFileFrm::kRemove)->isEnabled());

        SoundFileObj stored = Stored(path);
        const std::string moved = folder_.Path("sounds/found again.wav");
        if (c.moved)
            ASSERT_TRUE(controller_->UpdateCatalogFile(stored, &moved));
        else
            ASSERT_TRUE(controller_->RemoveCatalogFile(stored));
        controller_->ApplyCatalogChanges();
        EXPECT_EQ(editor.frame->windowTitle().toStdString(), name + " (not in MyTambrel)");
        EXPECT_FALSE(editor.frame->CommandAction(AudioFileFrm::kRemove)->isEnabled());
        EXPECT_FALSE(catalog_->IsInCatalog(path));
        controller_->CloseEditorWindow(&editor);
    }
}

// The file is moved on disk while its editor is open, and the validator finds it again: the
// editor goes with it. Its File Name and title show the new path, and its Save writes the
// sound there and stores it under that one entry, with what was typed.
TEST_P(EditorFollowsCatalog, AFileTheValidatorFindsAgainTakesItsEditorAlong) {
    constexpr int kFileName = 1387;
    for (const bool cut : {false, true}) {
        SCOPED_TRACE(cut ? "a cut made" : "a note typed");
        const std::string name = cut ? "cut.wav" : "typed.wav";
        const std::string path = Catalogued(name, "Dogs", "as catalogued", "old");
        const std::uintmax_t bytes = std::filesystem::file_size(path);
        PropertyBoxObj& editor = OpenEditor(path);
        TypeInto(editor, kNotes, "typed in the editor");
        if (cut)
            Cut(editor);
        ASSERT_FALSE(HasFatalFailure());

        const std::string moved = folder_.Path("sounds/moved/" + name);
        std::filesystem::create_directories(std::filesystem::path(moved).parent_path());
        std::filesystem::rename(path, moved);
        {
            ValidatorDlg validator(nullptr, *controller_);
            validator.SetMissingFileQuestion(
                [&](const std::string&, int& action, std::string& location, std::string&) {
                    action = Validator::kSearchThis;
                    location = moved;
                    return true;
                });
            validator.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&validator));
            QPushButton* begin = validator.BeginButton();
            QTest::mouseClick(validator.windowHandle(), Qt::LeftButton, {},
                              begin->mapTo(&validator, begin->rect().center()));
            ASSERT_TRUE(PumpUntil([&] { return !validator.Run().IsRunning(); }));
            ASSERT_EQ(validator.Lines()->count(), 1);
            ASSERT_EQ(validator.Lines()->item(0)->text().toStdString(),
                      path + ": Successfully fixed");
        }
        // The change reaches the editor by the event loop.
        EXPECT_TRUE(PumpUntil([&] { return Text(editor, kFileName).toStdString() == moved; }))
            << Text(editor, kFileName).toStdString();
        EXPECT_EQ(editor.frame->windowTitle().toStdString(),
                  name + (cut ? "*" : "") + " (in MyTambrel)");
        EXPECT_EQ(Text(editor, kNotes).toStdString(), "typed in the editor");

        PressSave(editor);
        EXPECT_TRUE(seams_.boxes.empty()) << seams_.boxes.front().text;
        seams_.boxes.clear();
        EXPECT_FALSE(std::filesystem::exists(path)) << "a save at the old path";
        EXPECT_FALSE(catalog_->IsInCatalog(path));
        const SoundFileObj stored = Stored(moved);
        EXPECT_EQ(stored.notes, "typed in the editor");
        EXPECT_EQ(stored.description, "as catalogued");
        if (cut) {
            EXPECT_LT(stored.duration, 900) << "the cut sound";
            EXPECT_LT(std::filesystem::file_size(moved), bytes * 9 / 10) << "the file as saved";
        }
        EXPECT_EQ(editor.frame->windowTitle().toStdString(), name + " (in MyTambrel)");
        controller_->CloseEditorWindow(&editor);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// After a Save the fields show what was stored: a tempo the catalog cannot take reads as
// unknown, not as typed.
TEST_P(EditorFollowsCatalog, AfterASaveTheFieldsShowWhatWasStored) {
    const std::string path = Catalogued("dog.wav", "Dogs", "as catalogued");
    PropertyBoxObj& editor = OpenEditor(path);
    TypeInto(editor, kTempo, "-5");
    TypeInto(editor, kDescription, "  padded  ");
    PressSave(editor);
    const SoundFileObj stored = Stored(path);
    EXPECT_EQ(stored.bpm, -1);
    EXPECT_EQ(stored.description, "padded");
    EXPECT_EQ(Text(editor, kTempo).toStdString(), "<Unknown>");
    EXPECT_EQ(Text(editor, kDescription).toStdString(), "padded");
    EXPECT_FALSE(View(editor).FieldsChanged(editor.record));
}

// The catalog step of a Save fails after the file was written: the message says that the file
// was saved and MyTambrel was not, and the next Save brings MyTambrel up to date.
TEST_P(EditorFollowsCatalog, ASaveWhoseCatalogStepFailsSaysTheFileWasSavedAndTheNextOneStoresIt) {
    const std::string path = Catalogued("dog.wav", "Dogs", "as catalogued");
    PropertyBoxObj& editor = OpenEditor(path);
    TypeInto(editor, kDescription, "typed");
    {
        FailingCalls fail;
        fail.FailFrom("INSERT", 1, FailingCalls::kLost);
        fail.FailFrom("UPDATE", 1, FailingCalls::kLost);
        PressSave(editor);
    }
    ASSERT_EQ(shown().size(), 1u);
    EXPECT_NE(shown()[0].find("The file was saved, but MyTambrel was not updated."),
              std::string::npos)
        << shown()[0];
    EXPECT_EQ(Stored(path).description, "as catalogued");
    shown().clear();

    PressSave(editor);
    EXPECT_TRUE(shown().empty()) << shown().front();
    EXPECT_EQ(Stored(path).description, "typed");
}

// A Save that wrote the file but whose catalog step failed leaves the title's mark, and a
// close asks, until a Save has brought MyTambrel up to date.
TEST_P(EditorFollowsCatalog, TheTitleKeepsItsMarkUntilMyTambrelHasWhatWasSaved) {
    for (const bool cut : {true, false}) {
        SCOPED_TRACE(cut ? "a cut saved" : "a description saved");
        const std::string name = cut ? "cut.wav" : "typed.wav";
        const std::string path = Catalogued(name, "Dogs", "as catalogued");
        const std::uintmax_t bytes = std::filesystem::file_size(path);
        PropertyBoxObj& editor = OpenEditor(path);
        TypeInto(editor, kDescription, "typed");
        if (cut)
            Cut(editor);
        {
            FailingCalls fail;
            fail.FailEach("INSERT INTO AUDIO_FILE");
            PressSave(editor);
        }
        ASSERT_EQ(shown().size(), 1u);
        shown().clear();
        if (cut)
            ASSERT_LT(std::filesystem::file_size(path), bytes) << "the file was not written";
        EXPECT_EQ(Stored(path).description, "as catalogued");
        EXPECT_EQ(editor.frame->windowTitle().toStdString(), name + "* (in MyTambrel)");

        // The window's close button: the question comes, and Cancel keeps the window.
        seams_.boxes.clear();
        seams_.answers.push_back(MessageAnswer::Cancel);
        editor.frame->close();
        ASSERT_EQ(seams_.boxes.size(), 1u);
        EXPECT_EQ(seams_.boxes[0].text,
                  "Do you want to save the changes you made to\n" + path + "?");
        ASSERT_TRUE(editor.frame->isVisible());
        seams_.boxes.clear();

        PressSave(editor);
        EXPECT_TRUE(shown().empty()) << shown().front();
        EXPECT_EQ(Stored(path).description, "typed");
        EXPECT_EQ(editor.frame->windowTitle().toStdString(), name + " (in MyTambrel)");
        controller_->CloseEditorWindow(&editor);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// A Save that shortens a listed file reaches the Manage window's file list: the file's row
// shows its new size and length as listing the folder afresh shows them.
TEST_P(EditorFollowsCatalog, ASaveThatShortensAListedFileRefreshesItsRowInManage) {
    const std::string path = Catalogued("dog.wav", "Dogs", "as catalogued");
    const std::string other = Sound("other.wav");
    controller_->ShowManageWindow(nullptr);
    ASSERT_NE(Manage(), nullptr);
    CatalogFileListCtrl& list = Manage()->FileListView().List();
    list.ShowFolder(folder_.Path("sounds/"));
    auto rows = [&] {
        std::vector<std::string> texts;
        for (int row = 0; row < list.rowCount(); ++row) {
            std::string text;
            for (int column = 0; column < list.columnCount(); ++column)
                text += (list.item(row, column) ? list.item(row, column)->text().toStdString()
                                                 : std::string("-")) + "|";
            texts.push_back(text);
        }
        return texts;
    };
    ASSERT_EQ(list.rowCount(), 2);
    const std::vector<std::string> before = rows();

    PropertyBoxObj& editor = OpenEditor(path);
    Cut(editor);
    PressSave(editor);
    ASSERT_TRUE(shown().empty()) << shown().front();
    ASSERT_TRUE(PumpUntil([&] { return rows() != before; }));
    const std::vector<std::string> followed = rows();
    // A listing of the folder made now is what the row must show.
    list.ShowFolder(folder_.Path("sounds/"));
    const std::vector<std::string> fresh = rows();
    EXPECT_EQ(followed, fresh);
    ASSERT_EQ(fresh.size(), 2u);
    EXPECT_NE(fresh[0], before[0]);
    EXPECT_EQ(fresh[1], before[1]); // the other file's row is as it was
    EXPECT_EQ(list.RowPath(1), other);
}

INSTANTIATE_ON_SQLITE(EditorFollowsCatalog);

} // namespace
