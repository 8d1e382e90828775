/*
 * Draws the tabular view of a result list and routes the user's clicks, keys, menus and drags to
 * it. The TabularResultsWnd container lays out four children: a TabularColumnsCtrl table that
 * paints each cell itself from the bound ResultsListObj, a TabularHeaderCtrl strip at its left
 * with row numbers and per-row Play, Loop, Open and Find buttons, a select-all corner button, and
 * a progress meter. Selection lives in bit 0 of each list entry's value1, so the table, the strip
 * and the corner read and write the same state, and SyncStrip keeps the strip's rows level with
 * the table's after every scroll or resize. A list is bound with Attach, which loads the column
 * layout stored for its hidden-column mask, and released with Detach, which writes that layout
 * back only when it changed. Actions on rows go to the list, and catalog or controller calls go
 * through TabularResultsServices, whose default falls back to harmless answers when no controller
 * or catalog exists.
 */
#include "windows/results/results_table.h"

#include "app/wait_cursor.h"

#include <QApplication>
#include <QDrag>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QStyle>
#include <QWheelEvent>
#include <algorithm>
#include <set>

#include "app/app_controller.h"
#include "app/app_util.h"
#include "app/settings.h"
#include "app/ui_seams.h"
#include "audio/general_helpers.h"
#include "collection/catalog_db.h"
#include "editor/widgets/static_waveform.h"
#include "windows/results/progress_meter.h"
#include "windows/results/results_list.h"
#include "windows/results/sound_drag.h"

namespace {

// Short names for the alignments in the column table below.
constexpr Qt::Alignment kLeft = Qt::AlignLeft;
constexpr Qt::Alignment kRight = Qt::AlignRight;
constexpr Qt::Alignment kCentre = Qt::AlignHCenter;

// One entry per table column, in the default left-to-right order: header text, default width,
// alignment, and the width GetColumnAutoWidth answers (-1 in most entries); TabularColumnAt clamps
// its index into this array.
const TabularColumnDef kColumns[kTabularColumnCount] = {
    {"Score", 50, kRight, 40},        {"Waveform", 104, kLeft, -1},
    {"File Name", 175, kLeft, -1},    {"Pitch", 100, kLeft, -1},
    {"Description", 175, kLeft, -1},  {"File Size", 70, kRight, 55},
    {"Channels", 70, kCentre, 60},    {"Compression", 100, kLeft, -1},
    {"Sample Rate", 90, kRight, -1},  {"Duration", 75, kRight, -1},
    {"Category", 175, kLeft, -1},     {"Genre", 175, kLeft, -1},
    {"Key", 40, kCentre, 30},         {"Tempo", 60, kRight, 70},
    {"Loop", 50, kCentre, 50},        {"Source", 175, kLeft, -1},
    {"Copyright", 175, kLeft, -1},    {"Notes", 175, kLeft, -1},
    {"Link", 175, kLeft, -1},
};

// Shared by table rows, strip rows and the height of each row's waveform picture, so the strip and
// the table line up row for row.
constexpr int kRowHeight = 32;
// The waveform of a row: its picture's size, margin and scale.
constexpr int kWaveWidth = 216;
// The offset and pixels per point are given both to each row's waveform and to WaveformCellWidth,
// so the auto width fits exactly what is drawn.
constexpr int kWaveXOffset = 4;
constexpr int kWavePixelsPerPoint = 2;
// Extra columns added to the waveform width when a variant lasts longer than kLongSoundMs; the
// same test is the flag passed to SetPoints.
constexpr int kWaveTailColumns = 12;
constexpr int kLongSoundMs = 10000;
// Width of the strip's row-number band; with four buttons of kStripButtonSize the strip is 32 + 4
// * 24 = 128 pixels wide until it reports its own width.
constexpr int kStripNumberBand = 32;
constexpr int kStripTopOffset = 4;
// Each strip button is square at this size.
constexpr int kStripButtonSize = 24;
// Space left empty on each side of a cell's text, also counted twice in TabularDefaultWidth.
constexpr int kCellTextMargin = 6;
// A stored width beyond this is damage, not a choice.
constexpr int kMaxStoredWidth = 10000;

// Row backgrounds: selected, odd rows, and even rows; the strip's number band paints with the same
// three.
constexpr ColorRef kSelectedBack = MakeColorRef(192, 192, 255);
constexpr ColorRef kOddBack = MakeColorRef(240, 240, 240);
constexpr ColorRef kWhite = MakeColorRef(255, 255, 255);
constexpr ColorRef kHighlightText = MakeColorRef(0, 0, 192);

// Menu entries; kSeparator's id 0 makes OnContextMenu add a separator, and 0 is never run as a
// command.
const TabularCommandDef kPlay{kCmdPlay, "Play"};
const TabularCommandDef kLoop{kCmdLoop, "Loop"};
const TabularCommandDef kOpen{kCmdOpen, "Open"};
const TabularCommandDef kFind{kCmdFindSimilar, "Find similar sounds"};
const TabularCommandDef kSeparator{0, ""};
const TabularCommandDef kRemove{kCmdRemove, "Remove from MyTambrel"};
const TabularCommandDef kManage{kCmdManage, "Manage"};

// The popup menus: list kind, one row or several, the menu.
const struct {
    // TabularPopupMenuFor matches on kind and several; no entry covers a kWebTambrel list with
    // several rows selected, so it shows no menu then.
    int kind;
    bool several;
    int id;
    std::vector<TabularCommandDef> items;
} kMenus[] = {
    {ResultsListObj::kMyTambrel, false, 228, {kPlay, kLoop, kOpen, kFind, kSeparator, kRemove, kManage}},
    {ResultsListObj::kWebTambrel, false, 235, {kPlay, kLoop, kOpen, kFind}},
    {ResultsListObj::kMyTambrel, true, 234, {kRemove, kManage}},
};

// The part after the last '/', or the whole path when there is none, so "dir/x.wav" gives "x.wav";
// the name is percent-decoded before display.
std::string LastPathPart(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    AppUtil::DecodePercentEscapes(name);
    return name;
}

// A row is selected when bit 0 of value1 is set; the other bits are left to other uses.
bool Selected(const SoundFileListEntry& entry) {
    return (entry.value1 & 1) != 0;
}

// Reads up to count integers of a stored list into the leading entries of values; answers
// the list's text as stored.
std::string ReadStoredList(const std::string& key, std::vector<int>& values) {
    // With no stored text or no values, every value keeps the default the caller put in.
    std::string text = GetProfileString(key, "");
    if (text.empty() || values.empty())
        return text;
    std::vector<int> read(values.size());
    // Only the first n values are overwritten, so a shorter stored list leaves the later defaults
    // in place: "3,0" over the order {0,1,2,3} gives {3,0,2,3}.
    const int n = AppUtil::ParseIntList(text, read.data(), static_cast<int>(read.size()));
    std::copy(read.begin(), read.begin() + n, values.begin());
    return text;
}

// stored is the text last read from or written to the key.
void WriteIfChanged(const std::string& key, const std::string& text, std::string& stored) {
    // Comparing with the text last read or written spares a settings write when the layout is
    // unchanged.
    if (stored == text)
        return;
    WriteProfileString(key, text);
    stored = text;
}

// True only when every value from 0 to size-1 appears once: {2,0,1} passes, {0,0,2} repeats 0, and
// {0,3,1} holds 3, which is out of range for three columns.
bool IsPermutation(const std::vector<int>& order) {
    std::vector<bool> seen(order.size(), false);
    for (int column : order) {
        if (column < 0 || column >= static_cast<int>(order.size()) || seen[size_t(column)])
            return false;
        seen[size_t(column)] = true;
    }
    return true;
}

// Each member gives a fixed answer when theController or theCatalogDb is null, so the table works
// with neither present.
class ControllerTabularServices final : public TabularResultsServices {
public:
    bool RemoveCatalogFiles(const std::vector<SoundFileObj>& files) override {
        return theController != nullptr && theController->RemoveCatalogFiles(files);
    }
    void ShowManageWindow(SoundFileListObj* list) override {
        if (theController != nullptr)
            theController->ShowManageWindow(list);
    }
    bool ColorWaveforms() const override {
        return theController == nullptr || theController->ColorWaveforms;
    }
    // ResultsListObj inherits ResultsListLink after SoundFileListObj, so the cast adjusts the
    // pointer to the ResultsListLink part before comparing it with MainList().
    bool IsMainList(const ResultsListObj* list) const override {
        return theController != nullptr && list != nullptr &&
               theController->MainList() == static_cast<const ResultsListLink*>(list);
    }
    // Without a catalog every path counts as found, so its rows are passed to RemoveCatalogFiles
    // rather than treated as gone.
    CatalogLookup FindCatalogFile(const std::string& path) override {
        return theCatalogDb != nullptr ? theCatalogDb->FindFile(path) : CatalogLookup::Found;
    }
};

// Restores the cursor however the work ends.
} // namespace

// Out-of-range columns give the nearest entry: -3 gives Score and 25 gives Link.
const TabularColumnDef& TabularColumnAt(int column) {
    return kColumns[std::clamp(column, 0, kTabularColumnCount - 1)];
}

// Bit i of hiddenMask hides column i: a mask of 2 hides Waveform and leaves 18 column indices, 0
// and 2 to 18, in table order.
std::vector<int> VisibleTabularColumns(unsigned hiddenMask) {
    std::vector<int> visible;
    for (int column = 0; column < kTabularColumnCount; ++column)
        if ((hiddenMask & (1u << column)) == 0)
            visible.push_back(column);
    return visible;
}

namespace {

// Positive values carry a plus sign: 3 gives "+3 semitones", -2 gives "-2 semitones", and 0 gives
// "Normal".
std::string PitchText(int semitones) {
    if (semitones > 0)
        return "+" + std::to_string(semitones) + " semitones";
    if (semitones < 0)
        return std::to_string(semitones) + " semitones";
    return "Normal";
}

// Every text a cell of the column can show, for the columns whose texts are known beforehand.
std::vector<std::string> KnownCellTexts(int column) {
    // The widest of these texts can widen a column's default in TabularDefaultWidth; columns not
    // listed here keep their fixed width.
    std::vector<std::string> texts;
    switch (column) {
    case kColPitch: // the variants lie within an octave either way
        for (int semitones = -12; semitones <= 12; ++semitones)
            texts.push_back(PitchText(semitones));
        break;
    case kColChannels:
        // Channel counts 1, 2 and 0 are rendered through FieldText, so the texts match what the
        // column shows.
        for (int channels : {1, 2, 0}) {
            SoundFileObj file;
            file.channels = channels;
            texts.push_back(file.FieldText(kFieldChannels));
        }
        break;
    case kColCompression:
        // Compression names for codes 0 to 31, the range measured for the width.
        for (int code = 0; code < 32; ++code)
            texts.emplace_back(CompressionName(code));
        break;
    default:
        break;
    }
    return texts;
}

} // namespace

// The larger of the table's width and the widest known text plus both margins: a Pitch text 120
// pixels wide gives 132, which beats Pitch's 100.
int TabularDefaultWidth(int column, const QFontMetrics& metrics) {
    int width = kColumns[column].width;
    for (const std::string& text : KnownCellTexts(column))
        width = std::max(width, metrics.horizontalAdvance(QString::fromStdString(text)) +
                                    2 * kCellTextMargin);
    return width;
}

// Answers the text the column shows for a row; an empty text leaves the cell blank in DrawCell.
std::string TabularCellText(const SoundFileListEntry& entry, int column, int listKind) {
    (void)listKind; // both kinds name their files with '/' here
    const SoundFileObj& file = entry.file;
    const SoundVariantObj& variant = entry.variant;
    switch (column) {
    case kColScore:
        // A score of 0 or less shows nothing rather than "0%".
        return entry.score > 0 ? std::to_string(entry.score) + "%" : std::string();
    case kColFileName:
        return LastPathPart(file.path);
    case kColPitch:
        // Without both sample rates the pitch reads "Normal"; otherwise the variant's rate over
        // the file's rate is turned into half-tones.
        if (file.sampleRate <= 0 || variant.sampleRate <= 0)
            return PitchText(0);
        return PitchText(
            RatioToHalftones(static_cast<double>(variant.sampleRate) / file.sampleRate));
    case kColDescription:
        return file.description;
    case kColFileSize:
        return file.FieldText(kFieldSize);
    case kColChannels:
        return file.FieldText(kFieldChannels);
    case kColCompression:
        return file.FieldText(kFieldCompression);
    case kColSampleRate:
        // The sample rate, duration, key and tempo come from the variant, not the file, since a
        // variant can be a repitched copy.
        return variant.FieldText(2);
    case kColDuration:
        return variant.FieldText(0);
    case kColCategory: {
        // The class text, then category and subcategory when present, joined as "class > category
        // > subcategory".
        std::string text = file.FieldText(kFieldClass);
        if (!file.category.empty())
            text += " > " + file.category;
        if (!file.subcategory.empty())
            text += " > " + file.subcategory;
        return text;
    }
    case kColGenre:
        return file.genre;
    case kColKey:
        return variant.FieldText(1);
    case kColTempo:
        return variant.FieldText(3);
    case kColLoop:
        // Only a loop value of exactly 1 shows "Yes"; any other value shows "No".
        return file.loop == 1 ? "Yes" : "No";
    case kColSource:
        return file.source;
    case kColCopyright:
        return file.copyright;
    case kColNotes:
        return file.notes;
    case kColLink:
        return file.link;
    default:
        return {};
    }
}

// Two pixels per point, plus 12 for long sounds, plus the offset: 50 points of a 12000 ms sound
// give 100 + 12 + 4 = 116.
int WaveformCellWidth(const SoundVariantObj& variant) {
    const int points = variant.DataLength() / static_cast<int>(sizeof(WaveformPoint));
    return kWavePixelsPerPoint * points + (variant.duration > kLongSoundMs ? kWaveTailColumns : 0) +
           kWaveXOffset;
}

// With no row selected there is no menu; one row picks the single-row entry of the list's kind,
// several rows the several entry, and id 0 tells the caller to show nothing.
TabularPopupMenu TabularPopupMenuFor(int listKind, int selectedRows) {
    if (selectedRows <= 0)
        return {0, {}};
    for (const auto& menu : kMenus)
        if (menu.kind == listKind && menu.several == (selectedRows > 1))
            return {menu.id, menu.items};
    return {0, {}};
}

// One shared instance serves every window created without its own services.
TabularResultsServices& DefaultTabularResultsServices() {
    static ControllerTabularServices services;
    return services;
}

// TabularColumnsCtrl

TabularColumnsCtrl::TabularColumnsCtrl(TabularResultsWnd* owner, QWidget* parent)
    : SelectableTableCtrl(parent), owner_(owner), metrics_(font()), underlinedMetrics_(font()) {
    // Rows are sized to kRowHeight; the minimum of 1 lets the header take that height. The
    // horizontal bar is always shown because LayOut reserves its height below the strip for the
    // meter.
    verticalHeader()->setMinimumSectionSize(1);
    verticalHeader()->setDefaultSectionSize(kRowHeight);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setFocusPolicy(Qt::StrongFocus);
}

TabularColumnsCtrl::~TabularColumnsCtrl() = default;

// Binds the list and rebuilds the columns for one hidden mask: defaults first, then any stored
// order and widths, then the header sections moved into the stored order.
void TabularColumnsCtrl::LoadLayout(ResultsListObj* list, unsigned hiddenMask) {
    list_ = list;
    mask_ = hiddenMask;
    underlined_ = font();
    underlined_.setUnderline(true);
    metrics_ = QFontMetrics(font());
    underlinedMetrics_ = QFontMetrics(underlined_);
    // visible_ maps each logical table column to its column-table index, the mapping every cell
    // callback uses.
    visible_ = VisibleTabularColumns(hiddenMask);
    const int n = static_cast<int>(visible_.size());

    // order[p] is the logical column shown at visual position p, the same form StoreLayout writes.
    std::vector<int> order(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        order[size_t(i)] = i;
    std::vector<int> widths(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        widths[size_t(i)] = TabularDefaultWidth(visible_[size_t(i)], metrics_);
    const std::vector<int> defaultOrder = order, defaultWidths = widths;
    // The mask is passed to ColumnSettingKey with each name, so order and widths are read per set
    // of hidden columns.
    storedOrder_ = ReadStoredList(ColumnSettingKey("ColumnOrder", hiddenMask), order);
    storedWidths_ = ReadStoredList(ColumnSettingKey("ColumnWidth", hiddenMask), widths);
    // A stored order that repeats or misses a column would hide one: keep the default.
    if (!IsPermutation(order))
        order = defaultOrder;
    for (int i = 0; i < n; ++i)
        if (widths[size_t(i)] < 0 || widths[size_t(i)] > kMaxStoredWidth)
            widths[size_t(i)] = defaultWidths[size_t(i)];

    // Rows and cached waveforms go before the columns change, so no row is drawn with the old
    // column mapping.
    setRowCount(0);
    waveforms_.clear();
    setColumnCount(0); // drops any moved sections of an earlier layout
    setColumnCount(n);
    QStringList labels;
    for (int column : visible_)
        labels << QString::fromLatin1(kColumns[column].name);
    setHorizontalHeaderLabels(labels);
    for (int i = 0; i < n; ++i) {
        if (QTableWidgetItem* item = horizontalHeaderItem(i))
            item->setTextAlignment(kColumns[visible_[size_t(i)]].align | Qt::AlignVCenter);
        setColumnWidth(i, widths[size_t(i)]);
    }
    // Each pass moves the wanted logical column into place; positions already filled stay put,
    // since a move only shifts the later sections.
    QHeaderView* header = horizontalHeader();
    for (int position = 0; position < n; ++position) {
        const int from = header->visualIndex(order[size_t(position)]);
        if (from != position)
            header->moveSection(from, position);
    }
    // Marks a layout worth storing; StoreLayout and SaveLayout do nothing until this is set.
    laidOut_ = true;
}

// Stores the layout once and unbinds the list; a second call writes nothing until the next
// LoadLayout.
void TabularColumnsCtrl::SaveLayout() {
    if (!laidOut_)
        return;
    StoreLayout();
    laidOut_ = false;
    list_ = nullptr;
}

// Writes the current order and widths without unbinding, as Reattach needs.
void TabularColumnsCtrl::StoreLayout() {
    if (!laidOut_)
        return;
    const int n = columnCount();
    std::vector<int> order(static_cast<size_t>(n)), widths(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        // The logical index at each visual position, matching what LoadLayout reads; widths are
        // kept per logical column.
        order[size_t(i)] = horizontalHeader()->logicalIndex(i);
        widths[size_t(i)] = columnWidth(i);
    }
    // Each write reaches the disk, and every search lets go of its columns: only a layout
    // the user changed is written. What the table read or wrote last stands for the stored
    // text, so that a search reads no settings either.
    WriteIfChanged(ColumnSettingKey("ColumnOrder", mask_), AppUtil::FormatIntList(order.data(), n),
                   storedOrder_);
    WriteIfChanged(ColumnSettingKey("ColumnWidth", mask_), AppUtil::FormatIntList(widths.data(), n),
                   storedWidths_);
}

// Keeps waveforms_ one slot per row; the slot's picture is made on first draw.
void TabularColumnsCtrl::AppendRow() {
    setRowCount(rowCount() + 1);
    waveforms_.emplace_back();
}

// Empties the waveform cache so each row rebuilds its picture from its new entry; after a sort a
// row can hold a different sound.
void TabularColumnsCtrl::ResetRows(int count) {
    count = std::max(0, count);
    waveforms_.clear();
    // The table holds no cells: a list of the same length (a sort) needs only a repaint.
    if (rowCount() != count)
        setRowCount(count);
    if (focusRow_ >= count)
        focusRow_ = -1;
    // Empty slots, filled lazily by RowWaveform.
    waveforms_.resize(size_t(count));
    Repaint();
}

// Answers the logical column showing a column-table index, or -1 when that column is hidden.
int TabularColumnsCtrl::VisibleIndexOf(int tableColumn) const {
    const auto it = std::find(visible_.begin(), visible_.end(), tableColumn);
    return it == visible_.end() ? -1 : static_cast<int>(it - visible_.begin());
}

// Column-table indices in the left-to-right order the user sees after moving columns.
std::vector<int> TabularColumnsCtrl::DisplayedColumns() const {
    std::vector<int> shown;
    for (int position = 0; position < columnCount(); ++position)
        shown.push_back(visible_[size_t(horizontalHeader()->logicalIndex(position))]);
    return shown;
}

// Reads the selection from the list entry, so rows outside the list count as not selected.
bool TabularColumnsCtrl::IsRowSelected(int row) {
    return list_ != nullptr && row >= 0 && row < list_->Count() && Selected(list_->Entry(row));
}

void TabularColumnsCtrl::SetRowSelected(int row, bool selected, bool redraw) {
    if (list_ == nullptr || row < 0 || row >= list_->Count())
        return;
    // Only bit 0 changes: value1 of 6 becomes 7 when selected and stays 6 when cleared.
    int& value = list_->Entry(row).value1;
    value = selected ? (value | 1) : (value & ~1);
    if (redraw)
        Repaint();
}

// Sets every row without redraw, then repaints once.
void TabularColumnsCtrl::SelectAllRows(bool on) {
    if (list_ == nullptr)
        return;
    for (int row = 0; row < list_->Count(); ++row)
        SetRowSelected(row, on, false);
    Repaint();
}

// Counts by walking the whole list each time it is asked.
int TabularColumnsCtrl::SelectedRowCount() const {
    if (list_ == nullptr)
        return 0;
    int count = 0;
    for (int row = 0; row < list_->Count(); ++row)
        count += Selected(list_->Entry(row)) ? 1 : 0;
    return count;
}

void TabularColumnsCtrl::ScrollToTopRow(int row) {
    // The bar's range follows the row count only at the next layout: bring it up to date
    // first. Rows scroll one item per step, so the bar's value is the top row.
    updateGeometries();
    verticalScrollBar()->setValue(std::max(0, row));
}

// Answers the background as an int; the strip's number band picks the same colors.
int TabularColumnsCtrl::RowBackground(int row) {
    if (IsRowSelected(row))
        return static_cast<int>(kSelectedBack);
    return static_cast<int>(row % 2 == 1 ? kOddBack : kWhite);
}

// File name and link cells use the underlined font to show they can be clicked; null means the
// table's own font.
const QFont* TabularColumnsCtrl::GetCellFont(int, int column, unsigned, std::uintptr_t) {
    if (column < 0 || column >= static_cast<int>(visible_.size()))
        return nullptr;
    const int t = visible_[size_t(column)];
    return t == kColFileName || t == kColLink ? &underlined_ : nullptr;
}

// A file-name cell turns blue once its row's played mark (value2) is set.
ColorRef TabularColumnsCtrl::GetCellTextColor(int row, int column, unsigned, std::uintptr_t) {
    if (list_ == nullptr || column < 0 || column >= static_cast<int>(visible_.size()) ||
        row < 0 || row >= list_->Count())
        return kClrDefault;
    if (visible_[size_t(column)] == kColFileName && list_->Entry(row).value2 != 0)
        return kHighlightText;
    return kClrDefault;
}

// Even rows return kClrDefault, while DrawCell fills them through RowBackground.
ColorRef TabularColumnsCtrl::GetCellBkColor(int row, int, unsigned, std::uintptr_t) {
    if (IsRowSelected(row))
        return kSelectedBack;
    return row % 2 == 1 ? kOddBack : kClrDefault;
}

// Gives the row's waveform picture, made on first use from the row's variant data.
CGP_StaticWaveform& TabularColumnsCtrl::RowWaveform(int row) {
    // Grows the cache if rows were added by other means than AppendRow, so at() cannot fail for a
    // row in range.
    if (waveforms_.size() < size_t(rowCount()))
        waveforms_.resize(size_t(rowCount()));
    auto& slot = waveforms_.at(size_t(row));
    if (!slot) {
        slot = std::make_unique<CGP_StaticWaveform>(nullptr, nullptr, 0, 0, kWaveWidth, kRowHeight);
        slot->SetXOffset(kWaveXOffset);
        slot->SetPixelsPerPoint(kWavePixelsPerPoint);
        // A row past the list's end gets an empty picture rather than reading an entry that does
        // not exist.
        if (list_ != nullptr && row < list_->Count()) {
            const SoundVariantObj& variant = list_->Entry(row).variant;
            const int points = variant.DataLength() / static_cast<int>(sizeof(WaveformPoint));
            slot->SetPoints(points, reinterpret_cast<const WaveformPoint*>(variant.data.data()),
                            variant.duration > kLongSoundMs);
        }
    }
    return *slot;
}

// Paints the whole cell itself from the list entry: background, then either the waveform or the
// elided text; every path answers true.
bool TabularColumnsCtrl::DrawCell(QPainter& p, int row, int column, unsigned state,
                                  std::uintptr_t data) {
    if (list_ == nullptr || row >= list_->Count() || column < 0 ||
        column >= static_cast<int>(visible_.size()))
        return true;
    const QRect cell = visualRect(model()->index(row, column));
    if (cell.isEmpty())
        return true;
    const int t = visible_[size_t(column)];
    p.fillRect(cell, ToQColor(static_cast<ColorRef>(RowBackground(row))));
    if (t == kColWaveform) {
        // Only the part of the cell inside the painter's clip is drawn; an empty overlap draws
        // nothing.
        QRect clip = p.hasClipping() ? p.clipBoundingRect().toAlignedRect() & cell : cell;
        if (clip.isEmpty())
            return true;
        // The waveform takes its source rectangle in cell-local coordinates and the cell's corner
        // as the destination.
        clip.translate(-cell.topLeft());
        CGP_StaticWaveform& wave = RowWaveform(row);
        wave.SetColored(owner_->Services().ColorWaveforms());
        // Keeps a wide waveform from spilling into the next column.
        p.setClipRect(cell, Qt::IntersectClip);
        wave.Draw(p, clip.x(), clip.y(), clip.width(), clip.height(), cell.left(), cell.top());
        return true;
    }
    const std::string text = TabularCellText(list_->Entry(row), t, list_->Kind());
    if (text.empty())
        return true;
    const QFont* cellFont = GetCellFont(row, column, state, data);
    const bool underlined = cellFont != nullptr;
    p.setFont(underlined ? *cellFont : font());
    const ColorRef color = GetCellTextColor(row, column, state, data);
    p.setPen(color == kClrDefault ? palette().color(QPalette::Text) : ToQColor(color));
    const QRect area = cell.adjusted(kCellTextMargin, 0, -kCellTextMargin, 0);
    const QFontMetrics& metrics = underlined ? underlinedMetrics_ : metrics_;
    // Text too wide for the cell minus both margins ends in an ellipsis, measured with the same
    // font it is drawn in.
    const QString shown =
        metrics.elidedText(QString::fromStdString(text), Qt::ElideRight, area.width());
    p.drawText(area, int(kColumns[t].align | Qt::AlignVCenter) | Qt::TextSingleLine, shown);
    return true;
}

// A click on a file name opens the row and on a link opens the link; any other cell starts a
// selection through the strip.
bool TabularColumnsCtrl::OnCellLButtonDown(int column, int row, bool shift, bool ctrl) {
    if (list_ == nullptr)
        return true;
    const int t = column >= 0 && column < static_cast<int>(visible_.size()) ? visible_[size_t(column)] : -1;
    if (t == kColFileName || t == kColLink) {
        // With Shift or Ctrl the click is not taken, so modifiers act on selection instead of
        // opening.
        if (shift || ctrl)
            return false;
        // Opening can destroy this table; the guard skips Repaint when it has gone.
        QPointer<TabularColumnsCtrl> alive(this);
        if (t == kColFileName)
            list_->OpenRow(row);
        else
            list_->OpenLink(row);
        if (alive)
            Repaint();
        return true;
    }
    // Selection follows the strip's rules, so table and strip clicks behave alike.
    owner_->Strip()->SelectRow(row, shift, ctrl, false);
    return true;
}

// Name and link cells ended their click on press, so their release is not taken.
bool TabularColumnsCtrl::OnCellLButtonUp(int column, int row, bool shift, bool ctrl) {
    if (list_ == nullptr || row < 0 || row >= list_->Count())
        return false;
    const int t = column >= 0 && column < static_cast<int>(visible_.size()) ? visible_[size_t(column)] : -1;
    if (t == kColFileName || t == kColLink)
        return false;
    owner_->Strip()->FinishSelectRow(row, shift, ctrl, false);
    return true;
}

// The menu is handled by the strip, as for a right-click there.
bool TabularColumnsCtrl::OnCellContextMenu(int, int row, int screenX, int screenY) {
    owner_->Strip()->OnContextMenu(row, screenX, screenY);
    return true;
}

// For Waveform, the widest row's picture, at least 10 pixels; otherwise the table's value, -1 for
// most columns.
int TabularColumnsCtrl::GetColumnAutoWidth(int column) {
    if (column < 0 || column >= static_cast<int>(visible_.size()))
        return -1;
    const int t = visible_[size_t(column)];
    // The rowCount test skips rows the table has not yet been told about.
    if (t == kColWaveform && list_ != nullptr && list_->Count() > 0 && rowCount() > 0) {
        int width = 10;
        for (int row = 0; row < list_->Count(); ++row)
            width = std::max(width, WaveformCellWidth(list_->Entry(row).variant));
        return width;
    }
    return kColumns[t].autoWidth;
}

// Tooltips only for Waveform and File Name; the name shows the full, percent-decoded path.
std::string TabularColumnsCtrl::GetCellTooltip(int column, int row) {
    if (list_ == nullptr || row < 0 || row >= list_->Count() || column < 0 ||
        column >= static_cast<int>(visible_.size()))
        return {};
    const int t = visible_[size_t(column)];
    if (t == kColWaveform)
        return "Halvorine Waveform Display";
    if (t == kColFileName) {
        std::string path = list_->Entry(row).file.path;
        AppUtil::DecodePercentEscapes(path);
        return path;
    }
    return {};
}

void TabularColumnsCtrl::HeaderItemClick(int column) {
    if (list_ == nullptr || column < 0 || column >= static_cast<int>(visible_.size()))
        return;
    // The header counts visible columns; the list sorts by the column table's index.
    const int t = visible_[size_t(column)];
    if (t == kColWaveform)
        return;
    // The list answers whether the order is now descending; the header mark shows ascending for
    // the opposite.
    const bool descending = list_->SortByColumn(t);
    Header().SetSortMark(column, !descending);
}

void TabularColumnsCtrl::keyPressEvent(QKeyEvent* e) {
    const bool shift = e->modifiers() & Qt::ShiftModifier;
    const bool ctrl = e->modifiers() & Qt::ControlModifier;
    // Navigation keys are handled first and consumed even when they move nothing.
    if (MoveByKey(e->key(), shift, ctrl)) {
        e->accept();
        return;
    }
    switch (e->key()) {
    case Qt::Key_Space:
        if (ctrl && !shift && focusRow_ >= 0 && focusRow_ < rowCount()) {
            // The row the focus was moved to alone joins or leaves the selection.
            e->accept();
            SetRowSelected(focusRow_, !IsRowSelected(focusRow_), true);
            owner_->Strip()->SetSelectionEnds(focusRow_, focusRow_);
            owner_->Strip()->update();
            return;
        }
        break;
    // Delete runs the same confirmed removal as the menu entry.
    case Qt::Key_Delete:
        e->accept();
        owner_->Strip()->RunCommand(kCmdRemove);
        return;
    case Qt::Key_A:
        if (ctrl && !shift) {
            e->accept();
            owner_->Strip()->SelectAll(true);
            return;
        }
        break;
    default:
        break;
    }
    SelectableTableCtrl::keyPressEvent(e);
    owner_->SyncStrip();
}

// Moves the focus row by arrow, page, Home or End keys and updates the selection: Shift selects
// from the anchor, Ctrl moves only the focus, no modifier selects the target alone.
bool TabularColumnsCtrl::MoveByKey(int key, bool shift, bool ctrl) {
    const int rows = rowCount();
    const int page = std::max(1, GetCountPerPage());
    int step = 0;
    switch (key) {
    case Qt::Key_Up:
        step = -1;
        break;
    case Qt::Key_Down:
        step = 1;
        break;
    case Qt::Key_PageUp:
        step = -page;
        break;
    case Qt::Key_PageDown:
        step = page;
        break;
    case Qt::Key_Home:
    case Qt::Key_End:
        break;
    default:
        return false;
    }
    // With no rows or no list the key is still taken, so the base table does not act on it.
    if (rows == 0 || list_ == nullptr)
        return true;
    // From row 5 with a page of 10 among 12 rows, PageDown lands on min(15, 11) = 11.
    int target = 0;
    if (key == Qt::Key_Home)
        target = 0;
    else if (key == Qt::Key_End)
        target = rows - 1;
    else if (focusRow_ < 0 || focusRow_ >= rows)
        target = GetTopIndex(); // the first key lands on the first row in view
    else
        target = std::clamp(focusRow_ + step, 0, rows - 1);
    if (key == Qt::Key_PageUp || key == Qt::Key_PageDown) {
        // A page key scrolls a whole page, so the row keeps its place on the screen.
        QScrollBar* bar = verticalScrollBar();
        bar->setValue(bar->value() + step);
    }
    TabularHeaderCtrl* strip = owner_->Strip();
    if (shift) {
        // Shift extends from the anchor: the row last clicked or reached without Shift.
        int anchor = strip->AnchorRow();
        if (anchor < 0 || anchor >= rows || !IsRowSelected(anchor))
            anchor = focusRow_ >= 0 && focusRow_ < rows ? focusRow_ : target;
        const int lo = std::min(anchor, target), hi = std::max(anchor, target);
        for (int row = 0; row < rows; ++row)
            SetRowSelected(row, row >= lo && row <= hi, false);
        strip->SetSelectionEnds(anchor, target);
    } else if (!ctrl) {
        // Without modifiers the target becomes the only selected row and the new anchor.
        for (int row = 0; row < rows; ++row)
            SetRowSelected(row, row == target, false);
        strip->SetSelectionEnds(target, target);
    }
    // Focus moves even under Ctrl, so Ctrl+Space can then toggle the reached row.
    focusRow_ = target;
    EnsureVisibleAndNotify(target, false);
    owner_->SyncStrip();
    Repaint();
    strip->update();
    return true;
}

void TabularColumnsCtrl::SetFocusRow(int row) {
    focusRow_ = row;
    Repaint();
}

// The focus row when valid, else the top row in view, or -1 for an empty table.
int TabularColumnsCtrl::KeyboardRow() const {
    if (focusRow_ >= 0 && focusRow_ < rowCount())
        return focusRow_;
    return rowCount() > 0 ? std::clamp(GetTopIndex(), 0, rowCount() - 1) : -1;
}

// Draws the dotted frame of the keyboard row after the cells, only while the table has focus.
void TabularColumnsCtrl::PostPaintControl(QPainter& p) {
    if (!hasFocus())
        return;
    p.setPen(QPen(palette().color(QPalette::Text), 0, Qt::DotLine));
    p.setBrush(Qt::NoBrush);
    // A table reached by Tab shows where the keys will act even before any row is focused;
    // an empty one frames its whole area.
    const int row = KeyboardRow();
    if (row < 0) {
        p.drawRect(viewport()->rect().adjusted(0, 0, -1, -1));
        return;
    }
    const int top = rowViewportPosition(row);
    // The frame ends at the last column even when the viewport is wider.
    const int width = std::min(viewport()->width(), horizontalHeader()->length() - horizontalOffset());
    if (top + rowHeight(row) <= 0 || top >= viewport()->height() || width <= 0)
        return;
    p.drawRect(QRect(0, top, width, rowHeight(row)).adjusted(0, 0, -1, -1));
}

bool TabularColumnsCtrl::OnKeyboardContextMenu() {
    if (list_ == nullptr || rowCount() == 0)
        return true;
    // The menu is for the rows the user sees selected: the focused one when it is among
    // them, else the first of them; with none selected, the focused row becomes the one.
    int row = -1;
    if (focusRow_ >= 0 && focusRow_ < rowCount() && IsRowSelected(focusRow_))
        row = focusRow_;
    for (int i = 0; row < 0 && i < rowCount(); ++i)
        if (IsRowSelected(i))
            row = i;
    if (row < 0)
        row = focusRow_;
    if (row < 0 || row >= rowCount())
        return true;
    EnsureVisibleAndNotify(row, false);
    owner_->SyncStrip();
    // Beside the row: at its lower left, as far in as a mouse click on it would be.
    const QPoint at(std::min(viewport()->width() / 4, 2 * kRowHeight),
                    rowViewportPosition(row) + rowHeight(row) - 1);
    // Global coordinates, as a mouse-driven context menu passes them.
    const QPoint screen = viewport()->mapToGlobal(at);
    owner_->Strip()->OnContextMenu(row, screen.x(), screen.y());
    return true;
}

// A left press below the last row takes focus and clears the selection through the strip; other
// presses go to the base table.
void TabularColumnsCtrl::mousePressEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton) {
        int column = -1;
        const int row = CellHitTest(e->position().toPoint(), &column, nullptr, nullptr, false);
        if (row < 0) {
            // A press below the rows clears the selection.
            setFocus(Qt::MouseFocusReason);
            owner_->Strip()->SelectRow(-1, e->modifiers() & Qt::ShiftModifier,
                                       e->modifiers() & Qt::ControlModifier, false);
            Repaint();
            e->accept();
            return;
        }
    }
    SelectableTableCtrl::mousePressEvent(e);
}

// Each wheel event scrolls one row whatever the angle's size; a zero vertical delta is left to the
// base table.
void TabularColumnsCtrl::wheelEvent(QWheelEvent* e) {
    const int delta = e->angleDelta().y();
    if (delta == 0) {
        SelectableTableCtrl::wheelEvent(e);
        return;
    }
    // One row per wheel message, down for a turn towards the user.
    QScrollBar* bar = verticalScrollBar();
    bar->setValue(bar->value() + (delta < 0 ? 1 : -1));
    e->accept();
}

// Keeps the strip's rows level with the table's after any scroll.
void TabularColumnsCtrl::scrollContentsBy(int dx, int dy) {
    SelectableTableCtrl::scrollContentsBy(dx, dy);
    owner_->SyncStrip();
}

void TabularColumnsCtrl::updateGeometries() {
    SelectableTableCtrl::updateGeometries();
    // A new height or row count moves the rows without a scroll: a table scrolled to its
    // end keeps its last row at the bottom.
    owner_->SyncStrip();
}

// TabularHeaderCtrl

TabularHeaderCtrl::TabularHeaderCtrl(TabularResultsWnd* owner, QWidget* parent)
    : ButtonListCtrl(parent), owner_(owner) {
    // The strip's rows start right of the number band and a small offset down, at the table's row
    // height.
    SetOrigin(kStripNumberBand, kStripTopOffset);
    SetRowHeight(kRowHeight);
}

// Removes the application-wide event filter if a drag is still armed.
TabularHeaderCtrl::~TabularHeaderCtrl() {
    DisarmRowDrag();
}

// Button column order matches OnButtonClicked's indices 0 to 3; the first two, added with true,
// are the ones IsButtonChecked can report down.
void TabularHeaderCtrl::AddButtonColumns() {
    AddButtonColumn(kStripButtonSize, 182, true, "Play");
    AddButtonColumn(kStripButtonSize, 185, true, "Loop");
    AddButtonColumn(kStripButtonSize, 191, false, "Open/Save");
    AddButtonColumn(kStripButtonSize, 188, false, "Find similar sounds");
}

// One row at most is marked playing; -1 clears it, and looping counts only while playing.
void TabularHeaderCtrl::SetPlayState(int row, bool playing, bool looping) {
    playingRow_ = playing ? row : -1;
    playingLoops_ = playing && looping;
    Relayout();
}

void TabularHeaderCtrl::SelectAll(bool on) {
    owner_->Columns()->SelectAllRows(on);
    update();
}

void TabularHeaderCtrl::EnsureRowVisible(int, int row) {
    owner_->EnsureRowVisible(row);
}

// Runs the clicked button's action on its row, then sets the button's checked state from the
// reported play state.
void TabularHeaderCtrl::OnButtonClicked(int column, int row, HeaderButtonCtrl* button) {
    if (list_ == nullptr || row < 0 || row >= list_->Count())
        return;
    // The action can destroy the strip or the button; both are checked before touching them again.
    QPointer<TabularHeaderCtrl> alive(this);
    QPointer<HeaderButtonCtrl> pressed(button);
    switch (column) {
    case 0:
        list_->PlayRow(row, false);
        break;
    case 1:
        list_->PlayRow(row, true);
        break;
    case 2:
        list_->OpenRow(row);
        break;
    case 3:
        list_->FindSimilar(row);
        break;
    default:
        break;
    }
    // A toggle shows the play state the list reported, not the click itself.
    if (alive && pressed && pressed->isCheckable() && pressed->Row() == row)
        pressed->setChecked(IsButtonChecked(column, row));
}

// Brings the activated row into view in the table and the strip.
void TabularHeaderCtrl::OnRowActivated(int row, int) {
    owner_->EnsureRowVisible(row);
    update();
}

bool TabularHeaderCtrl::IsRowSelected(int row) {
    return owner_->Columns()->IsRowSelected(row);
}

bool TabularHeaderCtrl::IsButtonChecked(int column, int row) {
    // A looping row keeps its Loop button down when its buttons are laid out again.
    if (row != playingRow_ || row < 0)
        return false;
    // Row 3 playing looped gives Loop (1) down and Play (0) up; played without loop, the reverse.
    return column == (playingLoops_ ? 1 : 0);
}

// After the strip's own selection, the table's focus row follows and the table repaints, since
// both draw the same selection bits.
bool TabularHeaderCtrl::SelectRow(int row, bool shift, bool ctrl, bool rightButton) {
    const bool result = ButtonListCtrl::SelectRow(row, shift, ctrl, rightButton);
    if (row >= 0)
        owner_->Columns()->SetFocusRow(row);
    owner_->Columns()->viewport()->update();
    return result;
}

// On a changed selection the table is notified and repainted; focus returns to the table either
// way, so keys act there.
bool TabularHeaderCtrl::FinishSelectRow(int row, bool shift, bool ctrl, bool rightButton) {
    const bool changed = ButtonListCtrl::FinishSelectRow(row, shift, ctrl, rightButton);
    if (changed) {
        owner_->Columns()->OnSelectionChanged();
        owner_->Columns()->viewport()->update();
    }
    owner_->Columns()->setFocus(Qt::OtherFocusReason);
    return changed;
}

// Shows the popup menu for the selection and runs the chosen command.
void TabularHeaderCtrl::OnContextMenu(int row, int screenX, int screenY) {
    if (list_ == nullptr || row < 0 || row >= list_->Count())
        return;
    // A right-click on an unselected row makes it the only selected one, as the menu acts on the
    // selection.
    if (!IsRowSelected(row)) {
        for (int i = 0; i < list_->Count(); ++i)
            SetRowSelected(i, i == row);
        SetSelectionEnds(row, row);
        owner_->Columns()->SetFocusRow(row);
        owner_->Columns()->viewport()->update();
        update();
    }
    // The menu depends on the list kind and on one versus several selected rows.
    const TabularPopupMenu chosen = TabularPopupMenuFor(list_->Kind(), owner_->Columns()->SelectedRowCount());
    if (chosen.id == 0)
        return;
    // The menu runs its own event loop, during which the strip can be destroyed.
    QPointer<TabularHeaderCtrl> alive(this);
    int command = 0;
    {
        QMenu menu(this);
        for (const TabularCommandDef& item : chosen.items) {
            if (item.id == 0) {
                menu.addSeparator();
                continue;
            }
            QAction* action = menu.addAction(QString::fromLatin1(item.text));
            // Each action carries its command id in its data, read back after exec, and in its
            // object name.
            action->setObjectName(QString::number(item.id));
            action->setData(item.id);
        }
        const QPoint at(screenX, screenY);
        // When set, runMenu picks the command instead of showing the menu.
        if (runMenu) {
            command = runMenu(menu, at);
        } else if (QAction* picked = menu.exec(at)) {
            command = picked->data().toInt();
        }
    }
    // The menu is gone by now, before any command runs.
    if (!alive)
        return;
    owner_->Columns()->setFocus(Qt::OtherFocusReason);
    if (command != 0)
        RunCommand(command);
}

// Remove and Manage act on the whole selection; the others run once per selected row, in row
// order.
void TabularHeaderCtrl::RunCommand(int id) {
    if (list_ == nullptr)
        return;
    if (id == kCmdRemove) {
        RemoveSelectedRows();
        return;
    }
    if (id == kCmdManage) {
        owner_->Services().ShowManageWindow(list_);
        return;
    }
    // Rows are collected first, as a command can change the list while the loop runs.
    std::vector<int> rows;
    for (int row = 0; row < list_->Count(); ++row)
        if (Selected(list_->Entry(row)))
            rows.push_back(row);
    // Stops when the strip is gone, bound to another list, or the row is past the list's end.
    QPointer<TabularHeaderCtrl> alive(this);
    ResultsListObj* list = list_;
    for (int row : rows) {
        if (!alive || list_ != list || row >= list->Count())
            return;
        switch (id) {
        case kCmdPlay:
            list->PlayRow(row, false);
            break;
        case kCmdLoop:
            list->PlayRow(row, true);
            break;
        case kCmdOpen:
            list->OpenRow(row);
            break;
        case kCmdFindSimilar:
            list->FindSimilar(row);
            break;
        default:
            return;
        }
    }
}

void TabularHeaderCtrl::RemoveSelectedRows() {
    // Only catalogued sounds can leave the catalog: a remote hit's id is the server's.
    if (list_ == nullptr || list_->IsWeb())
        return;
    // Kept so the list can be compared after each call that may rebind the window.
    ResultsListObj* list = list_;
    const int selected = owner_->Columns()->SelectedRowCount();
    if (selected == 0)
        return;
    // The message box runs its own event loop; the window may close or change list meanwhile.
    QPointer<TabularResultsWnd> owner(owner_);
    const MessageAnswer answer = ShowMessageBox(
        window(), "Remove " + std::to_string(selected) + " sound(s) from MyTambrel?",
        "Confirm Remove from MyTambrel", MessageButtons::YesNo, MessageIcon::Exclamation,
        MessageAnswer::No); // Delete then Enter must not remove sounds
    // Continues only on Yes with the same window still showing the same list.
    if (answer != MessageAnswer::Yes || !owner || owner->List() != list)
        return;
    TabularResultsServices& services = owner->Services();
    // On the main list this method removes no row of a removed file; only the rows of files found
    // gone are dropped here.
    const bool mainList = services.IsMainList(list);
    WaitCursor wait;
    // Removing a file drops every row of it, so the files are collected first and each is
    // removed once. A file is its path: two files may come with the same id (one saved as
    // the other), and each of them is removed.
    std::vector<SoundFileObj> files;
    // Rows of files the catalog no longer holds (it changed since they were listed): there
    // is nothing to remove, and the user hears so.
    std::vector<std::string> gone;
    std::set<std::string> seen;
    // The seen set keeps each path once, whatever the number of its rows.
    for (int row = list->Count() - 1; row >= 0; --row) {
        const SoundFileListEntry& entry = list->Entry(row);
        if (!Selected(entry) || !seen.insert(entry.file.path).second)
            continue;
        if (services.FindCatalogFile(entry.file.path) == CatalogLookup::NotFound)
            gone.push_back(entry.file.path);
        else
            files.push_back(entry.file);
    }
    // All of them leave in one change or none does; a refusal has told the user why, and
    // every row stays.
    if (!files.empty() && (!services.RemoveCatalogFiles(files) || !owner || owner->List() != list))
        return;
    bool removedAny = false;
    for (const SoundFileObj& file : files) {
        // Each RemoveRow drops the rows of one file; a result of 0 or more counts as a removal.
        if (!mainList && list->RemoveRow(file, false) >= 0)
            removedAny = true;
    }
    // Rows of gone files are removed on both the main and other lists.
    for (const std::string& path : gone)
        removedAny = list->RemoveRowsOfPath(path) || removedAny;
    // One redraw after all removals rather than one per file.
    if (removedAny)
        list->Refresh(-1);
    // The message is shown only when the window still shows this list.
    if (!gone.empty() && owner && owner->List() == list)
        ShowMessageBox(window(), NoLongerInCatalogText(gone), {}, MessageButtons::Ok,
                       MessageIcon::Exclamation);
}

// Puts every selected row's file id, path and the two sample rates into one drag block.
std::unique_ptr<QMimeData> TabularHeaderCtrl::BuildRowDrag() const {
    std::vector<SoundDragRow> rows;
    if (list_ != nullptr) {
        for (int row = 0; row < list_->Count(); ++row) {
            const SoundFileListEntry& entry = list_->Entry(row);
            if (Selected(entry))
                rows.push_back({entry.file.fileId, entry.file.path, entry.variant.sampleRate,
                                entry.file.sampleRate});
        }
    }
    return SoundDragBlock::Rows(std::move(rows)).ToMimeData();
}

// When the base strip drops a pending selection, a drag is armed if a catalog list has selected
// rows.
bool TabularHeaderCtrl::CancelPendingSelect() {
    if (!ButtonListCtrl::CancelPendingSelect())
        return false;
    if (list_ == nullptr || list_->IsWeb() || owner_->Columns()->SelectedRowCount() == 0)
        return false;
    // The drag itself starts once the pressed mouse leaves the strip.
    if (!dragArmed_) {
        // An application-wide filter lets the strip see mouse moves outside its own area.
        dragArmed_ = true;
        qApp->installEventFilter(this);
    }
    return true;
}

void TabularHeaderCtrl::DisarmRowDrag() {
    if (!dragArmed_)
        return;
    dragArmed_ = false;
    qApp->removeEventFilter(this);
}

// While armed, a release or a move with no button pressed disarms; a move out of the strip starts
// the drag and takes the event.
bool TabularHeaderCtrl::eventFilter(QObject* watched, QEvent* e) {
    if (!dragArmed_)
        return ButtonListCtrl::eventFilter(watched, e);
    if (e->type() == QEvent::MouseButtonRelease) {
        DisarmRowDrag();
    } else if (e->type() == QEvent::MouseMove) {
        auto* move = static_cast<QMouseEvent*>(e);
        if ((move->buttons() & (Qt::LeftButton | Qt::RightButton)) == 0) {
            DisarmRowDrag();
        } else if (!rect().contains(mapFromGlobal(move->globalPosition().toPoint()))) {
            DisarmRowDrag();
            RunRowDrag();
            return true;
        }
    }
    return ButtonListCtrl::eventFilter(watched, e);
}

// Runs the drag for the selected rows, then gives the table focus back if the strip still exists.
void TabularHeaderCtrl::RunRowDrag() {
    QPointer<TabularHeaderCtrl> alive(this);
    std::unique_ptr<QMimeData> data = BuildRowDrag();
    // When set, runDrag takes the data instead of a real drag.
    if (runDrag) {
        runDrag(std::move(data));
    } else {
        auto* drag = new QDrag(this); // deleted by Qt when the drag ends
        drag->setMimeData(data.release());
        drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::CopyAction);
    }
    if (alive)
        owner_->Columns()->setFocus(Qt::OtherFocusReason);
}

// Scrolls the table one row per wheel event, so the strip scrolls with it through SyncStrip.
bool TabularHeaderCtrl::ForwardMouseWheel(int, int delta, int, int) {
    QScrollBar* bar = owner_->Columns()->verticalScrollBar();
    if (delta != 0)
        bar->setValue(bar->value() + (delta < 0 ? 1 : -1));
    return true;
}

void TabularHeaderCtrl::SetRowSelected(int row, bool selected) {
    owner_->Columns()->SetRowSelected(row, selected, false);
}

// Paints row numbers from 1, each on its row's background, from the top row until rows leave the
// strip.
void TabularHeaderCtrl::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    QFont numbers(QStringLiteral("Arial"));
    numbers.setPointSize(8);
    p.setFont(numbers);
    p.setPen(Qt::black);
    const int height = RowHeight();
    for (int row = GetTopRow(); row < GetRowCount(); ++row) {
        // Each number stands beside its row, also a row the table shows in part.
        const int y = RowTop(row);
        if (y >= this->height())
            break;
        const QRect band(0, y, kStripNumberBand, height);
        const ColorRef back =
            IsRowSelected(row) ? kSelectedBack : (row % 2 == 1 ? kOddBack : kWhite);
        p.fillRect(band, ToQColor(back));
        // Numbers start at 1: row 0 shows "1".
        p.drawText(band, Qt::AlignCenter, QString::number(row + 1));
    }
}

// TabularTopLeftButton

TabularTopLeftButton::TabularTopLeftButton(TabularResultsWnd* owner, QWidget* parent)
    : IconButton(parent), owner_(owner) {
    SetIcon(324);
    setToolTip(QStringLiteral("Select all"));
    setAutoDefault(false);
    connect(this, &QAbstractButton::clicked, this, [this] { Clicked(); });
}

// Clears the selection when every row is selected, otherwise selects all; an empty list changes
// nothing.
void TabularTopLeftButton::Clicked() {
    if (list_ != nullptr && list_->Count() > 0) {
        // Stops at the first row not selected.
        bool all = true;
        for (int row = 0; row < list_->Count() && all; ++row)
            all = Selected(list_->Entry(row));
        owner_->Strip()->SelectAll(!all);
    }
    // The parent's focus proxy is the table, so focus returns there.
    if (parentWidget() != nullptr)
        parentWidget()->setFocus(Qt::OtherFocusReason);
    setDefault(false);
}

// TabularResultsWnd

TabularResultsWnd::TabularResultsWnd(QWidget* parent, TabularResultsServices* services)
    : QWidget(parent),
      services_(services != nullptr ? services : &DefaultTabularResultsServices()) {
    // Focus goes to the table alone through the proxy set below.
    setFocusPolicy(Qt::NoFocus);
    columns_ = new TabularColumnsCtrl(this, this);
    strip_ = new TabularHeaderCtrl(this, this);
    corner_ = new TabularTopLeftButton(this, this);
    meter_ = new AudioProgressMeterWnd(this);
    // Tab reaches the hits alone: the select-all corner has Ctrl+A, and the meter only shows.
    corner_->setFocusPolicy(Qt::ClickFocus);
    meter_->setFocusPolicy(Qt::NoFocus);
    // Tab and focus calls on the window reach the table.
    setFocusProxy(columns_);
    LayOut();
}

// Releases rows and play state before the children are destroyed.
TabularResultsWnd::~TabularResultsWnd() {
    Clear();
}

// Binds a list: load its column layout, rebuild the strip's buttons, bind strip and corner, then
// lay out again as the strip width may change.
void TabularResultsWnd::Attach(ResultsListObj* list, unsigned hiddenMask) {
    list_ = list;
    columns_->LoadLayout(list, hiddenMask);
    strip_->RemoveAllColumns();
    strip_->AddButtonColumns();
    strip_->Bind(list);
    corner_->Bind(list);
    LayOut();
}

// Clears rows, then stores the layout only if it changed, and unbinds every child.
void TabularResultsWnd::Detach() {
    Clear();
    columns_->SaveLayout();
    strip_->SetPlayState(-1, false, false);
    strip_->RemoveAllColumns();
    strip_->Bind(nullptr);
    corner_->Bind(nullptr);
    list_ = nullptr;
}

void TabularResultsWnd::Reattach() {
    // A Detach would write the layout and an Attach read the same one back.
    columns_->StoreLayout();
    // The columns start scrolled fully left for the new results.
    columns_->horizontalScrollBar()->setValue(0);
}

// Adds one row to the table and one to the strip for each list row inserted.
void TabularResultsWnd::InsertRow(const SoundFileObj&, const SoundVariantObj&, int) {
    if (list_ == nullptr)
        return;
    columns_->AppendRow();
    // The strip's first row takes the table's row height, so both lists line up.
    if (strip_->GetRowCount() == 0)
        strip_->SetRowHeight(columns_->verticalHeader()->defaultSectionSize());
    strip_->AddRow(strip_->GetRowCount());
}

// Rebuilds rows from the list count while keeping the horizontal scroll and the top row.
void TabularResultsWnd::Refresh() {
    if (list_ == nullptr)
        return;
    // Read before ResetRows, which can change the range.
    const int horizontal = columns_->horizontalScrollBar()->value();
    const int top = columns_->GetTopIndex();
    const int count = list_->Count();
    columns_->ResetRows(count);
    strip_->SetRowCount(count);
    // A value past the new range is clamped by the scroll bar, so a shorter list shows its last
    // rows.
    columns_->horizontalScrollBar()->setValue(horizontal);
    columns_->ScrollToTopRow(top);
    SyncStrip();
    strip_->update();
}

// Empties rows and play state and removes the sort mark (-1).
void TabularResultsWnd::Clear() {
    columns_->ResetRows(0);
    strip_->SetPlayState(-1, false, false);
    strip_->RemoveAllRows();
    columns_->Header().SetSortMark(-1, true);
}

// Scrolls the table to the row and the strip with it; rows out of range do nothing.
void TabularResultsWnd::EnsureRowVisible(int row) {
    if (row < 0 || row >= columns_->rowCount())
        return;
    columns_->EnsureVisibleAndNotify(row, false);
    SyncStrip();
}

// Invalidates every cell of the row and the strip, for a play or played change.
void TabularResultsWnd::RedrawRow(int row) {
    if (row < 0 || row >= columns_->rowCount())
        return;
    for (int column = 0; column < columns_->columnCount(); ++column)
        columns_->InvalidateCell(column, row, false);
    strip_->update();
}

// Passed to the strip, which redraws its buttons.
void TabularResultsWnd::SetRowPlayState(int row, bool playing, bool looping) {
    strip_->SetPlayState(row, playing, looping);
}

// Only the percent is shown; the text and URL are not.
void TabularResultsWnd::ShowRowProgress(const std::string&, const std::string&, int percent) {
    meter_->SetPercent(percent);
}

// Aligns the strip's rows with the table's, repainting only when they moved.
void TabularResultsWnd::SyncStrip() {
    if (columns_ == nullptr || strip_ == nullptr)
        return; // still being made
    // FollowRows answers whether the strip changed.
    if (strip_->FollowRows(*columns_))
        strip_->update();
}

void TabularResultsWnd::resizeEvent(QResizeEvent*) {
    LayOut();
}

// Puts the table right of the strip, the strip below the table's header down to the scroll bar
// band, the corner above the strip and the meter in that band.
void TabularResultsWnd::LayOut() {
    const int w = width(), h = height();
    // Before button columns exist the strip takes its default width of 128.
    const int sw = strip_->GetStripWidth() > 0 ? strip_->GetStripWidth()
                                               : kStripNumberBand + 4 * kStripButtonSize;
    columns_->setGeometry(sw, 0, std::max(0, w - sw), h);
    const int headerHeight = columns_->horizontalHeader()->sizeHint().height();
    // The strip's rows start where the table's rows do: below its frame and header.
    const int rowsTop = columns_->viewport()->geometry().top();
    // Before the table's viewport is placed, the header's height plus 2 stands in for it.
    const int top = rowsTop > 0 ? rowsTop : headerHeight + 2;
    const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    // With h 400, top 30 and a bar of 16, the strip is 354 pixels high.
    strip_->setGeometry(0, top, sw, std::max(0, h - top - bar));
    corner_->setGeometry(0, 0, sw, std::max(1, top - 1));
    // The meter fills the bar band left of the table's horizontal scroll bar: y 385, height 15 in
    // that example.
    meter_->setGeometry(0, h - bar + 1, sw, std::max(1, bar - 1));
    SyncStrip();
}

void TabularResultsWnd::paintEvent(QPaintEvent*) {
    // The gap between the corner button and the strip.
    QPainter p(this);
    // Fills from the corner's bottom to the strip's top, across the strip's width.
    p.fillRect(QRect(0, corner_->geometry().bottom() + 1, strip_->width(),
                     strip_->geometry().top() - corner_->geometry().bottom() - 1),
               Qt::white);
}
