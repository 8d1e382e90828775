// The new-file and save-as dialogs and the two services that run them.
#include "app/app_util.h"
#include "app/new_file_dlg.h"
#include "app/save_as_dlg.h"
#include "app/settings.h"
#include "tests/app/fake_ui_seams.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStyle>
#include <QTest>
#include <QWindow>
#include <QAbstractItemView>
#include <QTreeView>
#include <fstream>
#include <QSettings>
#include <QTimer>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// A fresh, empty profile for each test.
class EditorFileDialogs : public ::testing::Test {
protected:
    // Each test gets its own folder, named by process id and test name so parallel runs and
    // separate tests never share one. Settings in both the native and the INI format are pointed
    // at that folder, so every test starts from default settings and writes nothing outside it.
    void SetUp() override {
        dir = fs::temp_directory_path() /
              ("tambrel-filedlg-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clearing first removes anything left by an earlier run that had the same process id and
        // test name.
        fs::remove_all(dir);
        fs::create_directories(dir);
        const QString path = QString::fromStdString(dir.string());
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, path);
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, path);
    }
    void TearDown() override { fs::remove_all(dir); }

    fs::path dir;
    // Constructing the fake installs it for the fixture's lifetime, so a message box raised by the
    // code under test is recorded in seams.boxes and answered without being shown.
    FakeUiSeams seams;
};

// Runs `answer` on the modal dialog once its loop runs.
void AnswerModal(std::function<void(QDialog&)> answer) {
    // A zero-delay timer fires only once an event loop runs, which here is the modal dialog's own
    // loop, so the active modal widget is the dialog under test. A failed ASSERT only leaves this
    // lambda, and the dialog then stays open.
    QTimer::singleShot(0, [answer] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        answer(*dialog);
    });
}

// Returns the combo's entries as text, in list order.
std::vector<std::string> Items(QComboBox* combo) {
    std::vector<std::string> items;
    for (int i = 0; i < combo->count(); ++i)
        items.push_back(combo->itemText(i).toStdString());
    return items;
}

// The cases show which inputs are accepted. A rate without " Hz" and a bare number of seconds both
// pass, and 1800 s (exactly 30 minutes) passes while 30:00.5 is refused. In the "7000 Hz" / "0"
// case both values are bad, but only the rate message appears, because a refused value shows one
// box.
TEST_F(EditorFileDialogs, NewFileRefusesValuesThatCannotMakeASound) {
    struct Case {
        const char* rate;
        const char* duration;
        const char* message; // empty: accepted
    };
    const Case cases[] = {
        {"22050 Hz", "0:30.0", ""},
        {"8000", "1800", ""},
        {"96000 Hz", "0.1", ""},
        {"22050 Hz", "0", "Duration must be numeric and greater than 0.0"},
        {"22050 Hz", "abc", "Duration must be numeric and greater than 0.0"},
        {"22050 Hz", "30:00.5", "Duration must be less than 30 minutes"},
        {"7000 Hz", "0", "Sample rate must be between 8000 and 96000"},
        {"96001", "10", "Sample rate must be between 8000 and 96000"},
        {"Hz", "10", "Sample rate must be between 8000 and 96000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.rate) + " / " + c.duration);
        // Cleared per case so the count below covers only this case's accept.
        seams.boxes.clear();
        NewFileDlg dialog;
        dialog.ShowValues();
        dialog.RateCombo()->setEditText(c.rate);
        dialog.DurationEdit()->setText(c.duration);
        // The dialog must be shown first, or isVisible could not tell a refused accept from one
        // that closed the dialog.
        dialog.show();
        dialog.accept();
        if (*c.message) {
            ASSERT_EQ(seams.boxes.size(), 1u);
            EXPECT_EQ(seams.boxes[0].text, c.message);
            EXPECT_EQ(seams.boxes[0].icon, MessageIcon::Exclamation);
            EXPECT_TRUE(dialog.isVisible());
            EXPECT_EQ(dialog.result(), QDialog::Rejected);
        } else {
            EXPECT_TRUE(seams.boxes.empty());
            EXPECT_FALSE(dialog.isVisible());
            EXPECT_EQ(dialog.result(), QDialog::Accepted);
        }
    }
}

TEST_F(EditorFileDialogs, AskNewFileStartsFromAndStoresTheLastChoice) {
    int channels = 0, rate = 0;
    double seconds = 0.0;
    // First run: the defaults; the user picks stereo 44100 Hz and 2.5 s.
    AnswerModal([](QDialog& dialog) {
        auto& newFile = static_cast<NewFileDlg&>(dialog);
        EXPECT_EQ(newFile.windowTitle(), "New Audio File");
        EXPECT_EQ(newFile.RateCombo()->currentText(), "22050 Hz");
        EXPECT_EQ(newFile.ChannelsCombo()->currentIndex(), 0);
        EXPECT_EQ(newFile.DurationEdit()->text(), "0:30.0");
        // The new-file dialog offers nine rates, while the save-as list below has six.
        EXPECT_EQ(Items(newFile.RateCombo()).size(), 9u);
        newFile.RateCombo()->setEditText("44100 Hz");
        newFile.ChannelsCombo()->setCurrentIndex(1);
        newFile.DurationEdit()->setText("2.5");
        newFile.accept();
    });
    // AskNewFile opens the dialog modally, and the answer queued above runs inside its loop.
    ASSERT_TRUE(AppUtil::AskNewFile(nullptr, channels, rate, seconds));
    EXPECT_EQ(channels, 2);
    EXPECT_EQ(rate, 44100);
    EXPECT_DOUBLE_EQ(seconds, 2.5);
    EXPECT_EQ(GetSettingInt("NewChannels"), 2);
    EXPECT_EQ(GetSettingInt("NewSampleRate"), 44100);
    // 2.5 s is stored as the whole number 3, so the next run below shows "0:03.0" rather than 2.5.
    EXPECT_EQ(GetSettingInt("NewDuration"), 3); // half away from zero

    // Second run starts there; a fraction of a second is stored as one second.
    AnswerModal([](QDialog& dialog) {
        auto& newFile = static_cast<NewFileDlg&>(dialog);
        EXPECT_EQ(newFile.RateCombo()->currentText(), "44100 Hz");
        EXPECT_EQ(newFile.ChannelsCombo()->currentIndex(), 1);
        EXPECT_EQ(newFile.DurationEdit()->text(), "0:03.0");
        newFile.DurationEdit()->setText("0.2");
        newFile.accept();
    });
    ASSERT_TRUE(AppUtil::AskNewFile(nullptr, channels, rate, seconds));
    // 0.2 s is stored as 1, not 0.
    EXPECT_EQ(GetSettingInt("NewDuration"), 1);

    // Cancel changes nothing.
    AnswerModal([](QDialog& dialog) { dialog.reject(); });
    // The -1 sentinels show that a cancelled dialog writes nothing to its outputs.
    channels = rate = -1;
    EXPECT_FALSE(AppUtil::AskNewFile(nullptr, channels, rate, seconds));
    EXPECT_EQ(channels, -1);
    EXPECT_EQ(rate, -1);
}

TEST_F(EditorFileDialogs, SaveAsCompressionListFollowsTheFileType) {
    SaveAsDlg dlg;
    EXPECT_EQ(Items(dlg.RateCombo()),
              (std::vector<std::string>{"8000 Hz", "11025 Hz", "22050 Hz", "44100 Hz", "48000 Hz",
                                        "96000 Hz"}));
    struct Case {
        int type, code, offered;
    };
    // Each case is {file type, code set while WAVE, code the new type then offers}. A code the
    // type keeps stays (1,2 and 2,16). Here AIFF maps 19 and 20 to 18, and every other code a type
    // lacks falls to 17: for example, 8 on AIFF gives 17 and 18 on AU gives 17.
    const Case cases[] = {
        {1, 17, 17}, {1, 19, 18}, {1, 20, 18}, {1, 8, 17},  {1, 2, 2},   {2, 18, 17},
        {2, 19, 17}, {2, 20, 17}, {2, 3, 3},   {2, 16, 16}, {3, 20, 20}, {3, 7, 17},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + " " + std::to_string(c.code));
        // Going back to WAVE each time means the narrowing seen below comes from this case's type
        // change alone, not from the type left by the previous case.
        dlg.SetFileType(3); // WAVE takes every code it lists
        dlg.SetCompression(c.code);
        dlg.SetFileType(c.type);
        EXPECT_EQ(dlg.Compression(), c.offered);
        const auto& codes = SaveAsDlg::TypeCodes(c.type);
        // The list is refilled for the new type, and its selected row maps back to the offered
        // code through TypeCodes, so the list and Compression stay in step.
        ASSERT_EQ(dlg.CompressionCombo()->count(), static_cast<int>(codes.size()));
        EXPECT_EQ(codes[dlg.CompressionCombo()->currentIndex()], c.offered);
        // The fields box is disabled only for type 2, the AU filter.
        EXPECT_EQ(dlg.FieldsBox()->isEnabled(), c.type != 2);
    }
    dlg.SetFileType(1);
    EXPECT_EQ(Items(dlg.CompressionCombo()),
              (std::vector<std::string>{"8-bit PCM", "16-bit PCM", "24-bit PCM", "G.711 u-Law",
                                        "G.711 A-Law"}));
    // Choosing an entry sets the code.
    dlg.CompressionCombo()->activated(2);
    EXPECT_EQ(dlg.Compression(), 18);
}

TEST_F(EditorFileDialogs, SaveAsTypeChangeRenamesTheTypedNameAndOkChecksTheRate) {
    SaveAsDlg dlg;
    dlg.SetFileType(3);
    dlg.SetCompression(20);
    std::string name = "/tmp/take.one.wav";
    // Only the last extension is replaced, so "take.one.wav" keeps its inner dot. Code 20 is not
    // offered for AU and falls to 17.
    dlg.FilterChanged(2, name); // WAVE with 32-bit float to AU
    EXPECT_EQ(name, "/tmp/take.one.au");
    EXPECT_EQ(dlg.Compression(), 17);
    // The dot in the folder name does not count as an extension, so a name with no dot of its own
    // is left unchanged.
    name = "/tmp.d/take";
    dlg.FilterChanged(1, name);
    EXPECT_EQ(name, "/tmp.d/take"); // no extension of its own: left alone
    EXPECT_EQ(dlg.FileType(), 1);

    // The three values are refused for different reasons: one below the range, one above it, and
    // one not a number. Each gives exactly one box.
    for (const char* rate : {"7999 Hz", "96001", "fast"}) {
        SCOPED_TRACE(rate);
        seams.boxes.clear();
        dlg.SetRateText(rate);
        EXPECT_FALSE(dlg.CanAccept(nullptr));
        ASSERT_EQ(seams.boxes.size(), 1u);
        EXPECT_EQ(seams.boxes[0].text, "Sample rate must be between 8000 and 96000");
        EXPECT_EQ(seams.boxes[0].icon, MessageIcon::Exclamation);
    }
    // A bare number at the lower bound, without " Hz", is accepted.
    dlg.SetRateText("8000");
    EXPECT_TRUE(dlg.CanAccept(nullptr));
}

// The file dialog of the fake seam, answered by a function that sees the request.
class AnsweringSeams : public FakeUiSeams {
public:
    // Must be set before any file dialog opens. Calling an empty std::function throws.
    std::function<bool(FileDialogRequest&)> answer;
    bool FileDialog(QWidget* owner, FileDialogRequest& request) override {
        // The request is recorded as proposed, before the answer can change its path or filter.
        dialogs.push_back(request);
        return answer(request);
    }
};

// The program's own seams, whose file dialog is Qt's.
UiSeams& QtSeams() {
    // Installing null takes the fake out for a moment, so CurrentUiSeams gives the program's own
    // seams. The fake is then put back, so message boxes still go to it.
    UiSeams* installed = InstallUiSeams(nullptr);
    UiSeams& qtSeams = CurrentUiSeams();
    InstallUiSeams(installed);
    return qtSeams;
}

// Message boxes are answered by the seams; the file dialog is Qt's, shown for real.
void AnswerWithQtFileDialog(AnsweringSeams& asking) {
    // Only the file dialog becomes Qt's real one. The boxes it raises (rate refusal, empty name,
    // replace question) are still recorded and answered by the fake.
    UiSeams& qtSeams = QtSeams();
    asking.answer = [&qtSeams](FileDialogRequest& request) {
        return qtSeams.FileDialog(nullptr, request);
    };
}

// Replaces the text of the file dialog's name box, typed through its window.
void TypeFileName(QFileDialog& files, const std::string& text) {
    // The keys go through the dialog's window as a user's would. The click focuses the name box,
    // Ctrl+A selects its text and Backspace clears it before the new text is typed. The ASSERT
    // returns only from this function, so callers wrap it in ASSERT_NO_FATAL_FAILURE.
    auto* name = files.findChild<QLineEdit*>("fileNameEdit");
    ASSERT_NE(name, nullptr);
    QTest::mouseClick(files.windowHandle(), Qt::LeftButton, {},
                      name->mapTo(&files, name->rect().center()));
    QTest::keyClick(files.windowHandle(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(files.windowHandle(), Qt::Key_Backspace);
    for (const char ch : text)
        QTest::keyClick(files.windowHandle(), ch);
}

TEST_F(EditorFileDialogs, AskSaveAsPathProposesAndReadsBackTheChoice) {
    AnsweringSeams asking;
    // With a saved folder, the proposed path takes that folder and the caller's base name. Format
    // 3 proposes filter 1 with ".aiff", and the caller's ".MP3" is dropped.
    WriteProfileString("SavePath", "/music/saved/");
    std::string path = "/home/me/Loop.MP3";
    int channels = 1, rate = 22050, format = 3, encoding = 20;
    bool fields = true;
    asking.answer = [](FileDialogRequest& request) {
        EXPECT_TRUE(request.save);
        EXPECT_TRUE(request.overwritePrompt);
        EXPECT_EQ(request.path, "/music/saved/Loop.aiff");
        EXPECT_EQ(request.filterIndex, 1);
        EXPECT_EQ(request.filters.size(), 3u);
        EXPECT_EQ(request.filters[1].description, "Sun (Java) File (*.au,*.snd)");
        auto* dlg = static_cast<SaveAsDlg*>(request.extras);
        EXPECT_EQ(dlg->Compression(), 18); // 32-bit float is not written to AIFF
        EXPECT_EQ(dlg->RateText(), "22050 Hz");
        EXPECT_FALSE(dlg->Stereo());
        // The user picks WAVE, stereo, 44100 Hz, drops the fields and types a bare name.
        std::string typed = request.path;
        dlg->FilterChanged(3, typed);
        EXPECT_EQ(typed, "/music/saved/Loop.wav");
        dlg->SetStereo(true);
        dlg->SetRateText("44100");
        dlg->SetFields(false);
        // A bare name chosen with filter 3 comes back with ".wav" added, as the checks below show.
        // Filter 3 gives format 1.
        request.path = "/music/new/Take";
        request.filterIndex = 3;
        return true;
    };
    ASSERT_TRUE(AppUtil::AskSaveAsPath(nullptr, path, channels, rate, format, fields, encoding));
    EXPECT_EQ(path, "/music/new/Take.wav");
    EXPECT_EQ(format, 1);
    EXPECT_EQ(channels, 2);
    EXPECT_EQ(rate, 44100);
    // Code 18, set while the dialog was on AIFF, is kept after the switch to WAVE.
    EXPECT_EQ(encoding, 18);
    EXPECT_FALSE(fields);
    EXPECT_FALSE(GetSettingBool("SaveTambrelFields"));
    // The saved folder becomes the folder of the chosen path, with a trailing slash.
    EXPECT_EQ(GetSettingText("SavePath"), "/music/new/");

    // AU leaves the fields out of the file without changing the user's choice; a filter
    // changed without the list being refilled still gets a code AU can write.
    WriteSettingBool("SaveTambrelFields", true);
    path = "/music/new/Take.wav";
    fields = true;
    // The answer below changes filterIndex without calling FilterChanged, so the compression list
    // still holds 19. The result is still 17, a code AU can write.
    encoding = 19;
    format = 1;
    asking.answer = [](FileDialogRequest& request) {
        EXPECT_EQ(request.path, "/music/new/Take.wav");
        EXPECT_EQ(request.filterIndex, 3);
        request.path = "/music/au/Take.au";
        request.filterIndex = 2;
        return true;
    };
    ASSERT_TRUE(AppUtil::AskSaveAsPath(nullptr, path, channels, rate, format, fields, encoding));
    EXPECT_EQ(format, 2);
    EXPECT_EQ(encoding, 17);
    EXPECT_FALSE(fields);
    EXPECT_TRUE(GetSettingBool("SaveTambrelFields"));

    // Cancel leaves everything.
    asking.answer = [](FileDialogRequest&) { return false; };
    path = "/x/y.wav";
    EXPECT_FALSE(AppUtil::AskSaveAsPath(nullptr, path, channels, rate, format, fields, encoding));
    EXPECT_EQ(path, "/x/y.wav");
    EXPECT_EQ(GetSettingText("SavePath"), "/music/au/");
}

TEST_F(EditorFileDialogs, TheQtSaveDialogCarriesTheExtraControls) {
    AnsweringSeams asking;
    AnswerWithQtFileDialog(asking);
    const std::string folder = dir.string() + "/";
    std::string path = folder + "take.wav";
    int channels = 1, rate = 22050, format = 1, encoding = 20;
    bool fields = true;
    // The real QFileDialog's parts are found by object name, and the sample-rate combo is found by
    // the name it is given.
    AnswerModal([&asking, folder](QDialog& dialog) {
        auto* files = qobject_cast<QFileDialog*>(&dialog);
        ASSERT_NE(files, nullptr);
        auto* types = files->findChild<QComboBox*>("fileTypeCombo");
        auto* name = files->findChild<QLineEdit*>("fileNameEdit");
        auto* rateCombo = files->findChild<QComboBox*>("1041");
        ASSERT_TRUE(types && name && rateCombo);
        EXPECT_EQ(name->text(), "take.wav");
        // setCurrentIndex does not emit activated, so the signal is sent by hand as a user's pick
        // sends it. This is what renames "take.wav" to "take.au".
        types->setCurrentIndex(1);
        emit types->activated(1); // the user picks AU
        EXPECT_EQ(name->text(), "take.au");
        // An out-of-range rate keeps the dialog open and raises one box. The second accept, with
        // 11025 Hz, then closes it.
        rateCombo->setEditText("4000 Hz");
        dialog.accept();
        EXPECT_TRUE(files->isVisible());
        ASSERT_EQ(asking.boxes.size(), 1u);
        EXPECT_EQ(asking.boxes[0].text, "Sample rate must be between 8000 and 96000");
        rateCombo->setEditText("11025 Hz");
        dialog.accept();
        // If the dialog is still up here, the AskSaveAsPath call below would never return.
        if (files->isVisible())
            files->reject(); // never leave the test hanging
    });
    ASSERT_TRUE(AppUtil::AskSaveAsPath(nullptr, path, channels, rate, format, fields, encoding));
    EXPECT_EQ(path, folder + "take.au");
    EXPECT_EQ(format, 2);
    EXPECT_EQ(rate, 11025);
    EXPECT_EQ(encoding, 17);
    // AU writes no fields, so fields comes back false even though it went in true.
    EXPECT_FALSE(fields);
}

// Picks an entry of the file dialog's "Files of type" box as a user does: a click opens the
// list, a click on the entry chooses it.
void ChooseFileType(QFileDialog& files, int item) {
    // The first click lands on the centre of the combo box, mapped into the dialog's window, which
    // opens its popup list.
    auto* types = files.findChild<QComboBox*>("fileTypeCombo");
    ASSERT_NE(types, nullptr);
    QTest::mouseClick(files.windowHandle(), Qt::LeftButton, {},
                      types->mapTo(&files, types->rect().center()));
    QAbstractItemView* list = types->view();
    QWidget* popup = list->window();
    // The popup must be visible and exposed before it is clicked, or the click reaches no window.
    ASSERT_TRUE(QTest::qWaitFor([popup] { return popup->isVisible(); }));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(popup));
    // A release that comes too soon after the list opened is taken for the opening click's.
    QTest::qWait(QApplication::doubleClickInterval() + 50);
    // The entry's rectangle is in viewport coordinates, so it is mapped into the popup's window,
    // where the mouse events are delivered.
    const QPoint at =
        list->viewport()->mapTo(popup, list->visualRect(list->model()->index(item, 0)).center());
    // The pointer is moved onto the entry first, as a user's pointer would be, before the click.
    QTest::mouseMove(popup->windowHandle(), at);
    QTest::mouseClick(popup->windowHandle(), Qt::LeftButton, {}, at);
    // Choosing an entry closes the popup. The index check then confirms that the click picked the
    // wanted entry.
    ASSERT_TRUE(QTest::qWaitFor([popup] { return !popup->isVisible(); }));
    ASSERT_EQ(types->currentIndex(), item);
}

// A name typed with dots of its own keeps them when another file type is picked: only an
// extension the readers know is replaced.
TEST_F(EditorFileDialogs, AnotherFileTypeReplacesOnlyAnExtensionTheReadersKnow) {
    AnsweringSeams asking;
    AnswerWithQtFileDialog(asking);
    const std::string folder = dir.string() + "/";
    // Going by the cases: ".2" is not a known extension, so ".aiff" is added after it, while
    // ".wav" and ".MP3" are replaced. A name with no dot at all stays as typed. Picking WAVE, the
    // type already chosen, still adds ".wav" to "organ.take.2".
    const struct {
        const char* typed;
        int item; // 0 AIFF, 1 AU, 2 WAVE
        const char* shown;
    } cases[] = {
        {"organ.take.2", 0, "organ.take.2.aiff"},
        {"organ.take.wav", 0, "organ.take.aiff"},
        {"organ.take.MP3", 1, "organ.take.au"},
        {"organ", 1, "organ"},
        // The type already chosen, chosen again.
        {"organ.take.2", 2, "organ.take.2.wav"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        std::string path = folder + "take.wav";
        int channels = 1, rate = 22050, format = 1, encoding = 17;
        bool fields = true;
        std::string shown;
        // The lambda records the name box's text in `shown` and then rejects, so AskSaveAsPath
        // returns false and the check happens outside the dialog.
        AnswerModal([&](QDialog& dialog) {
            auto* files = qobject_cast<QFileDialog*>(&dialog);
            ASSERT_NE(files, nullptr);
            // Keys reach the dialog only once its window is active.
            ASSERT_TRUE(QTest::qWaitForWindowActive(files));
            ASSERT_NO_FATAL_FAILURE(TypeFileName(*files, c.typed));
            const auto typedIn = [&] {
                return files->findChild<QLineEdit*>("fileNameEdit")->text().toStdString();
            };
            ASSERT_EQ(typedIn(), c.typed);
            ChooseFileType(*files, c.item);
            shown = typedIn();
            files->reject();
        });
        EXPECT_FALSE(
            AppUtil::AskSaveAsPath(nullptr, path, channels, rate, format, fields, encoding));
        EXPECT_EQ(shown, c.shown);
    }
}

TEST_F(EditorFileDialogs, ANameOfBlanksIsRefusedAndTheDialogStaysOpen) {
    AnsweringSeams asking;
    AnswerWithQtFileDialog(asking);
    const std::string folder = dir.string() + "/";
    std::string path = folder + "take.wav";
    int channels = 1, rate = 22050, format = 1, encoding = 17;
    bool fields = true;
    AnswerModal([&asking](QDialog& dialog) {
        auto* files = qobject_cast<QFileDialog*>(&dialog);
        ASSERT_NE(files, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowActive(files));
        // Return submits the name, and processEvents lets the dialog handle it before the checks.
        auto type = [&](const std::string& text) {
            TypeFileName(*files, text);
            QTest::keyClick(files->windowHandle(), Qt::Key_Return);
            QCoreApplication::processEvents();
        };
        // A name made only of blanks is refused, even when it carries an extension.
        for (const char* blank : {"   ", "   .wav", " .au"}) {
            SCOPED_TRACE(std::string("'") + blank + "'");
            asking.boxes.clear();
            type(blank);
            EXPECT_TRUE(files->isVisible());
            ASSERT_EQ(asking.boxes.size(), 1u);
            EXPECT_EQ(asking.boxes[0].text, "Please enter a file name");
            EXPECT_EQ(asking.boxes[0].icon, MessageIcon::Exclamation);
        }
        asking.boxes.clear();
        // Blanks inside a name are kept. The accepted name gets ".wav", as the final check shows.
        type("barking dog");
        EXPECT_TRUE(asking.boxes.empty());
        if (files->isVisible())
            files->reject(); // never leave the test hanging
    });
    ASSERT_TRUE(AppUtil::AskSaveAsPath(nullptr, path, channels, rate, format, fields, encoding));
    EXPECT_EQ(path, folder + "barking dog.wav");
}

// A name typed without its extension names a file the dialog finds missing; the file the
// extension makes of it is replaced only when the user says so.
TEST_F(EditorFileDialogs, AFileNamedOnlyOnceTheExtensionIsAddedIsReplacedOnlyOnYes) {
    AnsweringSeams asking;
    AnswerWithQtFileDialog(asking);
    const std::string folder = dir.string() + "/";
    // Two files to be replaced. "kick" has no dot, and "Take 1.5" ends in ".5", which is not a
    // known extension. In both cases ".wav" is added, and only the resulting name matches an
    // existing file.
    std::ofstream(folder + "kick.wav") << "old";
    std::ofstream(folder + "Take 1.5.wav") << "old";
    for (const char* typed : {"kick", "Take 1.5"}) {
        SCOPED_TRACE(typed);
        std::string path = folder + "take.wav";
        int channels = 1, rate = 22050, format = 1, encoding = 17;
        bool fields = true;
        AnswerModal([&asking, typed](QDialog& dialog) {
            auto* files = qobject_cast<QFileDialog*>(&dialog);
            ASSERT_NE(files, nullptr);
            ASSERT_TRUE(QTest::qWaitForWindowActive(files));
            ASSERT_NO_FATAL_FAILURE(TypeFileName(*files, typed));
            // "No" first, which keeps the dialog open for another try. Then "Yes", which accepts
            // and closes it. Each Return raises exactly one replace question.
            for (const MessageAnswer answer : {MessageAnswer::No, MessageAnswer::Yes}) {
                asking.boxes.clear();
                asking.boxAnswer = answer;
                QTest::keyClick(files->windowHandle(), Qt::Key_Return);
                QCoreApplication::processEvents();
                ASSERT_EQ(asking.boxes.size(), 1u);
                EXPECT_EQ(asking.boxes[0].text,
                          std::string(typed) + ".wav already exists.\nDo you want to replace it?");
                EXPECT_EQ(asking.boxes[0].buttons, MessageButtons::YesNo);
                EXPECT_EQ(files->isVisible(), answer == MessageAnswer::No);
            }
            if (files->isVisible())
                files->reject(); // never leave the test hanging
        });
        ASSERT_TRUE(
            AppUtil::AskSaveAsPath(nullptr, path, channels, rate, format, fields, encoding));
        EXPECT_EQ(path, folder + typed + ".wav");
    }
}

// What the Qt dialogs show, read as a user reads them: no text of theirs is cut.
TEST_F(EditorFileDialogs, TheSaveAsListShowsWholeSizesAndDates) {
    AnsweringSeams asking;
    AnswerWithQtFileDialog(asking);
    // 258.3 KiB: wider than the list's column is made for.
    std::ofstream(dir / "long-take.wav", std::ios::binary) << std::string(264500, 'x');
    std::string path = dir.string() + "/take.wav";
    int channels = 1, rate = 22050, format = 1, encoding = 1; // WAVE: the list shows .wav
    bool fields = true;
    bool checked = false;
    AnswerModal([&](QDialog& dialog) {
        auto* files = qobject_cast<QFileDialog*>(&dialog);
        ASSERT_NE(files, nullptr);
        // Detail view makes the tree show the size and date columns.
        files->setViewMode(QFileDialog::Detail);
        auto* list = files->findChild<QTreeView*>("treeView");
        ASSERT_NE(list, nullptr);
        QModelIndex name;
        // The list fills in over time, so it is polled every 10 ms for up to 500 rounds, about 5
        // s, until the file's row appears.
        for (int i = 0; i < 500 && !name.isValid(); ++i) {
            QTest::qWait(10);
            const QModelIndex root = list->rootIndex();
            for (int row = 0; row < list->model()->rowCount(root); ++row) {
                const QModelIndex at = list->model()->index(row, 0, root);
                if (at.data().toString() == "long-take.wav")
                    name = at;
            }
        }
        ASSERT_TRUE(name.isValid());
        QTest::qWait(50); // the columns follow the rows once laid out
        // A cell's text is counted as whole when its width plus the focus-frame margin and one
        // pixel on each side fits the cell.
        const int margins = 2 * (list->style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 1);
        const QString size = name.siblingAtColumn(1).data().toString();
        EXPECT_TRUE(size.contains("258")) << size.toStdString();
        // Column 0, the name, is left out. Every other column's text must fit its cell without
        // being cut.
        for (int column = 1; column < list->header()->count(); ++column) {
            const QModelIndex cell = name.siblingAtColumn(column);
            const QString text = cell.data().toString();
            SCOPED_TRACE(text.toStdString());
            EXPECT_LE(list->fontMetrics().horizontalAdvance(text) + margins,
                      list->visualRect(cell).width());
        }
        // The resized dialog is saved as a picture so it can be looked at by eye.
        files->resize(900, 500);
        files->grab().save("/tmp/looks_save_as_list.png");
        // Set only when the lambda reaches its end, so a failed ASSERT inside it, which returns
        // early, also shows up as a failure below.
        checked = true;
        files->reject();
    });
    EXPECT_FALSE(AppUtil::AskSaveAsPath(nullptr, path, channels, rate, format, fields, encoding));
    EXPECT_TRUE(checked);
}

TEST_F(EditorFileDialogs, AQuestionIsWideEnoughForItsCaption) {
    // The question is shown as a real QMessageBox, with no fake answering it.
    UiSeams& qtSeams = QtSeams();
    const std::string caption = "Confirm Remove from MyTambrel";
    bool checked = false;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(box));
        EXPECT_EQ(box->windowTitle().toStdString(), caption);
        // The title bar shows the caption beside the window's icon and its three buttons,
        // each about as wide as two lines of text.
        QFont bold = box->font();
        bold.setBold(true);
        const QFontMetrics title(bold);
        EXPECT_GE(box->width(), title.horizontalAdvance(QString::fromStdString(caption)) +
                                    4 * 2 * title.height());
        box->grab().save("/tmp/looks_remove_question.png");
        QPushButton* no = nullptr;
        // Button text may carry a '&' mnemonic marker, which is stripped before comparing with
        // "No".
        for (QPushButton* b : box->findChildren<QPushButton*>())
            if (b->text().remove('&') == "No")
                no = b;
        ASSERT_NE(no, nullptr);
        QTest::mouseClick(box->windowHandle(), Qt::LeftButton, {},
                          no->mapTo(box, no->rect().center()));
        checked = true;
    });
    // Clicking "No" in the real box must come back as MessageAnswer::No.
    EXPECT_EQ(qtSeams.MessageBoxWithDefault(nullptr, "Remove 1 sound(s) from MyTambrel?", caption,
                                            MessageButtons::YesNo, MessageIcon::Exclamation,
                                            MessageAnswer::No),
              MessageAnswer::No);
    EXPECT_TRUE(checked);
}

} // namespace
