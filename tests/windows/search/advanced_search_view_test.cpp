/*
 * Tests the advanced search form and its static value parser. ParseRangeValue is checked alone
 * against text with units, malformed numbers and values beyond float and int ranges. The fixture
 * then drives a shown AdvancedSearchView through combo and check boxes addressed by numeric
 * control id, and reads the result back as SearchCriteria through GetCriteria. Cases cover the
 * defaults, the form-to-criteria conversion, round trips through SetCriteria, clamping at 32-bit
 * limits, the layout of opened groups, which range boxes each rule shows, and scrolling. A final
 * test repeats parsing and a round trip under a comma-decimal LC_NUMERIC built at run time.
 */
#include "windows/search/advanced_search_view.h"

#include <QCheckBox>
#include <QComboBox>
#include <QScrollBar>
#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <unistd.h>

#include "collection/search_criteria.h"

namespace {

// Units scale the leading number and match without regard to case or surrounding blanks: k is 1024
// (128k gives 131072), MB is 1048576, min is 60 and hr is 3600, so "1.5 min" gives 90. Text that
// does not start with a number gives 0 and sets the error.
TEST(ParseRangeValueTest, ReadsTheLeadingNumberAndScalesByItsUnit) {
    struct Case {
        const char* text;
        float value;
        bool valid;
    };
    const Case cases[] = {
        {"128k", 131072.0f, true},
        {"2 MB", 2097152.0f, true},
        {"  1 mb ", 1048576.0f, true},
        {"512K", 524288.0f, true},
        {"1.5 min", 90.0f, true},
        {"2 minutes", 120.0f, true},
        {"1 hr", 3600.0f, true},
        {"0.5 HOURS", 1800.0f, true},
        {"0.5 sec", 0.5f, true},
        {"44100 Hz", 44100.0f, true},
        {"120 bpm", 120.0f, true},
        {"42", 42.0f, true},
        {"7 parsecs", 7.0f, true}, // an unknown unit leaves the number alone
        {"-3", -3.0f, true},
        {"", 0.0f, false},
        {"   ", 0.0f, false},
        {"fast", 0.0f, false},
        {"k128", 0.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::string error;
        // The label passed in becomes the prefix of the error, giving "Tempo: Invalid input".
        const float value = AdvancedSearchView::ParseRangeValue(c.text, "Tempo", error);
        EXPECT_FLOAT_EQ(value, c.value);
        EXPECT_EQ(error, c.valid ? "" : "Tempo: Invalid input");
    }
}

// A number is read whole or refused: text after it that holds a digit is part of a number the
// run cannot read ("1,5" in a comma-decimal habit, thousands separators, an exponent), and
// byte counts and milliseconds beyond a float's precision stay exact.
TEST(ParseRangeValueTest, ReadsTheWholeNumberExactlyOrRefusesIt) {
    // 400 nines is far above the largest double, about 1.8e308. The tiny value, with a 1 after 400
    // zeros, falls below the smallest double, so it reads as 0 and still counts as valid.
    const std::string many(400, '9');
    const std::string tiny = "0." + std::string(400, '0') + "1";
    struct Case {
        std::string text;
        double value;
        bool valid;
    };
    const Case cases[] = {
        {"1,5 min", 0.0, false},
        {"1,000", 0.0, false},
        {"44,100 Hz", 0.0, false},
        {"1 000", 0.0, false},
        {"1e5", 0.0, false},
        {"2.5E3 sec", 0.0, false},
        {"12 34 bpm", 0.0, false},
        {"0050", 50.0, true},
        {"007.250 sec", 7.25, true},
        {"16777217", 16777217.0, true},
        {"123456789", 123456789.0, true},
        {"100000.001", 100000.001, true},
        {"-99999999999", -99999999999.0, true},
        {tiny, 0.0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::string error;
        const double value = AdvancedSearchView::ParseRangeValue(c.text, "Duration", error);
        // The comparison is exact on a double, so the parser must keep double precision. 16777217
        // is 2^24 + 1, which a float cannot hold.
        EXPECT_EQ(value, c.value);
        EXPECT_EQ(error, c.valid ? "" : "Duration: Invalid input");
    }
    // More digits than a double holds: beyond every bound, not 0.
    std::string error;
    EXPECT_GT(AdvancedSearchView::ParseRangeValue(many, "Tempo", error), 1e300);
    // The k suffix multiplies an already huge negative value by 1024, and the result must still
    // come out below -1e300 rather than wrapping or becoming 0.
    EXPECT_LT(AdvancedSearchView::ParseRangeValue("-" + many + " k", "Tempo", error), -1e300);
    // Both calls share one error string, and neither of them may set it.
    EXPECT_EQ(error, "");
}

class AdvancedSearchViewTest : public testing::Test {
public:
    void SetUp() override {
        view_.resize(400, 300);
        // A default SearchCriteria is loaded before the form is shown, so every test starts from
        // the unrestricted form.
        view_.SetCriteria(SearchCriteria());
        view_.Show(true);
    }
    // Rule and Value both set the current text of a combo box. They differ only in which id the
    // caller passes, a rule box or a value box.
    void Rule(int id, const char* rule) { view_.ComboBox(id)->setCurrentText(rule); }
    void Value(int id, const char* text) { view_.ComboBox(id)->setCurrentText(text); }
    void Uncheck(std::initializer_list<int> ids) {
        for (int id : ids)
            view_.CheckBox(id)->setChecked(false);
    }
    // The error is optional. GetCriteria always fills a local string, which is copied out only
    // when the caller asks for it.
    SearchCriteria Get(std::string* error = nullptr) {
        SearchCriteria c;
        std::string e;
        view_.GetCriteria(c, e);
        if (error != nullptr)
            *error = e;
        return c;
    }

    AdvancedSearchView view_;
};

TEST_F(AdvancedSearchViewTest, DefaultsRestrictNothing) {
    // Every listed box starts checked. An all-checked group must turn into a mask of 0, which
    // means no restriction.
    for (int id : {1163, 1166, 1029, 1258, 1278, 1290, 1025, 1086, 1367, 1265, 1368, 1276})
        EXPECT_TRUE(view_.CheckBox(id)->isChecked()) << id;
    const struct {
        int rule, min, max;
        const char* minText;
        const char* maxText;
    } rows[] = {{1185, 1186, 1187, "1 sec", "600 sec"},
                {1158, 1160, 1161, "50 bpm", "200 bpm"},
                {1181, 1182, 1183, "128k", "8 MB"},
                {1189, 1046, 1047, "8000 Hz", "96000 Hz"}};
    for (const auto& r : rows) {
        // Each range row starts with the rule "any" and shows preset bound texts. Those texts must
        // not reach the criteria while the rule is "any".
        EXPECT_EQ(view_.ComboBox(r.rule)->currentText(), "any");
        EXPECT_EQ(view_.ComboBox(r.min)->currentText(), r.minText);
        EXPECT_EQ(view_.ComboBox(r.max)->currentText(), r.maxText);
    }
    std::string error;
    const SearchCriteria c = Get(&error);
    EXPECT_EQ(error, "");
    EXPECT_EQ(c.intMask[0], 0);
    EXPECT_EQ(c.intMask[2], 0);
    EXPECT_EQ(c.intMask[3], 0);
    EXPECT_EQ(c.intMask[5], 0);
    EXPECT_EQ(c.keyMask, 0);
    EXPECT_EQ(c.intMin[1], 0);
    EXPECT_EQ(c.intMax[1], 0);
    EXPECT_EQ(c.durationMax, 0);
    EXPECT_EQ(c.textFieldMask, 0);
    EXPECT_EQ(c.keywords, "");
    // The keyword box offers the taxonomy's words but starts empty.
    EXPECT_GT(view_.ComboBox(1354)->count(), 0);
}

// Each case sets some controls on the default form and checks what the criteria get.
TEST_F(AdvancedSearchViewTest, FormBecomesCriteria) {
    struct Case {
        const char* name;
        std::function<void(AdvancedSearchViewTest&)> set;
        std::function<void(const SearchCriteria&)> check;
        const char* error;
    };
    const Case cases[] = {
        {"size between 2 MB and 512k is passed on reversed",
         [](auto& t) {
             // The bounds stay reversed in the criteria and are not swapped. Only Validate reports
             // the conflict.
             t.Rule(1181, "between");
             t.Value(1182, "2 MB");
             t.Value(1183, "512k");
         },
         [](const SearchCriteria& c) {
             EXPECT_EQ(c.intMin[1], 2097152);
             EXPECT_EQ(c.intMax[1], 524288);
             std::string e;
             EXPECT_FALSE(c.Validate(e));
             EXPECT_EQ(e, "Minimum file size is greater than maximum");
         },
         ""},
        {"duration exactly 1.5 min",
         [](auto& t) {
             t.Rule(1185, "exactly");
             t.Value(1186, "1.5 min");
             // With "exactly" only the minimum box is read, so both bounds become 90000 ms and the
             // text in the maximum box is ignored.
             t.Value(1187, "garbage is not read");
         },
         [](const SearchCriteria& c) {
             EXPECT_EQ(c.durationMin, 90000);
             EXPECT_EQ(c.durationMax, 90000);
         },
         ""},
        {"at least 0 restricts nothing",
         [](auto& t) {
             // A lower bound of 0 yields bpmMin 0, the same value as an unrestricted field.
             t.Rule(1158, "at least");
             t.Value(1160, "0");
         },
         [](const SearchCriteria& c) {
             EXPECT_EQ(c.bpmMin, 0);
             EXPECT_EQ(c.bpmMax, 0);
         },
         ""},
        {"rate at most 100 Hz",
         [](auto& t) {
             t.Rule(1189, "at most");
             t.Value(1047, "100 Hz");
         },
         [](const SearchCriteria& c) {
             EXPECT_EQ(c.sampleRateMin, 0);
             EXPECT_EQ(c.sampleRateMax, 100);
         },
         ""},
        {"between raises a bound below the lowest",
         [](auto& t) {
             // 0.0004 s is 0.4 ms, which would round to 0 and mean unrestricted. Both bounds,
             // including the typed 0, are therefore raised to 1 ms.
             t.Rule(1185, "between");
             t.Value(1186, "0");
             t.Value(1187, "0.0004 sec");
         },
         [](const SearchCriteria& c) {
             EXPECT_EQ(c.durationMin, 1); // 0.001 s
             EXPECT_EQ(c.durationMax, 1);
         },
         ""},
        {"half a unit rounds away from zero",
         [](auto& t) {
             // 99.5 rounds up to 100, while 120.49 rounds down to 120.
             t.Rule(1158, "between");
             t.Value(1160, "99.5");
             t.Value(1161, "120.49");
         },
         [](const SearchCriteria& c) {
             EXPECT_EQ(c.bpmMin, 100);
             EXPECT_EQ(c.bpmMax, 120);
         },
         ""},
        {"without MP3",
         [](auto& t) { t.Uncheck({1166}); },
         [](const SearchCriteria& c) { EXPECT_EQ(c.intMask[0], 2 + 4 + 8); }, ""},
        {"every key unchecked is no restriction",
         [](auto& t) {
             // Unchecking every key box gives the same mask as checking all of them, 0.
             t.Uncheck({1278, 1279, 1280, 1281, 1282, 1283, 1287, 1284, 1285, 1288, 1286, 1289,
                        1290});
         },
         [](const SearchCriteria& c) { EXPECT_EQ(c.keyMask, 0); }, ""},
        {"only C and unknown key",
         [](auto& t) {
             // Eleven key boxes are unchecked, leaving 1281 and 1290. The check expects these two
             // to map to bits 4 and 13.
             t.Uncheck({1278, 1279, 1280, 1282, 1283, 1287, 1284, 1285, 1288, 1286, 1289});
         },
         [](const SearchCriteria& c) { EXPECT_EQ(c.keyMask, (1 << 4) | (1 << 13)); }, ""},
        {"stereo only, loops only",
         [](auto& t) { t.Uncheck({1029, 1086}); },
         [](const SearchCriteria& c) {
             // Unchecking 1029 and 1086 leaves only one bit set in intMask[2] and in intMask[5].
             EXPECT_EQ(c.intMask[2], 4);
             EXPECT_EQ(c.intMask[5], 2);
         },
         ""},
        {"compressed only",
         [](auto& t) { t.Uncheck({1248, 1249, 1251}); },
         [](const SearchCriteria& c) {
             // Every code that is not plain PCM: G.711, MPEG layers, the ADPCMs and DPCMs.
             EXPECT_EQ(c.intMask[3], (1 << 2) | (1 << 3) | (1 << 4) | (1 << 5) | (1 << 6) |
                                         (1 << 7) | (1 << 8) | (1 << 9) | (1 << 10) | (1 << 11));
         },
         ""},
        {"16-bit only",
         [](auto& t) { t.Uncheck({1248, 1251, 1258}); },
         [](const SearchCriteria& c) { EXPECT_EQ(c.intMask[3], 1 << 17); }, ""},
        {"text fields of the text-search group",
         [](auto& t) {
             // Every group except group 4 is offered here, and 402 withholds group 3 instead, so
             // each case reads the text-field boxes through a different group.
             t.view_.SetOfferedGroups(0xFFFF & ~(1 << 4));
             t.Uncheck({1262, 1266, 1267, 1265, 1264});
         },
         [](const SearchCriteria& c) { EXPECT_EQ(c.textFieldMask, 1 + 2 + 256); }, ""},
        {"text fields of the similarity group",
         [](auto& t) {
             t.view_.SetOfferedGroups(0xFFFF & ~(1 << 3));
             t.Uncheck({1368, 1270, 1272, 1274, 1275, 1276});
         },
         [](const SearchCriteria& c) { EXPECT_EQ(c.textFieldMask, 8 + 16); }, ""},
        {"keywords of the form's own box",
         [](auto& t) { t.Value(1354, "rain thunder"); },
         [](const SearchCriteria& c) { EXPECT_EQ(c.keywords, "rain thunder"); }, ""},
        {"an empty value box",
         [](auto& t) {
             // An empty box under a rule that needs it is invalid. The error carries the row's
             // label, and the bound stays at 0.
             t.Rule(1181, "at least");
             t.Value(1182, "");
         },
         [](const SearchCriteria& c) { EXPECT_EQ(c.intMin[1], 0); }, "File size: Invalid input"},
        {"a value without a number; the last error wins",
         [](auto& t) {
             // Both rows fail. The expected error names only Tempo, the row read last, so each
             // failure overwrites the one before.
             t.Rule(1181, "at least");
             t.Value(1182, "big");
             t.Rule(1158, "between");
             t.Value(1160, "fast");
             t.Value(1161, "150 bpm");
         },
         [](const SearchCriteria& c) {
             EXPECT_EQ(c.bpmMin, 0);
             // The bad minimum does not stop the valid maximum of the same row from being read.
             EXPECT_EQ(c.bpmMax, 150);
         },
         "Tempo: Invalid input"},
        {"a rule of any ignores a bad value",
         [](auto& t) { t.Value(1182, "big"); },
         [](const SearchCriteria& c) { EXPECT_EQ(c.intMin[1], 0); }, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case first restores the offered groups and the criteria, so no case depends on
        // controls another case changed.
        view_.SetOfferedGroups(0xFFFF);
        view_.SetCriteria(SearchCriteria());
        c.set(*this);
        std::string error;
        const SearchCriteria got = Get(&error);
        c.check(got);
        EXPECT_EQ(error, c.error);
    }
}

// SetCriteria followed by GetCriteria must return every field unchanged, including masks,
// keywords, and bounds that do not match the form's preset texts.
TEST_F(AdvancedSearchViewTest, CriteriaSetOnTheFormComeBackUnchanged) {
    auto make = [](auto fill) {
        SearchCriteria c;
        fill(c);
        return c;
    };
    const SearchCriteria cases[] = {
        SearchCriteria(),
        make([](SearchCriteria& c) {
            c.intMin[1] = 262144;
            c.intMax[1] = 4 * 1048576;
            c.sampleRateMin = 22050;
            c.durationMax = 1500;
            c.bpmMin = c.bpmMax = 120;
        }),
        make([](SearchCriteria& c) {
            c.intMask[0] = 2 | 16;
            c.intMask[2] = 2;
            c.intMask[3] = 1 << 16;
            c.intMask[5] = 4;
            c.keyMask = (1 << 1) | (1 << 12);
            c.textFieldMask = 1 | 64 | 256;
            c.keywords = "dog bark";
        }),
        make([](SearchCriteria& c) {
            c.intMin[1] = 1000;
            c.durationMin = 250;
            c.durationMax = 90000;
            c.sampleRateMax = 48000;
        }),
    };
    for (const SearchCriteria& want : cases) {
        SCOPED_TRACE(want.keywords + " " + std::to_string(want.intMin[1]));
        view_.SetCriteria(want);
        std::string error;
        const SearchCriteria got = Get(&error);
        EXPECT_EQ(error, "");
        // All kIntFields slots are compared, not just the ones the cases set, so a slot that
        // should stay 0 is checked too.
        for (int i = 0; i < SearchCriteria::kIntFields; ++i) {
            EXPECT_EQ(got.intMin[i], want.intMin[i]) << i;
            EXPECT_EQ(got.intMax[i], want.intMax[i]) << i;
            EXPECT_EQ(got.intMask[i], want.intMask[i]) << i;
        }
        EXPECT_EQ(got.sampleRateMin, want.sampleRateMin);
        EXPECT_EQ(got.sampleRateMax, want.sampleRateMax);
        EXPECT_EQ(got.durationMin, want.durationMin);
        EXPECT_EQ(got.durationMax, want.durationMax);
        EXPECT_EQ(got.bpmMin, want.bpmMin);
        EXPECT_EQ(got.bpmMax, want.bpmMax);
        EXPECT_EQ(got.keyMask, want.keyMask);
        EXPECT_EQ(got.textFieldMask, want.textFieldMask);
        EXPECT_EQ(got.keywords, want.keywords);
    }
}

// Bounds of every size a 32-bit catalog field holds come out as typed, and come back from the
// form as they were set; beyond that they stop at the field's limit, never at 0.
TEST_F(AdvancedSearchViewTest, LargeBoundsStayExact) {
    const std::string many(400, '9');
    struct Case {
        int rule;
        const char* ruleText;
        int box;
        std::string typed;
        // Pointers to members let one loop check whichever pair of fields a row's rule fills.
        int SearchCriteria::*min;
        int SearchCriteria::*max;
        int wantMin, wantMax;
    };
    const Case cases[] = {
        {1185, "exactly", 1186, "100000.001 sec", &SearchCriteria::durationMin,
         &SearchCriteria::durationMax, 100000001, 100000001},
        {1185, "at most", 1187, "596.523 hr", &SearchCriteria::durationMin,
         &SearchCriteria::durationMax, 0, 2147482800},
        {1189, "at least", 1046, many + " Hz", &SearchCriteria::sampleRateMin,
         &SearchCriteria::sampleRateMax, 2147483647, 0},
        {1189, "at least", 1046, "-" + many, &SearchCriteria::sampleRateMin,
         &SearchCriteria::sampleRateMax, -2147483647 - 1, 0},
        {1158, "at most", 1161, "99999999999 bpm", &SearchCriteria::bpmMin, &SearchCriteria::bpmMax,
         0, 2147483647},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        view_.SetCriteria(SearchCriteria());
        Rule(c.rule, c.ruleText);
        Value(c.box, c.typed.c_str());
        std::string error;
        const SearchCriteria got = Get(&error);
        EXPECT_EQ(error, "");
        EXPECT_EQ(got.*c.min, c.wantMin);
        EXPECT_EQ(got.*c.max, c.wantMax);
    }
    // Sizes and durations set on the form, past a float's whole numbers.
    SearchCriteria want;
    // 16777217 is one past the largest run of whole numbers a float holds exactly. If it passed
    // through a float on the way to the form text, it would come back as 16777216.
    want.intMin[SearchCriteria::kSizeField] = 16777217;
    want.intMax[SearchCriteria::kSizeField] = 123456789;
    want.durationMin = 98765432;
    want.durationMax = 2147483647;
    view_.SetCriteria(want);
    std::string error;
    const SearchCriteria got = Get(&error);
    EXPECT_EQ(error, "");
    EXPECT_EQ(got.intMin[SearchCriteria::kSizeField], 16777217);
    EXPECT_EQ(got.intMax[SearchCriteria::kSizeField], 123456789);
    EXPECT_EQ(got.durationMin, 98765432);
    EXPECT_EQ(got.durationMax, 2147483647);
}

// Controls shown in the form, as rectangles on its canvas.
std::vector<std::pair<int, QRect>> Shown(const AdvancedSearchView& view) {
    std::vector<std::pair<int, QRect>> out;
    for (QWidget* w : view.Canvas()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (!w->isHidden())
            out.push_back({w->objectName().mid(9).toInt(), w->geometry()});
    return out;
}

TEST_F(AdvancedSearchViewTest, OpenGroupsShowTheirControlsWithoutOverlap) {
    // Closed: only the offered headers, one under the other.
    view_.SetOfferedGroups(0xFFFF & ~(1 << 4));
    auto shown = Shown(view_);
    ASSERT_EQ(shown.size(), 4u);
    for (std::size_t i = 1; i < shown.size(); ++i)
        EXPECT_GT(view_.GroupTop(i), view_.GroupTop(i - 1));
    // The closed scroll height is 12 units per header plus a trailing 12.
    EXPECT_EQ(view_.ScrollHeightUnits(), 4 * 12 + 12);

    for (int header : {1184, 1162, 1246, 1260}) {
        view_.CheckBox(header)->click();
    }
    // After the four headers are opened, the height is the sum of the open groups' heights plus
    // the same trailing 12.
    EXPECT_EQ(view_.ScrollHeightUnits(), 72 + 138 + 160 + 72 + 12);
    // Setting "between" shows both bound boxes of every range row, which is the widest layout the
    // overlap check can meet.
    for (int rule : {1181, 1189, 1185, 1158})
        view_.ComboBox(rule)->setCurrentText("between");
    shown = Shown(view_);
    EXPECT_TRUE(view_.Control(1290)->isVisibleTo(&view_));
    EXPECT_TRUE(view_.Control(1183)->isVisibleTo(&view_));
    // Group 4 is not offered, so its keyword box stays hidden even though the other groups are
    // open.
    EXPECT_FALSE(view_.Control(1354)->isVisibleTo(&view_)); // group 4 is not offered
    // Every pair of shown rectangles is compared, so any overlap between two controls fails the
    // test.
    for (std::size_t i = 0; i < shown.size(); ++i)
        for (std::size_t j = i + 1; j < shown.size(); ++j)
            EXPECT_FALSE(shown[i].second.intersects(shown[j].second))
                << shown[i].first << " overlaps " << shown[j].first;
    // Every control lies inside the form's scroll area.
    for (const auto& [id, r] : shown)
        EXPECT_TRUE(view_.Canvas()->rect().contains(r)) << id;
}

TEST_F(AdvancedSearchViewTest, ARangeRowShowsTheBoxesItsRuleNeeds) {
    // Opening this header shows the row ruled by 1181, whose boxes are 1182, 1195 and 1183.
    view_.CheckBox(1184)->click();
    struct Case {
        const char* rule;
        bool min, amp, max;
    };
    const Case cases[] = {{"any", false, false, false},
                          {"at least", true, false, false},
                          {"at most", false, false, true},
                          {"between", true, true, true},
                          {"exactly", true, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rule);
        view_.ComboBox(1181)->setCurrentText(c.rule);
        EXPECT_EQ(!view_.Control(1182)->isHidden(), c.min);
        EXPECT_EQ(!view_.Control(1195)->isHidden(), c.amp);
        EXPECT_EQ(!view_.Control(1183)->isHidden(), c.max);
        // "at most" shows only the maximum box, placed at the x where the minimum box would stand.
        if (std::string(c.rule) == "at most") { // in the minimum's place
            EXPECT_EQ(view_.Control(1183)->x(), view_.Control(1182)->x());
        }
    }
}

TEST_F(AdvancedSearchViewTest, OpeningAGroupScrollsItIntoViewButNeverUp) {
    // A view this small cannot show the whole group, so opening it has to scroll.
    view_.resize(330, 120);
    view_.Layout();
    QScrollBar* bar = view_.verticalScrollBar();
    EXPECT_EQ(bar->value(), 0);
    view_.CheckBox(1246)->click(); // Musical Attributes: taller than the view
    const int top = view_.Control(1246)->y();
    EXPECT_GT(bar->value(), 0);
    // The scroll stops at the group's top or above it, so the header stays in view.
    EXPECT_LE(bar->value(), top);
    // Opening a group above scrolls nowhere.
    const int before = bar->value();
    view_.CheckBox(1184)->click();
    // Opening a group above must not scroll up. The bound is capped at the bar's maximum in case
    // the range no longer reaches the earlier value.
    EXPECT_GE(bar->value(), std::min(before, bar->maximum()));
}

} // namespace

namespace {

// Makes a comma-decimal locale in a folder of the test's own and puts LC_NUMERIC in it for
// the scope; the machine need not have the locale installed, only its sources.
class CommaDecimalLocale {
public:
    CommaDecimalLocale() {
        // The process id in the folder name keeps test processes running at the same time from
        // sharing or deleting one another's locale.
        folder_ = std::filesystem::temp_directory_path() /
                  ("tambrel-locale-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder_);
        const std::string command = "localedef -i de_DE -f UTF-8 '" +
                                    (folder_ / "de_DE.UTF-8").string() + "' >/dev/null 2>&1";
        // The locale counts as made if localedef succeeds or if its output already exists in the
        // folder, even when the command's status is non-zero.
        made_ = std::system(command.c_str()) == 0 || std::filesystem::exists(folder_ / "de_DE.UTF-8");
        ::setenv("LOCPATH", folder_.c_str(), 1);
        // The returned string is copied at once, because a later setlocale call may overwrite the
        // buffer it points to.
        previous_ = std::setlocale(LC_NUMERIC, nullptr);
        active_ = made_ && std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
    }
    ~CommaDecimalLocale() {
        // The destructor restores the saved numeric locale and unsets LOCPATH, so later tests in
        // the process see the original setting again.
        std::setlocale(LC_NUMERIC, previous_.c_str());
        ::unsetenv("LOCPATH");
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    bool Active() const { return active_; }

private:
    std::filesystem::path folder_;
    std::string previous_;
    bool made_ = false, active_ = false;
};

} // namespace

TEST_F(AdvancedSearchViewTest, NumbersReadAndWriteTheSameUnderACommaDecimalLocale) {
    CommaDecimalLocale locale;
    // Under this locale the parser must still read "." as the decimal point. Without the locale
    // the test would prove nothing, so it fails rather than skips.
    ASSERT_TRUE(locale.Active()) << "localedef could not make de_DE.UTF-8 (the locales package "
                                    "brings its sources; scripts/install-deps.sh installs it)";
    char probe[16];
    std::snprintf(probe, sizeof probe, "%.1f", 1.5);
    // snprintf follows LC_NUMERIC, so a comma here shows that the switch reached the C library.
    ASSERT_STREQ(probe, "1,5"); // the locale really is in force

    const struct {
        const char* text;
        float value;
    } typed[] = {{"1.5 min", 90.0f}, {"0.5 hours", 1800.0f}, {"2.5 MB", 2.5f * 1048576.0f}};
    for (const auto& t : typed) {
        std::string error;
        EXPECT_FLOAT_EQ(AdvancedSearchView::ParseRangeValue(t.text, "Duration", error), t.value)
            << t.text;
        EXPECT_EQ(error, "");
    }
    SearchCriteria want;
    want.durationMin = 1500;
    want.durationMax = 2500;
    // 1500 ms and 2500 ms are written to the form as fractions of a second. They must be written
    // and read back with the same separator to return unchanged.
    view_.SetCriteria(want);
    std::string error;
    const SearchCriteria got = Get(&error);
    EXPECT_EQ(error, "");
    EXPECT_EQ(got.durationMin, 1500);
    EXPECT_EQ(got.durationMax, 2500);
}
