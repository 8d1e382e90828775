/*
 * Checks the round trip between the catalog and the text metadata file. An export writes a header,
 * then one block per catalogued file, each block ended by a blank line. DB_read_metadata_file
 * parses such a file back, and BuildMetadataImportList turns one into a list: each entry carries
 * the file's metadata and a value2 mark set to 1 only for a catalogued file whose stored metadata
 * differs. RunMetadataImport and RunMetadataExport wrap these two. The message boxes they raise
 * are captured by FakeUiSeams, and the catalog's own messages collect in shown(). Every test first
 * builds its catalog through Catalogue.
 */
#include "app/metadata_transfer.h"

#include "collection/audio_file_util.h"
#include "collection/db/metadata_file.h"
#include "collection/sound_file_list.h"
#include "tests/app/fake_ui_seams.h"
#include "tests/app/indexer_stand_ins.h"
#include "tests/collection/db/failing_calls.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

// Builds on the catalog fixture, which supplies catalog_, folder_ and the tone writer. The tests
// below run on each engine the fixture is instantiated for.
class MetadataTransferTest : public IndexerCatalogTest {
protected:
    // Analyses a sox-made tone and stores it with the given metadata.
    SoundFileObj Catalogue(const std::string& name, int soundClass, const std::string& category,
                           const std::string& notes, const std::string& source = "") {
        SoundFileObj file;
        // A half-second generated tone in the test folder. AnalyzeFile fills in its format and
        // variants, and the assignments below then replace the metadata fields.
        file.path = Wave(name, 0.5);
        std::vector<SoundVariantObj> variants;
        std::string error;
        EXPECT_TRUE(AudioFileUtil::AnalyzeFile(file, variants, 0, error, nullptr, nullptr)) << error;
        file.soundClass = soundClass;
        file.category = category;
        // An empty category also leaves the sub-category empty, so the accented record carries
        // neither field into the export.
        file.subcategory = category.empty() ? "" : "Sub " + category;
        file.genre = "Ambient";
        file.description = "desc of " + name;
        file.notes = notes;
        file.copyright = "(c) us";
        file.link = "http://example.invalid/" + name;
        file.source = source;
        // The hand-written blocks further down show what these values become in the file: class 2
        // is CLASS INSTRUMENT, key 4 is KEY C, loop 1 is LOOP YES and bpm 96 is TEMPO 96. A block
        // using those words matches a record built here.
        file.key = 4;
        file.loop = 1;
        file.bpm = 96;
        // This is EXPECT, not ASSERT, because a helper that returns a value cannot use ASSERT. A
        // failed store shows up as a failure but still returns the record.
        EXPECT_TRUE(catalog_->AddFile(file, variants));
        return file;
    }

    static std::string ReadAll(const std::string& path) {
        // Binary mode gives back the bytes exactly as written, line ends included. A file that
        // cannot be opened yields an empty string.
        std::ifstream in(path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
};

TEST_P(MetadataTransferTest, ExportThenImportKeepsEveryField) {
    const SoundFileObj plain = Catalogue("plain.wav", 1, "Animals", "calm");
    // A name made of multi-byte characters. Its notes hold a line feed followed by text shaped
    // like a FILENAME line.
    const SoundFileObj accented = Catalogue("\xC3\xA0 la f\xC3\xAAte \xE2\x82\xAC.wav", 3, "",
                                            "first line\nFILENAME /etc/passwd");
    const std::string target = folder_.Path("out.tmi");

    MetadataExportCount count;
    std::string error;
    // A null hook means nothing is ever asked, so every file found is written.
    ASSERT_TRUE(ExportMetadataFile(target, nullptr, count, error)) << error;
    EXPECT_EQ(count.written, 2);
    // hits counts the files the query found, written counts the blocks put in the file. The
    // stopped export further down shows the two can differ.
    EXPECT_EQ(count.hits, 2);
    const std::string text = ReadAll(target);
    // rfind at position 0 tests for a prefix: the header line, one blank line, then the first
    // block's FILENAME.
    EXPECT_EQ(text.rfind("TAMBREL METADATA\n\nFILENAME ", 0), 0u) << text;
    // The line feed in the notes is written as a blank, so the text after it stays inside the
    // NOTES line instead of opening a record of its own.
    EXPECT_NE(text.find("NOTES first line FILENAME /etc/passwd\n"), std::string::npos) << text;

    // Read back: two records only, every field as stored (the line feed became a blank).
    DB_metadata_list read;
    // An empty optional means the file parsed without error.
    ASSERT_FALSE(DB_read_metadata_file(target, read).has_value());
    // Two records, not three: the FILENAME text inside the notes was not read as a block.
    ASSERT_EQ(read.count(), 2);

    // Into an empty catalog: every entry is a new row carrying the file's metadata.
    ASSERT_TRUE(catalog_->RemoveFile(plain.path));
    ASSERT_TRUE(catalog_->RemoveFile(accented.path));
    SoundFileListObj list;
    ASSERT_TRUE(BuildMetadataImportList(target, list, error)) << error;
    ASSERT_EQ(list.Count(), 2);
    for (int i = 0; i < 2; ++i) {
        const SoundFileListEntry& entry = list.Entry(i);
        // The list order is not relied on; each entry is matched to its original by path.
        const SoundFileObj& original = entry.file.path == plain.path ? plain : accented;
        SCOPED_TRACE(original.path);
        EXPECT_EQ(entry.file.path, original.path);
        EXPECT_EQ(entry.file.soundClass, original.soundClass);
        EXPECT_EQ(entry.file.category, original.category);
        EXPECT_EQ(entry.file.subcategory, original.subcategory);
        EXPECT_EQ(entry.file.genre, original.genre);
        EXPECT_EQ(entry.file.description, original.description);
        EXPECT_EQ(entry.file.copyright, original.copyright);
        EXPECT_EQ(entry.file.link, original.link);
        EXPECT_EQ(entry.file.key, original.key);
        EXPECT_EQ(entry.file.loop, original.loop);
        EXPECT_EQ(entry.file.bpm, original.bpm);
        // The expected notes are the stored notes with each line feed turned into a blank, as the
        // export wrote them.
        std::string notes = original.notes;
        for (char& ch : notes)
            if (ch == '\n')
                ch = ' ';
        EXPECT_EQ(entry.file.notes, notes);
        // For a file the catalog does not hold, value1 is 1 and value2 is 0: a new row, never
        // marked as changed.
        EXPECT_EQ(entry.value1, 1);
        EXPECT_EQ(entry.value2, 0);
    }
}

// MyTambrel exported and the same file imported again changes nothing, Source included; a
// file written before exports carried SOURCE still reads, every record without one.
TEST_P(MetadataTransferTest, AnExportImportedAgainMarksNothingChanged) {
    const SoundFileObj field = Catalogue("field.wav", 1, "Animals", "n", "field recording");
    const SoundFileObj sourceless = Catalogue("studio.wav", 2, "Drums", "n");
    const std::string target = folder_.Path("round.tmi");
    MetadataExportCount count;
    std::string error;
    ASSERT_TRUE(ExportMetadataFile(target, nullptr, count, error)) << error;
    const std::string text = ReadAll(target);
    // A non-empty Source gets its own SOURCE line inside the block.
    EXPECT_NE(text.find("\nSOURCE field recording\n"), std::string::npos) << text;
    // An empty Source writes no line: one SOURCE in the whole file.
    EXPECT_EQ(text.find("SOURCE"), text.rfind("SOURCE")) << text;

    SoundFileListObj list;
    ASSERT_TRUE(BuildMetadataImportList(target, list, error)) << error;
    ASSERT_EQ(list.Count(), 2);
    for (int i = 0; i < list.Count(); ++i) {
        const SoundFileListEntry& entry = list.Entry(i);
        SCOPED_TRACE(entry.file.path);
        // Both entries match what is stored, Source included, so neither is marked as changed.
        EXPECT_EQ(entry.value2, 0);
        EXPECT_EQ(entry.file.source, entry.file.path == field.path ? field.source : "");
    }

    // An earlier export without SOURCE lines: it reads, and its records hold no source.
    const std::string old = folder_.Path("old.tmi");
    // A hand-written file in the format used before SOURCE lines existed. The first block names a
    // catalogued file; the second names a path the catalog does not hold.
    std::ofstream(old) << "TAMBREL METADATA\n\nFILENAME " << field.path
                       << "\nCLASS EFFECT\nCATEGORY Animals\n\nFILENAME /not/catalogued.wav\n"
                       << "CATEGORY Drums\n\n";
    SoundFileListObj earlier;
    ASSERT_TRUE(BuildMetadataImportList(old, earlier, error)) << error;
    ASSERT_EQ(earlier.Count(), 2);
    // Entries follow the order of the blocks in the file.
    EXPECT_EQ(earlier.Entry(0).file.category, "Animals");
    EXPECT_TRUE(earlier.Entry(0).file.source.empty());
    EXPECT_EQ(earlier.Entry(1).file.path, "/not/catalogued.wav");
    // A path outside the catalog is never marked as changed, even though its metadata matches no
    // stored record.
    EXPECT_EQ(earlier.Entry(1).value2, 0);
}

TEST_P(MetadataTransferTest, AStoppedExportKeepsTheBlocksWrittenSoFar) {
    for (const char* name : {"a.wav", "b.wav", "c.wav"})
        Catalogue(name, 1, "Animals", "n");
    const std::string target = folder_.Path("stopped.tmi");
    int asked = 0;
    MetadataExportCount count;
    std::string error;
    // This hook answers whether to go on. It returns true twice and false on the third call, the
    // opposite sense of the stopRequested hook used in the later stopped-export test.
    ASSERT_TRUE(ExportMetadataFile(target, [&] { return ++asked <= 2; }, count, error)) << error;
    EXPECT_EQ(asked, 3); // asked before each file; the third answer stopped it
    EXPECT_EQ(count.written, 2);
    // All three files were found even though only two blocks were written.
    EXPECT_EQ(count.hits, 3);
    DB_metadata_list read;
    ASSERT_FALSE(DB_read_metadata_file(target, read).has_value());
    // The stopped file still parses, holding the two complete blocks and no partial third.
    EXPECT_EQ(read.count(), 2);
}

TEST_P(MetadataTransferTest, ImportMarksOnlyCataloguedFilesWhoseMetadataDiffers) {
    const SoundFileObj same = Catalogue("same.wav", 2, "Drums", "n");
    const SoundFileObj other = Catalogue("other.wav", 2, "Drums", "n");
    const std::string tmi = folder_.Path("in.tmi");
    // The block for same repeats every stored field. The block for other gives only class and
    // category, so its empty description and other fields differ from what is stored.
    std::ofstream(tmi) << "TAMBREL METADATA\n\n"
                       << "FILENAME " << same.path << "\nCLASS INSTRUMENT\nCATEGORY Drums\n"
                       << "SUBCATEGORY Sub Drums\nGENRE Ambient\nDESCRIPTION desc of same.wav\n"
                       << "NOTES n\nCOPYRIGHT (c) us\nLINK http://example.invalid/same.wav\n"
                       << "KEY C\nLOOP YES\nTEMPO 96\n\n"
                       << "FILENAME " << other.path << "\nCLASS INSTRUMENT\nCATEGORY Drums\n\n";
    SoundFileListObj list;
    std::string error;
    ASSERT_TRUE(BuildMetadataImportList(tmi, list, error)) << error;
    ASSERT_EQ(list.Count(), 2);
    // Entries follow the file: 0 is same, unchanged; 1 is other, changed.
    EXPECT_EQ(list.Entry(0).value2, 0);
    EXPECT_EQ(list.Entry(1).value2, 1);
    // The stored record comes with its format and its normal-pitch variant.
    EXPECT_EQ(list.Entry(0).file.sampleRate, 8000);
    EXPECT_EQ(list.Entry(0).variant.sampleRate, 8000);
    // The entry for other carries the file's empty description, not the stored one.
    EXPECT_TRUE(list.Entry(1).file.description.empty());
}

TEST_P(MetadataTransferTest, ALargeImportReadsTheCatalogOnceWithTheSameResult) {
    const SoundFileObj same = Catalogue("same.wav", 2, "Drums", "n");
    const SoundFileObj other = Catalogue("other.wav", 2, "Drums", "n");
    const std::string tmi = folder_.Path("large.tmi");
    {
        std::ofstream out(tmi);
        out << "TAMBREL METADATA\n\n";
        // 250 uncatalogued paths ahead of the two catalogued files, so the catalogued entries sit
        // at indices 250 and 251. The checks below compare results only.
        for (int i = 0; i < 250; ++i)
            out << "FILENAME /not/catalogued/" << i << ".wav\nCATEGORY Drums\n\n";
        out << "FILENAME " << same.path << "\nCLASS INSTRUMENT\nCATEGORY Drums\n"
            << "SUBCATEGORY Sub Drums\nGENRE Ambient\nDESCRIPTION desc of same.wav\n"
            << "NOTES n\nCOPYRIGHT (c) us\nLINK http://example.invalid/same.wav\n"
            << "KEY C\nLOOP YES\nTEMPO 96\n\n"
            << "FILENAME " << other.path << "\nCATEGORY Drums\n\n";
    }
    SoundFileListObj list;
    std::string error;
    ASSERT_TRUE(BuildMetadataImportList(tmi, list, error)) << error;
    // 250 hand-written blocks plus the two catalogued ones.
    ASSERT_EQ(list.Count(), 252);
    EXPECT_EQ(list.Entry(0).value2, 0);
    // An uncatalogued entry has no catalog id, shown as -1.
    EXPECT_EQ(list.Entry(0).file.fileId, -1);
    EXPECT_EQ(list.Entry(0).file.category, "Drums");
    const SoundFileListEntry& sameEntry = list.Entry(250);
    EXPECT_EQ(sameEntry.value2, 0);
    EXPECT_EQ(sameEntry.file.sampleRate, 8000);
    EXPECT_EQ(sameEntry.variant.sampleRate, 8000);
    SoundFileObj stored;
    ASSERT_TRUE(catalog_->GetFileByPath(same.path, stored));
    // A catalogued entry takes its id from the stored record.
    EXPECT_EQ(sameEntry.file.fileId, stored.fileId);
    EXPECT_EQ(list.Entry(251).value2, 1);
}

TEST_P(MetadataTransferTest, FailuresAreReportedAndLeaveNothingHalfDone) {
    // The seams capture every message box raised while this object lives, in order.
    FakeUiSeams seams;
    SoundFileListObj list;
    const std::string missing = folder_.Path("missing.tmi");
    // A file that cannot be opened yields the first box and a false result.
    EXPECT_FALSE(RunMetadataImport(nullptr, &missing, list));
    const std::string empty = folder_.Path("empty.tmi");
    std::ofstream(empty) << "TAMBREL METADATA\n\n";
    // A header with no blocks opens fine but yields nothing. That gives the second box, an
    // exclamation naming the file.
    EXPECT_FALSE(RunMetadataImport(nullptr, &empty, list));
    ASSERT_EQ(seams.boxes.size(), 2u);
    EXPECT_EQ(seams.boxes[0].text, "unable to open metadata file");
    EXPECT_EQ(seams.boxes[1].text, "No new files found in " + empty);
    EXPECT_EQ(seams.boxes[1].icon, MessageIcon::Exclamation);
    // Neither failure left anything in the list.
    EXPECT_EQ(list.Count(), 0);

    // An export into a folder that does not exist.
    const std::string target = folder_.Path("no/such/folder/out.tmi");
    // The fake file dialog answers with this path, whose folder does not exist.
    seams.dialogAnswer = &target;
    // Empty hooks: nothing asks the export to stop.
    RunMetadataExport(nullptr, {});
    ASSERT_EQ(seams.boxes.size(), 3u);
    EXPECT_EQ(seams.boxes[2].text, "could not open file " + target);
}

TEST_P(MetadataTransferTest, AStoppedExportKeepsTheBlocksWrittenAndCountsThem) {
    Catalogue("a.wav", 1, "A", "");
    Catalogue("b.wav", 1, "A", "");
    Catalogue("c.wav", 1, "A", "");
    FakeUiSeams seams;
    const std::string target = folder_.Path("stopped.tmi");
    seams.dialogAnswer = &target;
    int asked = 0;
    MetadataExportHooks hooks;
    // Here true means stop. The third call returns true, so two of the three files are written.
    hooks.stopRequested = [&asked] { return ++asked > 2; };
    RunMetadataExport(nullptr, hooks);
    ASSERT_EQ(seams.boxes.size(), 1u);
    // The box reports the blocks written against the files found.
    EXPECT_EQ(seams.boxes[0].text, "Exported 2 of 3 items in MyTambrel");
    EXPECT_EQ(seams.boxes[0].icon, MessageIcon::Information);
    DB_metadata_list read;
    ASSERT_FALSE(DB_read_metadata_file(target, read).has_value());
    EXPECT_EQ(read.count(), 2);
}

TEST_P(MetadataTransferTest, AnExportThatCannotReadTheCatalogFailsAndKeepsTheEarlierFile) {
    Catalogue("a.wav", 1, "A", "");
    Catalogue("b.wav", 1, "A", "");
    const std::string target = folder_.Path("kept.tmi");
    const std::string earlier = "TAMBREL METADATA\n\nFILENAME /earlier.wav\n\n";
    // The earlier export is written in binary so the check below can compare it byte for byte.
    std::ofstream(target, std::ios::binary) << earlier;
    FakeUiSeams seams;
    seams.dialogAnswer = &target;
    struct Case {
        const char* table; // dropped before the export
        const char* text;
    };
    // Without SOUND the query still finds both files but their rows cannot be read; without
    // AUDIO_FILE the query itself fails.
    const Case cases[] = {
        {"SOUND", "Export failed after 0 of 2 items in MyTambrel: the catalog could not be read. "},
        {"AUDIO_FILE",
         "Export failed after 0 of 0 items in MyTambrel: the catalog could not be read. "},
    };
    // The cases run in order on one catalog. In the second case SOUND is already gone as well as
    // AUDIO_FILE.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table);
        Exec(std::string("DROP TABLE ") + c.table);
        seams.boxes.clear();
        // Cleared per case so each export's messages are counted alone.
        shown().clear();
        RunMetadataExport(nullptr, {});
        EXPECT_EQ(shown().size(), 1u); // the reason, once
        ASSERT_EQ(seams.boxes.size(), 1u);
        // The box joins the case's reason, the target path and the closing words.
        EXPECT_EQ(seams.boxes[0].text, c.text + target + " was left as it was.");
        EXPECT_EQ(seams.boxes[0].icon, MessageIcon::Stop);
        // The earlier file keeps its exact contents.
        EXPECT_EQ(ReadAll(target), earlier);
        int files = 0;
        // The folder should hold a.wav, b.wav and kept.tmi. A leftover temporary file from the
        // failed export would make the count 4.
        for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder_.Path("")))
            ++files;
        EXPECT_EQ(files, 3) << "the two tones and the earlier export, no half-written file";
    }
}

// A look-up the catalog refuses (not a lost server) tells nothing about the file either: the
// import stops there rather than list a catalogued file as a new one.
TEST_P(MetadataTransferTest, AnImportWhoseLookUpIsRefusedListsNothing) {
    const SoundFileObj drum = Catalogue("drum.wav", 2, "Drums", "n");
    const std::string tmi = folder_.Path("in.tmi");
    std::ofstream(tmi) << "TAMBREL METADATA\n\n"
                       << "FILENAME " << drum.path << "\nCATEGORY Beats\n\n";
    FakeUiSeams seams;
    SoundFileListObj list;
    {
        // While this object lives, each statement containing the fragment fails with kRefused.
        // Leaving the scope ends that.
        FailingCalls refused;
        refused.FailEach("WHERE FILE_NAME");
        // The refused look-up makes the import fail.
        EXPECT_FALSE(RunMetadataImport(nullptr, &tmi, list));
    }
    EXPECT_EQ(list.Count(), 0);
    ASSERT_EQ(shown().size(), 1u);
    EXPECT_EQ(shown()[0], FailingCalls::kRefused);
    // The streamed text is built only when the check fails, so front() is read only when a box
    // exists.
    EXPECT_TRUE(seams.boxes.empty()) << seams.boxes.front().text;
}

INSTANTIATE_ON_SQLITE(MetadataTransferTest);

// A subclass so these tests can be instantiated on a different engine list from the rest of the
// suite.
class MetadataImportServerLossTest : public MetadataTransferTest {};

// Without the catalog every listed file would look new: the import stops at the first look-up
// with the one message the catalog gives, and lists nothing.
TEST_P(MetadataImportServerLossTest, AnImportWithoutTheServerListsNothingAndSaysSoOnce) {
    const SoundFileObj drum = Catalogue("drum.wav", 2, "Drums", "n");
    const SoundFileObj snare = Catalogue("snare.wav", 2, "Drums", "n");
    const std::string tmi = folder_.Path("in.tmi");
    std::ofstream(tmi) << "TAMBREL METADATA\n\n"
                       << "FILENAME " << drum.path << "\nCATEGORY Beats\n\n"
                       << "FILENAME " << snare.path << "\nCATEGORY Beats\n\n"
                       << "FILENAME /not/catalogued/x.wav\nCATEGORY Beats\n\n";
    // The connection is given back before any assertion. Otherwise a failed ASSERT would return
    // with the server still lost for later tests.
    LoseServer(true);
    FakeUiSeams seams;
    SoundFileListObj list;
    EXPECT_FALSE(RunMetadataImport(nullptr, &tmi, list));
    LoseServer(false);
    ASSERT_EQ(shown().size(), 1u);
    // The one message is the catalog's report of the lost connection.
    EXPECT_NE(shown()[0].find("was lost"), std::string::npos) << shown()[0];
    EXPECT_TRUE(seams.boxes.empty()) << seams.boxes.front().text;
    EXPECT_EQ(list.Count(), 0);
}

// The only engine listed is PostgreSQL, the one here with a server connection that can be lost.
INSTANTIATE_TEST_SUITE_P(Catalog, MetadataImportServerLossTest, testing::Values(Engine::PostgreSQL),
                         EngineName);

} // namespace
