/*
 * Drives ValidatorDlg against a real catalog from IndexerCatalogTest. Each test writes tones with
 * sox, catalogues them, then moves, deletes, rewrites or retouches the files or breaks the
 * database, and calls OnBeginValidating, which runs a whole validation before it returns. The
 * missing-file question is replaced by a lambda that records each path and the action the dialog
 * opened with, then replays scripted answers from answers_, stopping when they run out. Results
 * are read from the dialog's line list and end-state label, from the catalog, from shown() and
 * from Snapshot() strings taken before and after.
 */
#include "app/validator_dlg.h"

#include "collection/audio_file_util.h"
#include "collection/db/data_source.h"
#include "tests/app/fake_ui_seams.h"
#include "tests/app/indexer_stand_ins.h"
#include "tests/collection/db/failing_calls.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QWindow>
#include <sqlite3.h>
#include <sys/time.h>

#include <filesystem>
#include <functional>

namespace {

using testing::ElementsAre;
using testing::UnorderedElementsAre;

class ValidatorTest : public IndexerCatalogTest {
protected:
    // When the base fixture skipped or failed, no dialog is made, so tests see a null dialog_ only
    // in runs that do not continue.
    void SetUp() override {
        IndexerCatalogTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        dialog_ = std::make_unique<ValidatorDlg>(nullptr, controller_);
        // action comes in as the dialog's proposed choice, is recorded in openedWith_, and is then
        // overwritten by the answer; location and search are only written when an answer exists.
        dialog_->SetMissingFileQuestion([this](const std::string& path, int& action,
                                               std::string& location, std::string& search) {
            asked_.push_back(path);
            openedWith_.push_back(action);
            if (answers_.empty())
                return false; // Stop
            // Answers are used first in, first out, one per question.
            Answer answer = answers_.front();
            answers_.erase(answers_.begin());
            action = answer.action;
            location = answer.location;
            search = answer.search;
            return true;
        });
    }
    void TearDown() override {
        // The dialog holds controller_, so it is released before the base fixture tears the
        // catalog down.
        dialog_.reset();
        IndexerCatalogTest::TearDown();
    }

    // Parent folders are created, so names like "old/a.wav" work. The path is quoted for the sox
    // command line. Calling it again with the same name overwrites the file, which is how tests
    // change a sound on disk.
    std::string Tone(const std::string& name, double seconds, int frequency = 440) {
        const std::string path = folder_.Path(name);
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        EXPECT_TRUE(RunSox("-n -r 8000 -c 1 -b 16 '" + path + "' synth " +
                           std::to_string(seconds) + " sine " + std::to_string(frequency)));
        return path;
    }

    // Analysis and insertion failures are EXPECTs, so the test goes on. Mode 1 gives a file
    // several sounds, as the later checks of GetSoundCount show.
    SoundFileObj Catalogue(const std::string& path, int mode = 0) {
        SoundFileObj file;
        file.path = path;
        std::vector<SoundVariantObj> variants;
        std::string error;
        EXPECT_TRUE(AudioFileUtil::AnalyzeFile(file, variants, mode, error, nullptr, nullptr))
            << error;
        EXPECT_TRUE(catalog_->AddFile(file, variants));
        return file;
    }

    // Sets both access and modification times five seconds ahead of now, so the file is later than
    // the index date just stored, even when it was rewritten within the same second.
    static void TouchIntoFuture(const std::string& path) {
        struct timeval times[2];
        gettimeofday(&times[0], nullptr);
        times[0].tv_sec += 5;
        times[1] = times[0];
        ASSERT_EQ(utimes(path.c_str(), times), 0);
    }

    std::vector<std::string> Lines() const {
        std::vector<std::string> lines;
        for (int i = 0; i < dialog_->Lines()->count(); ++i)
            lines.push_back(dialog_->Lines()->item(i)->text().toStdString());
        return lines;
    }

    // action is one of the Validator::k* values; location is the file given for kSearchThis, and
    // search is the folder given for kSearchAll.
    struct Answer {
        int action;
        std::string location;
        std::string search;
    };
    std::vector<Answer> answers_;
    std::vector<std::string> asked_;
    std::vector<int> openedWith_;
    FakeController controller_;
    std::unique_ptr<ValidatorDlg> dialog_;
};

// With nothing to check, the run completes at once: no lines, the counter and database bar hidden,
// Begin enabled again and Stop disabled.
TEST_P(ValidatorTest, AnEmptyCatalogCompletesWithNothingShown) {
    dialog_->OnBeginValidating();
    EXPECT_EQ(dialog_->EndState()->text().toStdString(), "Validation complete");
    EXPECT_TRUE(Lines().empty());
    EXPECT_TRUE(dialog_->Counter()->isHidden());
    EXPECT_TRUE(dialog_->DatabaseBar()->isHidden());
    EXPECT_TRUE(dialog_->BeginButton()->isEnabled());
    EXPECT_FALSE(dialog_->StopButton()->isEnabled());
}

// Without the SOUND table the rows cannot be read: one message, no question, and the run ends as
// stopped.
TEST_P(ValidatorTest, RowsThatCannotBeReadStopTheRunWithOneMessage) {
    Catalogue(Tone("a.wav", 0.5));
    Catalogue(Tone("b.wav", 0.5));
    Exec("DROP TABLE SOUND");
    dialog_->OnBeginValidating();
    EXPECT_EQ(shown().size(), 1u);
    EXPECT_TRUE(asked_.empty());
    EXPECT_EQ(dialog_->EndState()->text().toStdString(), "Validation stopped");
}

TEST_P(ValidatorTest, AFailedCatalogQueryEndsAsStoppedNotComplete) {
    Catalogue(Tone("a.wav", 0.5));
    Exec("DROP TABLE AUDIO_FILE");
    dialog_->OnBeginValidating();
    EXPECT_EQ(shown().size(), 1u); // the reason, once
    EXPECT_TRUE(Lines().empty());
    EXPECT_EQ(dialog_->EndState()->text().toStdString(), "Validation stopped");
}

// b.wav is found under new/deeper, so the search is recursive. Both files match by content. A
// single folder scan serves the first file and the one after it.
TEST_P(ValidatorTest, MovedFilesAreFoundInOneScanOfTheSearchFolder) {
    const SoundFileObj a = Catalogue(Tone("old/a.wav", 0.5, 440));
    const SoundFileObj b = Catalogue(Tone("old/b.wav", 0.6, 660));
    const std::string newFolder = folder_.Path("new");
    std::filesystem::create_directories(newFolder + "/deeper");
    std::filesystem::rename(a.path, newFolder + "/a.wav");
    std::filesystem::rename(b.path, newFolder + "/deeper/b.wav");

    answers_ = {{Validator::kSearchAll, "", newFolder}};
    dialog_->OnBeginValidating();

    // Asked about the first missing file only; the second is looked for in the same folder.
    EXPECT_EQ(asked_.size(), 1u);
    EXPECT_THAT(Lines(), UnorderedElementsAre(a.path + ": Successfully fixed",
                                              b.path + ": Successfully fixed"));
    EXPECT_EQ(dialog_->Run().FolderScans(), 1);
    EXPECT_TRUE(catalog_->IsInCatalog(newFolder + "/a.wav"));
    EXPECT_TRUE(catalog_->IsInCatalog(newFolder + "/deeper/b.wav"));
    EXPECT_FALSE(catalog_->IsInCatalog(a.path));
    EXPECT_EQ(dialog_->EndState()->text().toStdString(), "Validation complete");
}

// The candidate is twice as long, so it differs in size.
TEST_P(ValidatorTest, ACandidateOfAnotherSizeOrAlreadyCataloguedIsRejected) {
    const SoundFileObj gone = Catalogue(Tone("old/c.wav", 0.5));
    std::filesystem::remove(gone.path);
    const std::string longer = Tone("search/c.wav", 1.0);
    const SoundFileObj taken = Catalogue(Tone("taken/c.wav", 0.5));

    // A candidate of another size is rejected (by size alone), then the file is ignored.
    answers_ = {{Validator::kSearchAll, "", folder_.Path("search")}};
    dialog_->OnBeginValidating();
    EXPECT_THAT(Lines(), ElementsAre(longer + ": Does not match audio content of\n" + gone.path,
                                     gone.path + ": Not fixed (ignored)."));

    // Pointing at a file MyTambrel already holds.
    asked_.clear();
    answers_ = {{Validator::kSearchThis, taken.path, ""}, {Validator::kIgnoreThis, "", ""}};
    FakeUiSeams seams;
    dialog_->OnBeginValidating();
    ASSERT_EQ(seams.boxes.size(), 1u);
    EXPECT_EQ(seams.boxes[0].text, taken.path + "\nAlready contained in MyTambrel");
    // The dialog came back for the same file, opened with the last action chosen.
    EXPECT_THAT(asked_, ElementsAre(gone.path, gone.path));
    EXPECT_THAT(openedWith_, ElementsAre(Validator::kSearchThis, Validator::kSearchAll,
                                         Validator::kSearchThis));
    EXPECT_THAT(Lines(), ElementsAre(gone.path + ": Not fixed (ignored)."));
    EXPECT_TRUE(catalog_->IsInCatalog(gone.path));
}

// One answer covers all three files. Unordered matchers are used because the test does not fix the
// order in which entries are visited.
TEST_P(ValidatorTest, IgnoreAllAndRemoveAllAskOnce) {
    std::vector<std::string> paths;
    for (const char* name : {"m1.wav", "m2.wav", "m3.wav"}) {
        paths.push_back(Catalogue(Tone(name, 0.3)).path);
        std::filesystem::remove(paths.back());
    }
    answers_ = {{Validator::kIgnoreAll, "", ""}};
    dialog_->OnBeginValidating();
    EXPECT_EQ(asked_.size(), 1u);
    EXPECT_THAT(Lines(), UnorderedElementsAre(paths[0] + ": Not fixed (ignored).",
                                     paths[1] + ": Not fixed (ignored).",
                                     paths[2] + ": Not fixed (ignored)."));

    asked_.clear();
    answers_ = {{Validator::kRemoveAll, "", ""}};
    dialog_->OnBeginValidating();
    EXPECT_EQ(asked_.size(), 1u);
    EXPECT_THAT(Lines(), UnorderedElementsAre(paths[0] + ": Removed from MyTambrel",
                                     paths[1] + ": Removed from MyTambrel",
                                     paths[2] + ": Removed from MyTambrel"));
    for (const std::string& path : paths)
        EXPECT_FALSE(catalog_->IsInCatalog(path));
}

// A stopped question writes no line and removes nothing, and Close is enabled again afterwards.
TEST_P(ValidatorTest, StopInTheQuestionEndsTheRunWithoutALine) {
    const SoundFileObj a = Catalogue(Tone("s1.wav", 0.3));
    Catalogue(Tone("s2.wav", 0.3));
    std::filesystem::remove(a.path);
    dialog_->OnBeginValidating(); // no answers: Stop
    EXPECT_EQ(dialog_->EndState()->text().toStdString(), "Validation stopped");
    EXPECT_TRUE(Lines().empty());
    EXPECT_TRUE(catalog_->IsInCatalog(a.path));
    EXPECT_TRUE(dialog_->CloseButton()->isEnabled());
}

// touched has only new times, so it is confirmed silently and its date is moved on. rerendered now
// holds 0.7 s at 1200 Hz, so it is reindexed with a duration of 700 ms and keeps the same number
// of sounds, so its variations survive reindexing.
TEST_P(ValidatorTest, ChangedFilesAreConfirmedOrIndexedAgainWithTheirVariants) {
    const SoundFileObj touched = Catalogue(Tone("touched.wav", 0.5), 1);
    const SoundFileObj rerendered = Catalogue(Tone("rerendered.wav", 0.5, 300), 1);
    const int touchedSounds = catalog_->GetSoundCount(touched.path);
    const int rerenderedSounds = catalog_->GetSoundCount(rerendered.path);
    ASSERT_GT(touchedSounds, 1);
    TouchIntoFuture(touched.path);
    Tone("rerendered.wav", 0.7, 1200);
    TouchIntoFuture(rerendered.path);

    dialog_->OnBeginValidating();
    EXPECT_THAT(Lines(), ElementsAre(rerendered.path + ": Reindexed"));
    EXPECT_EQ(catalog_->GetSoundCount(touched.path), touchedSounds);
    EXPECT_EQ(catalog_->GetSoundCount(rerendered.path), rerenderedSounds);
    SoundFileObj stored;
    ASSERT_TRUE(catalog_->GetFileByPath(rerendered.path, stored));
    EXPECT_EQ(stored.duration, 700);
    ASSERT_TRUE(catalog_->GetFileByPath(touched.path, stored));
    EXPECT_GE(stored.indexDate, touched.indexDate);
    EXPECT_EQ(dialog_->EndState()->text().toStdString(), "Validation complete");
}

// A sound changed on disk after it was indexed, and given new texts afterwards (a description,
// a category renamed in the tree): storing texts does not index the sound, so the validator
// still finds it changed and indexes it again.
TEST_P(ValidatorTest, ASoundChangedOnDiskIsFoundAfterItsTextsWereStoredAgain) {
    // Each case changes one text through UpdateCatalogFile with the stored record as base, then
    // checks that the index date stayed old, so the validator still sees the file as changed.
    const struct {
        const char* name;
        std::function<void(SoundFileObj&)> change;
        const char* description; // stored afterwards
        const char* category;
    } cases[] = {
        {"a description", [](SoundFileObj& f) { f.description = "described later"; },
         "described later", ""},
        {"a category renamed", [](SoundFileObj& f) { f.category = "Renamed"; }, "", "Renamed"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string name = "changed" + std::to_string(++n) + ".wav";
        const SoundFileObj indexed = Catalogue(Tone(name, 0.5, 300));
        // Indexed long ago; the file is written anew now.
        Exec("UPDATE AUDIO_FILE SET INDEX_DATE = '2020-01-02 03:04:05'");
        Tone(name, 0.7, 1200);
        SoundFileObj record;
        ASSERT_TRUE(catalog_->GetFileByPath(indexed.path, record));
        const SoundFileObj base = record;
        c.change(record);
        ASSERT_TRUE(controller_.UpdateCatalogFile(record, nullptr, &base));
        ASSERT_TRUE(catalog_->GetFileByPath(indexed.path, record));
        EXPECT_EQ(record.indexDate, "2020-01-02 03:04:05");

        dialog_->OnBeginValidating();
        EXPECT_THAT(Lines(), ElementsAre(indexed.path + ": Reindexed"));
        ASSERT_TRUE(catalog_->GetFileByPath(indexed.path, record));
        EXPECT_EQ(record.duration, 700);
        // The dates compare as strings because their fixed year-first form orders like time.
        EXPECT_GT(record.indexDate, "2020-01-02 03:04:05");
        EXPECT_EQ(record.description, c.description);
        EXPECT_EQ(record.category, c.category);
        // Indexed now, it is found unchanged by the next run.
        dialog_->OnBeginValidating();
        EXPECT_TRUE(Lines().empty()) << Lines().front();
        ASSERT_TRUE(catalog_->RemoveFile(indexed.path));
    }
    // A file written again with the same sound is confirmed, and dated now: it is not decoded
    // again on every run.
    const SoundFileObj same = Catalogue(Tone("same.wav", 0.5, 300));
    Exec("UPDATE AUDIO_FILE SET INDEX_DATE = '2020-01-02 03:04:05'");
    Tone("same.wav", 0.5, 300);
    dialog_->OnBeginValidating();
    EXPECT_TRUE(Lines().empty()) << Lines().front();
    SoundFileObj record;
    ASSERT_TRUE(catalog_->GetFileByPath(same.path, record));
    EXPECT_GT(record.indexDate, "2020-01-02 03:04:05");
}

// The validator stores only what it found: a description another copy of the program stored
// after the run had read the entries stays, and a file removed meanwhile is not catalogued
// again (the user is told).
TEST_P(ValidatorTest, AFixKeepsWhatWasStoredElsewhereSinceTheRunReadTheEntry) {
    // The run takes the newest entries first: the missing file is reached before the others.
    const SoundFileObj gone = Catalogue(Tone("gone.wav", 0.5, 500));
    // Catalogued last, so the missing file is reached first and the question runs before the other
    // two are fixed.
    const SoundFileObj rerendered = Catalogue(Tone("rerendered.wav", 0.5, 300));
    const SoundFileObj missing = Catalogue(Tone("missing.wav", 0.5));
    std::filesystem::remove(missing.path);
    for (const SoundFileObj* changed : {&rerendered, &gone}) {
        Tone(std::filesystem::path(changed->path).filename().string(), 0.7, 1200);
        TouchIntoFuture(changed->path);
    }
    // Asked about the missing file, the user takes a while; another copy of the program
    // stores meanwhile.
    dialog_->SetMissingFileQuestion([&](const std::string&, int& action, std::string&,
                                        std::string&) {
        // From inside the question, the lower-level DB_ calls on h act as another program. They
        // return zero on success, hence EXPECT_FALSE. The lambda writes "changed elsewhere" into
        // rerendered's first text and unindexes gone.
        int32_t id = -1;
        std::unique_ptr<DB_file_sounds> rows;
        EXPECT_FALSE(DB_lookup(h, rerendered.path.c_str(), &id));
        EXPECT_FALSE(DB_get_metadata(h, id, &rows));
        if (rows) {
            rows->file->texts[0] = "changed elsewhere";
            EXPECT_FALSE(DB_index(h, rows.get(), 0));
        }
        EXPECT_FALSE(DB_lookup(h, gone.path.c_str(), &id));
        EXPECT_FALSE(DB_unindex(h, id));
        action = Validator::kIgnoreThis;
        return true;
    });
    dialog_->OnBeginValidating();

    EXPECT_THAT(Lines(), ElementsAre(missing.path + ": Not fixed (ignored).",
                                     rerendered.path + ": Reindexed"));
    SoundFileObj stored;
    ASSERT_TRUE(catalog_->GetFileByPath(rerendered.path, stored));
    EXPECT_EQ(stored.duration, 700);
    // The reindex kept the text stored after the run read the entry, and gone was not added back;
    // the user got one message about it.
    EXPECT_EQ(stored.description, "changed elsewhere");
    EXPECT_FALSE(catalog_->IsInCatalog(gone.path));
    EXPECT_THAT(shown(), ElementsAre(gone.path + "\n\nis no longer in MyTambrel."));
    EXPECT_EQ(dialog_->EndState()->text().toStdString(), "Validation complete");
}

// A changed file stored again, or indexed again in place of its entry, cut half-way by the
// catalog: the entry stays exactly as it was, and its line says what did not happen.
TEST_P(ValidatorTest, AFixTheCatalogRefusesLeavesTheEntryAsItWas) {
    const SoundFileObj touched = Catalogue(Tone("touched.wav", 0.5), 1);
    const SoundFileObj rerendered = Catalogue(Tone("rerendered.wav", 0.5, 300), 1);
    TouchIntoFuture(touched.path);
    Tone("rerendered.wav", 0.7, 1200);
    TouchIntoFuture(rerendered.path);
    const std::string before = Snapshot();
    {
        // Each FailOnce refuses one later insert of a sound row, one for each changed file, so
        // both updates break part-way. FailingCalls ends with the inner scope, before the checks.
        FailingCalls failing;
        // Each file's first new row.
        failing.FailOnce("INSERT INTO SOUND", 1);
        failing.FailOnce("INSERT INTO SOUND", 1);
        dialog_->OnBeginValidating();
        EXPECT_EQ(failing.Failed(), 2);
    }
    EXPECT_THAT(Lines(),
                UnorderedElementsAre(touched.path + ": Could not update MyTambrel",
                                     rerendered.path + ": Could not update MyTambrel"));
    // Both writes were rolled back: the database matches the snapshot, and each refusal was shown
    // once.
    EXPECT_EQ(Snapshot(), before);
    EXPECT_EQ(shown(), (std::vector<std::string>(2, FailingCalls::kRefused)));
}

// A changed file whose stored sounds cannot be counted is not indexed again: taken for a
// single sound, it would lose its pitch variations.
TEST_P(ValidatorTest, AChangedFileWhoseSoundsCannotBeCountedKeepsItsEntry) {
    const SoundFileObj rerendered = Catalogue(Tone("rerendered.wav", 0.5, 300), 1);
    Tone("rerendered.wav", 0.7, 1200);
    TouchIntoFuture(rerendered.path);
    const std::string before = Snapshot();
    {
        FailingCalls failing;
        // Only the count query fails. The entry is left alone instead of being reindexed as a
        // single sound.
        failing.FailOnce("SELECT COUNT(*) FROM SOUND WHERE FILE_ID");
        dialog_->OnBeginValidating();
        EXPECT_EQ(failing.Failed(), 1);
    }
    EXPECT_THAT(Lines(), ElementsAre(rerendered.path + ": Could not be read from MyTambrel"));
    EXPECT_EQ(Snapshot(), before);
    EXPECT_EQ(shown(), std::vector<std::string>{FailingCalls::kRefused});
}

// A run that finds every file as catalogued still rebuilds the count tables, so counts that
// drifted from the files are repaired; the database bar reaches 100 only once they are.
TEST_P(ValidatorTest, EveryRunRebuildsTheCountsThatDrifted) {
    Catalogue(Tone("a.wav", 0.3));
    Catalogue(Tone("b.wav", 0.3, 660));
    // Counts are built first, so the snapshot holds correct counts. The next lines inflate every
    // category count and add a category row and a genre row that no file has.
    ASSERT_TRUE(catalog_->BuildShadowTables(1));
    const std::string counted = Snapshot();
    Exec("UPDATE CATREGISTER SET CATCOUNT = CATCOUNT + 5");
    Exec("INSERT INTO CATREGISTER(SUPERCAT, CAT, SUBCAT, CATCOUNT) VALUES (2, 'Gone', '', 3)");
    Exec("INSERT INTO GENREGISTER(GENRE, GENCOUNT) VALUES ('Gone', 4)");
    ASSERT_NE(Snapshot(), counted);

    std::vector<bool> repairedAtFull; // at each time the bar went to 100
    // Records, at each time the bar reaches 100, whether the counts were already repaired. Exactly
    // one true entry means the bar touched 100 once, after the rebuild.
    QObject::connect(dialog_->DatabaseBar(), &QProgressBar::valueChanged, [&](int value) {
        if (value == 100)
            repairedAtFull.push_back(Snapshot() == counted);
    });
    dialog_->OnBeginValidating();
    EXPECT_TRUE(Lines().empty());
    EXPECT_EQ(dialog_->EndState()->text().toStdString(), "Validation complete");
    EXPECT_EQ(Snapshot(), counted);
    EXPECT_THAT(repairedAtFull, ElementsAre(true));
    EXPECT_TRUE(shown().empty());
}

TEST_P(ValidatorTest, TheStopButtonEndsTheRunAfterTheCurrentFile) {
    std::vector<std::string> paths;
    for (const char* name : {"t1.wav", "t2.wav", "t3.wav"}) {
        paths.push_back(Catalogue(Tone(name, 0.3)).path);
        std::filesystem::remove(paths.back());
    }
    // Stop is clicked while the first question is open. That file's ignore still writes its line,
    // and the other two are never asked about.
    dialog_->SetMissingFileQuestion([&](const std::string&, int& action, std::string&,
                                        std::string&) {
        dialog_->StopButton()->click();
        action = Validator::kIgnoreThis;
        return true;
    });
    dialog_->OnBeginValidating();
    EXPECT_EQ(Lines().size(), 1u);
    EXPECT_EQ(dialog_->EndState()->text().toStdString(), "Validation stopped");
}

TEST_P(ValidatorTest, CloseIsRefusedWhileRunning) {
    const SoundFileObj a = Catalogue(Tone("r.wav", 0.3));
    std::filesystem::remove(a.path);
    bool closedWhileRunning = true;
    // Runs while validation is in progress: reject must leave the dialog visible, with Close
    // disabled and Stop enabled. After the run, reject hides it.
    dialog_->SetMissingFileQuestion([&](const std::string&, int&, std::string&, std::string&) {
        dialog_->show();
        dialog_->reject();
        closedWhileRunning = !dialog_->isVisible();
        EXPECT_FALSE(dialog_->CloseButton()->isEnabled());
        EXPECT_TRUE(dialog_->StopButton()->isEnabled());
        return false;
    });
    dialog_->OnBeginValidating();
    EXPECT_FALSE(closedWhileRunning);
    dialog_->reject();
    EXPECT_FALSE(dialog_->isVisible());
}

// Keys alone: Enter begins, Tab reaches "Stop" while the run goes on and Space presses it,
// Escape then closes.
TEST_P(ValidatorTest, EnterBeginsTabAndSpaceStopEscapeCloses) {
    for (const char* name : {"k1.wav", "k2.wav"})
        std::filesystem::remove(Catalogue(Tone(name, 0.3)).path);
    dialog_->show();
    dialog_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog_.get()));
    QWindow* window = dialog_->windowHandle();
    int asked = 0;
    dialog_->SetMissingFileQuestion([&](const std::string&, int& action, std::string&,
                                        std::string&) {
        ++asked;
        QTest::keyClick(window, Qt::Key_Escape); // refused while running
        EXPECT_TRUE(dialog_->isVisible());
        QTest::keyClick(window, Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), dialog_->StopButton());
        QTest::keyClick(window, Qt::Key_Space);
        action = Validator::kIgnoreThis;
        return true;
    });
    QTest::keyClick(window, Qt::Key_Return);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(dialog_->EndState()->text().toStdString(), "Validation stopped");
    QTest::keyClick(window, Qt::Key_Escape);
    EXPECT_FALSE(dialog_->isVisible());
}

// Another program holds MyTambrel while files changed on disk and files went missing: the
// first write that fails says why, once, and the run stops there, as a Manage update does:
// nothing more is tried or asked, and it ends as stopped.
TEST_P(ValidatorTest, ACatalogThatCannotBeChangedStopsTheRunAfterOneBox) {
    // Each case empties the tables, writes three files with distinct tones (300, 400 and 500 Hz),
    // and either renames them or rewrites them at 1000, 1100 and 1200 Hz, so every run meets the
    // failure on its first write.
    struct Case {
        const char* name;
        bool missing; // the files went missing (else they changed on disk)
        int answer;
    };
    const Case cases[] = {
        {"changed files", false, 0},
        {"missing files, removed one by one", true, Validator::kRemoveThis},
        {"missing files, looked for at a new place", true, Validator::kSearchThis},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Exec("DELETE FROM SOUND");
        Exec("DELETE FROM TERM");
        Exec("DELETE FROM AUDIO_FILE");
        shown().clear();
        asked_.clear();
        std::vector<SoundFileObj> files;
        for (int i = 0; i < 3; ++i) {
            const std::string name = std::string(c.missing ? "m" : "c") + std::to_string(i);
            files.push_back(Catalogue(Tone(name + ".wav", 0.3, 300 + 100 * i)));
            if (c.missing) {
                // The new place holds the same sound under another name.
                std::filesystem::rename(files.back().path, folder_.Path(name + "-moved.wav"));
            } else {
                Tone(name + ".wav", 0.4, 1000 + 100 * i);
                TouchIntoFuture(files.back().path);
            }
        }
        // The location is the path with ".wav" replaced by "-moved.wav": ".../m0.wav" becomes
        // ".../m0-moved.wav", the renamed file with the same sound.
        dialog_->SetMissingFileQuestion([&](const std::string& path, int& action,
                                            std::string& location, std::string&) {
            asked_.push_back(path);
            action = c.answer;
            location = path.substr(0, path.size() - 4) + "-moved.wav";
            return true;
        });
        const std::string before = Snapshot();

        // A second connection to the same database file holds an exclusive transaction for the
        // whole run, so the catalog cannot write. The commit and close afterwards release the
        // lock; their results are not checked.
        sqlite3* other = nullptr;
        ASSERT_EQ(sqlite3_open(DB_data_source_setting(dsn, "Database").c_str(), &other),
                  SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
        FakeUiSeams seams;
        dialog_->OnBeginValidating();
        sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(other);

        ASSERT_EQ(shown().size(), 1u);
        // rfind with position 0 is a starts-with test.
        EXPECT_EQ(shown()[0].rfind("MyTambrel could not be changed: another program is changing "
                                   "MyTambrel.",
                                   0),
                  0u)
            << shown()[0];
        // The reason goes through shown() only; no separate box is opened.
        EXPECT_TRUE(seams.boxes.empty()) << seams.boxes[0].text;
        EXPECT_LE(asked_.size(), 1u);
        EXPECT_LE(Lines().size(), 1u);
        EXPECT_EQ(dialog_->EndState()->text().toStdString(), "Validation stopped");
        EXPECT_EQ(Snapshot(), before);
    }
}

INSTANTIATE_ON_SQLITE(ValidatorTest);

// The catalog's server goes away in the middle of a run.
class ValidatorServerLossTest : public ValidatorTest {};

// Return on the shown dialog starts the run. The question drops the server and answers remove, so
// the first removal fails: one "was lost" message, one line, and all three rows stay.
// LoseServer(false) restores the server for the teardown.
TEST_P(ValidatorServerLossTest, ARemovalTheServerDidNotTakeStopsTheRunWithOneMessage) {
    std::vector<std::string> paths;
    for (const char* name : {"g1.wav", "g2.wav", "g3.wav"}) {
        paths.push_back(Catalogue(Tone(name, 0.3)).path);
        std::filesystem::remove(paths.back());
    }
    int asked = 0;
    dialog_->SetMissingFileQuestion(
        [&](const std::string&, int& action, std::string&, std::string&) {
            ++asked;
            // The server goes away while the user reads the question.
            LoseServer(true);
            action = Validator::kRemoveThis;
            return true;
        });
    dialog_->show();
    dialog_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog_.get()));
    QTest::keyClick(dialog_->windowHandle(), Qt::Key_Return);
    LoseServer(false);

    EXPECT_EQ(asked, 1);
    ASSERT_EQ(shown().size(), 1u);
    EXPECT_NE(shown()[0].find("was lost"), std::string::npos) << shown()[0];
    ASSERT_EQ(Lines().size(), 1u);
    EXPECT_THAT(Lines()[0], testing::EndsWith(": Could not be removed from MyTambrel"));
    EXPECT_EQ(dialog_->EndState()->text().toStdString(), "Validation stopped");
    EXPECT_EQ(CountRows("SELECT CAST(COUNT(*) AS INTEGER) FROM AUDIO_FILE"), 3);
}

// This suite runs only on PostgreSQL, with cases named by EngineName.
INSTANTIATE_TEST_SUITE_P(Catalog, ValidatorServerLossTest, testing::Values(Engine::PostgreSQL),
                         EngineName);

} // namespace
