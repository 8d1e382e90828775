// Entries whose word lists were stored when typographic marks counted as letters get their
// words anew from a validation run; entries without such marks are left alone.
#include "app/validator_dlg.h"

#include "collection/audio_file_util.h"
#include "collection/db/connection.h"
#include "collection/db/statement.h"
#include "collection/search_criteria.h"
#include "tests/app/indexer_stand_ins.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Fixture that catalogues short generated tones with chosen descriptions and inspects the TERM
// table through dsn, using folder_ and catalog_ from IndexerCatalogTest.
class ValidatorWords : public IndexerCatalogTest {
protected:
    // Makes a 0.3 s mono 440 Hz sine at 8000 Hz with sox, analyses it, sets the description and
    // adds it to the catalogue. Each step uses EXPECT, so a failure is reported but the file is
    // still returned.
    SoundFileObj Catalogue(const std::string& name, const std::string& description) {
        SoundFileObj file;
        file.path = folder_.Path(name);
        EXPECT_TRUE(RunSox("-n -r 8000 -c 1 -b 16 '" + file.path + "' synth 0.3 sine 440"));
        std::vector<SoundVariantObj> variants;
        std::string error;
        EXPECT_TRUE(AudioFileUtil::AnalyzeFile(file, variants, 0, error, nullptr, nullptr))
            << error;
        file.description = description;
        EXPECT_TRUE(catalog_->AddFile(file, variants));
        return file;
    }

    // The word lists as they were stored when the marks beside a word belonged to it.
    void StoreOldWords(const std::vector<std::pair<std::string, std::string>>& stems) {
        DB_handle* db = nullptr;
        // A non-zero result from DB_connect is taken as failure. ASSERT inside this void helper
        // only stops the helper, which is why the caller wraps it in ASSERT_NO_FATAL_FAILURE.
        ASSERT_FALSE(DB_connect(dsn.c_str(), "", "", &db));
        // Each pair holds the stem as split now and the stem as stored before. Both "rope" and
        // "swing" are rewritten to the same joined stem.
        for (const auto& [now, before] : stems) {
            const std::string sql =
                "UPDATE TERM SET WORD_STEM = '" + before + "' WHERE WORD_STEM = '" + now + "'";
            // DB_run's result goes straight to DB_finish, and a non-zero result fails the check
            // and prints the SQL.
            EXPECT_FALSE(DB_finish(db, DB_run(db, sql.c_str(), nullptr))) << sql;
        }
        DB_disconnect(db);
    }

    // Counts catalogue entries matching the keywords. hits starts at -1 so that a query which
    // never sets it cannot pass as 0.
    int Hits(const std::string& words) {
        SearchCriteria criteria;
        criteria.ownPitchOnly = 1;
        criteria.SetKeywords(words);
        int hits = -1;
        std::unique_ptr<DB_query_result> result = catalog_->RunQuery(criteria, hits);
        EXPECT_TRUE(result != nullptr);
        CatalogDbObj::FreeQueryResult(result);
        return hits;
    }
};

TEST_P(ValidatorWords, AValidationStoresMarkedEntriesAgainWithTheirWordsSplitAnew) {
    Catalogue("marked.wav", "Plucked string \xC2\xABninth\xC2\xBB \xE2\x80\x93 test");
    Catalogue("spaced.wav", "rope\xC2\xA0swing");
    Catalogue("plain.wav", "caf\xC3\xA9 bell");
    ASSERT_NO_FATAL_FAILURE(StoreOldWords({{"ninth", "\xC2\xABninth\xC2\xBB"},
                                           {"rope", "rope\xC2\xA0swing"},
                                           {"swing", "rope\xC2\xA0swing"}}));
    // Zero hits prove the old stems are in place before validation runs.
    ASSERT_EQ(Hits("ninth"), 0);
    ASSERT_EQ(Hits("swing"), 0);

    FakeController controller;
    ValidatorDlg dialog(nullptr, controller);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    QPushButton* begin = dialog.BeginButton();
    // Begin is clicked at its centre, mapped into dialog coordinates, just as a user would click
    // it.
    QTest::mouseClick(dialog.windowHandle(), Qt::LeftButton, {},
                      begin->mapTo(&dialog, begin->rect().center()));
    // The run must already have stopped when the click returns, and no line may be listed for any
    // entry.
    ASSERT_FALSE(dialog.Run().IsRunning());
    EXPECT_EQ(dialog.EndState()->text().toStdString(), "Validation complete");
    EXPECT_EQ(dialog.Lines()->count(), 0);

    // Every word of the rewritten entries now finds exactly one entry, and words of the untouched
    // entry still do.
    EXPECT_EQ(Hits("ninth"), 1);
    EXPECT_EQ(Hits("rope"), 1);
    EXPECT_EQ(Hits("swing"), 1);
    EXPECT_EQ(Hits("plucked"), 1);
    EXPECT_EQ(Hits("bell"), 1);
    // Only the entries with marks were stored again; the one without keeps its index date.
    std::sort(controller.calls.begin(), controller.calls.end());
    EXPECT_EQ(controller.calls,
              (std::vector<std::string>{"update marked.wav", "update spaced.wav"}));
}

// TEST_P needs an instantiation, and this macro supplies it.
INSTANTIATE_ON_SQLITE(ValidatorWords);

} // namespace
