// Each writer stores its own edits over the entry as the catalog holds it at the moment of
// storing. The entry is changed, or removed, first by a write this program hears nothing of
// (the fixture's own connection to the same catalog, as a second copy of the program stores);
// then the writer's action is pressed as the window system delivers it, and the catalog is
// read back: the other change stays, the writer's own field is stored, the user's edit of the
// same field wins, and a removed entry does not come back.
#include <QAbstractButton>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolBar>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <memory>

#include "app/app_controller.h"
#include "app/settings.h"
#include "collection/audio_file_util.h"
#include "collection/sound_category_tree.h"
#include "collection/sound_file_list.h"
#include "editor/window/audio_file_frm.h"
#include "editor/window/audio_file_view.h"
#include "editor/window/property_box.h"
#include "platform/hand_clock_device.h"
#include "tests/app/shell/shell_stand_ins.h"
#include "tests/editor/window/editor_window_fixture.h"
#include "tests/windows/catalog_files_removed.h"
#include "tests/windows/manage/manage_fixture.h"
#include "tests/windows/editor_input.h"
#include "tests/collection/db/failing_calls.h"
#include "tests/windows/real_editors_factory.h"
#include "tests/support_qt/wait_until.h"

namespace {

using C = CatalogUpdateItem;

constexpr int kDescriptionField = 1110;
constexpr int kNotesField = 1292;

class WritersOverStoredEntry : public IndexerCatalogTest {
protected:
    void SetUp() override {
        IndexerCatalogTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        profile_ = std::make_unique<ScopedProfileFolder>();
        std::filesystem::create_directories(folder_.Path("sounds"));
        previousSystem_ = SetAudioSystem(&devices_);
        factory_ = std::make_unique<RealEditorsFactory>(log_);
        controller_ = std::make_unique<AppController>();
        controller_->SetToolWindowFactory(factory_.get());
        previous_ = theController;
        theController = controller_.get();
        ASSERT_TRUE(theSoundCategoryTree.LoadCounts(*catalog_));
    }
    void TearDown() override {
        if (controller_) {
            for (EditorBoxLink* box : controller_->EditorBoxes())
                controller_->CloseEditorWindow(box);
            RemoveEveryFileThroughController(*controller_, *catalog_);
            // Files removed behind the program's back were never counted out.
            theSoundCategoryTree.LoadCounts(*catalog_);
            QPointer<QWidget> manage = Manage();
            theController = previous_;
            controller_.reset();
            delete manage.data();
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
    // A sound catalogued as an editor's save enters it, filed under Effects > Dogs with the
    // description "as catalogued" and the notes "old".
    std::string Catalogued(const std::string& name) {
        const std::string path = Sound(name);
        {
            PropertyBoxObj first;
            EXPECT_TRUE(first.OpenFile(path));
            first.SaveToCollection(false);
        }
        SoundFileObj record = Stored(path);
        record.soundClass = 1;
        record.category = "Dogs";
        record.subcategory.clear();
        record.description = "as catalogued";
        record.notes = "old";
        EXPECT_TRUE(controller_->UpdateCatalogFile(record, nullptr));
        controller_->ApplyCatalogChanges();
        return path;
    }

    // --- writes the program hears nothing of, through the fixture's own connection
    void ChangedElsewhere(const std::string& path, const std::function<void(DB_file&)>& change) {
        int32_t id = -1;
        ASSERT_FALSE(DB_lookup(h, path.c_str(), &id));
        ASSERT_GT(id, 0) << path;
        std::unique_ptr<DB_file_sounds> rows;
        ASSERT_FALSE(DB_get_metadata(h, id, &rows));
        ASSERT_TRUE(rows);
        change(*rows->file);
        ASSERT_FALSE(DB_index(h, rows.get(), 0));
    }
    void DescriptionElsewhere(const std::string& path, const std::string& text) {
        ChangedElsewhere(path, [&](DB_file& row) { row.texts[0] = text; });
    }
    void RemovedElsewhere(const std::string& path) {
        int32_t id = -1;
        ASSERT_FALSE(DB_lookup(h, path.c_str(), &id));
        ASSERT_GT(id, 0) << path;
        ASSERT_FALSE(DB_unindex(h, id));
    }

    // --- the editor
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
    void ListInManage(const std::string& path) {
        SoundFileListObj list;
        list.Add(Stored(path), SoundVariantObj(), 0, 0, 1, 0);
        controller_->ShowManageWindow(&list);
        ASSERT_NE(Manage(), nullptr);
    }
    void ClickInManage(QWidget* widget, QPoint at) {
        CatalogFrm* frame = Manage();
        frame->activateWindow();
        QApplication::setActiveWindow(frame);
        QTest::mouseClick(frame->windowHandle(), Qt::LeftButton, {}, widget->mapTo(frame, at));
    }
    int RowOf(const std::string& path) {
        int row = 0;
        while (row < static_cast<int>(Box()->Items().size()) &&
               Box()->Items()[static_cast<std::size_t>(row)]->record.path != path)
            ++row;
        EXPECT_LT(row, static_cast<int>(Box()->Items().size())) << path;
        return row;
    }
    // Types into the file's cell of the update table and leaves it with Enter.
    void TypeIntoManage(const std::string& path, int column, const std::string& text) {
        CatalogListCtrl& table = Manage()->ListView().Table();
        const QModelIndex cell = table.model()->index(RowOf(path), column);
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

private:
    AppController* previous_ = nullptr;
    AudioSystem* previousSystem_ = nullptr;
};

class WriterTable;

// A writer as the user drives it: `prepare` runs before the change made elsewhere (an editor
// opened and typed into, a row listed), `store` presses the control that stores.
struct WriterCase {
    const char* name;
    std::function<void(WriterTable&, const std::string& path)> prepare;
    std::function<void(WriterTable&, const std::string& path)> store;
    const char* notes;       // what the writer stores as notes
    const char* description; // what it stores as description; null: it leaves it alone
    enum Analysis { kNone, kLength, kVariants } analysis; // what a new analysis stores anew
};

class WriterTable : public WritersOverStoredEntry {
protected:
    PropertyBoxObj* editor_ = nullptr;

    std::vector<WriterCase> Writers() {
        const auto openEditor = [](WriterTable& t, const std::string& path) {
            t.editor_ = &t.OpenEditor(path);
        };
        return {
            {"an editor's Save of typed notes",
             [openEditor](WriterTable& t, const std::string& path) {
                 openEditor(t, path);
                 TypeInto(*t.editor_, kNotesField, "typed");
             },
             [](WriterTable& t, const std::string&) {
                 PressSave(*t.editor_);
             },
             "typed", nullptr, WriterCase::kNone},
            {"an editor's Save of a typed description",
             [openEditor](WriterTable& t, const std::string& path) {
                 openEditor(t, path);
                 TypeInto(*t.editor_, kDescriptionField,
                          "typed description");
             },
             [](WriterTable& t, const std::string&) {
                 PressSave(*t.editor_);
             },
             "old", "typed description", WriterCase::kNone},
            {"an editor's Save after a cut",
             [openEditor](WriterTable& t, const std::string& path) {
                 openEditor(t, path);
                 TypeInto(*t.editor_, kNotesField, "typed");
                 Cut(*t.editor_);
             },
             [](WriterTable& t, const std::string&) {
                 PressSave(*t.editor_);
             },
             "typed", nullptr, WriterCase::kLength},
            {"Manage's update of typed notes",
             [](WriterTable& t, const std::string& path) {
                 t.ListInManage(path);
                 t.TypeIntoManage(path, C::kNotes, "typed");
             },
             [](WriterTable& t, const std::string&) { t.UpdateInManage(); },
             "typed", nullptr, WriterCase::kNone},
            {"Manage's update of a changed pitch choice",
             [](WriterTable& t, const std::string& path) {
                 t.ListInManage(path);
                 t.Box()->Items()[static_cast<std::size_t>(t.RowOf(path))]->SetColumnText(
                     C::kPitch, "All Variations");
             },
             [](WriterTable& t, const std::string&) { t.UpdateInManage(); },
             "old", nullptr, WriterCase::kVariants},
            {"Manage's update of a file changed on disk",
             [](WriterTable& t, const std::string& path) {
                 t.ListInManage(path);
                 ASSERT_TRUE(RunSox("-n -r 8000 -c 1 -b 16 '" + path + "' synth 2 sine 440"));
             },
             [](WriterTable& t, const std::string&) { t.UpdateInManage(); },
             "old", nullptr, WriterCase::kLength},
            {"a metadata import updated in Manage",
             [](WriterTable& t, const std::string& path) {
                 const std::string tmi = t.folder_.Path("in.tmi");
                 {
                     std::ofstream out(tmi);
                     out << "TAMBREL METADATA\n\nFILENAME " << path
                         << "\nCLASS EFFECT\nCATEGORY Dogs\nDESCRIPTION as catalogued\n"
                            "NOTES imported\n\n";
                 }
                 t.controller_->ImportMetadata(&tmi);
                 ASSERT_NE(t.Manage(), nullptr);
             },
             [](WriterTable& t, const std::string&) { t.UpdateInManage(); },
             "imported", nullptr, WriterCase::kNone},
        };
    }
    void CloseAll() {
        for (EditorBoxLink* box : controller_->EditorBoxes())
            controller_->CloseEditorWindow(box);
        editor_ = nullptr;
        // The next writer starts with a Manage window of its own: rows left listed would be
        // stored by its update too.
        QPointer<QWidget> manage = Manage();
        if (Box() != nullptr)
            controller_->CloseIndexerWindow(Box());
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        delete manage.data();
    }
};

TEST_P(WriterTable, TheWritersOwnFieldGoesOverADescriptionChangedElsewhere) {
    int n = 0;
    for (const WriterCase& writer : Writers()) {
        SCOPED_TRACE(writer.name);
        const std::string path = Catalogued("dog" + std::to_string(++n) + ".wav");
        const int duration = Stored(path).duration;
        writer.prepare(*this, path);
        ASSERT_FALSE(HasFatalFailure());
        DescriptionElsewhere(path, "changed elsewhere");
        ASSERT_FALSE(HasFatalFailure());

        writer.store(*this, path);
        ASSERT_FALSE(HasFatalFailure());
        const SoundFileObj stored = Stored(path);
        EXPECT_EQ(stored.notes, writer.notes);
        EXPECT_EQ(stored.description,
                  writer.description != nullptr ? writer.description : "changed elsewhere");
        EXPECT_EQ(stored.category, "Dogs");
        if (writer.analysis == WriterCase::kLength)
            EXPECT_NE(stored.duration, duration);
        if (writer.analysis == WriterCase::kVariants)
            EXPECT_GT(catalog_->GetSoundCount(path), 1);
        EXPECT_TRUE(shown().empty()) << shown().front();
        EXPECT_TRUE(seams_.boxes.empty()) << seams_.boxes.front().text;
        shown().clear();
        seams_.boxes.clear();
        CloseAll();
    }
}

TEST_P(WriterTable, AnEntryRemovedElsewhereIsNotBroughtBack) {
    int n = 0;
    for (const WriterCase& writer : Writers()) {
        SCOPED_TRACE(writer.name);
        const std::string path = Catalogued("cat" + std::to_string(++n) + ".wav");
        writer.prepare(*this, path);
        ASSERT_FALSE(HasFatalFailure());
        RemovedElsewhere(path);
        ASSERT_FALSE(HasFatalFailure());

        writer.store(*this, path);
        ASSERT_FALSE(HasFatalFailure());
        EXPECT_FALSE(catalog_->IsInCatalog(path));
        EXPECT_THAT(shown(), testing::ElementsAre(path + "\n\nis no longer in MyTambrel."));
        if (editor_ != nullptr) {
            EXPECT_EQ(editor_->frame->windowTitle().toStdString(),
                      std::filesystem::path(path).filename().string() + " (not in MyTambrel)");
        }
        if (Box() != nullptr) {
            EXPECT_EQ(Box()->Items()[static_cast<std::size_t>(RowOf(path))]->state,
                      C::kNotInCatalog);
        }
        shown().clear();
        seams_.boxes.clear();
        CloseAll();
    }
}

INSTANTIATE_ON_SQLITE(WriterTable);

// The case seen: two copies of the program on one PostgreSQL catalog, the other one storing a
// change this one's open editor never hears of.
TEST_P(WritersOverStoredEntry, AnEditorsSaveKeepsWhatAnotherCopyStoredOnTheServer) {
    const std::string path = Catalogued("dog.wav");
    PropertyBoxObj& editor = OpenEditor(path);
    TypeInto(editor, kNotesField, "typed");
    DescriptionElsewhere(path, "changed by the other copy");
    ASSERT_FALSE(HasFatalFailure());
    PressSave(editor);
    const SoundFileObj stored = Stored(path);
    EXPECT_EQ(stored.notes, "typed");
    EXPECT_EQ(stored.description, "changed by the other copy");
    EXPECT_TRUE(shown().empty()) << shown().front();
}

// An editor's Save that stored nothing (the entry had gone, and the user was told) is no
// store of its own: when another window then stores the file, the editor follows that change
// and keeps what the user typed after the Save.
TEST_P(WritersOverStoredEntry, TypingAfterASaveThatStoredNothingStaysWhenTheFileIsStoredAgain) {
    const std::string path = Catalogued("dog.wav");
    PropertyBoxObj& editor = OpenEditor(path);
    TypeInto(editor, kNotesField, "saved");
    RemovedElsewhere(path);
    ASSERT_FALSE(HasFatalFailure());
    PressSave(editor);
    ASSERT_THAT(shown(), testing::ElementsAre(path + "\n\nis no longer in MyTambrel."));
    shown().clear();
    TypeInto(editor, kNotesField, "typed afterwards");

    // Another window enters the file again.
    SoundFileObj record;
    record.path = path;
    std::vector<SoundVariantObj> variants;
    std::string error;
    ASSERT_TRUE(AudioFileUtil::AnalyzeFile(record, variants, 0, error, nullptr, nullptr)) << error;
    record.description = "entered again";
    ASSERT_TRUE(controller_->AddCatalogFile(record, variants));
    ASSERT_TRUE(WaitUntil([&] { return editor.inCollection; }));

    EXPECT_EQ(FieldText(editor, kNotesField), "typed afterwards");
    EXPECT_EQ(FieldText(editor, kDescriptionField), "entered again");
    PressSave(editor);
    EXPECT_EQ(Stored(path).notes, "typed afterwards");
    EXPECT_EQ(Stored(path).description, "entered again");
    EXPECT_TRUE(shown().empty()) << shown().front();
}

// A second Save pressed before the first one's change has come back to the window stores only
// what changed since the first: another copy's change made in between stays, and so does what
// the user typed. With the fields written into the file, the second Save writes the file and
// lets events run meanwhile, so the first change comes back during it; without, nothing comes
// back before both are stored. The keys and clicks go straight to the controls, without a turn
// of the event loop that would deliver the first Save's change before.
TEST_P(WritersOverStoredEntry, ASecondSaveBeforeTheFirstCameBackStoresOverWhatTheFirstStored) {
    int n = 0;
    for (const bool fieldsInFile : {true, false}) {
        SCOPED_TRACE(fieldsInFile ? "fields saved in the file" : "fields not saved in the file");
        controller_->SaveTambrelFields = fieldsInFile;
        const std::string path = Catalogued("dog" + std::to_string(++n) + ".wav");
        PropertyBoxObj& editor = OpenEditor(path);
        TypeInto(editor, kNotesField, "first save");
        auto* bar = editor.frame->findChild<QToolBar*>("toolbar");
        ASSERT_NE(bar, nullptr);
        auto* save = qobject_cast<QAbstractButton*>(
            bar->widgetForAction(editor.frame->CommandAction(AudioFileFrm::kSave)));
        ASSERT_NE(save, nullptr);
        save->click();
        ASSERT_EQ(Stored(path).notes, "first save");
        ASSERT_EQ(controller_->ChangeQueue().Count(), 1) << "the first Save's change came back";
        ChangedElsewhere(path, [](DB_file& row) { row.texts[6] = "the other copy's"; });
        ASSERT_FALSE(HasFatalFailure());
        QWidget* description = View(editor).Control(kDescriptionField);
        description->setFocus();
        QTest::keyClicks(description, " and more");
        ASSERT_TRUE(save->isEnabled());
        save->click();
        QCoreApplication::processEvents();

        EXPECT_EQ(Stored(path).notes, "the other copy's");
        EXPECT_EQ(Stored(path).description, "as catalogued and more");
        EXPECT_EQ(FieldText(editor, kNotesField), "the other copy's");
        EXPECT_EQ(FieldText(editor, kDescriptionField), "as catalogued and more");
        EXPECT_TRUE(shown().empty()) << shown().front();
        controller_->CloseEditorWindow(&editor);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// The catalog's rows with the files' ids left out: a store gives an entry a new id.
std::string WithoutIds(const std::string& snapshot) {
    std::string text;
    std::size_t section = 0;
    std::size_t at = 0;
    while (at < snapshot.size()) {
        std::size_t end = snapshot.find('\n', at);
        if (end == std::string::npos)
            end = snapshot.size();
        std::string line = snapshot.substr(at, end - at);
        if (line == "--")
            ++section;
        else if (section < 3) // AUDIO_FILE, SOUND and TERM rows begin with the id
            line.erase(0, line.find('|'));
        text += line + "\n";
        at = end + 1;
    }
    return text;
}

// A .tmi import listed in Manage and updated, with each catalog call of the two refused in
// turn, once and, as by a server that went away, for good: the catalog is found as it was
// before or as the import leaves it, never between, and the program says which.
TEST_P(WritersOverStoredEntry, AnImportUpdatedInManageIsStoredWholeOrNotAtAll) {
    const std::string path = Catalogued("dog.wav");
    const SoundFileObj before = Stored(path);
    const std::string tmi = folder_.Path("in.tmi");
    {
        std::ofstream out(tmi);
        out << "TAMBREL METADATA\n\nFILENAME " << path
            << "\nCLASS EFFECT\nCATEGORY Dogs\nSUBCATEGORY Small\nDESCRIPTION imported\n"
               "NOTES imported\n\n";
    }
    const std::string counter = "SELECT CHANGES FROM CATALOG_CHANGES";
    // The entry as it was, stored again whole where it changed.
    const auto restore = [&] {
        SoundFileObj restored = before;
        restored.fileId = Stored(path).fileId;
        if (!Stored(path).IsEqual(before)) {
            ASSERT_TRUE(controller_->UpdateCatalogFile(restored, nullptr));
            controller_->ApplyCatalogChanges();
        }
    };
    const auto closeManage = [&] {
        QPointer<QWidget> manage = Manage();
        if (Box() != nullptr)
            controller_->CloseIndexerWindow(Box());
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        delete manage.data();
    };
    // The import listed, and the update pressed when there is a row to update.
    const auto importAndUpdate = [&] {
        controller_->ImportMetadata(&tmi);
        if (Manage() == nullptr)
            return;
        ASSERT_EQ(Box()->Items().size(), 1u);
        QPushButton& button = Manage()->UpdateButton();
        ASSERT_TRUE(button.isEnabled());
        ClickInManage(&button, button.rect().center());
        ASSERT_TRUE(WaitUntil([&] { return !Box()->IsRunning() && !Box()->Task().IsRunning(); }));
        // The change's delivery to the windows, with its reads.
        QCoreApplication::processEvents();
    };

    // As it goes when nothing fails: its calls, and the catalog it leaves.
    const std::string unchanged = WithoutIds(Snapshot());
    int calls = 0;
    {
        FailingCalls seen;
        importAndUpdate();
        calls = static_cast<int>(seen.Calls().size());
    }
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_NE(Manage(), nullptr);
    ASSERT_EQ(Manage()->StatusText().toStdString(), "Update Completed");
    const std::string imported = WithoutIds(Snapshot());
    ASSERT_NE(imported, unchanged);
    ASSERT_EQ(Stored(path).subcategory, "Small");
    closeManage();
    ASSERT_GT(calls, 10);

    for (const bool forGood : {false, true}) {
        for (int nth = 1; nth <= calls; ++nth) {
            SCOPED_TRACE((forGood ? "failing for good from call " : "failing once: call ") +
                         std::to_string(nth));
            restore();
            ASSERT_FALSE(HasFatalFailure());
            const std::string was = Snapshot();
            const int changes = CountRows(counter);
            shown().clear();
            seams_.boxes.clear();
            std::string failed;
            {
                FailingCalls fail;
                if (forGood)
                    fail.FailFrom("", nth, FailingCalls::kLost);
                else
                    fail.FailOnce("", nth);
                importAndUpdate();
                if (fail.Failed() > 0)
                    failed = fail.Calls()[static_cast<std::size_t>(nth - 1)];
            }
            ASSERT_FALSE(HasFatalFailure());
            SCOPED_TRACE("the call refused: " + failed);
            const std::string now = Snapshot();
            const bool stored = WithoutIds(now) == imported;
            if (!stored) {
                EXPECT_EQ(now, was) << "neither as before nor as imported";
                EXPECT_EQ(CountRows(counter), changes);
            }
            // The program tells the same: a file stored is no failure, one not stored is one.
            if (Manage() == nullptr) {
                EXPECT_FALSE(stored);
                EXPECT_FALSE(shown().empty() && seams_.boxes.empty()) << "nothing said";
            } else {
                const std::string status = Manage()->StatusText().toStdString();
                const CatalogUpdateItem& row = *Box()->Items()[0];
                if (stored) {
                    EXPECT_EQ(status.find("could not be updated"), std::string::npos) << status;
                    EXPECT_TRUE(row.state != C::kError || row.CatalogUnread())
                        << row.record.errorText;
                } else {
                    EXPECT_TRUE(status.find("could not be updated") != std::string::npos ||
                                status.rfind("Update Stopped", 0) == 0)
                        << status;
                    EXPECT_EQ(row.state, C::kError);
                }
            }
            closeManage();
        }
    }
}

INSTANTIATE_ON_BOTH_ENGINES(WritersOverStoredEntry);

} // namespace
