/*
 * Checks ReplacingFile, which collects writes in a stream and puts them in place of a target path
 * only on Commit. Each test goes through Open, Stream and Commit, then reads the target back with
 * Text. It also counts the folder's entries with FilesIn, so a temporary file left beside the
 * target shows up as an extra entry. The cases cover kept permissions, abandoned and failed
 * streams, new files, symbolic links, paths that cannot be written, and long names.
 */
#include "audio/engine/replacing_file.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "tests/support/sox_files.h"

namespace {

std::string Text(const std::string& path) {
    const auto bytes = ReadFileBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

void WriteText(const std::string& path, const std::string& text) {
    WriteFileBytes(path, std::vector<std::uint8_t>(text.begin(), text.end()));
}

// Counts every entry in the folder, of any kind, by taking the parent of a path built inside it. A
// count above the expected one means a temporary file was left behind.
std::size_t FilesIn(const TempFolder& folder) {
    const std::filesystem::path dir = std::filesystem::path(folder.Path("x")).parent_path();
    std::size_t n = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir)) {
        ++n;
    }
    return n;
}

TEST(ReplacingFileTest, CommitReplacesTheTargetAndKeepsItsPermissions) {
    TempFolder folder;
    const std::string path = folder.Path("take.wav");
    WriteText(path, "old sound");
    // This mode must survive the replacement, as the stat check after the commit shows.
    chmod(path.c_str(), 0640);
    {
        ReplacingFile file;
        ASSERT_TRUE(file.Open(path));
        file.Stream() << "new";
        // Until the commit the target is untouched.
        EXPECT_EQ(Text(path), "old sound");
        ASSERT_TRUE(file.Commit());
    }
    EXPECT_EQ(Text(path), "new");
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(FilesIn(folder), 1u);
}

TEST(ReplacingFileTest, ASaveThatIsNotCommittedLeavesTheTargetAsItWas) {
    TempFolder folder;
    const std::string path = folder.Path("take.wav");
    WriteText(path, "old sound");
    {
        ReplacingFile file;
        ASSERT_TRUE(file.Open(path));
        file.Stream() << "half a sa";
    }
    // Leaving the scope without Commit must throw away both the written text and its temporary
    // file.
    EXPECT_EQ(Text(path), "old sound");
    EXPECT_EQ(FilesIn(folder), 1u);

    // A stream that failed is not committed either.
    ReplacingFile file;
    ASSERT_TRUE(file.Open(path));
    file.Stream() << "broken";
    // Setting badbit marks the stream as failed, so Commit must refuse and must not put the
    // partial text in place.
    file.Stream().setstate(std::ios_base::badbit);
    EXPECT_FALSE(file.Commit());
    EXPECT_EQ(Text(path), "old sound");
    EXPECT_EQ(FilesIn(folder), 1u);
}

TEST(ReplacingFileTest, ANewFileAndAFileReachedThroughALink) {
    TempFolder folder;
    const std::string fresh = folder.Path("fresh.aif");
    {
        ReplacingFile file;
        ASSERT_TRUE(file.Open(fresh));
        file.Stream() << "first";
        ASSERT_TRUE(file.Commit());
    }
    EXPECT_EQ(Text(fresh), "first");

    // Saving through a link replaces the file it points to and keeps the link.
    const std::string link = folder.Path("link.aif");
    std::filesystem::create_symlink(fresh, link);
    {
        ReplacingFile file;
        ASSERT_TRUE(file.Open(link));
        file.Stream() << "second";
        ASSERT_TRUE(file.Commit());
    }
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(Text(fresh), "second");
}

TEST(ReplacingFileTest, PathsThatCannotBeWrittenAreRefusedAtOpen) {
    TempFolder folder;
    ReplacingFile file;
    // A missing parent folder, the folder itself and an empty path all fail at Open. Commit after
    // only failed Opens returns false, and no file appears.
    EXPECT_FALSE(file.Open(folder.Path("missing/take.wav")));
    EXPECT_FALSE(file.Open(folder.Path("")));
    EXPECT_FALSE(file.Open(""));
    EXPECT_FALSE(file.Commit());
    EXPECT_EQ(FilesIn(folder), 0u);
}

TEST(ReplacingFileTest, NamesUpToTheFileSystemsLimitAreWrittenAndReplaced) {
    // The temporary file beside the target must not need a longer name than the target's.
    for (const std::size_t length : {200u, 241u, 242u, 250u, 255u}) {
        SCOPED_TRACE(length);
        TempFolder folder;
        // length counts the whole name: length - 4 letters plus the four characters of .wav.
        const std::string path = folder.Path(std::string(length - 4, 'n') + ".wav");
        // Writing twice covers both creating the file and replacing an existing one at the same
        // name length.
        for (const char* text : {"new", "replaced"}) {
            ReplacingFile file;
            ASSERT_TRUE(file.Open(path));
            file.Stream() << text;
            ASSERT_TRUE(file.Commit());
            EXPECT_EQ(Text(path), text);
            EXPECT_EQ(FilesIn(folder), 1u);
        }
    }
    // A name the file system refuses is refused, and leaves nothing behind.
    TempFolder folder;
    ReplacingFile file;
    // A 256-character name may be refused at Open or only at Commit; either way nothing may be
    // left in the folder.
    if (file.Open(folder.Path(std::string(256, 'n')))) {
        file.Stream() << "x";
        EXPECT_FALSE(file.Commit());
    }
    EXPECT_EQ(FilesIn(folder), 0u);
}

} // namespace
