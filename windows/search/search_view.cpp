/*
 * Builds a search form from a fixed table of controls keyed by numeric id, all hidden at first.
 * LayoutForMode then shows and positions the controls that suit the attached box's mode, measuring
 * in tenths of dialog units: a text search gets the keyword list, a similarity search gets the
 * score row. The dialog-data fields mirror the check and radio states through UpdateData.
 * GetCriteria merges the advanced form's criteria, the score row and both keyword boxes into one
 * SearchCriteria. OnSearchNow either shows the error text in a message box or hands the criteria
 * to the box; no search runs until LayoutForMode has set a box.
 */
#include "windows/search/search_view.h"

#include "app/controls/combo_list_width.h"
#include "app/controls/text_byte_limit.h"
#include "app/controls/typed_text_combo.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <algorithm>
#include <cstdlib>

#include "app/settings.h"
#include "app/ui_seams.h"
#include "collection/search_criteria.h"
#include "collection/sound_category_tree.h"
#include "windows/search/advanced_search_view.h"
#include "windows/search/number_run.h"
#include "windows/search/search_box.h"
#include "windows/search/search_window.h"
#include "windows/search/search_results_pane.h"

namespace {

// Picks which widget Build creates for an entry of the control table.
enum Kind { kLabel, kCheck, kRadio, kCombo, kEditCombo, kButton };

struct ControlDef {
    int id;
    const char* text;
    Kind kind;
};

// Each id keys controls_ and names the widget "search_<id>"; ids must be unique, since a repeated
// id would replace the earlier widget in the map.
const ControlDef kControls[] = {
    {1319, "Find:", kLabel},
    {SearchView::kKeywordsId, "", kEditCombo},
    {1261, "In:", kLabel},
    {SearchView::kLocalId, "MyTambrel", kCheck},
    {SearchView::kWebId, "WebTambrel", kCheck},
    {1365, "Pitch:", kLabel},
    {1275, "All Variations", kRadio},
    {1276, "Normal Pitch Only", kRadio},
    {1253, "Score:", kLabel},
    {SearchView::kScoreRuleId, "", kCombo},
    {1191, "", kCombo},
    {1197, "&", kLabel},
    {1193, "", kCombo},
    {SearchView::kSearchNowId, "Search Now", kButton},
    {SearchView::kAdvancedId, "Advanced Search Options", kCheck},
};

// LayoutScoreRow and GetCriteria compare the rule box's text with these strings, so they must
// match exactly; index 0, "any", is the choice LayoutForMode resets to.
const char* const kScoreRules[] = {"any", "at least", "at most", "between", "exactly"};

} // namespace

// units_ is taken from the font before Build, since every later Place converts through it.
SearchView::SearchView(QWidget* parent) : QWidget(parent) {
    setObjectName("SearchView");
    units_ = DialogUnits::ForFont(font());
    Build();
    advanced_ = new AdvancedSearchView(this);
    advanced_->hide();
}

SearchView::~SearchView() = default;

void SearchView::Build() {
    for (const ControlDef& def : kControls) {
        QWidget* w = nullptr;
        const QString text = QString::fromUtf8(def.text);
        switch (def.kind) {
        case kLabel: {
            auto* label = new QLabel(text, this);
            label->setTextFormat(Qt::PlainText);
            w = label;
            break;
        }
        case kCheck:
            w = new QCheckBox(text, this);
            break;
        case kRadio: {
            // Each radio is a group of its own: the form keeps them exclusive.
            auto* radio = new QRadioButton(text, this);
            radio->setAutoExclusive(false);
            w = radio;
            break;
        }
        case kCombo:
        case kEditCombo: {
            // What the user types is what is searched: no entry of the list completes it.
            w = def.kind == kEditCombo ? NewTypedTextCombo(this) : new QComboBox(this);
            break;
        }
        case kButton:
            w = new QPushButton(text, this);
            break;
        }
        // Every control starts hidden; only Place shows one, so a control the mode does not place
        // stays out of view.
        w->setObjectName(QString("search_%1").arg(def.id));
        w->hide();
        controls_[def.id] = w;
    }
    // Keywords are searched up to the criteria's length: the box takes no more.
    LimitTextBytes(*ComboBox(kKeywordsId), SearchCriteria::kMaxKeywordBytes);
    // A plain combo, so only the five rules can be chosen.
    QComboBox* rule = ComboBox(kScoreRuleId);
    for (const char* r : kScoreRules)
        rule->addItem(r);
    // The two score fields list 40 to 100 in steps of ten (seven entries) but take any typed text;
    // ParseNumberField checks it at search time.
    for (int id : {1191, 1193}) {
        QComboBox* value = ComboBox(id);
        MakeTypedTextCombo(*value);
        for (int v = 40; v <= 100; v += 10)
            value->addItem(QString::number(v));
    }
    // These defaults match the 40 and 100 that GetCriteria uses when the rule is "any".
    ComboBox(1191)->setCurrentText("40");
    ComboBox(1193)->setCurrentText("100");

    // The view is the context of each connection, so the connections end with the view.
    connect(SearchButton(), &QPushButton::clicked, this, [this] { OnSearchNow(); });
    connect(CheckBox(kAdvancedId), &QCheckBox::clicked, this, [this] { OnAdvancedClicked(); });
    connect(Radio(1275), &QRadioButton::clicked, this, [this] { OnPitchClicked(1275); });
    connect(Radio(1276), &QRadioButton::clicked, this, [this] { OnPitchClicked(1276); });
    connect(rule, &QComboBox::currentIndexChanged, this, [this] { OnScoreRuleChanged(); });
    // No default-button look: in the common styles it is the look of the focus, and "Search
    // Now" would seem to hold the focus wherever it is. Enter in the "Find:" box searches all
    // the same.
    connect(ComboBox(kKeywordsId)->lineEdit(), &QLineEdit::returnPressed, this,
            [this] { OnSearchNow(); });
}

// Null for an unknown id, and the typed getters also give null for a widget of another kind;
// callers here dereference without checking, so each id they pass must exist with the right kind.
QWidget* SearchView::Control(int id) const {
    auto it = controls_.find(id);
    return it == controls_.end() ? nullptr : it->second;
}
QComboBox* SearchView::ComboBox(int id) const {
    return qobject_cast<QComboBox*>(Control(id));
}
QCheckBox* SearchView::CheckBox(int id) const {
    return qobject_cast<QCheckBox*>(Control(id));
}
QRadioButton* SearchView::Radio(int id) const {
    return qobject_cast<QRadioButton*>(Control(id));
}
QPushButton* SearchView::SearchButton() const {
    return qobject_cast<QPushButton*>(Control(kSearchNowId));
}

std::string SearchView::KeywordText() const {
    return ComboBox(kKeywordsId)->currentText().toStdString();
}

// Checks map to 1 or 0, while radios map chosen to 0 and unchosen to -1.
void SearchView::UpdateData(bool save) {
    if (save) {
        SearchLocal = CheckBox(kLocalId)->isChecked() ? 1 : 0;
        SearchWeb = CheckBox(kWebId)->isChecked() ? 1 : 0;
        AdvancedOptions = CheckBox(kAdvancedId)->isChecked() ? 1 : 0;
        AllVariations = Radio(1275)->isChecked() ? 0 : -1;
        NormalPitchOnly = Radio(1276)->isChecked() ? 0 : -1;
    } else {
        CheckBox(kLocalId)->setChecked(SearchLocal != 0);
        CheckBox(kWebId)->setChecked(SearchWeb != 0);
        CheckBox(kAdvancedId)->setChecked(AdvancedOptions != 0);
        Radio(1275)->setChecked(AllVariations == 0);
        Radio(1276)->setChecked(NormalPitchOnly == 0);
    }
}

// Example: if the default width came to 120 pixels and the longest rule needed 130, the excess is
// 10 and the score fields shift 10 pixels right; a narrower need gives 0.
int SearchView::ScoreRuleExcess() const {
    // The rule box is as wide as the form's units make it, or wider where the font needs more
    // for its longest choice; the fields to its right move over by the difference.
    return std::max(0, ComboWidthForItems(*ComboBox(kScoreRuleId)) -
                           (units_.TenthsX(145 - 60) - 4));
}

// The keyword box stretches to 8 pixels short of the right edge but keeps at least 40. The rule
// box gets its default width plus the excess, and each score field fills the gap from 145 to 200
// tenths less 3. Every other control keeps its size hint.
void SearchView::Place(int id, int x, int y, int shift) {
    QWidget* w = Control(id);
    QSize size = w->sizeHint();
    const int left = units_.TenthsX(x) + shift;
    const int top = units_.TenthsY(y);
    if (id == kKeywordsId) // the keyword box takes the width that is left
        size.setWidth(std::max(40, width() - left - 8));
    else if (id == kScoreRuleId)
        size.setWidth(units_.TenthsX(145 - 60) - 4 + ScoreRuleExcess());
    else if (id == 1191 || id == 1193)
        size.setWidth(units_.TenthsX(200 - 145) - 3);
    // Stacked choices are one row (10 tenths) apart; a taller hint would overlap the next.
    if (qobject_cast<QCheckBox*>(w) != nullptr || qobject_cast<QRadioButton*>(w) != nullptr)
        size.setHeight(std::min(size.height(), units_.TenthsY(10)));
    w->setGeometry(left, top, size.width(), size.height());
    w->show();
}

void SearchView::LayoutForMode(SearchBoxObj* box) {
    box_ = box;
    const bool similar = box != nullptr && box->IsSimilar();
    // The settings are read again on every layout, so unsaved check states are replaced.
    SearchLocal = GetSettingInt("SearchLocal");
    SearchWeb = GetSettingInt("SearchWeb");
    CheckBox(kLocalId)->setChecked(SearchLocal != 0);
    CheckBox(kWebId)->setChecked(SearchWeb != 0);

    // b is the row of "In:": 4 in similarity mode, which has no "Find:" row, and 20 otherwise, so
    // every later row moves down 16 tenths.
    int b = 4;
    if (!similar) {
        QComboBox* keywords = ComboBox(kKeywordsId);
        // The typed text is kept across clearing and refilling the list.
        const QString typed = keywords->currentText();
        keywords->clear();
        // Forwards each category name from the tree as an item of the keyword box.
        struct Sink : CategoryListSink {
            QComboBox* box;
            void AddString(const std::string& text) override {
                box->addItem(QString::fromStdString(text));
            }
        } sink;
        sink.box = keywords;
        theSoundCategoryTree.FillComboBox(sink);
        keywords->setCurrentText(typed);
        // The box narrows with the form; its list keeps the names whole.
        FitComboListToItems(*keywords);
        Place(1319, 10, 4);
        Place(kKeywordsId, 70, 4);
        b = 20;
    }
    Place(1261, 10, b);
    Place(kLocalId, 70, b);
    Place(kWebId, 70, b + 10);
    Place(1365, 10, b + 26);
    Place(1275, 70, b + 26);
    Place(1276, 70, b + 36);
    // c is the row of "Search Now"; in similarity mode the score row takes that row and the button
    // moves 21 tenths lower (b + 73 instead of b + 52).
    int c = b + 52;
    if (similar) {
        scoreRowY_ = c;
        QComboBox* rule = ComboBox(kScoreRuleId);
        {
            // Blocked so that resetting to "any" does not call OnScoreRuleChanged; LayoutScoreRow
            // runs directly below instead.
            const QSignalBlocker blocker(rule);
            rule->setCurrentIndex(0);
        }
        LayoutScoreRow();
        c = b + 73;
    }
    Place(kSearchNowId, 85, c);
    // The separator sits 21 tenths below the button row; paintEvent draws it there.
    separatorY_ = units_.TenthsY(c + 21);
    separatorWidth_ = width() - 20;
    Place(kAdvancedId, 20, c + 26);

    advancedTopLeft_ = QPoint(0, units_.TenthsY(c + 36));
    // All of the low 16 bits are offered except bit 3 for similarity searches and bit 4 for text
    // searches.
    advanced_->SetOfferedGroups(similar ? 0xFFFF & ~(1 << 3) : 0xFFFF & ~(1 << 4));
    PlaceAdvanced();

    // The form's smallest size: every control whole (the score row as wide as "between" makes
    // it), the keyword box a few words wide, and a few lines of the advanced options below.
    int right = 0;
    // The right edge of every shown control except the keyword box, which stretches.
    for (const auto& [id, w] : controls_)
        if (!w->isHidden() && id != kKeywordsId)
            right = std::max(right, w->geometry().right() + 1);
    // In similarity mode the width is reserved as if "between" were chosen: the field at 220
    // tenths, its width and the excess. In text mode the keyword box keeps at least 60 dialog
    // units from x 70.
    if (similar)
        right = std::max(right, units_.TenthsX(220) + units_.TenthsX(200 - 145) - 3 +
                                    ScoreRuleExcess());
    else
        right = std::max(right, units_.TenthsX(70) + units_.X(60));
    // The 8 pixels match the keyword box's right margin; 36 dialog units are left for the advanced
    // form.
    setMinimumSize(right + 8, advancedTopLeft_.y() + units_.Y(36));
    update();
}

void SearchView::PlaceAdvanced() {
    const int top = advancedTopLeft_.y();
    // The advanced form fills the view from its top down, with height 0 when the view is shorter
    // than that top.
    advanced_->setGeometry(0, top, width(), std::max(0, height() - top));
}

// Hides the whole row and then places only what the rule needs. "any" shows no field, and "at
// least" shows the first field at 145. "at most" and "exactly" put the second field at 145, and
// "between" shows both with "&" between them.
void SearchView::LayoutScoreRow() {
    const int y = scoreRowY_;
    for (int id : {1253, kScoreRuleId, 1191, 1197, 1193})
        Control(id)->hide();
    // The labels sit 2 tenths lower than the boxes beside them.
    Place(1253, 10, y + 2);
    Place(kScoreRuleId, 60, y);
    const QString rule = ComboBox(kScoreRuleId)->currentText();
    const bool between = rule == "between";
    const int shift = ScoreRuleExcess();
    if (between || rule == "at least")
        Place(1191, 145, y, shift);
    if (between) {
        Place(1197, 200, y + 2, shift);
        Place(1193, 220, y, shift);
    } else if (rule == "at most" || rule == "exactly") {
        Place(1193, 145, y, shift);
    }
}

// Ignored outside similarity mode, where the score row is not shown.
void SearchView::OnScoreRuleChanged() {
    if (box_ != nullptr && box_->IsSimilar())
        LayoutScoreRow();
}

void SearchView::OnPitchClicked(int id) {
    // Two groups of one radio each: choosing one clears the other.
    const bool all = id == 1275;
    // The dialog data is set here as well as the radios, so it agrees without an UpdateData.
    AllVariations = all ? 0 : -1;
    NormalPitchOnly = all ? -1 : 0;
    Radio(1275)->setChecked(all);
    Radio(1276)->setChecked(!all);
}

void SearchView::OnAdvancedClicked() {
    // Saves first, so AdvancedOptions already holds the state of the check just clicked.
    UpdateData(true);
    advanced_->Show(AdvancedOptions != 0);
}

int SearchView::ParseNumberField(const std::string& text, const std::string& name,
                                 std::string& errorText) {
    NumberRun run;
    if (!SplitNumberRun(text, run)) {
        errorText = name + ": Invalid numerical input";
        return -1;
    }
    // strtol saturates at the range of long, and the clamp narrows it to int; on a 64-bit long,
    // "99999999999" becomes 2147483647.
    const long value = std::strtol(run.number.c_str(), nullptr, 10);
    return static_cast<int>(std::clamp<long>(value, -2147483647L - 1, 2147483647L));
}

bool SearchView::GetCriteria(SearchCriteria& criteria, std::string& errorText) {
    UpdateData(true);
    errorText.clear();
    // The advanced form runs first and may set errorText; its keywords are kept because
    // SetKeywords below replaces them.
    advanced_->GetCriteria(criteria, errorText);
    const std::string advancedKeywords = criteria.keywords;
    if (box_ != nullptr && box_->IsSimilar()) {
        criteria.scoreMin = 40;
        criteria.scoreMax = 100;
        const QString rule = ComboBox(kScoreRuleId)->currentText();
        // A bad field sets the error text and yields -1 for that bound.
        auto field = [&](int id) {
            return ParseNumberField(ComboBox(id)->currentText().toStdString(), "Score", errorText);
        };
        if (rule == "at least") {
            criteria.scoreMin = field(1191);
        } else if (rule == "at most") {
            criteria.scoreMax = field(1193);
        } else if (rule == "between") {
            criteria.scoreMin = field(1191);
            criteria.scoreMax = field(1193);
        } else if (rule == "exactly") {
            // "exactly" reads the second field because that is the field LayoutScoreRow shows for
            // it.
            criteria.scoreMin = criteria.scoreMax = field(1193);
        }
        criteria.maxResults = 200;
    } else {
        criteria.scoreMin = 0;
        criteria.scoreMax = 0;
        criteria.maxResults = 0;
    }
    // Words of both "Find:" boxes, kept apart so that they stay separate words.
    std::string keywords = advancedKeywords;
    const std::string own = KeywordText();
    // Example: advanced "drum" and own "kick" give "drum kick"; when either is empty, no space is
    // added.
    if (!keywords.empty() && !own.empty())
        keywords += ' ';
    keywords += own;
    criteria.SetKeywords(keywords);
    // True only when neither the advanced form nor a score field reported an error.
    return errorText.empty();
}

void SearchView::OnSearchNow() {
    SearchCriteria criteria;
    std::string errorText;
    GetCriteria(criteria, errorText);
    // GetCriteria leaves this field alone, so it is set here from the pitch choice.
    criteria.ownPitchOnly = NormalPitchOnly == 0 ? 1 : 0;
    if (!errorText.empty()) {
        ShowMessageBox(window(), errorText, "Could Not Perform Search", MessageButtons::Ok,
                       MessageIcon::Exclamation);
        return;
    }
    // No box is attached until LayoutForMode runs.
    if (box_ == nullptr)
        return;
    SearchBoxObj* box = box_;
    // The pane's settings are saved only when Search reports true and the box has a pane.
    if (box->Search(criteria, SearchLocal > 0, SearchWeb > 0))
        if (SearchResultsPane* pane = box->Pane())
            pane->SaveSettings();
}

void SearchView::paintEvent(QPaintEvent*) {
    // separatorY_ stays 0 until a layout has placed the separator.
    if (separatorY_ <= 0)
        return;
    QPainter painter(this);
    const int w = std::max(0, width() - 20);
    painter.setPen(palette().color(QPalette::Dark));
    // A Dark line over a Light one gives an etched rule, inset 10 pixels on each side.
    painter.drawLine(10, separatorY_, 10 + w, separatorY_);
    painter.setPen(palette().color(QPalette::Light));
    painter.drawLine(10, separatorY_ + 1, 10 + w, separatorY_ + 1);
}

void SearchView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    separatorWidth_ = width() - 20;
    // Only the keyword box's width and the advanced form follow a resize; the other controls keep
    // their places.
    if (QWidget* keywords = Control(kKeywordsId); !keywords->isHidden()) {
        QRect r = keywords->geometry();
        r.setWidth(std::max(40, width() - r.left() - 8));
        keywords->setGeometry(r);
    }
    PlaceAdvanced();
}
