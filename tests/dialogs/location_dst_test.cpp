// The daylight-saving rule dialog: the clock digits and their spinners, the
// presets, OK and Cancel on the working site's rule, and bad stored rules.
#include "dialogs/location_dst.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include "resources/location_dialogs.h"
#include "tests/dialogs/site_dialog_support.h"

using namespace site_test;

namespace {

// Holds one clock time as hour tens, hour units, minute tens and minute units, in that order. The
// struct lets a test build the array inline and hand it to Clock.
struct Digits {
    int32_t d[4];
};

// Does no range check, so a digit of 10 or more prints as two characters and fails the comparison
// with a five-character clock text.
std::string Clock(const Digits& x) {
    return std::to_string(x.d[0]) + std::to_string(x.d[1]) + ":" + std::to_string(x.d[2]) + std::to_string(x.d[3]);
}

TEST(SplitClockDigits, EveryDigitStartsInsideItsRange) {
    struct Case {
        double hours;
        const char* clock;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // The minutes are rounded before the digits are split: 1.9999 has 0.9999 * 60 = 59.994
    // minutes, which rounds to 60 and becomes 02:00. Large values lose whole days: 1000000 is
    // 41666 * 24 + 16, so 1000000.5 shows 16:30. NaN and the infinities have no time of day and
    // give 00:00.
    const Case cases[] = {
        {1.5, "01:30"},
        {2.0, "02:00"},
        {19.25, "19:15"},
        {1.9999, "02:00"},   // 60 rounded minutes carry into
                             // the hour
        {23.9999, "00:00"},  // ... and the hour is taken modulo 24
        {-2.25, "02:15"},    // the absolute value
        {37.5, "13:30"},
        {1000000.5, "16:30"},
        {nan, "00:00"},
        {inf, "00:00"},
        {-inf, "00:00"},
    };
    for (const Case& c : cases) {
        // Nines are wrong in every expected time, so a digit left unwritten by the call shows up.
        Digits x{{9, 9, 9, 9}};
        SplitClockDigits(c.hours, x.d);
        EXPECT_EQ(Clock(x), c.clock) << c.hours;
        EXPECT_GE(x.d[0], 0);
        // The two hour digits are checked as a pair, because the units may reach 9 below 20 but
        // only 3 from 20 on.
        EXPECT_LE(x.d[0] * 10 + x.d[1], 23) << c.hours;
        EXPECT_LE(x.d[2], 5);
        EXPECT_LE(x.d[3], 9);
    }
    // The carry case again, digit by digit, which pins the array order without going through
    // Clock.
    Digits x{};
    SplitClockDigits(1.9999, x.d);
    EXPECT_EQ(x.d[0], 0);
    EXPECT_EQ(x.d[1], 2);
    EXPECT_EQ(x.d[2], 0);
    EXPECT_EQ(x.d[3], 0);
}

TEST(StepClockDigit, DigitsWrapWithinTheirRanges) {
    struct Case {
        const char* from;
        int digit;
        int delta;
        const char* to;
    };
    // A step changes its own digit and carries nothing into its neighbour: 01:50 plus one minute
    // ten is 01:00, not 02:00. The hour is the exception, since its units depend on its tens. From
    // 13:15 the tens give 23:15 with the 3 kept, but 09:15 stepped down wraps 0 to 2, where 9 is
    // too high, so it becomes 20:15.
    const Case cases[] = {
        {"01:30", kMinuteTens, +1, "01:40"},  {"01:50", kMinuteTens, +1, "01:00"},
        {"01:00", kMinuteTens, -1, "01:50"},  {"01:09", kMinuteUnits, +1, "01:00"},
        {"01:00", kMinuteUnits, -1, "01:09"}, {"19:15", kHourTens, +1, "20:15"},  // 9 units above 3 become 0
        {"13:15", kHourTens, +1, "23:15"},    {"23:15", kHourTens, +1, "03:15"},
        {"09:15", kHourTens, -1, "20:15"},    {"23:45", kHourUnits, +1, "20:45"},
        {"20:45", kHourUnits, -1, "23:45"},   {"19:45", kHourUnits, +1, "10:45"},
        {"10:45", kHourUnits, -1, "19:45"},   {"10:45", 4, +1, "10:45"},  // no such digit
    };
    for (const Case& c : cases) {
        // Index 2 is the colon and is skipped, so each start text must have the exact form HH:MM.
        Digits x{{c.from[0] - '0', c.from[1] - '0', c.from[3] - '0', c.from[4] - '0'}};
        StepClockDigit(x.d, c.digit, c.delta);
        EXPECT_EQ(Clock(x), c.to) << c.from << " digit " << c.digit << " by " << c.delta;
    }
    // The way back from digits to hours: 1 + 30/60 = 1.5.
    Digits x{{0, 1, 3, 0}};
    EXPECT_DOUBLE_EQ(ClockDigitsHours(x.d), 1.5);
}

class DstDialog : public SiteDialogTest {
protected:
    void SetUp() override {
        SiteDialogTest::SetUp();
        site_ = MakeSite("Home", 100.0, 40.0);
    }
    // Runs DSDlg on site_ as the working site; script() adds the steps that
    // end it. site_ takes the working site afterwards.
    INT_PTR Run(const std::function<void()>& script) {
        // The context has to exist before the dialog opens, because the rule under test reaches
        // the dialog through its working site and not through the dialog parameter, which is 0.
        LocationDialogContext* context = CreateLocationContext(ProgramInstance());
        EXPECT_NE(context, nullptr);
        std::memcpy(&context->working, &site_, sizeof site_);
        // The steps are queued first, since DialogBoxParamA does not return until the dialog has
        // ended.
        script();
        INT_PTR result = DialogBoxParamA(ProgramInstance(), "DSDlg", nullptr, DSDlgProc, 0);
        // Must come before FreeLocationContext, which ends the life of the working site.
        std::memcpy(&site_, &context->working, sizeof site_);
        FreeLocationContext();
        return result;
    }
    // Static, like ExpectRows, so that script lambdas without a capture can call it.
    static std::string Text(int id) { return ControlText("DSDlg", id); }
    // Takes list rows counted from 0, not stored values: month row 3 is April, stored as 4. A row
    // of -1 means that nothing is selected.
    static void ExpectRows(int week, int weekday, int month, int endWeek, int endWeekday, int endMonth) {
        EXPECT_EQ(ListSelection("DSDlg", kDstStartWeekId), week);
        EXPECT_EQ(ListSelection("DSDlg", kDstStartWeekdayId), weekday);
        EXPECT_EQ(ListSelection("DSDlg", kDstStartMonthId), month);
        EXPECT_EQ(ListSelection("DSDlg", kDstEndWeekId), endWeek);
        EXPECT_EQ(ListSelection("DSDlg", kDstEndWeekdayId), endWeekday);
        EXPECT_EQ(ListSelection("DSDlg", kDstEndMonthId), endMonth);
    }
    // Both input and output of Run: a test edits it beforehand and checks it afterwards.
    LocationRecord site_;
};

TEST_F(DstDialog, OpensOnTheRuleAndTheMinuteTensWrapWithinTheHour) {
    site_.dst.startHour = 1.5f;
    INT_PTR result = Run([] {
        ScriptSnapshot("DSDlg", SnapshotPath("dsdlg-opening"));
        ScriptCall([] {
            EXPECT_EQ(DialogCaption("DSDlg"), "Daylight Savings Rules");
            EXPECT_EQ(ListRows("DSDlg", kDstStartWeekId), (std::vector<std::string>{"First", "Last"}));
            EXPECT_EQ(ListRows("DSDlg", kDstEndWeekdayId).size(), 7u);
            EXPECT_EQ(ListRows("DSDlg", kDstEndWeekdayId)[6], "Saturday");
            EXPECT_EQ(ListRows("DSDlg", kDstStartMonthId).size(), 12u);
            EXPECT_EQ(Text(kDstShiftId), "1");
            EXPECT_EQ(Text(kDstStartTimeId), "01:30");
            EXPECT_EQ(Text(kDstEndTimeId), "02:00");
            // The default rule ends in week 3: shown, and held, as the last week.
            ExpectRows(0, 0, 3, 1, 0, 9);
        });
        // Six steps up go once round the tens, 3, 4, 5, 0, 1, 2 and back to 3, with the hour
        // staying at 01. The stored start is therefore 1.5 again at the end.
        const char* expected[] = {"01:40", "01:50", "01:00", "01:10", "01:20", "01:30"};
        for (const char* clock : expected) {
            ScriptScroll("DSDlg", kDstStartMinuteTensId, true);
            ScriptExpect("DSDlg", kDstStartTimeId, "text", clock);
        }
        ScriptScroll("DSDlg", kDstEndMinuteUnitsId, false);  // 02:00 down to 02:09
        ScriptExpect("DSDlg", kDstEndTimeId, "text", "02:09");
        ScriptClick("DSDlg", IDOK);
    });
    EXPECT_EQ(result, 1);
    EXPECT_EQ(site_.dst.startHour, 1.5f);
    // The sum is made in double and then narrowed, so that it can be compared exactly with the
    // float field: 2 hours and 9 minutes, about 2.15.
    EXPECT_EQ(site_.dst.endHour, static_cast<float>(2.0 + 9 * 0.016666666666666666));
    // OK stores the row shown, so the default 3 becomes 1. The unary plus promotes a narrow
    // integer field to int, which makes a failure print a number.
    EXPECT_EQ(+site_.dst.endWeek, 1);
    EXPECT_EQ(+site_.dst.endMonth, 10);
    EXPECT_EQ(+site_.dst.mode, 0);  // the mode is the opener's
}

TEST_F(DstDialog, HourDigitsStepAcrossTwenty) {
    // Quarter hours are exact in a float, so the results can be compared without a tolerance.
    site_.dst.startHour = 19.25f;
    site_.dst.endHour = 23.75f;
    Run([] {
        ScriptScroll("DSDlg", kDstStartHourTensId, true);
        ScriptExpect("DSDlg", kDstStartTimeId, "text", "20:15");
        // With the tens at 2 the units run from 0 to 3, so 23:45 goes to 20:45. The tens step down
        // then gives 10:45, its units 0 being valid there too.
        ScriptScroll("DSDlg", kDstEndHourUnitsId, true);
        ScriptExpect("DSDlg", kDstEndTimeId, "text", "20:45");
        ScriptScroll("DSDlg", kDstEndHourTensId, false);
        ScriptExpect("DSDlg", kDstEndTimeId, "text", "10:45");
        ScriptClick("DSDlg", IDOK);
    });
    EXPECT_EQ(site_.dst.startHour, 20.25f);
    EXPECT_EQ(site_.dst.endHour, 10.75f);
}

TEST_F(DstDialog, PresetsChangeTheRuleAtOnce) {
    // Start time and shift both differ from the US/Canada preset, so the 02:00 and 1 below can
    // only come from the button.
    site_.dst.startHour = 5.0f;
    site_.dst.shift = 0.5f;
    Run([] {
        ScriptClick("DSDlg", kDstUsCanId);
        ScriptCall([] {
            EXPECT_EQ(Text(kDstStartTimeId), "02:00");
            EXPECT_EQ(Text(kDstShiftId), "1");
            ExpectRows(0, 0, 3, 1, 0, 9);
        });
        // Stepping after a preset shows that the spinner works from the digits the preset set, not
        // from the 05:00 the dialog opened with.
        ScriptScroll("DSDlg", kDstStartMinuteUnitsId, true);
        ScriptExpect("DSDlg", kDstStartTimeId, "text", "02:01");
        ScriptClick("DSDlg", kDstEuId);
        ScriptCall([] {
            EXPECT_EQ(Text(kDstStartTimeId), "00:00");
            EXPECT_EQ(Text(kDstEndTimeId), "00:00");
            ExpectRows(1, 0, 2, 1, 0, 9);  // last Sunday of March, last Sunday of October
        });
        // The preset must also drop the earlier minute step: the next step gives 02:01 once more,
        // and that is the time OK stores.
        ScriptClick("DSDlg", kDstUsCanId);
        ScriptScroll("DSDlg", kDstStartMinuteUnitsId, true);
        ScriptClick("DSDlg", IDOK);
    });
    const DstRule& rule = site_.dst;
    EXPECT_EQ(rule.startHour, static_cast<float>(2.0 + 0.016666666666666666));
    EXPECT_EQ(rule.endHour, 2.0f);
    EXPECT_EQ(rule.shift, 1.0f);
    EXPECT_EQ(+rule.startWeek, 0);
    EXPECT_EQ(+rule.startMonth, 4);
    EXPECT_EQ(+rule.endWeek, 1);
    EXPECT_EQ(+rule.endMonth, 10);
}

TEST_F(DstDialog, CancelAndClosingPutTheOpeningRuleBack) {
    for (bool close : {false, true}) {
        // Built anew on each pass, because Run writes the dialog's result back into site_.
        site_ = MakeSite("Home", 100.0, 40.0);
        site_.dst.mode = 1;
        const LocationRecord before = site_;
        INT_PTR result = Run([close] {
            // A preset, a digit step and a list choice each alter the rule in a different way, and
            // leaving without OK has to undo all three.
            ScriptClick("DSDlg", kDstEuId);
            ScriptScroll("DSDlg", kDstStartHourUnitsId, true);
            ScriptSelectRowText("DSDlg", kDstEndMonthId, "November");
            if (close)
                ScriptClose("DSDlg");
            else
                ScriptClick("DSDlg", IDCANCEL);
        });
        EXPECT_EQ(result, 0);
        ExpectSameSite(site_, before);  // the end week is 3 again, the EU times are gone
        EXPECT_EQ(+site_.dst.endWeek, 3);
    }
}

TEST_F(DstDialog, OkTakesOnlyShiftsThatParseWithinTwoHours) {
    struct Case {
        const char* typed;
        float shift;
    };
    // A shift outside 0 to 2 hours, like a text that does not parse, keeps
    // the shift the rule had.
    const Case cases[] = {{"1.5", 1.5f},  {"0", 0.0f},  {"2", 2.0f}, {"-1", 0.75f},
                          {"abc", 0.75f}, {"3", 0.75f}, {"", 0.0f}};
    for (const Case& c : cases) {
        // Reset on every pass, as the previous pass left its own result here. No accepted text
        // gives 0.75, so a kept shift can be told from a new one.
        site_.dst.shift = 0.75f;
        Run([&c] {
            ScriptClear("DSDlg", kDstShiftId);
            if (*c.typed) ScriptType("DSDlg", kDstShiftId, c.typed);
            ScriptClick("DSDlg", IDOK);
        });
        EXPECT_EQ(site_.dst.shift, c.shift) << '"' << c.typed << '"';
    }
}

TEST_F(DstDialog, ListsTakeTheirRowsAndKeepValuesWithoutARow) {
    // A rule starting in December shows it; stored values without a row
    // leave their lists empty, and OK keeps them.
    site_.dst.startMonth = 12;
    // Neither 200 nor month 0 has a row, so both lists show -1. OK must not turn that missing
    // selection into a stored value.
    site_.dst.startWeekday = 200;
    site_.dst.endMonth = 0;
    site_.dst.endWeekday = 6;
    Run([] {
        ScriptCall([] {
            ExpectRows(0, -1, 11, 1, 6, -1);
            EXPECT_EQ(ListRows("DSDlg", kDstStartMonthId)[11], "December");
        });
        // Only these two lists are touched, so the values without a row pass through OK beside
        // values that do change.
        ScriptSelectRowText("DSDlg", kDstStartWeekId, "Last");
        ScriptSelectRowText("DSDlg", kDstEndWeekdayId, "Monday");
        ScriptClick("DSDlg", IDOK);
    });
    EXPECT_EQ(+site_.dst.startMonth, 12);
    EXPECT_EQ(+site_.dst.startWeekday, 200);
    EXPECT_EQ(+site_.dst.startWeek, 1);
    EXPECT_EQ(+site_.dst.endMonth, 0);
    EXPECT_EQ(+site_.dst.endWeekday, 1);
}

TEST_F(DstDialog, StoredTimesOutsideTheClockShowTheirDigitsInRange) {
    site_.dst.startHour = std::numeric_limits<float>::quiet_NaN();
    site_.dst.endHour = 47.5f;
    Run([] {
        ScriptCall([] {
            // Reads the digits held in the context directly, before any step has used them. 47.5
            // less one day is 23.5, hence 23:30.
            const LocationDialogContext* context = LocationContext;
            EXPECT_EQ(Clock(Digits{{context->startDigits[0], context->startDigits[1], context->startDigits[2],
                                    context->startDigits[3]}}),
                      "00:00");
            EXPECT_EQ(Clock(Digits{{context->endDigits[0], context->endDigits[1], context->endDigits[2],
                                    context->endDigits[3]}}),
                      "23:30");
        });
        // The step starts from the digits 00:00 and not from the stored NaN, so it gives a usable
        // time that OK can store.
        ScriptScroll("DSDlg", kDstStartMinuteUnitsId, true);
        ScriptExpect("DSDlg", kDstStartTimeId, "text", "00:01");
        ScriptClick("DSDlg", IDHELP);
        ScriptClick("DSDlg", IDOK);
    });
    EXPECT_EQ(site_.dst.startHour, static_cast<float>(0.016666666666666666));
    EXPECT_EQ(site_.dst.endHour, 47.5f);  // not stepped: kept
    // Help leaves the dialog open, since the OK after it still takes effect, and it is asked for
    // exactly once.
    ASSERT_EQ(RecordedHelpCalls().size(), 1u);
    EXPECT_EQ(RecordedHelpCalls()[0].command, static_cast<UINT>(HELP_CONTEXT));
    EXPECT_EQ(RecordedHelpCalls()[0].data, 16023u);
}

}  // namespace
