/*
 * Table-driven checks of the pure naming functions behind the Save As dialog. ProposeSaveAsName
 * turns the last save folder, the current path, format and encoding into the proposed name, filter
 * index, extension and encoding. FinishSaveAsName turns the chosen name and filter back into a
 * path, format and save folder. RemoteFileName reduces a URL to one file name, and
 * RenameForSaveType renames a typed name when the filter changes. Across the tables, filter 1, 2
 * and 3 go with .aiff, .au and .wav, and with formats 3, 2 and 1.
 */
#include "app/save_as_naming.h"

#include <gtest/gtest.h>

TEST(ProposeSaveAsName, NameFilterExtensionAndEncoding) {
    // One row per case: the inputs first, then the expected name, filter index, extension and
    // encoding.
    struct Case {
        const char* savePath;
        const char* path;
        int format;
        int encoding;
        const char* name;
        int filterIndex;
        const char* extension;
        int finalEncoding;
    };
    // Rows worth tracing. A path in the last save folder moves there ("/last/kick.wav"). An empty
    // path becomes "Untitled" with no folder. A dot in a folder name is not an extension. Unknown
    // format 9 falls back to .wav. Some encodings come back as given, while encoding 15 with
    // format 1, 0 with format 2 and 21 with format 9 become 17.
    const Case cases[] = {
        {"", "/s/KICK.WAV", 1, 17, "/s/KICK.WAV", 3, ".wav", 17},
        {"", "/s/kick.mp3", 3, 3, "/s/kick.aiff", 1, ".aiff", 3},
        {"", "/s/kick.aif", 3, 2, "/s/kick.aiff", 1, ".aiff", 2},
        {"", "/s/kick.wav", 2, 16, "/s/kick.au", 2, ".au", 16},
        {"", "/s/noext", 1, 20, "/s/noext.wav", 3, ".wav", 20},
        {"", "/s.d/noext", 1, 1, "/s.d/noext.wav", 3, ".wav", 17},
        {"", "", 2, 0, "Untitled.au", 2, ".au", 17},
        {"", "", 9, 21, "Untitled.wav", 3, ".wav", 17},
        {"/last/", "/s/kick.wav", 1, 15, "/last/kick.wav", 3, ".wav", 17},
        {"/last/", "", 1, 18, "Untitled.wav", 3, ".wav", 18},
        {"/last/", "kick.au", 2, 19, "/last/kick.au", 2, ".au", 19},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.savePath) + " | " + c.path);
        // Each row is one independent call; nothing is shared between rows.
        SaveAsProposal p = ProposeSaveAsName(c.savePath, c.path, c.format, c.encoding);
        EXPECT_EQ(p.name, c.name);
        EXPECT_EQ(p.filterIndex, c.filterIndex);
        EXPECT_EQ(p.extension, c.extension);
        EXPECT_EQ(p.encoding, c.finalEncoding);
    }
}

TEST(FinishSaveAsName, FormatFolderAndMissingExtension) {
    struct Case {
        const char* chosen;
        int filterIndex;
        const char* path;
        int format;
        const char* savePath;
    };
    // savePath is the chosen folder with its trailing slash, empty for a bare name. Out-of-range
    // filter 7 falls back to .wav, and .snd counts as an .au extension.
    const Case cases[] = {
        {"/out/kick.aiff", 1, "/out/kick.aiff", 3, "/out/"},
        {"/out/kick", 2, "/out/kick.au", 2, "/out/"},
        {"/out.d/kick", 3, "/out.d/kick.wav", 1, "/out.d/"},
        {"/out/kick.snd", 2, "/out/kick.snd", 2, "/out/"},
        {"kick", 7, "kick.wav", 1, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.chosen);
        SaveAsChoice choice = FinishSaveAsName(c.chosen, c.filterIndex);
        EXPECT_EQ(choice.path, c.path);
        EXPECT_EQ(choice.format, c.format);
        EXPECT_EQ(choice.savePath, c.savePath);
    }
}

// Files are opened by their extension: whatever the user typed, the saved file has one of
// its type's, or the editor could not open it again after saving it.
TEST(FinishSaveAsName, ANameWithoutAnExtensionOfItsTypeGetsOne) {
    // The comparison ignores case: KICK.WAV, .Aif and .SND are kept. An extension of another type,
    // or an unknown one, keeps its dot and gains the filter's own extension.
    const struct {
        const char* chosen;
        int filterIndex;
        const char* path;
    } cases[] = {
        {"/out/Take 1.5", 3, "/out/Take 1.5.wav"},   {"/out/kick.mine", 2, "/out/kick.mine.au"},
        {"/out/kick.wav", 1, "/out/kick.wav.aiff"},  {"/out/kick.aiff", 3, "/out/kick.aiff.wav"},
        {"/out/KICK.WAV", 3, "/out/KICK.WAV"},       {"/out/kick.Aif", 1, "/out/kick.Aif"},
        {"/out/kick.SND", 2, "/out/kick.SND"},       {"/out/v1.2/kick", 2, "/out/v1.2/kick.au"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.chosen);
        EXPECT_EQ(FinishSaveAsName(c.chosen, c.filterIndex).path, c.path);
    }
}

// A remote sound's name comes from a server: decoded, it stays one file name, never a path
// that climbs out of the folder the dialog shows or ends early.
TEST(RemoteFileName, IsTheDecodedLastSegmentAndNeverAPath) {
    struct Case {
        const char* url;
        std::string name;
    };
    // The last path segment is percent-decoded. A decoded slash or NUL becomes an underscore, %25
    // becomes a plain percent sign, and a trailing slash leaves an empty name. Multi-byte escapes
    // decode to their bytes.
    const Case cases[] = {
        {"http://h/sounds/remote%20door.wav", "remote door.wav"},
        {"ftp://h/a/b/%C3%A9t%C3%A9.aiff", "\xC3\xA9t\xC3\xA9.aiff"},
        {"http://h/s/..%2F..%2Fescape.wav", ".._.._escape.wav"},
        {"http://h/s/%2Fetc%2Fpasswd", "_etc_passwd"},
        {"http://h/s/a%00b.wav", "a_b.wav"},
        {"http://h/s/50%25.wav", "50%.wav"},
        {"http://h/s/", ""},
    };
    // Only the final path segment of each URL reaches the result.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(RemoteFileName(c.url), c.name);
    }
}

// Picking another file type: an extension a reader knows gives way to the type's; any other
// dot belongs to the name, which keeps it.
TEST(RenameForSaveType, OnlyAnExtensionTheReadersKnowIsReplaced) {
    // Unlike FinishSaveAsName, a name with no dot stays as it is. A trailing dot counts as an
    // empty extension and is replaced, and an empty name stays empty.
    const struct {
        const char* typed;
        int filterIndex;
        const char* renamed;
    } cases[] = {
        {"organ.take.2", 1, "organ.take.2.aiff"},
        {"/s/organ.take.2", 3, "/s/organ.take.2.wav"},
        {"organ.take.wav", 1, "organ.take.aiff"},
        {"organ.take.AIF", 2, "organ.take.au"},
        {"kick.mp3", 3, "kick.wav"},
        {"kick.snd", 1, "kick.aiff"},
        {"kick.voc", 2, "kick.au"},
        {"kick.mine", 2, "kick.mine.au"},
        {"Take 1.5", 3, "Take 1.5.wav"},
        {"kick.", 2, "kick.au"},
        {"kick", 1, "kick"},
        {"/s.d/kick", 1, "/s.d/kick"},
        {"", 3, ""},
    };
    // Each row stands alone; the filter index alone picks the new extension.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        EXPECT_EQ(RenameForSaveType(c.typed, c.filterIndex), c.renamed);
    }
}
