/*
 * These tests pin down how a line-based metadata text is read and written. The text is a header
 * line, then records that each begin with a FILENAME line and go on with one "KEY value" line per
 * field. DB_read_metadata_text fills a DB_metadata_list whose records are chained through next.
 * WriteMetadataBlock appends one block after kMetadataHeader. Carried models, from the format's
 * rules alone, what a value keeps after a write and a read, so the round-trip tests check the
 * writer against that model rather than against its own output.
 */
#include "collection/db/metadata_file.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "collection/db/utf8_text.h"

namespace {

// One parameterised read: name becomes the gtest case name, so it must be a unique identifier, and
// records is checked only when error is null.
struct ReadCase {
    const char* name;
    std::string text;
    const char* error; // null when the file reads
    int records;
};

class MetadataReadTest : public testing::TestWithParam<ReadCase> {};

// A refused file must leave the list empty even when good records came before the bad line; in
// EmptyFileName, /a.wav is complete, yet the count must be 0.
TEST_P(MetadataReadTest, ReadsOrRefusesTheFile) {
    const ReadCase& c = GetParam();
    DB_metadata_list list;
    DB_error error = DB_read_metadata_text(c.text, list);
    if (c.error) {
        ASSERT_TRUE(error.has_value());
        EXPECT_EQ(*error, c.error);
        EXPECT_EQ(list.count(), 0);
    } else {
        EXPECT_FALSE(error.has_value()) << *error;
        EXPECT_EQ(list.count(), c.records);
    }
}

// The header is matched without regard to letter case and after blank lines, and a third word on
// it refuses the file. Known fields before the first FILENAME refuse the file, but unknown keys
// there are skipped. CR LF endings read like LF.
INSTANTIATE_TEST_SUITE_P(
    Files, MetadataReadTest,
    testing::Values(
        ReadCase{"Header", "TAMBREL METADATA\n\nFILENAME /a.wav\n", nullptr, 1},
        ReadCase{"HeaderInSmallLetters", "\n  \ntambrel metadata\nfilename /a.wav\n", nullptr, 1},
        ReadCase{"HeaderWithThirdWord", "TAMBREL METADATA v2\nFILENAME /a.wav\n",
                 "not a metadata file", 0},
        ReadCase{"NoHeader", "FILENAME /a.wav\n", "not a metadata file", 0},
        ReadCase{"Empty", "", "not a metadata file", 0},
        ReadCase{"EmptyFileName", "TAMBREL METADATA\nFILENAME /a.wav\nFILENAME\n",
                 "filename missing from metadata", 0},
        ReadCase{"FieldBeforeFirstFile", "TAMBREL METADATA\nCATEGORY Dogs\nFILENAME /a.wav\n",
                 "filename missing from metadata", 0},
        ReadCase{"UnknownKeyBeforeFirstFile",
                 "TAMBREL METADATA\nCOMMENT made by hand\nFILENAME /a.wav\n", nullptr, 1},
        ReadCase{"NoRecords", "TAMBREL METADATA\n\n", nullptr, 0},
        ReadCase{"CrLf", "TAMBREL METADATA\r\n\r\nFILENAME /a.wav\r\nFILENAME /b.wav\r\n",
                 nullptr, 2}),
    [](const testing::TestParamInfo<ReadCase>& info) { return std::string(info.param.name); });

// Prefixes the header and a FILENAME line so every body line lands on the one record. An empty
// list yields a default record, so the caller's checks fail instead of dereferencing null.
DB_metadata_rec ReadOne(const std::string& body) {
    DB_metadata_list list;
    DB_error error = DB_read_metadata_text("TAMBREL METADATA\nFILENAME /s.wav\n" + body, list);
    EXPECT_FALSE(error.has_value());
    EXPECT_EQ(list.count(), 1);
    return list.head() ? *list.head() : DB_metadata_rec{};
}

// Tempo counts only when it is a positive decimal integer that fits, else -1. Key 13 means
// unknown, and a key name is matched without regard to case. Loop is 1 for yes and 2 for anything
// else, including absent. CLASS maps effects to 1 and instrument to 2, without regard to case, and
// anything else to 3.
TEST(MetadataRead, FieldValuesFollowTheirRules) {
    struct Case {
        const char* line;
        int tempo, key, loop, supercat;
    };
    const Case cases[] = {
        {"TEMPO 120", 120, 13, 2, 3},       {"TEMPO 120bpm", -1, 13, 2, 3},
        {"TEMPO -5", -1, 13, 2, 3},         {"TEMPO 0", -1, 13, 2, 3},
        {"TEMPO", -1, 13, 2, 3},            {"TEMPO 99999999999999999999", -1, 13, 2, 3},
        {"KEY c#", -1, 5, 2, 3},            {"KEY H", -1, 13, 2, 3},
        {"LOOP yes", -1, 13, 1, 3},         {"LOOP NO", -1, 13, 2, 3},
        {"CLASS effects", -1, 13, 2, 1},    {"CLASS Instrument", -1, 13, 2, 2},
        {"CLASS noise", -1, 13, 2, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // Each line goes through its own ReadOne, so fields from one case cannot leak into the
        // next.
        DB_metadata_rec rec = ReadOne(std::string(c.line) + "\n");
        EXPECT_EQ(rec.tempo, c.tempo);
        EXPECT_EQ(rec.key, c.key);
        EXPECT_EQ(rec.loop, c.loop);
        EXPECT_EQ(rec.supercat, c.supercat);
    }
}

// A tab also separates key from value, blanks at the value's ends go while inner ones stay, and a
// repeated key keeps its last value.
TEST(MetadataRead, TextsKeepInnerBlanksAndRecordsStartFresh) {
    DB_metadata_list list;
    ASSERT_FALSE(DB_read_metadata_text("TAMBREL METADATA\n"
                                       "FILENAME /one.wav\n"
                                       "CATEGORY\tDogs  \n"
                                       "NOTES   two  words \n"
                                       "SOURCE field recording\n"
                                       "TEMPO 90\n"
                                       "NOTES later wins\n"
                                       "FILENAME /two.wav\n"
                                       "SUBCATEGORY Barks\n",
                                       list));
    ASSERT_EQ(list.count(), 2);
    const DB_metadata_rec& one = *list.head();
    EXPECT_EQ(one.category, "Dogs");
    EXPECT_EQ(one.notes, "later wins");
    EXPECT_EQ(one.source, "field recording");
    const DB_metadata_rec& two = *list.tail();
    EXPECT_EQ(two.fileName, "/two.wav");
    // Each FILENAME starts a record with default fields, so tempo 90 from /one.wav must not carry
    // over.
    EXPECT_EQ(two.tempo, -1) << "a record must not keep the previous record's fields";
    EXPECT_TRUE(two.notes.empty());
    // A sub-category without its category is dropped.
    EXPECT_TRUE(two.subcategory.empty());
}

// A valid UTF-8 line passes through byte for byte, while an invalid one is read as Windows-1252
// and stored as UTF-8, so 0xE0 becomes the two bytes C3 A0.
TEST(MetadataRead, Utf8AndWindows1252FilesGiveTheSamePaths) {
    DB_metadata_rec utf8 = ReadOne("NOTES caf\xC3\xA9 \xE2\x82\xAC\n");
    EXPECT_EQ(utf8.notes, "caf\xC3\xA9 \xE2\x82\xAC");

    DB_metadata_list list;
    // "/à.wav" written in Windows-1252; byte 0x80 is outside the letters and becomes a blank.
    ASSERT_FALSE(DB_read_metadata_text("TAMBREL METADATA\nFILENAME /\xE0.wav\nNOTES a\x80z\n", list));
    ASSERT_EQ(list.count(), 1);
    EXPECT_EQ(list.head()->fileName, "/\xC3\xA0.wav");
    EXPECT_EQ(list.head()->notes, "a z");
}

// The encoding is chosen per line: one Latin-1 name must not make the valid UTF-8 lines around it
// be reread as Windows-1252 and turn each of their bytes into a letter.
TEST(MetadataRead, EachLineIsDecodedOnItsOwn) {
    // One file name in Latin-1 among UTF-8 lines: the UTF-8 lines keep their letters.
    DB_metadata_list list;
    ASSERT_FALSE(DB_read_metadata_text("TAMBREL METADATA\n\n"
                                       "FILENAME /Stra\xC3\x9F" "e.wav\n"
                                       "NOTES \xE2\x82\xAC 5\n\n"
                                       "FILENAME /caf\xE9.wav\n"
                                       "NOTES na\xC3\xAFve\n\n",
                                       list));
    ASSERT_EQ(list.count(), 2);
    EXPECT_EQ(list.head()->fileName, "/Stra\xC3\x9F" "e.wav");
    EXPECT_EQ(list.head()->notes, "\xE2\x82\xAC 5");
    EXPECT_EQ(list.tail()->fileName, "/caf\xC3\xA9.wav");
    EXPECT_EQ(list.tail()->notes, "na\xC3\xAFve");
}

// A 5005-character path must come back whole, and the next line must still parse as its own field.
TEST(MetadataRead, LongLinesStayWhole) {
    const std::string path = "/" + std::string(5000, 'p') + ".wav";
    DB_metadata_list list;
    ASSERT_FALSE(DB_read_metadata_text("TAMBREL METADATA\nFILENAME " + path + "\nGENRE Rock\n", list));
    ASSERT_EQ(list.count(), 1);
    EXPECT_EQ(list.head()->fileName, path);
    EXPECT_EQ(list.head()->genre, "Rock");
}

// Failing to open the file has its own message, distinct from the messages for parse errors.
TEST(MetadataRead, AMissingFileCannotBeOpened) {
    DB_metadata_list list;
    DB_error error = DB_read_metadata_file("/nonexistent/folder/x.tmi", list);
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(*error, "unable to open metadata file");
}

// Fields come out in a fixed order, unset fields are left out, and a blank line ends each block.
// Supercat 1 writes as EFFECT, key 5 as C#, and loop 1 as YES. Each line break or tab inside a
// text becomes one blank, so "\r\n" leaves two, and a text can never start a FILENAME line.
TEST(MetadataWrite, BlocksWriteInOrderAndLineBreaksCannotInjectKeys) {
    MetadataBlock block;
    block.path = "/sounds/dog.wav";
    block.supercat = 1;
    block.category = "Animals";
    block.subcategory = "Dogs";
    block.genre = "Nature";
    block.description = "bark";
    block.notes = "line one\nFILENAME /etc/passwd\r\nline three";
    block.copyright = "me";
    block.link = "http://example.invalid/";
    block.source = "field\trecording";
    block.key = 5;
    block.loop = 1;
    block.tempo = 120;
    std::ostringstream out;
    EXPECT_TRUE(WriteMetadataBlock(out, block));
    EXPECT_EQ(out.str(), "FILENAME /sounds/dog.wav\n"
                         "CLASS EFFECT\n"
                         "CATEGORY Animals\n"
                         "SUBCATEGORY Dogs\n"
                         "GENRE Nature\n"
                         "DESCRIPTION bark\n"
                         "NOTES line one FILENAME /etc/passwd  line three\n"
                         "COPYRIGHT me\n"
                         "LINK http://example.invalid/\n"
                         "SOURCE field recording\n"
                         "KEY C#\n"
                         "LOOP YES\n"
                         "TEMPO 120\n"
                         "\n");

    MetadataBlock other;
    other.path = "/sounds/other.wav"; // class 3, no texts, unknown key, no loop, no tempo
    std::ostringstream plain;
    EXPECT_TRUE(WriteMetadataBlock(plain, other));
    EXPECT_EQ(plain.str(), "FILENAME /sounds/other.wav\n\n");

    // A path with a line break cannot be written as one line, so the whole block is refused and
    // nothing reaches the stream.
    MetadataBlock broken;
    broken.path = "/sounds/a\nFILENAME /b.wav";
    std::ostringstream none;
    EXPECT_FALSE(WriteMetadataBlock(none, broken));
    EXPECT_TRUE(none.str().empty());
}

// A path is written only when it would read back byte for byte; anything that trimming, blanking
// or re-encoding would change gets a false return and an empty stream.
TEST(MetadataWrite, PathsThatWouldReadBackAsAnotherPathAreLeftOut) {
    struct Case {
        const char* name;
        std::string path;
        bool written;
    };
    const Case cases[] = {
        {"plain", "/s/dog.wav", true},
        {"inner blanks", "/s/two  dogs.wav", true},
        {"UTF-8 letters", "/Stra\xC3\x9F" "e/\xE2\x82\xAC \xE4\xB8\xAD.wav", true},
        {"empty", "", false},
        {"blanks only", "   ", false},
        {"trailing blank", "/s/dog.wav ", false},
        {"leading blank", " /s/dog.wav", false},
        {"tab", "/s/a\tb.wav", false},
        {"line break", "/s/a\nFILENAME /b.wav", false},
        {"carriage return", "/s/a\r.wav", false},
        {"control 0x01", "/s/a\x01.wav", false},
        {"delete 0x7F", "/s/a\x7F.wav", false},
        {"next line U+0085", "/s/a\xC2\x85.wav", false},
        {"no-break space", "/s/a\xC2\xA0" "b.wav", false},
        {"Latin-1 byte", "/s/caf\xE9.wav", false},
        {"NUL", std::string("/s/a\0b.wav", 10), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MetadataBlock block;
        block.path = c.path;
        block.description = "kept";
        std::ostringstream out;
        EXPECT_EQ(WriteMetadataBlock(out, block), c.written);
        if (!c.written) {
            EXPECT_TRUE(out.str().empty());
            continue;
        }
        DB_metadata_list list;
        // The block is read back after the header, since WriteMetadataBlock writes only the block.
        ASSERT_FALSE(DB_read_metadata_text(kMetadataHeader + out.str(), list));
        ASSERT_EQ(list.count(), 1);
        EXPECT_EQ(list.head()->fileName, c.path);
        EXPECT_EQ(list.head()->description, "kept");
    }
}

// What the format can carry of a value, worked out from its rules rather than from the
// writer: a line is UTF-8 when it is valid UTF-8, else Windows-1252 (161-255 the same letters
// as Latin-1); characters below 32 and from 127 to 160 read as blanks; blanks at the ends go.
std::string Carried(const std::string& value) {
    // Two passes are needed because the reader picks one encoding for a whole line: the first pass
    // decides whether every sequence in the value is valid UTF-8, and the second maps each
    // character under that choice.
    std::string line;
    bool utf8 = true;
    for (size_t pos = 0; pos < value.size();) {
        size_t length;
        bool valid;
        DecodeUtf8(value, pos, &length, &valid);
        utf8 = utf8 && valid;
        pos += length;
    }
    for (size_t pos = 0; pos < value.size();) {
        // The defaults treat one byte as one Windows-1252 character; they are overridden only when
        // the value is valid UTF-8.
        size_t length = 1;
        bool valid = true;
        char32_t cp = static_cast<unsigned char>(value[pos]);
        if (utf8) {
            cp = DecodeUtf8(value, pos, &length, &valid);
        }
        // Control characters and the range 127 to 160 become blanks under both encodings, so a
        // stray 0x80 byte reads as a blank.
        if (cp < 32 || (cp >= 127 && cp <= 160)) {
            line += ' ';
        } else if (utf8 || cp < 128) {
            line += value.substr(pos, length);
        } else {
            // Bytes 161 to 255 become two-byte UTF-8 with the same code point: 0xE9 (233) gives
            // 0xC0|3 = 0xC3 and 0x80|41 = 0xA9.
            line += static_cast<char>(0xC0 | (cp >> 6));
            line += static_cast<char>(0x80 | (cp & 0x3F));
        }
        pos += length;
    }
    // A value that is blank throughout is carried as empty, and otherwise only blanks at its ends
    // are removed.
    const size_t begin = line.find_first_not_of(' ');
    return begin == std::string::npos ? std::string()
                                      : line.substr(begin, line.find_last_not_of(' ') + 1 - begin);
}

// Copies each read record field by field into a block and writes it, so a list can be written back
// out and its output compared.
std::string WriteAll(const DB_metadata_list& list) {
    std::ostringstream out;
    out << kMetadataHeader;
    for (const DB_metadata_rec* rec = list.head(); rec; rec = rec->next) {
        MetadataBlock block;
        block.path = rec->fileName;
        block.supercat = rec->supercat;
        block.category = rec->category;
        block.subcategory = rec->subcategory;
        block.genre = rec->genre;
        block.description = rec->description;
        block.notes = rec->notes;
        block.copyright = rec->copyright;
        block.link = rec->link;
        block.source = rec->source;
        block.key = rec->key;
        block.loop = rec->loop;
        block.tempo = rec->tempo;
        EXPECT_TRUE(WriteMetadataBlock(out, block)) << rec->fileName;
    }
    return out.str();
}

// The 17 pieces give 1 + 17 + 289 + 4913 = 5220 strings. They mix control bytes, C1 and no-break
// characters, lone Latin-1 bytes, NUL and an embedded FILENAME.
TEST(MetadataWrite, EveryWrittenBlockReadsBackAsWrittenForHostilePathsAndTexts) {
    // Every string of up to three hostile pieces.
    const std::string pieces[] = {"a",        " ",        "\t",          "\x01",
                                  "\x7F",     "\xC2\x85",  "\xC2\xA0",     "\n",
                                  "\r\n",     "\xE9",      "\xC3\xA9",     "\xE2\x82\xAC",
                                  "\x80",     "\xFF",      std::string(1, '\0'), "FILENAME /x",
                                  "/"};
    std::vector<std::string> hostile = {""};
    // from and to bracket the strings added in the previous round, so each round extends only the
    // newest strings by one piece.
    for (size_t from = 0, length = 0; length < 3; ++length) {
        const size_t to = hostile.size();
        for (size_t i = from; i < to; ++i) {
            for (const std::string& piece : pieces) {
                hostile.push_back(hostile[i] + piece);
            }
        }
        from = to;
    }
    const size_t n = hostile.size();

    std::ostringstream out;
    out << kMetadataHeader;
    std::vector<MetadataBlock> written;
    int leftOut = 0;
    for (size_t i = 0; i < n; ++i) {
        MetadataBlock block;
        block.path = hostile[i];
        block.supercat = static_cast<int32_t>(i % 4);
        // Distinct multipliers and offsets give each text field a different hostile string in each
        // block. supercat takes the values 0 to 3, key 0 to 13 and loop 0 to 2, so values out of
        // range get exercised.
        block.category = hostile[(i * 7 + 1) % n];
        block.subcategory = hostile[(i * 11 + 2) % n];
        block.genre = hostile[(i * 13 + 3) % n];
        block.description = hostile[(i * 17 + 4) % n];
        block.notes = hostile[(i * 19 + 5) % n];
        block.copyright = hostile[(i * 23 + 6) % n];
        block.link = hostile[(i * 29 + 7) % n];
        block.source = hostile[(i * 31 + 8) % n];
        block.key = static_cast<int32_t>(i % 14);
        block.loop = static_cast<int32_t>(i % 3);
        block.tempo = i % 5 == 0 ? -1 : static_cast<int32_t>(i);
        // The expected outcome is computed independently of the writer: a path is written only if
        // it is non-empty and Carried leaves it unchanged.
        const bool carried = !block.path.empty() && Carried(block.path) == block.path;
        ASSERT_EQ(WriteMetadataBlock(out, block), carried) << "path #" << i;
        if (carried) {
            written.push_back(block);
        } else {
            ++leftOut;
        }
    }
    // Both outcomes must occur, or the test would not exercise refusal and acceptance together.
    ASSERT_GT(leftOut, 0);
    ASSERT_GT(written.size(), 100u);

    DB_metadata_list list;
    // Everything is read as one file, so a refused block that still left bytes behind would shift
    // or corrupt the records after it.
    DB_error error = DB_read_metadata_text(out.str(), list);
    ASSERT_FALSE(error.has_value()) << *error;
    ASSERT_EQ(list.count(), static_cast<int>(written.size()));
    size_t k = 0;
    for (const DB_metadata_rec* rec = list.head(); rec; rec = rec->next, ++k) {
        const MetadataBlock& block = written[k];
        SCOPED_TRACE("block #" + std::to_string(k));
        ASSERT_EQ(rec->fileName, block.path);
        // These follow the read rules: supercat outside 1 and 2 reads as 3, key outside 1 to 12 as
        // 13, loop other than 1 as 2, and a tempo of 0 or below as -1.
        EXPECT_EQ(rec->supercat, block.supercat == 1 || block.supercat == 2 ? block.supercat : 3);
        const std::string category = Carried(block.category);
        EXPECT_EQ(rec->category, category);
        // A subcategory survives only when its category carries to something non-empty.
        EXPECT_EQ(rec->subcategory, category.empty() ? "" : Carried(block.subcategory));
        EXPECT_EQ(rec->genre, Carried(block.genre));
        EXPECT_EQ(rec->description, Carried(block.description));
        EXPECT_EQ(rec->notes, Carried(block.notes));
        EXPECT_EQ(rec->copyright, Carried(block.copyright));
        EXPECT_EQ(rec->link, Carried(block.link));
        EXPECT_EQ(rec->source, Carried(block.source));
        EXPECT_EQ(rec->key, block.key >= 1 && block.key <= 12 ? block.key : 13);
        EXPECT_EQ(rec->loop, block.loop == 1 ? 1 : 2);
        EXPECT_EQ(rec->tempo, block.tempo > 0 ? block.tempo : -1);
        if (HasFailure()) {
            break; // one block tells the fault; thousands more only bury it
        }
    }
    // What was read writes out as a file that reads back the same again.
    const std::string again = WriteAll(list);
    DB_metadata_list reread;
    ASSERT_FALSE(DB_read_metadata_text(again, reread));
    EXPECT_EQ(WriteAll(reread), again);
}

} // namespace
