/*
 * Shows the update table: one row per CatalogUpdateItem, which the CatalogListView owns and hands
 * out through Row, drawn cell by cell with a status image in the file name column. Clicking a cell
 * opens an in-place editor of the column's kind, and CommitCellText stores the typed value into
 * every selected row, marks changed rows edited and tells the view an update is pending. Row
 * selection lives in each item's selected flag, shared with the button strip. Column widths and
 * order are loaded from and saved to the profile, and CatalogListHeaderCtrl, a strip of Play and
 * Loop buttons beside the rows, is re-aligned through AlignStrip after scrolls, resizes and page
 * moves. While the view reports an update running, edits, clicks, sorting and deletions are
 * refused.
 */
#include "windows/manage/manage_list_ctrl.h"

#include "app/app_util.h"
#include "windows/manage/indexer_box.h"
#include "app/settings.h"
#include "collection/catalog_update_item.h"
#include "collection/db/metadata_record.h"
#include "collection/sound_category_tree.h"
#include "windows/manage/manage_window.h"
#include "windows/manage/manage_list_view.h"
#include "windows/manage/manage_host.h"
#include "windows/manage/manage_pictures.h"

#include <QCoreApplication>
#include <QFocusEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>
#include <algorithm>

namespace {

constexpr int kColumns = CatalogUpdateItem::kColumnCount;
constexpr int kRowHeight = 22;
constexpr int kImageSize = 20;

// The edit kinds of the in-place editor.
constexpr int kNone = 0;
// The editable kinds are the base table's own cell editors: a text box, a text box with a list,
// and a fixed drop-down list.
constexpr int kText = CTableCtrl::kEditBoxCell;
constexpr int kTextList = CTableCtrl::kEditComboCell;
constexpr int kList = CTableCtrl::kDropListCell;

// One column: header title, default width, the alignment used for both header and painted text,
// and its edit kind.
struct ColumnDef {
    const char* title;
    int width;
    Qt::Alignment align;
    int editKind;
};

// Indexed by the CatalogUpdateItem column constants, so entries must stay in that order; File Name
// and Status have no editor.
const ColumnDef kColumnTable[kColumns] = {
    {"File Name", 200, Qt::AlignLeft, kNone},     {"Status", 110, Qt::AlignLeft, kNone},
    {"Action", 85, Qt::AlignLeft, kList},         {"Pitch", 100, Qt::AlignLeft, kList},
    {"Description", 150, Qt::AlignLeft, kText},   {"Class", 100, Qt::AlignLeft, kList},
    {"Category", 100, Qt::AlignLeft, kTextList},  {"Sub-Category", 100, Qt::AlignLeft, kTextList},
    {"Genre", 100, Qt::AlignLeft, kTextList},     {"Key", 100, Qt::AlignHCenter, kList},
    {"Tempo", 100, Qt::AlignRight, kText},        {"Loop", 50, Qt::AlignHCenter, kList},
    {"Source", 150, Qt::AlignLeft, kText},        {"Copyright", 150, Qt::AlignLeft, kText},
    {"Notes", 150, Qt::AlignLeft, kText},         {"Link", 150, Qt::AlignLeft, kText},
};

// The columns whose text can be pasted and copied.
bool IsClipboardColumn(int column) {
    using C = CatalogUpdateItem;
    // Free-text columns and those whose list the user may type beyond; fixed-choice columns are
    // left out.
    switch (column) {
    case C::kDescription:
    case C::kCategory:
    case C::kSubCategory:
    case C::kGenre:
    case C::kTempo:
    case C::kSource:
    case C::kCopyright:
    case C::kNotes:
    case C::kLink:
        return true;
    default:
        return false;
    }
}

// Cuts spaces, tabs and line breaks from both ends: "  drum loop\n" gives "drum loop", and
// all-blank text gives an empty string.
std::string Trim(const std::string& text) {
    const char* const blanks = " \t\r\n\f\v";
    const size_t first = text.find_first_not_of(blanks);
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

// What a cell stores of the text typed into it. A tempo follows the rule of imported metadata:
// a positive whole number of beats per minute, anything else unknown, so that the cell shows
// what the catalog will hold. The unit the cell shows its tempo with may stay on the number.
std::string CellValue(int column, const std::string& typed) {
    // Other columns store the text as it came.
    if (column != CatalogUpdateItem::kTempo)
        return typed;
    std::string number = typed;
    constexpr const char* kUnit = "bpm";
    // The last three characters are compared with "bpm" ignoring case: "120 BPM" drops to "120 ",
    // trimmed to "120".
    if (number.size() >= 3 && QString::fromStdString(number.substr(number.size() - 3))
                                      .compare(kUnit, Qt::CaseInsensitive) == 0)
        number = Trim(number.substr(0, number.size() - 3));
    const int32_t tempo = DB_metadata_tempo(number);
    // DB_metadata_tempo's result is kept, as a plain decimal, only when above zero; zero or less
    // becomes the unknown text.
    return tempo > 0 ? std::to_string(tempo) : std::string(CatalogUpdateItem::kUnknownText);
}

} // namespace

const int CatalogListCtrl::kDefaultWidths[16] = {200, 110, 85,  100, 150, 100, 100, 100,
                                                 100, 100, 100, 50,  150, 150, 150, 150};

CatalogListCtrl::CatalogListCtrl(CatalogListView& view, QWidget* parent)
    : SelectableTableCtrl(parent), view_(view) {
    verticalHeader()->setDefaultSectionSize(kRowHeight);
    verticalHeader()->setMinimumSectionSize(kRowHeight);
    setFrameShape(QFrame::Box);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    // Four status images, indices 0 to 3, the range DrawCell clamps to.
    for (int i = 0; i < 4; ++i)
        statusImages_[i] = ManagePictures::StatusImage(i);
}

// Rows come from the view; a row with no item gives null, which callers test before use.
CatalogUpdateItem* CatalogListCtrl::Row(int row) const {
    return view_.Row(row);
}

bool CatalogListCtrl::Running() const {
    return view_.IsRunning();
}

// Columns outside the table have no editor.
int CatalogListCtrl::ColumnEditKind(int column) {
    return column >= 0 && column < kColumns ? kColumnTable[column].editKind : kNone;
}

// Builds the header from kColumnTable, then lays the widths and visual order saved in the profile
// over the defaults.
void CatalogListCtrl::InsertColumns() {
    setColumnCount(kColumns);
    int order[kColumns];
    int widths[kColumns];
    for (int c = 0; c < kColumns; ++c) {
        order[c] = c;
        widths[c] = kDefaultWidths[c];
        auto* head = new QTableWidgetItem(QString::fromUtf8(kColumnTable[c].title));
        head->setTextAlignment(kColumnTable[c].align | Qt::AlignVCenter);
        setHorizontalHeaderItem(c, head);
    }
    AppUtil::ParseIntList(GetProfileString(kWidthKey, {}), widths, kColumns);
    AppUtil::ParseIntList(GetProfileString(kOrderKey, {}), order, kColumns);
    // A negative saved width is applied as zero.
    for (int c = 0; c < kColumns; ++c)
        setColumnWidth(c, std::max(0, widths[c]));
    // An order that is not a permutation of the columns would lose some: keep the natural one.
    bool seen[kColumns] = {};
    bool valid = true;
    // The order is applied only as a permutation: "1,0,2,..." is used, while one with a repeated
    // or out-of-range index, such as two 3s, keeps the natural order.
    for (int v : order) {
        if (v < 0 || v >= kColumns || seen[v])
            valid = false;
        else
            seen[v] = true;
    }
    // Slot by slot from the left, the section of logical column order[visual] is moved into that
    // slot; slots already filled lie left of it and are not disturbed.
    if (valid)
        for (int visual = 0; visual < kColumns; ++visual)
            Header().moveSection(Header().visualIndex(order[visual]), visual);
    Header().setSectionsMovable(true);
}

// Saves, for each visual position, the logical column shown there, the form InsertColumns reads
// back as order, and the widths by logical column. Nothing is saved while the columns do not
// exist.
void CatalogListCtrl::SaveLayout() {
    if (columnCount() != kColumns)
        return;
    int order[kColumns];
    int widths[kColumns];
    for (int i = 0; i < kColumns; ++i) {
        order[i] = Header().logicalIndex(i);
        widths[i] = columnWidth(i);
    }
    WriteProfileString(kOrderKey, AppUtil::FormatIntList(order, kColumns));
    WriteProfileString(kWidthKey, AppUtil::FormatIntList(widths, kColumns));
}

// Draws one cell: background from GetCellBkColor or the palette's base colour, light grey right
// and bottom grid lines, then, for a row with an item, the status image and the elided text.
bool CatalogListCtrl::DrawCell(QPainter& p, int row, int column, unsigned state,
                               std::uintptr_t data) {
    const CatalogUpdateItem* item = Row(row);
    QRect r = visualRect(model()->index(row, column));
    const ColorRef back = GetCellBkColor(row, column, state, data);
    p.fillRect(r, back == kClrDefault ? palette().color(QPalette::Base) : ToQColor(back));
    // Grid lines.
    p.setPen(QColor(0xd0, 0xd0, 0xd0));
    p.drawLine(r.right(), r.top(), r.right(), r.bottom());
    p.drawLine(r.left(), r.bottom(), r.right(), r.bottom());
    if (item == nullptr)
        return true;
    // A 2-pixel left and 3-pixel right margin, and the text kept off the bottom grid line.
    r.adjust(2, 0, -3, -1);
    if (column == CatalogUpdateItem::kFileName) {
        const QPixmap& image = statusImages_[std::clamp(item->GetStatusImage(), 0, 3)];
        // Centred vertically: the 22-pixel row reduced to 21 by the inset gives (21 - 20) / 2 = 0,
        // so the 20-pixel image sits at the top; the text starts 3 pixels after it.
        p.drawPixmap(r.left(), r.top() + (r.height() - kImageSize) / 2, image);
        r.setLeft(r.left() + kImageSize + 3);
    }
    const QString text = QString::fromStdString(item->GetColumnText(column));
    p.setPen(palette().color(QPalette::Text));
    // A long path keeps its file name in view.
    const Qt::TextElideMode elide =
        column == CatalogUpdateItem::kFileName ? Qt::ElideMiddle : Qt::ElideRight;
    p.drawText(r, int(kColumnTable[column].align | Qt::AlignVCenter),
               fontMetrics().elidedText(text, elide, r.width()));
    return true;
}

// A tooltip only when the text is wider than the column less 8 pixels, that is, when the cell
// shows it cut.
std::string CatalogListCtrl::GetCellTooltip(int column, int row) {
    const CatalogUpdateItem* item = Row(row);
    if (item == nullptr)
        return {};
    const std::string text = item->GetColumnText(column);
    const QString shown = QString::fromStdString(text);
    return fontMetrics().horizontalAdvance(shown) > columnWidth(column) - 8 ? text
                                                                            : std::string();
}

// A double click on the file name opens the file through the current host; other columns return
// false for the base's handling. While running, the click is swallowed.
bool CatalogListCtrl::OnCellDblClick(int column, int row, bool, bool) {
    if (Running())
        return true;
    const CatalogUpdateItem* item = Row(row);
    if (column == CatalogUpdateItem::kFileName && item != nullptr) {
        if (ManageHost* host = CurrentManageHost())
            host->OpenFile(item->record.path);
        return true;
    }
    return false;
}

// While an update runs the rows may not change: clicks select nothing and start no edit.
bool CatalogListCtrl::OnCellLButtonDown(int column, int row, bool shift, bool ctrl) {
    if (Running())
        return true;
    return SelectableTableCtrl::OnCellLButtonDown(column, row, shift, ctrl);
}

bool CatalogListCtrl::OnCellLButtonUp(int column, int row, bool shift, bool ctrl) {
    if (Running())
        return true;
    return SelectableTableCtrl::OnCellLButtonUp(column, row, shift, ctrl);
}

// While IsDragging reports a drag, the strip is re-aligned after the base has handled the move.
bool CatalogListCtrl::OnCellMouseMove(int column, int row, int edge) {
    const bool handled = SelectableTableCtrl::OnCellMouseMove(column, row, edge);
    if (IsDragging())
        AlignStrip();
    return handled;
}

void CatalogListCtrl::HeaderItemClick(int column) {
    if (Running())
        return;
    SelectableTableCtrl::HeaderItemClick(column);
}

// Stores an edit. Returns false, storing nothing, while running, for a missing row, for a
// drop-down value outside its choices, or for a sub-category on a row without category; otherwise
// true, even when no row changed. columnDirection and rowDirection say where the current cell goes
// afterwards.
bool CatalogListCtrl::CommitCellText(int column, int row, std::string& text, int columnDirection,
                                     int rowDirection) {
    CatalogUpdateItem* item = Row(row);
    if (item == nullptr || view_.RefuseWhileRunning())
        return false;
    const std::string value = CellValue(column, Trim(text));
    // A drop-down cell holds one of its choices: an edit ended without one changes no row.
    if (ColumnEditKind(column) == kList) {
        const std::vector<std::string> choices = ColumnChoices(column, row);
        if (std::find(choices.begin(), choices.end(), value) == choices.end())
            return false;
    }
    const bool isCategory = column == CatalogUpdateItem::kCategory;
    const bool isSubCategory = column == CatalogUpdateItem::kSubCategory;
    // Checked against the edited row first; the other selected rows are checked one by one in
    // store.
    if (isSubCategory && !value.empty() && item->record.category.empty())
        return false;
    // An edit left untouched with the text it started from changes nothing: over rows that
    // differ it started empty, and that emptiness is no value to give them all. Text the user
    // typed goes into every selected row, also when the current cell already held it.
    const CEditableCell& editor = Editor();
    if (editor.HasWindow() && editor.Row() == row && editor.Column() == column &&
        !editor.Typed() && value == Trim(editor.Text())) {
        // When just one cell of the column is selected, the untouched edit still moves the current
        // cell as Tab or Enter asked, once the editor has closed.
        int selected = 0;
        for (int r = 0; r < RowCount(); ++r)
            if (IsCellSelected(column, r))
                ++selected;
        if (selected == 1 && (columnDirection != 0 || rowDirection != 0))
            QTimer::singleShot(0, this, [this, columnDirection, rowDirection] {
                MoveCurrentCell(columnDirection, rowDirection, false, false);
            });
        return true;
    }

    // A row that already shows the value is left as it is, not marked edited: the next update
    // has nothing of this edit to store for it.
    int edited = 0;
    // Returns false only for a sub-category on a row without category, so that row is not counted
    // as reached.
    auto store = [&](int r, CatalogUpdateItem& target) {
        if (isSubCategory && !value.empty() && target.record.category.empty())
            return false; // a sub-category needs its category
        const std::string before = target.GetColumnText(column);
        const std::string subcategoryBefore = target.record.subcategory;
        // Emptying a category also empties the sub-category that belonged to it.
        if (isCategory && value.empty())
            target.record.subcategory.clear();
        target.SetColumnText(column, value);
        // Unchanged means the column text and the sub-category are both as before; such a row is
        // reached but not edited.
        if (target.GetColumnText(column) == before &&
            target.record.subcategory == subcategoryBefore)
            return true;
        ++edited;
        const bool wasEdited = target.edited;
        target.edited = true;
        if (wasEdited)
            InvalidateCell(column, r, false);
        else
            InvalidateCell(0, r, false); // the status image changes: the whole row
        // The sub-category cell is redrawn too, since emptying the category may have cleared it.
        if (isCategory)
            InvalidateCell(CatalogUpdateItem::kSubCategory, r, false);
        return true;
    };
    // The edited row is stored even when not selected; in the loop it counts as reached without
    // being stored twice.
    store(row, *item);
    int reached = 0;
    for (int r = 0; r < RowCount(); ++r) {
        CatalogUpdateItem* other = Row(r);
        if (other == nullptr || !IsCellSelected(column, r))
            continue;
        if (r == row || store(r, *other))
            ++reached;
    }
    // The current cell moves only when one row was reached. Example: three selected rows with
    // tempos 90, 120 and 120, and "120 bpm" typed into the first: all three are reached, only the
    // first is edited, and the cell stays.
    if (reached == 1 && (columnDirection != 0 || rowDirection != 0)) {
        // After the editor has ended its edit.
        QTimer::singleShot(0, this, [this, columnDirection, rowDirection] {
            MoveCurrentCell(columnDirection, rowDirection, false, false);
        });
    }
    if (edited > 0)
        view_.SetPending();
    return true;
}

int CatalogListCtrl::RowCount() const {
    return rowCount();
}

// The lists an editor offers for one cell. Category follows the row's class, Sub-Category its
// class and category and is empty when that category is not in the tree; columns without a list
// get an empty vector.
std::vector<std::string> CatalogListCtrl::ColumnChoices(int column, int row) const {
    using C = CatalogUpdateItem;
    const CatalogUpdateItem* item = Row(row);
    std::vector<std::string> choices;
    switch (column) {
    case C::kAction:
        return {"ADD", "REMOVE"};
    case C::kPitch:
        return {"All Variations", "Normal Only"};
    case C::kClass:
        return {"Effect", "Instrument", "Other"};
    case C::kCategory:
        if (item != nullptr)
            for (int i = 0; i < theSoundCategoryTree.CategoryCount(item->record.soundClass); ++i)
                choices.push_back(theSoundCategoryTree.CategoryName(item->record.soundClass, i));
        return choices;
    case C::kSubCategory:
        if (item != nullptr) {
            const int cls = item->record.soundClass;
            const int category = theSoundCategoryTree.CategoryIndex(cls, item->record.category);
            if (category >= 0)
                for (int i = 0; i < theSoundCategoryTree.SubcategoryCount(cls, category); ++i)
                    choices.push_back(theSoundCategoryTree.SubcategoryName(cls, category, i));
        }
        return choices;
    case C::kGenre:
        for (int i = 0; i < theSoundCategoryTree.GenreCount(); ++i)
            choices.push_back(theSoundCategoryTree.GenreName(i));
        return choices;
    case C::kKey:
        return {"<Unknown>", "A", "A#", "B", "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#"};
    case C::kLoop:
        return {"Yes", "No"};
    default:
        return choices;
    }
}

// Re-opens the editor on the current cell whenever the selection changes.
void CatalogListCtrl::OnSelectionChanged() {
    SelectableTableCtrl::OnSelectionChanged();
    const int column = CurrentColumn();
    const int row = GetCurrentRow();
    const CatalogUpdateItem* item = Row(row);
    int selected = 0;
    for (int r = 0; r < RowCount(); ++r)
        if (IsRowSelected(r))
            ++selected;
    // With no current item, no current column or no selected row, the editor is set to kNone.
    if (item == nullptr || column < 0 || selected == 0) {
        EditCell(column, row, kNone, nullptr, nullptr);
        return;
    }
    // The editor starts from the current row's text only when all selected rows agree: Genre
    // values Rock, Rock, Jazz give an empty start. CommitCellText compares against this start.
    std::string text = item->GetColumnText(column);
    for (int r = 0; r < RowCount(); ++r) {
        if (r != row && IsRowSelected(r) && Row(r) != nullptr &&
            Row(r)->GetColumnText(column) != text) {
            text.clear(); // the rows differ: nothing to start from
            break;
        }
    }
    // The choices are held in a member, whose address EditCell receives.
    choices_ = ColumnChoices(column, row);
    EditCell(column, row, ColumnEditKind(column), &choices_, text.c_str());
}

// The view's box items are cleared with the table rows, so box item i stays the item of table row
// i.
bool CatalogListCtrl::DeleteAllRows() {
    if (IndexerBoxObj* box = view_.Box()) {
        box->Items().clear();
        box->RowsChanged();
    }
    return SelectableTableCtrl::DeleteAllRows();
}

// The box item is erased at the same index before the base removes the table row; an index outside
// the items erases nothing, yet RowsChanged is still called.
bool CatalogListCtrl::DeleteRow(int row) {
    if (IndexerBoxObj* box = view_.Box()) {
        auto& items = box->Items();
        if (row >= 0 && row < static_cast<int>(items.size()))
            items.erase(items.begin() + row);
        box->RowsChanged();
    }
    return SelectableTableCtrl::DeleteRow(row);
}

// When an edit at the top or bottom edge can go on to another row, the base advances and the strip
// is re-aligned to the moved rows; at the first or last row only the base runs.
void CatalogListCtrl::AdvanceAfterEdit() {
    const int end = EndRow();
    if ((PendingEdge() == kEdgeAbove && end > 0) ||
        (PendingEdge() == kEdgeBelow && end < RowCount() - 1)) {
        SelectableTableCtrl::AdvanceAfterEdit();
        AlignStrip();
        return;
    }
    SelectableTableCtrl::AdvanceAfterEdit();
}

// Selection is the item's selected flag, read in the same way by the button strip's IsRowSelected.
bool CatalogListCtrl::IsRowSelected(int row) {
    const CatalogUpdateItem* item = Row(row);
    return item != nullptr && item->selected;
}

// Changes the flag only when it differs; with redraw, column 0 of the row is passed to
// InvalidateCell.
void CatalogListCtrl::SetRowSelected(int row, bool selected, bool redraw) {
    CatalogUpdateItem* item = Row(row);
    if (item == nullptr || item->selected == selected)
        return;
    item->selected = selected;
    if (redraw)
        InvalidateCell(0, row, false);
}

// The file name column stays in place, and no column moves during an update.
bool CatalogListCtrl::IsColumnMovable(int column) {
    return column != CatalogUpdateItem::kFileName && !Running();
}

// The status bar shows the current row's full path, or the default help text when no item is
// current.
void CatalogListCtrl::SetCurrentCell(int column, int row) {
    SelectableTableCtrl::SetCurrentCell(column, row);
    const CatalogUpdateItem* item = Row(row);
    view_.SetStatusText(item != nullptr ? item->record.path : "For Help, press F1");
}

// Only a vertical scroll moves the rows against the strip.
void CatalogListCtrl::scrollContentsBy(int dx, int dy) {
    SelectableTableCtrl::scrollContentsBy(dx, dy);
    if (dy != 0)
        AlignStrip();
}

void CatalogListCtrl::updateGeometries() {
    SelectableTableCtrl::updateGeometries();
    // A new height, row count or horizontal bar moves the rows without a scroll: a table
    // scrolled to its end keeps its last row at the bottom.
    AlignStrip();
}

// Fits the button strip to the rows. The bottom of the rows' viewport is mapped into the window
// and then into the strip, and the strip's height below that point becomes its bottom inset: a
// 300-pixel strip whose rows end at its y 284, above a 16-pixel scroll bar, gets 16; rows reaching
// past the strip give 0.
void CatalogListCtrl::AlignStrip() {
    if (!view_.HasStrip())
        return;
    CatalogListHeaderCtrl& strip = view_.Strip();
    // The buttons reach down as far as the rows do: to the horizontal bar when the columns
    // need one, else to the frame.
    const int rowsEnd = viewport()->mapTo(window(), QPoint(0, viewport()->height())).y();
    const int stripEnd = strip.mapFrom(window(), QPoint(0, rowsEnd)).y();
    strip.SetBottomInset(std::max(0, strip.height() - stripEnd));
    strip.FollowRows(*this);
    strip.Refresh();
}

// Gives the table a current cell when it has rows and none is current: the first selected row, or
// row 0, in the leftmost visible column with an editor. Without such a column nothing changes.
void CatalogListCtrl::EnsureCurrentCell() {
    if (Running() || RowCount() == 0 || (GetCurrentRow() >= 0 && CurrentColumn() >= 0))
        return;
    int row = 0;
    for (int r = 0; r < RowCount(); ++r) {
        if (IsRowSelected(r)) {
            row = r;
            break;
        }
    }
    int column = -1;
    for (int position = 0; position < columnCount() && column < 0; ++position) {
        const int c = GetColumnAtPosition(position);
        if (!Header().isSectionHidden(c) && ColumnEditKind(c) != kNone)
            column = c;
    }
    if (column < 0)
        return;
    // The previous row selection is dropped so only the chosen cell is selected.
    for (int r = 0; r < RowCount(); ++r)
        SetRowSelected(r, false, true);
    SelectCell(column, row, true, true);
    OnSelectionChanged();
    AlignStrip();
    Repaint();
}

void CatalogListCtrl::focusInEvent(QFocusEvent* e) {
    SelectableTableCtrl::focusInEvent(e);
    // Come in by the keyboard, the user finds a cell ready for the arrows and Enter.
    if (e->reason() == Qt::TabFocusReason || e->reason() == Qt::BacktabFocusReason ||
        e->reason() == Qt::ShortcutFocusReason)
        EnsureCurrentCell();
}

// Selects every row and puts the current cell in row 0 of the current column, or column 0 when
// none is current, then refreshes the editor.
void CatalogListCtrl::SelectAllRows() {
    if (RowCount() == 0)
        return;
    const int column = CurrentColumn() >= 0 ? CurrentColumn() : 0;
    for (int r = 0; r < RowCount(); ++r)
        SetRowSelected(r, true, false);
    SetCurrentCell(column, 0);
    OnSelectionChanged();
    Repaint();
}

// Pastes the clipboard's text into the cell as if typed, which stores it into every selected row
// like any edit.
void CatalogListCtrl::Paste(int column, int row) {
    if (view_.RefuseWhileRunning())
        return;
    std::string text;
    // Without clipboard text nothing happens.
    if (!AppUtil::PasteTextFromClipboard(text))
        return;
    // Only the first line is a cell's value.
    const size_t end = text.find_first_of("\r\n");
    if (end != std::string::npos)
        text.erase(end);
    // Stored as a typed edit is: rows that already hold the text are not marked edited.
    if (!CommitCellText(column, row, text, 0, 0))
        return;
    OnSelectionChanged(); // the editor shows the new value
}

// Keys handled here never reach the base; the rest, and keys whose conditions fail, go to
// SelectableTableCtrl.
bool CatalogListCtrl::PreTranslateMessage(QKeyEvent* e) {
    const int key = e->key();
    const Qt::KeyboardModifiers mods = e->modifiers();
    const bool ctrl = mods & Qt::ControlModifier;
    const bool shift = mods & Qt::ShiftModifier;
    const int row = GetCurrentRow();
    const int column = CurrentColumn();
    const bool current = Row(row) != nullptr;
    QScrollBar* bar = verticalScrollBar();
    switch (key) {
    case Qt::Key_PageUp:
    case Qt::Key_PageDown: {
        // Pages by the rows one view holds, at least one, by moving the scroll bar directly.
        const int page = std::max(1, GetCountPerPage());
        bar->setValue(bar->value() + (key == Qt::Key_PageUp ? -page : page));
        AlignStrip();
        return true;
    }
    case Qt::Key_Home:
    case Qt::Key_End:
        // Home and End bring the first or last row into view; with no rows only the strip is
        // aligned.
        if (RowCount() > 0)
            EnsureVisibleAndNotify(key == Qt::Key_Home ? 0 : RowCount() - 1, false);
        AlignStrip();
        return true;
    case Qt::Key_Space:
        // Space plays the current row while the table has focus; Ctrl+Space goes to the base.
        if (current && hasFocus() && !ctrl) {
            view_.PlayRow(row);
            return true;
        }
        break;
    case Qt::Key_Delete:
        // Delete removes the selected rows only from the file name column, and not during an
        // update.
        if (current && hasFocus() && column == CatalogUpdateItem::kFileName && !Running()) {
            view_.DeleteSelectedRows();
            return true;
        }
        break;
    case Qt::Key_V:
    case Qt::Key_Insert:
        // Ctrl+V and Shift+Insert paste, Ctrl+Insert copies, only in clipboard columns and with a
        // current item.
        if (current && IsClipboardColumn(column) &&
            ((key == Qt::Key_V && ctrl) || (key == Qt::Key_Insert && shift && !ctrl))) {
            Paste(column, row);
            return true;
        }
        if (current && IsClipboardColumn(column) && key == Qt::Key_Insert && ctrl) {
            AppUtil::CopyTextToClipboard(Row(row)->GetColumnText(column));
            return true;
        }
        break;
    case Qt::Key_C:
        if (current && ctrl && IsClipboardColumn(column)) {
            AppUtil::CopyTextToClipboard(Row(row)->GetColumnText(column));
            return true;
        }
        break;
    case Qt::Key_A:
        // Ctrl+A is consumed even during an update, when it selects nothing.
        if (ctrl) {
            if (!Running())
                SelectAllRows();
            return true;
        }
        break;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: {
        // Tab moves along the row; from its last cell (Shift+Tab: its first), or from a table
        // without a current cell, it goes on to the window's next control.
        const bool forward = key == Qt::Key_Tab && !shift;
        // With 16 columns, Tab at visual position 15 or Shift+Tab at position 0 leaves the table;
        // Ctrl+Tab always goes to the base.
        const int position = column >= 0 ? GetColumnPosition(column) : -1;
        if (!ctrl && (!current || position < 0 ||
                      (forward ? position >= columnCount() - 1 : position <= 0))) {
            QWidget::focusNextPrevChild(forward);
            return true;
        }
        break;
    }
    default:
        break;
    }
    return SelectableTableCtrl::PreTranslateMessage(e);
}

// CatalogListHeaderCtrl

CatalogListHeaderCtrl::CatalogListHeaderCtrl(CatalogListView& view, QWidget* parent)
    : ButtonListCtrl(parent), view_(view), playIcon_(ManagePictures::PlayIcon()),
      loopIcon_(ManagePictures::LoopIcon()) {
    // Column 0 plays a row and column 1 loops it; OnButtonClicked, Refresh and IsButtonChecked
    // rely on that order.
    AddButtonColumn(kButtonSize, kPlayIcon, true, "Play");
    AddButtonColumn(kButtonSize, kLoopIcon, true, "Loop");
    SetOrigin(2, 1);
}

// Lays the buttons out again, gives any button without an icon the icon of its column, and checks
// the buttons of the row the host is auditioning.
void CatalogListHeaderCtrl::Refresh() {
    Relayout();
    for (HeaderButtonCtrl* button : Buttons()) {
        if (button->icon().isNull())
            button->setIcon(button->Column() == 0 ? playIcon_ : loopIcon_);
        button->setChecked(IsButtonChecked(button->Column(), button->Row()));
    }
}

// Scrolling to a row goes through the table, which the strip then follows.
void CatalogListHeaderCtrl::EnsureRowVisible(int, int row) {
    view_.Table().EnsureVisibleAndNotify(row, false);
    view_.Table().AlignStrip();
}

void CatalogListHeaderCtrl::OnButtonClicked(int column, int row, HeaderButtonCtrl*) {
    if (column == 0)
        view_.PlayRow(row);
    else
        view_.LoopRow(row);
}

bool CatalogListHeaderCtrl::IsRowSelected(int row) {
    const CatalogUpdateItem* item = view_.Row(row);
    return item != nullptr && item->selected;
}

// Checked only for the row whose path the host is auditioning: its Loop button while the host
// loops, its Play button otherwise.
bool CatalogListHeaderCtrl::IsButtonChecked(int column, int row) {
    const ManageHost* host = CurrentManageHost();
    const CatalogUpdateItem* item = view_.Row(row);
    if (host == nullptr || item == nullptr || host->AuditionPath() != item->record.path)
        return false;
    return host->AuditionLooping() == (column == 1);
}

// Paging keys are sent to the table as a new event after focus moves there, so rows and strip
// scroll together; Delete removes the selected rows unless an update runs, and is consumed either
// way.
void CatalogListHeaderCtrl::keyPressEvent(QKeyEvent* e) {
    switch (e->key()) {
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End: {
        QKeyEvent copy(e->type(), e->key(), e->modifiers());
        view_.Table().setFocus(Qt::OtherFocusReason);
        QCoreApplication::sendEvent(&view_.Table(), &copy);
        return;
    }
    case Qt::Key_Delete:
        if (!view_.IsRunning())
            view_.DeleteSelectedRows();
        return;
    default:
        ButtonListCtrl::keyPressEvent(e);
    }
}
