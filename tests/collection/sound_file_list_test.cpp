/*
 * Tests SoundFileListObj, a list of file-and-variant entries that each carry a score, a tag and
 * two extra values. Most tests add entries in a shuffled order with the rank as each entry's tag,
 * sort by a column and read the tags back to check the order. Together they cover each sortable
 * column in both directions, ties broken by a secondary column, grouping by class and category,
 * and a 100000-entry sort. The rest cover insertion numbers, removal, exact-case path look-ups,
 * and an index by path that must stay in step with appends, edits, sorts, removals and swaps.
 */
#include "collection/sound_file_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

// A text whose order follows the rank when case is ignored, and would not when it counted.
std::string RankText(int rank) {
    // Odd ranks give upper-case letters and even ranks lower-case. Ranks 2 and 3 give "item c" and
    // "item D", which are in rank order when case is ignored but reversed by byte value, since 'D'
    // is 68 and 'c' is 99.
    return std::string("item ") + static_cast<char>(rank % 2 ? 'A' + rank : 'a' + rank);
}

using Setter = void (*)(SoundFileListEntry&, int rank);

// Pairs a column number with a setter that writes that column's value so it grows with the rank,
// so an ascending sort must yield tags 0 to 7.
struct ColumnCase {
    int column;
    Setter set;
};

const ColumnCase kColumns[] = {
    {0, [](SoundFileListEntry& e, int r) { e.score = r * 10; }},
    // Folders run the other way: only the file name counts.
    {1, [](SoundFileListEntry& e,
           int r) { e.file.path = std::string("/") + char('z' - r) + "/" + RankText(r) + ".wav"; }},
    // The ratio rises while the file rate falls.
    {3, [](SoundFileListEntry& e,
           int r) { e.variant.sampleRate = 44100, e.file.sampleRate = 88200 - 1000 * r; }},
    {4, [](SoundFileListEntry& e, int r) { e.file.description = RankText(r); }},
    {5, [](SoundFileListEntry& e, int r) { e.file.size = r * 1000 - 3000; }},
    {6, [](SoundFileListEntry& e, int r) { e.file.channels = r; }},
    {7, [](SoundFileListEntry& e, int r) { e.file.compression = r; }},
    {8, [](SoundFileListEntry& e, int r) { e.variant.sampleRate = 8000 + r; }},
    {9, [](SoundFileListEntry& e, int r) { e.variant.duration = r; }},
    {10,
     [](SoundFileListEntry& e, int r) {
         // Ranks 0 to 3 get class 1 and ranks 4 to 7 get class 2. Within a class, r/2%2 orders the
         // category and r%2 the subcategory, so the three keys together rise with the rank.
         e.file.soundClass = 1 + r / 4;
         e.file.category = RankText(r / 2 % 2);
         e.file.subcategory = RankText(r % 2);
     }},
    {13, [](SoundFileListEntry& e, int r) { e.file.genre = RankText(r); }},
    {14, [](SoundFileListEntry& e, int r) { e.variant.key = r + 1; }},
    {15, [](SoundFileListEntry& e, int r) { e.variant.bpm = r - 1; }},
    {16, [](SoundFileListEntry& e, int r) { e.file.loop = r; }},
    {17, [](SoundFileListEntry& e, int r) { e.file.source = RankText(r); }},
    {18, [](SoundFileListEntry& e, int r) { e.file.copyright = RankText(r); }},
    {19, [](SoundFileListEntry& e, int r) { e.file.notes = RankText(r); }},
    {20, [](SoundFileListEntry& e, int r) { e.file.link = RankText(r); }},
};

// Eight entries per list, so ranks and tags run from 0 to 7.
constexpr int kRanks = 8;

// Fills a list with one entry per rank in a shuffled order; the tag holds the rank.
void FillShuffled(SoundFileListObj& list, Setter set, unsigned seed) {
    std::vector<int> ranks(kRanks);
    for (int i = 0; i < kRanks; ++i)
        ranks[i] = i;
    // A seeded engine makes the shuffle repeatable, and the caller's per-column seed gives each
    // column a different starting order.
    std::shuffle(ranks.begin(), ranks.end(), std::mt19937(seed));
    for (int r : ranks) {
        // The third argument is the score and the fourth the tag, here the rank; the setter then
        // writes the sorted field of the entry just added.
        list.Add(SoundFileObj(), SoundVariantObj(), 0, r, 0, 0);
        set(list.Entry(list.Count() - 1), r);
    }
}

std::vector<int> Tags(const SoundFileListObj& list) {
    std::vector<int> tags;
    for (int i = 0; i < list.Count(); ++i)
        tags.push_back(list.Entry(i).tag);
    return tags;
}

std::vector<int> Ascending() {
    std::vector<int> v(kRanks);
    for (int i = 0; i < kRanks; ++i)
        v[i] = i;
    return v;
}

} // namespace

TEST(SoundFileListSort, EveryColumnBothDirections) {
    std::vector<int> up = Ascending(), down(up.rbegin(), up.rend());
    for (const ColumnCase& c : kColumns) {
        // Column 10's setter also drives columns 11 and 12, which must order the same entries the
        // same way; other columns simply run three times.
        for (int column :
             {c.column, c.column == 10 ? 11 : c.column, c.column == 10 ? 12 : c.column}) {
            SCOPED_TRACE(testing::Message() << "column " << column);
            SoundFileListObj list;
            FillShuffled(list, c.set, 1u + static_cast<unsigned>(column));
            // Secondary column 2 compares all entries equal, so the ranks alone must decide the
            // order.
            list.Sort(column, 2, false);
            EXPECT_EQ(Tags(list), up);
            list.Sort(column, 2, true);
            EXPECT_EQ(Tags(list), down);
        }
    }
}

TEST(SoundFileListSort, SecondaryColumnBreaksTiesInTheSameDirection) {
    // Every entry has loop 1 and only the duration differs. Each primary tried here therefore ties
    // for all entries, and secondary column 9 decides; descending reverses it too.
    for (int primary : {2, 16, 21, -1}) { // 2 and unknown columns compare equal
        SCOPED_TRACE(primary);
        SoundFileListObj list;
        FillShuffled(
            list, [](SoundFileListEntry& e, int r) { e.file.loop = 1, e.variant.duration = r; }, 7);
        list.Sort(primary, 9, false);
        EXPECT_EQ(Tags(list), Ascending());
        list.Sort(primary, 9, true);
        std::vector<int> down = Ascending();
        std::reverse(down.begin(), down.end());
        EXPECT_EQ(Tags(list), down);
    }
    // Groups of the primary column, each ordered by the secondary.
    SoundFileListObj list;
    // Size r/4 puts ranks 0 to 3 in group 0 and ranks 4 to 7 in group 1, while the score -r falls
    // as the rank rises. Sorting ascending by size, then by score, gives 3,2,1,0 and then 7,6,5,4.
    FillShuffled(
        list, [](SoundFileListEntry& e, int r) { e.file.size = r / 4, e.score = -r; }, 3);
    list.Sort(5, 0, false);
    EXPECT_EQ(Tags(list), (std::vector<int>{3, 2, 1, 0, 7, 6, 5, 4}));
}

TEST(SoundFileListSort, ClassGroupsByCategoryAndSubcategory) {
    struct Row {
        int soundClass;
        const char* category;
        const char* subcategory;
    };
    const Row rows[] = {{3, "", ""},           {2, "Brass", "Tuba"},  {1, "birds", "Owl"},
                        {1, "Animals", "dog"}, {1, "Animals", "Cat"}, {2, "brass", "horn"},
                        // A category that begins a longer one sorts before it, whatever follows.
                        {1, "Animal", "zebra"}};
    SoundFileListObj list;
    for (int i = 0; i < static_cast<int>(std::size(rows)); ++i) {
        SoundFileObj f;
        f.soundClass = rows[i].soundClass, f.category = rows[i].category;
        f.subcategory = rows[i].subcategory;
        list.Add(f, SoundVariantObj(), 0, i, 0, 0);
    }
    // Class 1 comes first, with Animal before Animals, Cat before dog and birds last. Class 2
    // follows, where Brass and brass tie and horn precedes Tuba, then class 3; letter case is
    // ignored throughout.
    list.Sort(10, 0, false);
    EXPECT_EQ(Tags(list), (std::vector<int>{6, 4, 3, 2, 5, 1, 0}));
}

TEST(SoundFileListSort, HundredThousandSortedEntries) {
    SoundFileListObj list;
    const int n = 100000;
    for (int i = 0; i < n; ++i)
        list.Add(SoundFileObj(), SoundVariantObj(), i, i, 0, 0);
    // The scores 0 to n-1 are added in ascending order, so the three sorts meet input that is
    // already in order, input that is fully reversed, and descending input sorted descending
    // again.
    list.Sort(0, 1, false); // already sorted
    list.Sort(0, 1, true);  // reversed
    list.Sort(0, 1, true);  // again: sorted input for the comparison
    for (int i = 0; i < n; ++i)
        ASSERT_EQ(list.Entry(i).score, n - 1 - i);
}

TEST(SoundFileList, InsertionNumbersAndRemoval) {
    SoundFileListObj list;
    SoundFileObj a, b;
    a.fileId = 5, b.fileId = -1;
    list.Add(b, SoundVariantObj(), 0, 0, 11, 12);
    list.Add(a, SoundVariantObj(), 0, 1, 0, 0);
    list.Add(b, SoundVariantObj(), 0, 2, 0, 0);
    // Insertion numbers start at 1 and follow the order of Add, while value1 and value2 keep Add's
    // last two arguments.
    EXPECT_EQ(list.Entry(0).insertionNumber, 1);
    EXPECT_EQ(list.Entry(2).insertionNumber, 3);
    EXPECT_EQ(list.Entry(0).value1, 11);
    EXPECT_EQ(list.Entry(0).value2, 12);

    // Every entry of a sound outside the catalog goes; the lowest index is reported.
    EXPECT_EQ(list.RemoveFile(b), 0);
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(list.Entry(0).tag, 1);
    // With no entry of b left, RemoveFile reports -1.
    EXPECT_EQ(list.RemoveFile(b), -1);
    list.Add(b, SoundVariantObj(), 0, 3, 0, 0);
    list.Add(b, SoundVariantObj(), 0, 4, 0, 0);
    // After two of three entries were removed and two more added, the third entry carries 3, not
    // 5, so the numbers are not a running count of every Add made.
    EXPECT_EQ(list.Entry(2).insertionNumber, 3);
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
}

// Paths compare as the catalog compares them: "Dog.WAV" and "dog.wav" are two files.
TEST(SoundFileList, PathLookupsCompareExactly) {
    SoundFileListObj list;
    SoundFileObj f;
    f.path = "/Sounds/Dog.WAV";
    list.Add(f, SoundVariantObj(), 0, 0, 0, 0);
    list.Add(f, SoundVariantObj(), 0, 1, 0, 0);
    SoundFileObj changed;
    changed.path = "/sounds/dog.wav";
    changed.description = "new";
    // The paths differ only in case, so neither the look-up nor the update may match.
    EXPECT_FALSE(list.ContainsPath(changed));
    EXPECT_FALSE(list.UpdateByPath(changed));
    EXPECT_EQ(list.Entry(0).file.description, "");
    changed.path = f.path;
    EXPECT_TRUE(list.ContainsPath(changed));
    // UpdateByPath reports success but changes only the first entry with that path.
    EXPECT_TRUE(list.UpdateByPath(changed));
    EXPECT_EQ(list.Entry(0).file.description, "new");
    EXPECT_EQ(list.Entry(1).file.description, ""); // only the first
}

namespace {

// Every path's entries as a pass over the list finds them.
std::map<std::string, std::vector<int>> Scanned(const SoundFileListObj& list) {
    // Indices are pushed in list order, so each vector ascends, and IndicesOfPath must return them
    // the same way.
    std::map<std::string, std::vector<int>> paths;
    for (int i = 0; i < list.Count(); ++i)
        paths[list.Entry(i).file.path].push_back(i);
    return paths;
}

SoundFileObj AtPath(const std::string& path, int id) {
    SoundFileObj file;
    file.path = path;
    file.fileId = id;
    return file;
}

} // namespace

// The index by path the list keeps between look-ups answers as a pass over the list would,
// whatever happened to the entries since the last look-up: appended, moved to another path,
// sorted, removed one way or another, swapped with another list's.
TEST(SoundFileList, LookUpsByPathFollowEveryChangeOfTheEntries) {
    SoundFileListObj list;
    SoundFileListObj other;
    // other holds a single entry at /o/x.wav, which becomes the list's only entry after the first
    // swap.
    other.Add(AtPath("/o/x.wav", 50), SoundVariantObj(), 0, 0, 0, 0);
    const std::vector<std::string> names = {"/s/a.wav", "/s/b.wav", "/s/A.wav", "/s/c.wav",
                                            "/o/x.wav", "/s/moved.wav", "/s/gone.wav"};
    struct Step {
        const char* what;
        std::function<void()> run;
    };
    // The steps run in order on the same list, each one starting from what the previous step left.
    const Step steps[] = {
        {"appended",
         [&] {
             // Adds each of the first four names twice, with scores 8 down to 1, so the later
             // ascending sort by score moves the later entries forward.
             for (int i = 0; i < 8; ++i)
                 list.Add(AtPath(names[i % 4], i % 4), SoundVariantObj(), 8 - i, 0, 0, 0);
         }},
        {"appended after a look-up",
         [&] { list.Add(AtPath("/s/gone.wav", 9), SoundVariantObj(), 1, 0, 0, 0); }},
        {"moved", [&] { list.SetEntryFile(1, AtPath("/s/moved.wav", 1)); }},
        {"moved onto a listed path", [&] { list.SetEntryFile(6, AtPath("/s/a.wav", 0)); }},
        {"sorted", [&] { list.Sort(0, 0, false); }},
        {"removed by file", [&] { list.RemoveFile(AtPath("", 2)); }},
        {"removed at an index", [&] { list.RemoveAt(0); }},
        {"removed by a rule",
         [&] {
             // Removes every entry still at /s/a.wav, including the one moved onto that path
             // earlier.
             list.RemoveIf([](const SoundFileListEntry& e) { return e.file.path == "/s/a.wav"; });
         }},
        {"swapped", [&] { list.Swap(other); }},
        {"swapped back", [&] { list.Swap(other); }},
        {"cleared", [&] { list.Clear(); }},
        {"filled again", [&] { list.Add(AtPath("/s/b.wav", 1), SoundVariantObj(), 0, 0, 0, 0); }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.run();
        // The scan is taken right after the change, with no call in between, so the kept index
        // must already reflect the step. Each name is checked, and an absent path must give an
        // empty vector.
        const auto scanned = Scanned(list);
        for (const std::string& path : names) {
            const auto found = scanned.find(path);
            EXPECT_EQ(list.IndicesOfPath(path),
                      found == scanned.end() ? std::vector<int>() : found->second)
                << path;
        }
    }
}
