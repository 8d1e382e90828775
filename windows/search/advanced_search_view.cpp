/*
 * Builds a scrollable advanced-search form from two static tables and converts between that form
 * and a SearchCriteria. The form holds groups of check boxes, labels and range rows, and each
 * group's header box opens or closes it. The constructor makes every control once and stores it in
 * controls_ under its numeric id. Layout then places only the headers of offered groups, the items
 * of open groups and the value boxes each range rule needs, and hides every other control;
 * positions are in dialog units taken from the font. GetCriteria reads the masks, the four range
 * rows and the keywords into a criteria and reports a parse error through errorText; SetCriteria
 * writes a criteria back into the controls and lays the form out again.
 */
#include "windows/search/advanced_search_view.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <tuple>

#include "app/controls/combo_list_width.h"
#include "app/controls/text_byte_limit.h"
#include "app/controls/typed_text_combo.h"
#include "audio/format_codes.h"
#include "collection/search_criteria.h"
#include "windows/search/number_run.h"
#include "collection/sound_category_tree.h"
#include "collection/text_cut.h"

namespace {

// How Build makes an item: a check box, a plain label or a typed-text combo.
enum class Kind { Check, Label, Combo };

// One control of a group: its id, text, x and distance below the group's top (units).
struct Item {
    int id;
    const char* text;
    int x;
    // Distance below the group's top in units; SetReadingTabOrder also sorts the tab stops by it.
    int dy;
    Kind kind;
};

// The rule choices of every range row. PlaceRange, RangeMin and RangeMax compare the current text
// with these exact strings, and SetCriteria picks an entry by its prefix, so a change of wording
// must reach all of them.
const char* const kRules[] = {"any", "at least", "at most", "between", "exactly"};
// Preset texts that ParseRangeValue reads with their units: "1 MB" gives 1048576 bytes and "128k"
// gives 131072.
const char* const kSizeChoices[] = {"128k", "256k", "512k", "1 MB", "2 MB", "4 MB", "8 MB"};
const char* const kRateChoices[] = {"8000 Hz",  "11025 Hz", "22050 Hz",
                                    "44100 Hz", "48000 Hz", "96000 Hz"};
// "sec" is no unit ParseRangeValue scales, so "0.5 sec" reads as 0.5, which GetCriteria turns into
// 500 milliseconds.
const char* const kDurationChoices[] = {
    "0.5 sec", "1 sec",   "2 sec",   "3 sec",   "4 sec",   "5 sec",   "6 sec",
    "7 sec",   "8 sec",   "9 sec",   "10 sec",  "20 sec",  "30 sec",  "60 sec",
    "120 sec", "180 sec", "240 sec", "300 sec", "600 sec"};

// Sizes of the controls (units); the layout gives only their positions.
constexpr int kBoxWidth = 68, kBoxHeight = 10;
constexpr int kHeaderWidth = 140;
constexpr int kLabelHeight = 8;
// A rule box is 43 units wide before RuleExcess widens it; a max box is 2 units narrower than a
// min box.
constexpr int kRuleWidth = 43, kValueWidth = 46, kMaxWidth = 44, kComboHeight = 12;

// Text-field boxes of groups 3 and 4 with their mask bits.
const std::pair<int, int> kTextFields3[] = {{1261, 1}, {1263, 2},  {1264, 4},  {1262, 8},
                                            {1266, 16}, {1267, 32}, {1265, 64}, {1367, 256}};
// Group 4's boxes carry the same bits as group 3's, so one criteria mask drives whichever group is
// offered. GetCriteria reads group 4's boxes when that group is offered, else group 3's.
const std::pair<int, int> kTextFields4[] = {{1270, 1}, {1272, 2},  {1275, 4},  {1269, 8},
                                            {1271, 16}, {1274, 32}, {1276, 64}, {1368, 256}};

// Check boxes of the masks with the bits each sets.
const std::vector<std::pair<int, int>> kFormatBoxes = {
    {1165, 1 << FileFormatWave}, {1164, 1 << FileFormatAu}, {1163, 1 << FileFormatAiff},
    {1166, 1 << FileFormatMpeg}};
const std::vector<std::pair<int, int>> kChannelBoxes = {{1029, 1 << 1}, {1030, 1 << 2}};
const std::vector<std::pair<int, int>> kLoopBoxes = {{1025, 1 << 1}, {1086, 1 << 2}};
// Every encoding a reader reports belongs to one box, so that a file never drops out of a
// search for want of a box: every code that is not plain PCM counts as compressed, and the
// 32-bit samples (integer and float) go with the deepest uncompressed box.
constexpr int Bits(std::initializer_list<int> codes) {
    // Each code sets bit `code`, and a repeated code sets the same bit again.
    int bits = 0;
    for (int code : codes)
        bits |= 1 << code;
    return bits;
}
const std::vector<std::pair<int, int>> kEncodingBoxes = {
    {1248, Bits({CompressionPcm8})},
    {1249, Bits({CompressionPcm16})},
    {1251, Bits({CompressionPcm24, CompressionPcm32, CompressionFloat32})},
    {1258, Bits({CompressionMuLaw, CompressionALaw, CompressionMpegLayer1, CompressionMpegLayer2,
                 CompressionMpegLayer3, CompressionImaAdpcmWave, CompressionImaAdpcmApple,
                 CompressionMsAdpcm, CompressionDpcmExponential, CompressionDpcmFibonacci})}};
// Bits 1 to 13 follow the musical order, not the ids: D# (1287) takes bit 7, between D (bit 6) and
// E (bit 8).
const std::vector<std::pair<int, int>> kKeyBoxes = {
    {1278, 1 << 1}, {1279, 1 << 2},  {1280, 1 << 3},  {1281, 1 << 4},  {1282, 1 << 5},
    {1283, 1 << 6}, {1287, 1 << 7},  {1284, 1 << 8},  {1285, 1 << 9},  {1288, 1 << 10},
    {1286, 1 << 11}, {1289, 1 << 12}, {1290, 1 << 13}};

} // namespace

// One range row: its group and its offset below the group's top, the ids of its rule box, min box,
// "&" label and max box, the preset texts, the name used in error texts, the lowest value a bound
// can take, and the texts shown when a bound is unused.
struct AdvancedSearchView::RangeRow {
    int group, dy;
    int rule, min, amp, max;
    std::vector<std::string> choices;
    const char* name;
    // RangeMin and RangeMax raise "between", "exactly" and "at most" values to this value. A typed
    // 0 becomes 1, or 0.001 seconds for duration, which GetCriteria turns into 1 ms.
    double lowest;
    const char* defaultMin;
    const char* defaultMax;
};

struct AdvancedSearchView::Group {
    int header;
    const char* title;
    // The open height in units. GroupAdvance gives a closed group 12 units and a group that is not
    // offered none.
    int height;
    std::vector<Item> items;
};

namespace {

// Sixteen texts from "50 bpm" to "200 bpm" in steps of 10.
std::vector<std::string> TempoChoices() {
    std::vector<std::string> out;
    for (int bpm = 50; bpm <= 200; bpm += 10)
        out.push_back(std::to_string(bpm) + " bpm");
    return out;
}

} // namespace

// The groups in order, and the range rows they hold.
static const std::vector<AdvancedSearchView::Group>& GroupTable() {
    using K = Kind;
    // The groups in index order; Offered, Open and RangeRow::group all refer to this index. In the
    // key group the right-hand boxes sit 5 units below their left neighbours (A at 30, A# at 35, B
    // at 40), so sorting by dy keeps the musical order.
    static const std::vector<AdvancedSearchView::Group> groups = {
        {1184, "File Attributes", 72,
         {{1163, "AIFF", 10, 12, K::Check},
          {1164, "AU", 80, 12, K::Check},
          {1165, "WAVE", 10, 24, K::Check},
          {1166, "MP3", 80, 24, K::Check},
          {1252, "File Size:", 10, 40, K::Label}}},
        {1162, "Recording Attributes", 138,
         {{1029, "Mono", 10, 12, K::Check},
          {1030, "Stereo", 80, 12, K::Check},
          {1248, "8-bit Uncompressed", 10, 30, K::Check},
          {1249, "16-bit Uncompressed", 10, 42, K::Check},
          {1251, "24-bit Uncompressed", 10, 54, K::Check},
          {1258, "Compressed", 10, 66, K::Check},
          {1250, "Sample Rate:", 10, 82, K::Label},
          {1268, "Duration:", 10, 106, K::Label}}},
        {1246, "Musical Attributes", 160,
         {{1245, "Key:", 10, 16, K::Label},
          {1278, "A", 10, 30, K::Check},
          {1279, "A#", 80, 35, K::Check},
          {1280, "B", 10, 40, K::Check},
          {1281, "C", 10, 50, K::Check},
          {1282, "C#", 80, 55, K::Check},
          {1283, "D", 10, 60, K::Check},
          {1287, "D#", 80, 65, K::Check},
          {1284, "E", 10, 70, K::Check},
          {1285, "F", 10, 80, K::Check},
          {1288, "F#", 80, 85, K::Check},
          {1286, "G", 10, 90, K::Check},
          {1289, "G#", 80, 95, K::Check},
          {1290, "Unknown key", 10, 100, K::Check},
          {1244, "Tempo:", 10, 116, K::Label},
          {1025, "Loops", 10, 142, K::Check},
          {1086, "Non-loops", 80, 142, K::Check}}},
        {1260, "Text Fields to Search", 72,
         {{1367, "File Name", 10, 12, K::Check},
          {1262, "Genre", 80, 12, K::Check},
          {1261, "Description", 10, 24, K::Check},
          {1266, "Source", 80, 24, K::Check},
          {1263, "Category", 10, 36, K::Check},
          {1267, "Copyright", 80, 36, K::Check},
          {1264, "Sub-Category", 10, 48, K::Check},
          {1265, "Notes", 80, 48, K::Check}}},
        {1353, "Text Fields to Search", 90,
         {{1366, "Find:", 10, 14, K::Label},
          {1354, "", 40, 12, K::Combo},
          {1368, "File Name", 10, 30, K::Check},
          {1269, "Genre", 80, 30, K::Check},
          {1270, "Description", 10, 42, K::Check},
          {1271, "Source", 80, 42, K::Check},
          {1272, "Category", 10, 54, K::Check},
          {1274, "Copyright", 80, 54, K::Check},
          {1275, "Sub-Category", 10, 66, K::Check},
          {1276, "Notes", 80, 66, K::Check}}},
    };
    return groups;
}

// Copies n C strings into owned strings so that a range row can hold them like TempoChoices'
// texts.
static std::vector<std::string> Choices(const char* const* list, std::size_t n) {
    return std::vector<std::string>(list, list + n);
}

// The row order (size, sample rate, duration, tempo) must match the targets array in GetCriteria
// and the bounds array in SetCriteria, which are indexed in parallel with these rows.
static const std::vector<AdvancedSearchView::RangeRow>& RangeTable() {
    static const std::vector<AdvancedSearchView::RangeRow> rows = {
        {0, 48, 1181, 1182, 1195, 1183, Choices(kSizeChoices, std::size(kSizeChoices)),
         "File size", 1.0, "128k", "8 MB"},
        {1, 90, 1189, 1046, 1192, 1047, Choices(kRateChoices, std::size(kRateChoices)),
         "Sample rate", 1.0, "8000 Hz", "96000 Hz"},
        {1, 114, 1185, 1186, 1194, 1187, Choices(kDurationChoices, std::size(kDurationChoices)),
         "Duration", 0.001, "1 sec", "600 sec"},
        {2, 124, 1158, 1160, 1196, 1161, TempoChoices(), "Tempo", 1.0, "50 bpm", "200 bpm"},
    };
    return rows;
}

// The form's own surface: it paints the etched frames of the open groups.
class AdvancedFormCanvas : public QWidget {
public:
    // Made without a parent; the view's setWidget call reparents it into the scroll area, which
    // then owns it.
    AdvancedFormCanvas(AdvancedSearchView* view) : QWidget(nullptr), view_(view) {}

protected:
    // Only the frames are painted here; the child controls draw themselves over them.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        view_->PaintGroups(painter);
    }

private:
    AdvancedSearchView* view_;
};

AdvancedSearchView::AdvancedSearchView(QWidget* parent) : QScrollArea(parent) {
    setObjectName("AdvancedSearchView");
    setFrameShape(QFrame::Box);
    // The form's controls take the focus; the area around them would show none.
    setFocusPolicy(Qt::NoFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Units come first because Layout, which runs below, turns every position into pixels with
    // them.
    units_ = DialogUnits::ForFont(font());
    canvas_ = new AdvancedFormCanvas(this);
    canvas_->setObjectName("AdvancedSearchCanvas");
    Build();
    setWidget(canvas_);
    // The canvas keeps the size UpdateCanvasSize gives it, so the scroll bars move over a form
    // larger than the view.
    setWidgetResizable(false);
    Layout();
    // The form starts hidden; Show(true) makes it visible and lays it out again.
    hide();
}

AdvancedSearchView::~AdvancedSearchView() = default;

// Makes every control of every group and range row once, whether its group is offered or not.
// Layout later only moves, shows and hides these controls. Each control is named advanced_<id> and
// stored under its id.
void AdvancedSearchView::Build() {
    const auto& groups = GroupTable();
    for (int g = 0; g < kGroupCount; ++g) {
        const Group& group = groups[g];
        auto* header = new QCheckBox(QString::fromUtf8(group.title), canvas_);
        header->setObjectName(QString("advanced_%1").arg(group.header));
        controls_[group.header] = header;
        // The click reaches the handler after the box has toggled, so OnHeaderClicked already sees
        // the group's new open state.
        connect(header, &QCheckBox::clicked, this, [this, g] { OnHeaderClicked(g); });
        for (const Item& item : group.items) {
            QWidget* w = nullptr;
            switch (item.kind) {
            case Kind::Check:
                w = new QCheckBox(QString::fromUtf8(item.text), canvas_);
                break;
            case Kind::Label:
                w = new QLabel(QString::fromUtf8(item.text), canvas_);
                break;
            case Kind::Combo: {
                // A typed value stays as typed: no entry of the list completes it.
                w = NewTypedTextCombo(canvas_);
                break;
            }
            }
            w->setObjectName(QString("advanced_%1").arg(item.id));
            controls_[item.id] = w;
        }
    }
    for (const RangeRow& row : RangeTable()) {
        auto* rule = new QComboBox(canvas_);
        for (const char* r : kRules)
            rule->addItem(r);
        rule->setObjectName(QString("advanced_%1").arg(row.rule));
        controls_[row.rule] = rule;
        // A new rule changes which value boxes its row shows, so the whole form is laid out again.
        connect(rule, &QComboBox::currentIndexChanged, this, [this] { Layout(); });
        // The min box and the max box get the same preset texts.
        for (int id : {row.min, row.max}) {
            QComboBox* value = NewTypedTextCombo(canvas_);
            for (const std::string& c : row.choices)
                value->addItem(QString::fromStdString(c));
            value->setObjectName(QString("advanced_%1").arg(id));
            controls_[id] = value;
        }
        // The "&" label stands between the two value boxes of a "between" rule and is set as plain
        // text.
        auto* amp = new QLabel("&", canvas_);
        amp->setTextFormat(Qt::PlainText);
        amp->setObjectName(QString("advanced_%1").arg(row.amp));
        controls_[row.amp] = amp;
    }
    // Keywords are searched up to the criteria's length: the box takes no more.
    LimitTextBytes(*ComboBox(1354), SearchCriteria::kMaxKeywordBytes);
    // Runs after every control exists, since a tab chain links controls that are already made.
    SetReadingTabOrder();
}

void AdvancedSearchView::SetReadingTabOrder() {
    // Tab goes down each group as it reads, left to right within a line: its header, then its
    // boxes and range rows by their distance below the top. Hidden controls are passed over.
    struct Stop {
        int group, dy, x;
        QWidget* widget;
    };
    std::vector<Stop> stops;
    const auto& groups = GroupTable();
    for (int g = 0; g < kGroupCount; ++g) {
        // A header has offset 0 and x 0, so it sorts ahead of everything else in its group.
        stops.push_back({g, 0, 0, Control(groups[g].header)});
        for (const Item& item : groups[g].items)
            if (item.kind != Kind::Label)
                stops.push_back({g, item.dy, item.x, Control(item.id)});
    }
    for (const RangeRow& row : RangeTable()) {
        // These x values are where PlaceRange puts the boxes under "between". Under "at most" the
        // max box moves to x 55 but keeps its stop after the min box, and the hidden min box is
        // skipped.
        stops.push_back({row.group, row.dy, 10, Control(row.rule)});
        stops.push_back({row.group, row.dy, 55, Control(row.min)});
        stops.push_back({row.group, row.dy, 111, Control(row.max)});
    }
    // A stable sort keeps stops with equal keys in the order they were added.
    std::stable_sort(stops.begin(), stops.end(), [](const Stop& a, const Stop& b) {
        return std::tie(a.group, a.dy, a.x) < std::tie(b.group, b.dy, b.x);
    });
    for (std::size_t i = 1; i < stops.size(); ++i)
        QWidget::setTabOrder(stops[i - 1].widget, stops[i].widget);
}

// Null for an id that Build never made; CheckBox and ComboBox are also null when the control is of
// another type.
QWidget* AdvancedSearchView::Control(int id) const {
    auto it = controls_.find(id);
    return it == controls_.end() ? nullptr : it->second;
}
QCheckBox* AdvancedSearchView::CheckBox(int id) const {
    return qobject_cast<QCheckBox*>(Control(id));
}
QComboBox* AdvancedSearchView::ComboBox(int id) const {
    return qobject_cast<QComboBox*>(Control(id));
}

bool AdvancedSearchView::Open(int group) const {
    const QCheckBox* header = CheckBox(GroupTable()[group].header);
    return header != nullptr && header->isChecked();
}

// The units a group takes. Example: all five groups offered and only group 1 open gives
// 12+138+12+12+12 = 186.
int AdvancedSearchView::GroupAdvance(int group) const {
    if (!Offered(group))
        return 0;
    return Open(group) ? GroupTable()[group].height : 12;
}

// The groups' advances plus 12 units: the 6-unit top margin Layout starts at and 6 units below the
// last group.
int AdvancedSearchView::ScrollHeightUnits() const {
    int total = 0;
    for (int g = 0; g < kGroupCount; ++g)
        total += GroupAdvance(g);
    return total + 12;
}

// Lays the form out at once, so the headers and controls of groups no longer offered are hidden.
void AdvancedSearchView::SetOfferedGroups(int mask) {
    offered_ = mask;
    Layout();
}

// Sizes by control type: a combo is 46×12 units, a label 60×8 and a check box 68×10. Recording the
// control in laidOut_ makes Layout show it.
void AdvancedSearchView::Place(QWidget* w, int x, int y) {
    int width = kBoxWidth, height = kBoxHeight;
    if (qobject_cast<QComboBox*>(w) != nullptr) {
        width = kValueWidth;
        height = kComboHeight;
    } else if (qobject_cast<QLabel*>(w) != nullptr) {
        width = 60;
        height = kLabelHeight;
    }
    // The Find box spans from its x of 40 to 4 units short of the frame's right edge at 150, which
    // gives a width of 106.
    if (w == Control(1354))
        width = 150 - 40 - 4;
    w->setGeometry(units_.Rect(x, y, width, height));
    laidOut_.insert(w);
}

void AdvancedSearchView::PlaceRange(const RangeRow& row, int top, bool visible) {
    const int y = top + row.dy;
    QComboBox* rule = ComboBox(row.rule);
    QWidget* min = Control(row.min);
    QWidget* amp = Control(row.amp);
    QWidget* max = Control(row.max);
    // A row that is not visible is left unplaced, so Layout hides all four of its controls.
    if (!visible)
        return;
    // Widening the rule box by the excess moves every value box right by the same number of
    // pixels, so a wide font never overlaps them.
    const int shift = RuleExcess();
    rule->setGeometry(units_.Rect(10, y, kRuleWidth, kComboHeight).adjusted(0, 0, shift, 0));
    laidOut_.insert(rule);
    const QString r = rule->currentText();
    const bool between = r == "between";
    // "at least" and "exactly" use only the min box, "between" uses min, "&" and max, "at most"
    // puts the max box in the min box's place, and "any" shows the rule box alone.
    if (r == "at least" || between || r == "exactly") {
        min->setGeometry(units_.Rect(55, y, kValueWidth, kComboHeight).translated(shift, 0));
        laidOut_.insert(min);
    }
    if (between) {
        amp->setGeometry(units_.Rect(103, y + 2, 7, kLabelHeight).translated(shift, 0));
        laidOut_.insert(amp);
        max->setGeometry(units_.Rect(111, y, kMaxWidth, kComboHeight).translated(shift, 0));
        laidOut_.insert(max);
    } else if (r == "at most") {
        max->setGeometry(units_.Rect(55, y, kValueWidth, kComboHeight).translated(shift, 0));
        laidOut_.insert(max);
    }
}

void AdvancedSearchView::Layout() {
    // laidOut_ collects everything placed in this pass; whatever it lacks is hidden at the end.
    laidOut_.clear();
    int y = 6;
    const auto& groups = GroupTable();
    for (int g = 0; g < kGroupCount; ++g) {
        const Group& group = groups[g];
        // Recorded for PaintGroups, which draws each open group's frame from this top.
        groupTop_[g] = y;
        const bool offered = Offered(g);
        const bool open = offered && Open(g);
        if (offered) {
            QWidget* header = Control(group.header);
            header->setGeometry(units_.Rect(8, y, kHeaderWidth, kBoxHeight));
            laidOut_.insert(header);
        }
        if (open) {
            for (const Item& item : group.items)
                Place(Control(item.id), item.x, y + item.dy);
        }
        for (const RangeRow& row : RangeTable())
            if (row.group == g)
                PlaceRange(row, y, open);
        // The next group starts below this one by the same advance that ScrollHeightUnits sums, so
        // the canvas height matches the layout.
        y += GroupAdvance(g);
    }
    // Only what changes is shown or hidden: a control hidden on the way would lose the focus,
    // and a rule chosen by keys would leave the keyboard nowhere.
    for (auto& [id, w] : controls_)
        if (!laidOut_.count(w))
            w->hide();
    for (QWidget* w : laidOut_)
        w->show();
    UpdateCanvasSize();
    canvas_->update();
}

int AdvancedSearchView::RuleExcess() const {
    // Every range row offers the same choices: the first rule box speaks for all.
    const QComboBox* rule = ComboBox(RangeTable().front().rule);
    // Pixels the widest rule text needs beyond 43 units; 0 when it fits or before the first rule
    // box exists.
    return rule != nullptr ? std::max(0, ComboWidthForItems(*rule) - units_.X(kRuleWidth)) : 0;
}

void AdvancedSearchView::UpdateCanvasSize() {
    // At least 156 units plus the rule excess, and never narrower than the viewport, so the canvas
    // fills the view whenever the form fits in it.
    const int width = std::max(units_.X(156) + RuleExcess(), viewport()->width());
    canvas_->resize(width, units_.Y(ScrollHeightUnits()));
}

void AdvancedSearchView::OnHeaderClicked(int group) {
    UpdateCanvasSize();
    // Scroll down (never up) so that the whole group shows, but not past its top.
    QScrollBar* bar = verticalScrollBar();
    // Adds up the same advances Layout uses, here with the clicked group's new state, to find its
    // top and bottom in units.
    int top = 6;
    for (int g = 0; g < group; ++g)
        top += GroupAdvance(g);
    const int topPx = units_.Y(top);
    const int bottomPx = units_.Y(top + GroupAdvance(group));
    const int visible = viewport()->height();
    int wanted = bar->value();
    // Example: top 300 px, bottom 700 px, view 250 px, bar at 0: 700 > 250, so wanted = min(450,
    // 300) = 300 and the group's top lands at the view's top.
    if (bottomPx - wanted > visible)
        wanted = std::min(bottomPx - visible, topPx);
    Layout();
    // Applied only after Layout has resized the canvas, and clamped to the bar's new maximum.
    if (wanted > bar->value())
        bar->setValue(std::min(wanted, bar->maximum()));
    // Keeps the keyboard on the header that was clicked.
    if (QWidget* header = Control(GroupTable()[group].header))
        header->setFocus();
}

void AdvancedSearchView::Show(bool show) {
    setVisible(show);
    // A hidden form is not laid out again until it is shown.
    if (show)
        Layout();
}

void AdvancedSearchView::resizeEvent(QResizeEvent* event) {
    QScrollArea::resizeEvent(event);
    UpdateCanvasSize();
}

void AdvancedSearchView::changeEvent(QEvent* event) {
    QScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        // A new font changes the unit size, so every position and size is worked out again.
        units_ = DialogUnits::ForFont(font());
        Layout();
    }
}

// Frames only the open groups that are offered, from x 5 to 150 units and from 12 units below the
// group's top to 6 units above its end. Example: group 0 at top 6 gets a frame from y 18 to y 72.
void AdvancedSearchView::PaintGroups(QPainter& painter) {
    const QPalette& pal = palette();
    for (int g = 0; g < kGroupCount; ++g) {
        if (!Offered(g) || !Open(g))
            continue;
        const int top = groupTop_[g];
        const QRect r(QPoint(units_.X(5), units_.Y(top + 12)),
                      QPoint(units_.X(150), units_.Y(top + GroupTable()[g].height - 6)));
        // Etched: a dark line with a light one beside it, on the left and the top.
        painter.setPen(pal.color(QPalette::Dark));
        painter.drawLine(r.topLeft(), r.topRight());
        painter.drawLine(r.topLeft(), r.bottomLeft());
        painter.setPen(pal.color(QPalette::Light));
        painter.drawLine(r.topLeft() + QPoint(1, 1), r.topRight() + QPoint(0, 1));
        painter.drawLine(r.topLeft() + QPoint(1, 1), r.bottomLeft() + QPoint(1, 0));
    }
}

double AdvancedSearchView::ParseRangeValue(const std::string& text, const std::string& name,
                                           std::string& errorText) {
    NumberRun run;
    // On failure errorText names the row, e.g. "File size: Invalid input", and the value is 0.
    if (!SplitNumberRun(text, run)) {
        errorText = name + ": Invalid input";
        return 0.0;
    }
    const std::string& number = run.number;
    std::string unit = run.rest;
    // Units match in any case: "MB", "Mb" and "mb" all scale by 1048576.
    for (char& c : unit)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // Reads as far as the run forms a number ("1.5.2" is 1.5, "-" alone is 0), always with a
    // decimal point: the form writes its bounds that way whatever the user's locale. A double
    // holds every whole number of bytes and milliseconds a bound can take exactly.
    double value = 0.0;
    const auto read = std::from_chars(number.data(), number.data() + number.size(), value);
    if (read.ec == std::errc::result_out_of_range) {
        // Too many digits for a double: as far beyond any bound as a number can be, unless
        // only zeros come before the point (too small to be anything but 0).
        const bool negative = number[0] == '-';
        // The first character that is neither '-' nor '0'. For "1e999" it is '1', which gives
        // HUGE_VAL; for a tiny "0.000…1" it is '.', which gives 0.
        const std::size_t digit = number.find_first_not_of("-0");
        const bool large = digit != std::string::npos && number[digit] != '.';
        value = large ? (negative ? -HUGE_VAL : HUGE_VAL) : 0.0;
    }
    // Any other unit, such as "sec", "Hz" or "bpm", leaves the value unscaled. Example: "1.5 min"
    // gives 90 and "2 MB" gives 2097152.
    if (unit == "mb")
        value *= 1024.0 * 1024.0;
    else if (unit == "k")
        value *= 1024.0;
    else if (unit == "min" || unit == "minutes")
        value *= 60.0;
    else if (unit == "hr" || unit == "hours")
        value *= 3600.0;
    return value;
}

double AdvancedSearchView::RangeValue(int comboId, const RangeRow& row,
                                      std::string& errorText) const {
    // Reads the box's current text, typed or chosen, not the text of its selected entry.
    return ParseRangeValue(ComboBox(comboId)->currentText().toStdString(), row.name, errorText);
}

// The lower bound under the current rule. "any" and "at most" give 0, which SetCriteria reads back
// as no bound. Only "between" and "exactly" are raised to the row's lowest value.
double AdvancedSearchView::RangeMin(const RangeRow& row, std::string& errorText) const {
    const QString rule = ComboBox(row.rule)->currentText();
    if (rule == "at least")
        return RangeValue(row.min, row, errorText);
    if (rule == "between" || rule == "exactly")
        return std::max(RangeValue(row.min, row, errorText), row.lowest);
    return 0.0;
}

// "exactly" takes its upper bound from the min box as well, so both bounds come out equal.
double AdvancedSearchView::RangeMax(const RangeRow& row, std::string& errorText) const {
    const QString rule = ComboBox(row.rule)->currentText();
    if (rule == "at most" || rule == "between")
        return std::max(RangeValue(row.max, row, errorText), row.lowest);
    if (rule == "exactly")
        return std::max(RangeValue(row.min, row, errorText), row.lowest);
    return 0.0;
}

// Sets the bits of every checked box but returns 0 when all boxes are checked; SetCriteria reads 0
// back as every box checked. Example: WAVE and AIFF checked gives the Wave and Aiff bits only.
int AdvancedSearchView::Mask(const std::vector<std::pair<int, int>>& boxes) const {
    int mask = 0;
    bool all = true;
    for (const auto& [id, bits] : boxes) {
        if (CheckBox(id)->isChecked())
            mask |= bits;
        else
            all = false;
    }
    return all ? 0 : mask;
}

namespace {

// Rounded half away from zero; an invalid value (its error already set) gives 0.
int Bound(double value, std::string& errorText, const std::string& before, double scale = 1.0) {
    // errorText changed while this value was read, so the value failed to parse and its bound
    // becomes 0.
    if (errorText != before)
        return 0;
    // Halves round away from zero: 2.5 gives 3 and -2.5 gives -3. A duration of 0.5 with a scale
    // of 1000 gives 500.
    const double v = std::round(value * scale);
    // Values beyond the int range, HUGE_VAL included, clamp to its ends.
    if (v >= 2147483647.0)
        return 2147483647;
    if (v <= -2147483648.0)
        return -2147483647 - 1;
    return static_cast<int>(v);
}

} // namespace

void AdvancedSearchView::GetCriteria(SearchCriteria& criteria, std::string& errorText) {
    // Each failing value writes errorText anew, so it holds the last error found and stays empty
    // when every value parses.
    errorText.clear();
    criteria.intMask[SearchCriteria::kFormatField] = Mask(kFormatBoxes);
    criteria.intMask[SearchCriteria::kChannelsField] = Mask(kChannelBoxes);
    criteria.intMask[SearchCriteria::kLoopField] = Mask(kLoopBoxes);
    criteria.intMask[SearchCriteria::kCompressionField] = Mask(kEncodingBoxes);
    criteria.keyMask = Mask(kKeyBoxes);

    const auto& rows = RangeTable();
    int* targets[4][2] = {{&criteria.intMin[SearchCriteria::kSizeField],
                           &criteria.intMax[SearchCriteria::kSizeField]},
                          {&criteria.sampleRateMin, &criteria.sampleRateMax},
                          {&criteria.durationMin, &criteria.durationMax},
                          {&criteria.bpmMin, &criteria.bpmMax}};
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // Only the duration row is scaled: its value is read in seconds and stored in
        // milliseconds.
        const double scale = rows[i].rule == 1185 ? 1000.0 : 1.0; // duration in ms
        std::string before = errorText;
        const double min = RangeMin(rows[i], errorText);
        *targets[i][0] = Bound(min, errorText, before, scale);
        before = errorText;
        const double max = RangeMax(rows[i], errorText);
        *targets[i][1] = Bound(max, errorText, before, scale);
    }

    // Reads group 4's boxes when that group is offered, else group 3's.
    const auto& fields = Offered(4) ? kTextFields4 : kTextFields3;
    criteria.textFieldMask = Mask(std::vector<std::pair<int, int>>(std::begin(fields),
                                                                   std::end(fields)));
    // The keywords are cut to the length that LimitTextBytes already keeps the box to.
    criteria.SetKeywords(
        CutText(ComboBox(1354)->currentText().toStdString(), SearchCriteria::kMaxKeywordBytes));
}

namespace {

// The value text of a bound: the largest unit that divides it evenly.
std::string FormatBound(int rule, int value) {
    char text[64];
    switch (rule) {
    case 1181: // file size in bytes
        if (value % (1024 * 1024) == 0)
            std::snprintf(text, sizeof text, "%d MB", value / (1024 * 1024));
        else if (value % 1024 == 0)
            std::snprintf(text, sizeof text, "%dk", value / 1024);
        else
            std::snprintf(text, sizeof text, "%d", value);
        break;
    case 1189:
        std::snprintf(text, sizeof text, "%d Hz", value);
        break;
    case 1185: // milliseconds
        if (value % 1000 == 0)
            std::snprintf(text, sizeof text, "%d sec", value / 1000);
        else // whole milliseconds, with a decimal point whatever the locale
            std::snprintf(text, sizeof text, "%s%d.%03d sec", value < 0 ? "-" : "",
                          std::abs(value / 1000), std::abs(value % 1000));
        break;
    default:
        std::snprintf(text, sizeof text, "%d bpm", value);
        break;
    }
    return text;
}

} // namespace

void AdvancedSearchView::SetCriteria(const SearchCriteria& criteria) {
    // A mask of 0 checks every box, which undoes Mask's 0 for a group that had all its boxes
    // checked.
    auto setMask = [this](int mask, const std::vector<std::pair<int, int>>& boxes) {
        for (const auto& [id, bits] : boxes)
            CheckBox(id)->setChecked(mask == 0 || (mask & bits) != 0);
    };
    setMask(criteria.intMask[SearchCriteria::kFormatField], kFormatBoxes);
    setMask(criteria.intMask[SearchCriteria::kChannelsField], kChannelBoxes);
    setMask(criteria.intMask[SearchCriteria::kLoopField], kLoopBoxes);
    setMask(criteria.intMask[SearchCriteria::kCompressionField], kEncodingBoxes);
    setMask(criteria.keyMask, kKeyBoxes);
    // Both text-field groups get the same mask, so the form is right whichever of them is offered.
    for (const auto& fields : {std::begin(kTextFields3), std::begin(kTextFields4)}) {
        for (int i = 0; i < 8; ++i)
            CheckBox(fields[i].first)
                ->setChecked(criteria.textFieldMask == 0 ||
                             (criteria.textFieldMask & fields[i].second) != 0);
    }

    const int bounds[4][2] = {
        {criteria.intMin[SearchCriteria::kSizeField], criteria.intMax[SearchCriteria::kSizeField]},
        {criteria.sampleRateMin, criteria.sampleRateMax},
        {criteria.durationMin, criteria.durationMax},
        {criteria.bpmMin, criteria.bpmMax}};
    const auto& rows = RangeTable();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const RangeRow& row = rows[i];
        const int min = bounds[i][0], max = bounds[i][1];
        const char* rule = "any";
        QString minText = row.defaultMin, maxText = row.defaultMax;
        // The rule follows from which bounds are nonzero: equal nonzero bounds give "exactly", two
        // nonzero bounds "between", and one nonzero bound "at least" or "at most". Example:
        // durationMin 1000 with durationMax 0 gives "at least" and "1 sec", and the max box keeps
        // "600 sec".
        if (min != 0 && max != 0 && min == max) {
            rule = "exactly";
            minText = QString::fromStdString(FormatBound(row.rule, min));
        } else if (min != 0 && max != 0) {
            rule = "between";
            minText = QString::fromStdString(FormatBound(row.rule, min));
            maxText = QString::fromStdString(FormatBound(row.rule, max));
        } else if (min != 0) {
            rule = "at least";
            minText = QString::fromStdString(FormatBound(row.rule, min));
        } else if (max != 0) {
            rule = "at most";
            maxText = QString::fromStdString(FormatBound(row.rule, max));
        }
        QComboBox* ruleBox = ComboBox(row.rule);
        // The entry that starts with the rule's text.
        for (int k = 0; k < ruleBox->count(); ++k)
            if (ruleBox->itemText(k).startsWith(QString::fromUtf8(rule))) {
                // A change of index fires the rule box's signal and lays the form out at once.
                ruleBox->setCurrentIndex(k);
                break;
            }
        ComboBox(row.min)->setCurrentText(minText);
        ComboBox(row.max)->setCurrentText(maxText);
    }

    QComboBox* keywords = ComboBox(1354);
    // Clearing also empties the typed text, which is set again after the list is refilled.
    keywords->clear();
    // Passes each string the category tree offers into the keywords box as an entry.
    struct Sink : CategoryListSink {
        QComboBox* box;
        void AddString(const std::string& text) override {
            box->addItem(QString::fromStdString(text));
        }
    } sink;
    sink.box = keywords;
    theSoundCategoryTree.FillComboBox(sink);
    keywords->setCurrentText(QString::fromStdString(criteria.keywords));
    // Lays the form out once more after every rule has been set, so the value boxes match the
    // rules.
    Layout();
}
