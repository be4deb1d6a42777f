// The telescope report driven by the scripted user, on a test context and
// from the telescope dialogs: the screen text, the observer and site links,
// the table's sorting, drawing and resizing, the clipboard text and its
// failures, printing with its fonts, spacing and abort, the print settings
// kept under key 47, the stored report settings of key 39 and what is out
// of range in them, long and empty tables, and help.
#include "dialogs/report.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "astro/dsoconv.h"
#include "dialogs/defaultrecords.h"
#include "dialogs/observer.h"
#include "dialogs/print.h"
#include "dialogs/scope.h"
#include "platform/comctl/commonctl.h"
#include "platform/gdi/drawlog.h"
#include "platform/gdi/printdc.h"
#include "platform/kernel/memory_inspect.h"
#include "platform/script/commdlg_script.h"
#include "platform/script/commonctl_script.h"
#include "platform/script/dlgscript.h"
#include "platform/script/print_script.h"
#include "platform/user/clipboard.h"
#include "platform/user/winuser_inspect.h"
#include "resources/location_dialogs.h"
#include "resources/observer_binocs_dialogs.h"
#include "resources/report_dialogs.h"
#include "resources/scope_dialogs.h"
#include "stores/settings.h"
#include "tests/controls/testdialog.h"
#include "tests/dialogs/scope_support.h"
#include "tests/dialogs/site_dialog_support.h"
#include "tests/fixtures/prefs_writer.h"

using namespace ferrimo::test;

namespace {

// These names serve twice: as the dialog template for DialogBoxParamA and as the key by which
// script steps find the open dialog.
constexpr const char* kReport = "ReportDlg";
constexpr const char* kPrint = "PrintInstDlg";
constexpr const char* kMessage = "Noctivue Message";

// "Test 200": a 200 mm f/5 equatorial reflector, condition 0.5, shown in mm,
// with "Plossl 25" (25 mm, 50 degrees) and "Ortho 10" (10 mm, 40 degrees,
// Barlow 2.0).
std::vector<EyepieceFixture> TestEyepieces() {
    // With the 1000 mm focal length the first gives 1000 / 25 = 40x and a field of 50 / 40 = 1.25
    // degrees, or 75.0'. The second gives 1000 / 10 x 2 = 200x with its Barlow and 40 / 200 = 0.2
    // degrees, or 12.0'. The row texts expected below come from these numbers.
    return {Slot("Plossl 25", 25.0, 50.0, 1), Slot("Ortho 10", 10.0, 40.0, 2, 2.0)};
}

// The lines of its optics and limits (before "Typical limiting magnitude").
constexpr const char kTest200Optics[] =
    "Telescope type: Reflector\r\n"
    "Aperture: 200.0\r\n"
    "Focal length: 1000.0\r\n"
    "Focal ratio:  5.0\r\n"
    "Mounting: Equatorial\r\n"
    "Optical condition: a little dirty\r\n";
// Kept apart from the optics because the two outputs join them differently: the screen text puts
// an empty line between the blocks, the clipboard text does not.
constexpr const char kTest200Limits[] =
    "Dawes resolution limit: 0.6\"\r\n"
    "Typical practical magnification limit: 433\r\n"
    "Recommended eyepiece magnifications: 29, 50, 200 plus 2X Barlow\r\n";

// The record with the derived fields that ComputeOpticsLimits leaves.
InstrumentRecord Completed(InstrumentRecord record) {
    // Works on its by-value parameter, so the caller's record stays as it was.
    ComputeOpticsLimits(&record.mainOptics);
    return record;
}

InstrumentFixture Test200Fixture(std::vector<EyepieceFixture> eyepieces = TestEyepieces(),
                                 std::optional<OpticsFixture> finder = std::nullopt) {
    // The limiting magnitude, the greatest magnification and the Dawes limit are computed on a
    // temporary record and written back into the fixture. The report then finds the same derived
    // values that a completed record carries, whether the fixture is set as working or goes
    // through the store.
    InstrumentFixture f = ScopeRecord(1, "Test 200", ScopeOptics(200.0, 1000.0, std::move(eyepieces)), finder);
    InstrumentRecord record = Completed(RecordOf(f));
    f.mainOptics->limitingMagnitude = record.mainOptics.limitingMagnitude;
    f.mainOptics->maxMagnification = record.mainOptics.maxMagnification;
    f.mainOptics->dawesLimit = record.mainOptics.dawesLimit;
    return f;
}

// The 6 x 30 mm finder with a field of 5 degrees.
OpticsFixture SixByThirty() { return FinderOptics(30.0, 120.0, 6.0, 5.0); }

// n eyepieces of focal lengths 4, 5, 6, ... mm with names of 31 characters,
// each behind a Barlow of 2.
std::vector<EyepieceFixture> ManyEyepieces(int n) {
    std::vector<EyepieceFixture> slots;
    for (int i = 0; i < n; ++i) {
        // Adding 100 and dropping the first digit pads the number to two places: i = 0 gives "101"
        // and so "01", i = 69 gives "170" and so "70". That keeps each name at 29 + 2 = 31
        // characters. From i = 99 on the numbers would repeat.
        const std::string number = std::to_string(100 + i + 1).substr(1);
        slots.push_back(
            Slot("Ultra Wide Field Eyepiece No " + number, 4.0 + i, 50.0, static_cast<uint16_t>(i + 1), 2.0));
    }
    return slots;
}

// Formats exactly one double and cuts at 63 characters. The usual format "%4.1lf" pads to four
// places, so 7.1 becomes " 7.1" and expected texts carry that blank.
std::string Printf(const char* format, double value) {
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// The limiting magnitude of slot of the record for an observer and a naked-eye limit.
double RowLimit(InstrumentRecord record, int slot, const ObserverRecord& observer, double nakedEye) {
    // The record comes by value because ComputeEyepieceView writes the chosen slot into the
    // optics, and the limiting magnitude is then computed from that state. The order of the two
    // calls matters, and the copy keeps the report's working record out of it.
    ComputeEyepieceView(&record.mainOptics, slot);
    return ComputeLimitingMagnitude(&record.mainOptics, &observer, nakedEye, 0.0, 0.0, 1.0);
}

double FinderLimit(InstrumentRecord record, const ObserverRecord& observer, double nakedEye) {
    // As with the rows, the finder's derived fields have to be there before its limit is computed,
    // and they are made on a copy.
    ComputeOpticsLimits(&record.finderOptics);
    return ComputeLimitingMagnitude(&record.finderOptics, &observer, nakedEye, 0.0, 0.0, 1.0);
}

// The lines of a text split at "\r\n" (the last, empty part left out).
std::vector<std::string> Lines(const std::string& text) {
    // Empty lines in the middle are kept, since the tests address lines by number:
    // "a\r\n\r\nb\r\n" gives "a", "" and "b". Text after the last line end counts as a line too.
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = text.find("\r\n", at);
        if (end == std::string::npos) {
            lines.push_back(text.substr(at));
            break;
        }
        lines.push_back(text.substr(at, end - at));
        at = end + 2;
    }
    return lines;
}

// Finds the control at the moment of the call, so it belongs inside a script step, while the
// dialog is open.
HWND Control(const char* dialog, int id) { return FindScriptControl(dialog, id); }

std::vector<int> HeaderWidths(const char* dialog) {
    std::vector<int> widths;
    HWND header = Control(dialog, kReportHeaderId);
    const LRESULT items = SendMessageA(header, HDM_GETITEMCOUNT, 0, 0);
    for (int i = 0; i < items; ++i) {
        HDITEMA item{};
        item.mask = HDI_WIDTH;
        SendMessageA(header, HDM_GETITEMA, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
        widths.push_back(item.cxy);
    }
    return widths;
}

std::vector<std::string> HeaderTexts(const char* dialog) {
    std::vector<std::string> texts;
    HWND header = Control(dialog, kReportHeaderId);
    const LRESULT items = SendMessageA(header, HDM_GETITEMCOUNT, 0, 0);
    for (int i = 0; i < items; ++i) {
        // Buffer and item are set up anew for each column, so a text that could not be read would
        // show as "" and not repeat the column before. The format check comes along with each
        // read: the headings must be centred.
        char text[64] = "";
        HDITEMA item{};
        item.mask = HDI_TEXT | HDI_FORMAT;
        item.pszText = text;
        item.cchTextMax = sizeof text;
        SendMessageA(header, HDM_GETITEMA, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
        EXPECT_EQ(item.fmt & HDF_JUSTIFYMASK, HDF_CENTER);
        texts.push_back(text);
    }
    return texts;
}

// Asks the report for its own average character width, so that expected column widths hold for
// whatever font the list uses.
int CharWidth() {
    int32_t width = 0;
    GetReportListMetrics(&width, nullptr);
    return width;
}

// The text records the list drew since the log was last cleared.
std::vector<DrawRecord> ListTexts() {
    std::vector<DrawRecord> texts;
    for (const DrawRecord& r : DrawLogOfWindow(Control(kReport, kReportListId)))
        if (r.kind == DrawKind::Text) texts.push_back(r);
    return texts;
}

// The list painted now: the first cell of every row, top to bottom.
std::vector<std::string> DrawnRowNames() {
    // The log is emptied first and UpdateWindow paints before it returns, so the log then holds
    // exactly one full painting. It is left in place, and callers may read it with ListTexts
    // afterwards. Rows that are scrolled out of view do not appear.
    ClearDrawLog();
    HWND list = Control(kReport, kReportListId);
    InvalidateRect(list, nullptr, TRUE);
    UpdateWindow(list);
    std::vector<DrawRecord> texts = ListTexts();
    std::vector<std::string> names;
    // The first text drawn is the name cell of the top row. A text with the same left edge is
    // taken as the name of another row, which works because the other columns start further right.
    const int left = texts.empty() ? 0 : texts.front().rect.left;
    for (const DrawRecord& r : texts)
        if (r.rect.left == left) names.push_back(r.text);
    return names;
}

std::vector<DrawRecord> PageTexts(const PrintedPage& page) {
    std::vector<DrawRecord> texts;
    for (const DrawRecord& r : page.records)
        if (r.kind == DrawKind::Text) texts.push_back(r);
    return texts;
}

// The fixture gives each test a telescope context whose working record the report reads. Script
// steps are queued first; the modal call at the end of a test then plays them. Tests that go
// through the telescope dialogs give this context up first.
class ReportDialogs : public SetupDialogTest {
protected:
    // The base class is set up first, then the state left in the dialog modules is cleared, and
    // only then is the context made, so that the reset cannot touch it. TearDown goes the opposite
    // way.
    void SetUp() override {
        SetupDialogTest::SetUp();
        ResetAll();
        context_ = CreateInstrumentContext(kTelescopeFamily, ProgramInstance());
        ASSERT_NE(context_, nullptr);
    }
    void TearDown() override {
        FreeInstrumentContext(kTelescopeFamily);
        ResetAll();
        SetupDialogTest::TearDown();
    }
    static void ResetAll() {
        ResetReportForTest();
        ResetScopeDialogsForTest();
        ResetEyepieceDialogsForTest();
        ResetPrintSupportForTest();
        ResetObserverDialogsForTest();
    }
    // Needs the fixture's context, so it cannot be used after UseTelescopeDialogs, which sets
    // context_ to null.
    void SetWorking(const InstrumentFixture& fixture) { context_->working = RecordOf(fixture); }
    // The telescope dialogs make their own context.
    void UseTelescopeDialogs() {
        // The fixture's context is freed before the pointer is cleared, because the telescope
        // dialogs bring their own for the same family.
        FreeInstrumentContext(kTelescopeFamily);
        context_ = nullptr;
    }
    // ReportDlg on the test context (working = the fixture).
    INT_PTR RunReport() { return DialogBoxParamA(ProgramInstance(), kReport, nullptr, ReportDlgProc, 0); }
    // Opens PrintInstDlg and presses Copy.
    static void CopyFromReport() {
        // Only queues two clicks. The copy ends in a message box, so the caller has to queue an
        // answer for it next, or the script would stand still there.
        ScriptClick(kReport, kReportPrintCopyId);
        ScriptClick(kPrint, kPrintInstCopyId);
    }
    // The settings chain with only its end header (the print settings can be kept).
    static void WriteEmptySettings() { ASSERT_TRUE(WriteSettingsFile(kSettingsBlockPath, {})); }

    InstrumentDialogContext* context_ = nullptr;
};

// ---- The worked example ----

TEST_F(ReportDialogs, CopyPutsTheWholeReportOnTheClipboard) {
    SetWorking(Test200Fixture());
    const InstrumentRecord record = context_->working;
    // Observer and site come from the same default loaders whose values the report shows at its
    // first opening, so the limits expected below are computed for the same eyes and sky.
    const ObserverRecord observer = *LoadDefaultObserver();
    const double nakedEye = LoadDefaultLocation()->limitingMagnitude;
    // The whole text is built beforehand, to be compared character by character. The columns are
    // separated by tabs, each line ends in CR LF, and the limits are computed here through the
    // optics routines instead of being written as fixed numbers.
    const std::string expected = "Test 200 Report\r\n" + std::string(kTest200Optics) + kTest200Limits +
                                 "Typical limiting magnitude: " +
                                 Printf("%4.1lf", record.mainOptics.limitingMagnitude) +
                                 "\r\n"
                                 "\r\n"
                                 "Eyepiece\tMagnification\tTrue Field of View\tLimiting Mag.\r\n"
                                 "Plossl 25\t40\t75.0'\t" +
                                 Printf("%4.1lf", RowLimit(record, 0, observer, nakedEye)) +
                                 "\r\n"
                                 "Ortho 10 2.0X\t200\t12.0'\t" +
                                 Printf("%4.1lf", RowLimit(record, 1, observer, nakedEye)) +
                                 "\r\n"
                                 "\r\n"
                                 "Limiting magnitudes computed for:\r\n"
                                 "Texas Star Party (naked-eye mag limit 7.1)\r\n"
                                 "Default Observer (Intermediate, 6.5mm pupils)\r\n";
    const std::string printSnapshot = SnapshotPath("print-inst-dlg.png");
    // From here to RunReport nothing happens yet: the calls queue steps that run in this order
    // inside the modal dialog. The lambdas may hold references to locals, since RunReport returns
    // before those go out of scope.
    ScriptClick(kReport, kReportPrintCopyId);
    ScriptCall([] {
        EXPECT_EQ(DialogCaption(kPrint), "Print/Copy Telescope Report");
        EXPECT_EQ(ControlText(kPrint, kPrintPrinterId), "Fake Printer (portrait)");
        for (int id : {kPrintLeftMarginId, kPrintRightMarginId, kPrintTopMarginId, kPrintBottomMarginId})
            EXPECT_EQ(ControlText(kPrint, id), "0.50") << id;
        EXPECT_EQ(ControlText(kPrint, kPrintFontId).substr(0, 6), "Arial ");
    });
    ScriptSnapshot(kPrint, printSnapshot);
    ScriptClick(kPrint, kPrintInstCopyId);
    ScriptAnswerBox(kMessage, IDOK, "Copy to Clipboard Complete");
    // By the time the message is answered the print dialog is gone and the report takes input
    // again, so the copy does not leave the report locked.
    ScriptCall([&expected] {
        EXPECT_EQ(ClipboardText(), expected);
        EXPECT_EQ(ClipboardFormat(), static_cast<UINT>(CF_TEXT));
        EXPECT_FALSE(FindScriptDialog(kPrint));
        EXPECT_TRUE(IsWindowEnabled(FindScriptDialog(kReport)));
    });
    ScriptClick(kReport, IDOK);
    EXPECT_EQ(RunReport(), 1);
    EXPECT_TRUE(IsPngFile(printSnapshot));
    ASSERT_EQ(RecordedMessageBoxes().size(), 1u);
    EXPECT_EQ(RecordedMessageBoxes()[0].flags & 0xF, static_cast<UINT>(MB_OK));
    // The report's computations leave the main optics at the last slot computed.
    EXPECT_EQ(context_->working.mainOptics.currentEyepiece, 1);
    EXPECT_DOUBLE_EQ(context_->working.mainOptics.magnification, 200.0);
}

TEST_F(ReportDialogs, TheScreenShowsOpticsLimitsObserverAndSite) {
    SetWorking(Test200Fixture());
    const std::string snapshot = SnapshotPath("report-dlg.png");
    const double typical = context_->working.mainOptics.limitingMagnitude;
    ScriptCall([typical] {
        EXPECT_EQ(DialogCaption(kReport), "Test 200 Report");
        EXPECT_EQ(ControlText(kReport, kReportTextId), std::string(kTest200Optics) + "\r\n" + kTest200Limits +
                                                           "Typical limiting magnitude: " + Printf("%4.1lf", typical) +
                                                           "\r\n\r\n");
        EXPECT_EQ(ControlText(kReport, kReportObserverLinkId), "Default Observer");
        EXPECT_EQ(ControlText(kReport, kReportObserverInfoId), "Intermediate, 6.5mm pupils");
        EXPECT_EQ(ControlText(kReport, kReportSiteLinkId), "Texas Star Party");
        EXPECT_EQ(ControlText(kReport, kReportSiteLimitId), "Naked Eye Limiting Magnitude: 7.1");
        EXPECT_EQ(HeaderTexts(kReport),
                  (std::vector<std::string>{"Eyepiece", "Magnification", "Field of View", "Limiting Mag"}));
        const int cw = CharWidth();
        EXPECT_GT(cw, 0);
        // Column widths are multiples of the average character width, 24 + 11 + 12 + 11 = 58
        // characters in all. The settings of key 39 hold them in the same unit.
        EXPECT_EQ(HeaderWidths(kReport), (std::vector<int>{24 * cw, 11 * cw, 12 * cw, 11 * cw}));
        // Rows as tall as the text; one list item per eyepiece, in slot order.
        int32_t lineHeight = 0;
        GetReportListMetrics(nullptr, &lineHeight);
        EXPECT_EQ(SendMessageA(Control(kReport, kReportListId), LB_GETITEMHEIGHT, 0, 0), lineHeight);
        EXPECT_EQ(SendMessageA(Control(kReport, kReportListId), LB_GETCOUNT, 0, 0), 2);
        EXPECT_EQ(DrawnRowNames(), (std::vector<std::string>{"Plossl 25", "Ortho 10 2.0X"}));
    });
    ScriptSnapshot(kReport, snapshot);
    // Escape in the list closes the report with result 0, whereas OK gives 1.
    ScriptPress(kReport, kReportListId, "escape");
    EXPECT_EQ(RunReport(), 0);
    EXPECT_TRUE(IsPngFile(snapshot));
    EXPECT_TRUE(RecordedMessageBoxes().empty());
}

TEST_F(ReportDialogs, TheLengthUnitAndTheWordsOfTypeMountAndCondition) {
    struct Case {
        // The conditions sit at the edges of the words: 0.3 is already "clean", 0.74 still "a
        // little dirty", 0.75 "dirty" and 1.0 "filthy". For the length, 200 / 25.4 = 7.87 is shown
        // as 7.9 inches.
        uint8_t unit, type, mount;
        double condition;
        const char* aperture;  // 200 mm
        const char* words;     // type, mount, condition
    };
    const Case cases[] = {
        {0, 1, 0, 0.0, "Aperture: 7.9 inches", "Refractor Alt/Azimuth very clean"},
        {1, 2, 1, 0.3, "Aperture: 0.2 m", "Reflector Equatorial clean"},
        {2, 3, 1, 0.74, "Aperture: 20.0cm", "SCT Equatorial a little dirty"},
        {3, 2, 1, 0.75, "Aperture: 200.0", "Reflector Equatorial dirty"},
        // Any other unit is mm; words outside their tables are empty.
        {9, 0, 7, 1.0, "Aperture: 200.0", "  filthy"},
    };
    for (const Case& c : cases) {
        InstrumentFixture f = Test200Fixture();
        f.displayUnit = c.unit;
        f.mount = c.mount;
        f.mainOptics->type = c.type;
        f.mainOptics->condition = c.condition;
        SetWorking(f);
        ScriptCall([&c] {
            const std::vector<std::string> lines = Lines(ControlText(kReport, kReportTextId));
            ASSERT_GE(lines.size(), 6u);
            EXPECT_EQ(lines[1], c.aperture);
            // Each word is what follows its label. In the last case type and mount are empty, so
            // only the two joining blanks stand before "filthy".
            std::string words = lines[0].substr(std::strlen("Telescope type: ")) + " " +
                                lines[4].substr(std::strlen("Mounting: ")) + " " +
                                lines[5].substr(std::strlen("Optical condition: "));
            EXPECT_EQ(words, c.words);
        });
        ScriptClick(kReport, IDOK);
        RunReport();
    }
}

TEST_F(ReportDialogs, LengthAndAngleTexts) {
    struct LengthCase {
        double millimetres;
        uint8_t unit;
        const char* text;
    };
    for (const LengthCase& c :
         {LengthCase{200.0, 0, "7.9 inches"}, LengthCase{1000.0, 1, "1.0 m"}, LengthCase{200.0, 2, "20.0cm"},
          LengthCase{200.0, 3, "200.0"}, LengthCase{12.34, 200, "12.3"}})
        EXPECT_STREQ(FormatReportLength(c.millimetres, c.unit), c.text) << c.text;
    struct AngleCase {
        double value;
        int unit;
        const char* text;
    };
    for (const AngleCase& c : {AngleCase{5.0, 0, "5.0\xB0"}, AngleCase{75.04, 1, "75.0'"}, AngleCase{0.58, 2, "0.6\""},
                               AngleCase{1.0, 3, "1.0"}, AngleCase{1.0, -1, "1.0"}})
        EXPECT_STREQ(FormatReportAngle(c.value, c.unit), c.text) << c.text;
    // One shared buffer each: the next call overwrites it.
    const char* first = FormatReportAngle(1.0, 0);
    FormatReportAngle(2.0, 0);
    EXPECT_STREQ(first, "2.0\xB0");
    // A value far beyond any telescope still gives a bounded text.
    EXPECT_LT(std::strlen(FormatReportLength(1e300, 3)), 256u);
}

TEST_F(ReportDialogs, ScreenLinesAreAddedOnlyWhileTheyFit) {
    std::string text(kReportTextSize, '\0');
    const std::string filler(kReportTextSize - 7, 'x');
    // The buffer has 2,048 bytes. After 2,041 characters, four more with the line end and the NUL
    // come to exactly 2,048 and fit, while five are refused whole, leaving the text unchanged.
    std::memcpy(text.data(), filler.data(), filler.size());
    // 2,041 characters: five more, "\r\n" and the NUL would need 2,049 bytes.
    AppendReportLine(text.data(), "12345");
    EXPECT_EQ(std::strlen(text.c_str()), filler.size());
    AppendReportLine(text.data(), "1234");
    EXPECT_EQ(text.c_str(), filler + "1234\r\n");
    // Full: not even an empty line fits any more.
    AppendReportLine(text.data(), "");
    EXPECT_EQ(std::strlen(text.c_str()), kReportTextSize - 1);
    // A later short line still fits when a long one did not.
    std::string small(kReportTextSize, '\0');
    // 2,046 characters with the line end and the NUL need 2,049 bytes, so the long line is dropped
    // rather than cut. The short one is then the first in the buffer.
    AppendReportLine(small.data(), std::string(kReportTextSize - 2, 'y').c_str());
    AppendReportLine(small.data(), "short");
    EXPECT_EQ(small.c_str(), std::string("short\r\n"));
}

TEST_F(ReportDialogs, ClipFieldsCountWithoutACursorAndWriteWithOne) {
    // The clipboard text is made in two passes through the same function: one without a cursor to
    // learn the size, one to write. "Plossl" with its tab is 7, "40" is 2 and the line end 2,
    // together 11. The closing NUL is not in the count, so a block needs one byte more.
    uint32_t counted = 0;
    AppendClipField(nullptr, "Plossl", &counted, 1);
    AppendClipField(nullptr, "40", &counted, 0);
    // A null cursor and a cursor that points to null both mean "count only".
    char* none = nullptr;
    AppendClipField(&none, "\r\n", &counted, 0);
    EXPECT_EQ(counted, 11u);
    char block[16] = {};
    char* cursor = block;
    uint32_t written = 0;
    AppendClipField(&cursor, "Plossl", &written, 1);
    AppendClipField(&cursor, "40", &written, 0);
    AppendClipField(&cursor, "\r\n", &written, 0);
    // The two passes have to agree; if writing took more than counting, the block allocated from
    // the count would overflow.
    EXPECT_EQ(written, counted);
    EXPECT_EQ(cursor, block + 11);
    EXPECT_EQ(std::string(block), "Plossl\t40\r\n");
}

// ---- The finder, the observer and the site ----

TEST_F(ReportDialogs, TheFinderOnScreenAndOnPaper) {
    SetWorking(Test200Fixture(TestEyepieces(), SixByThirty()));
    const ObserverRecord observer = *LoadDefaultObserver();
    const std::string limit = "Limiting magnitude: " + Printf("%4.1lf", FinderLimit(context_->working, observer, 7.1));
    ScriptCall([&limit] {
        const std::vector<std::string> lines = Lines(ControlText(kReport, kReportTextId));
        // Six lines of optics, an empty one, three limits, the typical limit, an empty one and
        // three for the finder make 15. On the clipboard the title replaces the first empty line,
        // so the finder starts at index 12 in both texts, with slightly different wording.
        ASSERT_EQ(lines.size(), 15u);
        EXPECT_EQ(lines[12], "6 x 30 mm finder scope:");
        EXPECT_EQ(lines[13], "Field of view: 5.0\xB0");
        EXPECT_EQ(lines[14], limit);
    });
    CopyFromReport();
    ScriptAnswerBox(kMessage, IDOK, "Copy to Clipboard Complete");
    ScriptCall([&limit] {
        const std::vector<std::string> lines = Lines(ClipboardText());
        ASSERT_GE(lines.size(), 17u);
        EXPECT_EQ(lines[10].substr(0, 27), "Typical limiting magnitude:");
        EXPECT_EQ(lines[11], "");
        EXPECT_EQ(lines[12], "6 x 30 mm Finder:");
        EXPECT_EQ(lines[13], "Field of View: 5.0\xB0");
        EXPECT_EQ(lines[14], limit);
        EXPECT_EQ(lines[15], "");
        EXPECT_EQ(lines[16], "Eyepiece\tMagnification\tTrue Field of View\tLimiting Mag.");
    });
    ScriptClick(kReport, IDOK);
    RunReport();
}

TEST_F(ReportDialogs, AnotherObserverChangesTheFinderAndTheRowsButNotTheTypicalLimit) {
    // Two observers with different pupils and experience are stored, so that choosing one changes
    // the computed limits.
    ASSERT_TRUE(WriteObserverStoreFile(
        "user/observer.bin", 2, {ObserverFixture{"Novice", 60, 5.0, 0.0}, ObserverFixture{"Expert", 30, 7.0, 1.0}}));
    SetWorking(Test200Fixture(TestEyepieces(), SixByThirty()));
    const InstrumentRecord record = context_->working;
    ObserverRecord expert;
    InitObserver(&expert, "Expert", 30, 7.0, 1.0);
    const ObserverRecord standard = *LoadDefaultObserver();
    auto rows = [&record](const ObserverRecord& observer) {
        return std::vector<std::string>{Printf("%4.1lf", RowLimit(record, 0, observer, 7.1)),
                                        Printf("%4.1lf", RowLimit(record, 1, observer, 7.1))};
    };
    auto finderLine = [&record](const ObserverRecord& observer) {
        return "Limiting magnitude: " + Printf("%4.1lf", FinderLimit(record, observer, 7.1));
    };
    // Checks the example itself: if both observers gave the same rounded texts, the comparisons
    // below would pass without proving that the observer was used.
    ASSERT_NE(rows(expert), rows(standard));
    ASSERT_NE(finderLine(expert), finderLine(standard));
    // The clipboard's finder line, typical limit and row limits.
    auto clipped = [] {
        // Line numbers for a report with a finder and two eyepieces: 10 typical limit, 14 finder
        // limit, 16 headings, 17 and 18 rows, 21 site, 22 observer. In a row, what follows the
        // last tab is the limiting magnitude.
        const std::vector<std::string> lines = Lines(ClipboardText());
        std::vector<std::string> parts = {lines.at(14), lines.at(10)};
        for (int row : {17, 18}) parts.push_back(lines.at(row).substr(lines.at(row).rfind('\t') + 1));
        parts.push_back(lines.at(22));
        return parts;
    };
    // Taken from the record's stored value, which was computed without regard to the chosen
    // observer. This is why it must stay the same when the others change.
    const std::string typical = "Typical limiting magnitude: " + Printf("%4.1lf", record.mainOptics.limitingMagnitude);

    // Cancel in the observer dialog changes nothing.
    ScriptClick(kReport, kReportObserverLinkId);
    ScriptSelectRow("ObserverDlg", kObserverListId, 1);
    ScriptClick("ObserverDlg", IDCANCEL);
    ScriptExpect(kReport, kReportObserverLinkId, "text", "Default Observer");
    ScriptClick(kReport, kReportObserverLinkId);
    ScriptSelectRow("ObserverDlg", kObserverListId, 1);
    ScriptClick("ObserverDlg", IDOK);
    ScriptCall([&] {
        EXPECT_EQ(ControlText(kReport, kReportObserverLinkId), "Expert");
        EXPECT_EQ(ControlText(kReport, kReportObserverInfoId), "Expert, 7.0mm pupils");
        EXPECT_EQ(Lines(ControlText(kReport, kReportTextId)).back(), finderLine(expert));
        EXPECT_EQ(Lines(ControlText(kReport, kReportTextId)).at(10), typical);
    });
    CopyFromReport();
    ScriptAnswerBox(kMessage, IDOK);
    ScriptCall([&] {
        const std::vector<std::string> r = rows(expert);
        EXPECT_EQ(clipped(),
                  (std::vector<std::string>{finderLine(expert), typical, r[0], r[1], "Expert (Expert, 7.0mm pupils)"}));
    });
    ScriptClick(kReport, IDOK);
    RunReport();
}

TEST_F(ReportDialogs, AnotherSiteChangesTheNakedEyeLimitOfTheRows) {
    const LocationRecord dark = site_test::MakeSite("Dark Site", 105.0, 32.0, 1524.0, 6.0, -7.0);
    ASSERT_TRUE(site_test::WriteStore({{dark, {3, 1, 0}}}));
    SetWorking(Test200Fixture());
    const InstrumentRecord record = context_->working;
    const ObserverRecord observer = *LoadDefaultObserver();
    // Makes sure that the two naked-eye limits, 6.0 and 7.1, still differ after rounding to one
    // decimal; otherwise the row check below would prove nothing.
    ASSERT_NE(Printf("%4.1lf", RowLimit(record, 0, observer, 6.0)),
              Printf("%4.1lf", RowLimit(record, 0, observer, 7.1)));
    // LocDlg opens on the report's site (the built-in one, which it adds to
    // the store); the stored "Dark Site" is chosen instead.
    ScriptClick(kReport, kReportSiteLinkId);
    ScriptSelectRow("LocDlg", kLocFavoritesId, 0);
    ScriptClick("LocDlg", IDOK);
    ScriptCall([] {
        EXPECT_EQ(ControlText(kReport, kReportSiteLinkId), "Dark Site");
        EXPECT_EQ(ControlText(kReport, kReportSiteLimitId), "Naked Eye Limiting Magnitude: 6.0");
    });
    CopyFromReport();
    ScriptAnswerBox(kMessage, IDOK);
    ScriptCall([&] {
        const std::vector<std::string> lines = Lines(ClipboardText());
        EXPECT_EQ(lines.at(13), "Plossl 25\t40\t75.0'\t" + Printf("%4.1lf", RowLimit(record, 0, observer, 6.0)));
        EXPECT_EQ(lines.at(17), "Dark Site (naked-eye mag limit 6.0)");
    });
    ScriptClick(kReport, IDOK);
    RunReport();
}

// ---- The table ----

TEST_F(ReportDialogs, HeaderClicksSortAndEyepieceKeepsTheAssignmentOrder) {
    // 40x, 200x (with the Barlow) and 67x.
    std::vector<EyepieceFixture> slots = TestEyepieces();
    // 1000 / 15 is about 67x, with a field of 45 / 66.7 = 0.675 degrees, or 40.5'. The new slot
    // stands last but belongs in the middle by power and by field, so sorted order and slot order
    // cannot be confused.
    slots.push_back(Slot("Kellner 15", 15.0, 45.0, 3));
    SetWorking(Test200Fixture(slots));
    const std::vector<std::string> slotOrder = {"Plossl 25", "Ortho 10 2.0X", "Kellner 15"};
    const std::vector<std::string> ascending = {"Plossl 25", "Kellner 15", "Ortho 10 2.0X"};
    const std::vector<std::string> descending = {"Ortho 10 2.0X", "Kellner 15", "Plossl 25"};
    struct Step {
        int column;
        std::vector<std::string> rows;
    };
    // The rows by limiting magnitude, from the optics routines.
    const InstrumentRecord record = context_->working;
    std::vector<int> bySlot = {0, 1, 2};
    // Compares the unrounded limits, not the printed ones: two rows that look equal at one decimal
    // can still have a definite order.
    std::stable_sort(bySlot.begin(), bySlot.end(), [&record](int a, int b) {
        return RowLimit(record, a, *LoadDefaultObserver(), 7.1) < RowLimit(record, b, *LoadDefaultObserver(), 7.1);
    });
    std::vector<std::string> faintestLast, faintestFirst;
    for (int slot : bySlot) faintestLast.push_back(slotOrder[slot]);
    faintestFirst.assign(faintestLast.rbegin(), faintestLast.rend());
    ASSERT_NE(faintestLast, slotOrder);
    // The first click on a column sorts upward, a second one on the same column reverses, and a
    // click on another column starts upward again. Column 0 restores the slot order and does not
    // reverse. The field shrinks as the power grows, 12', 40.5' and 75', so sorting it upward
    // gives the list that is descending by magnification.
    const std::vector<Step> steps = {
        {1, ascending},
        {1, descending},
        {0, slotOrder},
        {0, slotOrder},
        // True field: the narrowest (highest power) first, then reversed.
        {2, descending},
        {2, ascending},
        {3, faintestLast},
        {3, faintestFirst},
        {1, ascending},
    };
    ScriptExpect(kReport, kReportListId, "rows", "", 3);
    for (const Step& step : steps) {
        ScriptHeaderClick(kReport, kReportHeaderId, step.column);
        // The step runs only inside RunReport, long after the loop. It may keep a reference
        // because the element belongs to the vector above, which lives until the test ends.
        ScriptCall([&step] { EXPECT_EQ(DrawnRowNames(), step.rows) << "column " << step.column; });
    }
    // Print and copy take the order of the table.
    CopyFromReport();
    ScriptAnswerBox(kMessage, IDOK);
    ScriptCall([] {
        const std::vector<std::string> lines = Lines(ClipboardText());
        EXPECT_EQ(lines.at(13).substr(0, 10), "Plossl 25\t");
        EXPECT_EQ(lines.at(14).substr(0, 11), "Kellner 15\t");
        EXPECT_EQ(lines.at(15).substr(0, 14), "Ortho 10 2.0X\t");
    });
    ScriptClick(kReport, IDOK);
    RunReport();
}

TEST_F(ReportDialogs, RowCellsStandAtTheHeaderOffsetsAndFollowADraggedDivider) {
    SetWorking(Test200Fixture());
    const InstrumentRecord record = context_->working;
    const std::string limit = Printf("%4.1lf", RowLimit(record, 0, *LoadDefaultObserver(), 7.1));
    // The cells of row 0 where the header widths put them.
    auto expectCells = [limit](const std::vector<DrawRecord>& texts, const std::vector<int>& widths, int cells) {
        const int cw = CharWidth();
        const std::vector<std::string> row0 = {"Plossl 25", "40", "75.0'", limit};
        // Each cell starts 4 pixels in plus the widths of the columns before it. The name stands
        // at that start; the others are centred as if they were 4, 5 and 4 average characters
        // wide, whatever their text. At the default 11 characters the magnification is moved by
        // (11 - 4) / 2 = 3.5 character widths.
        const int starts[4] = {4, 4 + widths[0], 4 + widths[0] + widths[1], 4 + widths[0] + widths[1] + widths[2]};
        const int shifts[4] = {0, (widths[1] - 4 * cw) / 2, (widths[2] - 5 * cw) / 2, (widths[3] - 4 * cw) / 2};
        std::vector<DrawRecord> first;
        for (const DrawRecord& r : texts)
            if (r.rect.top == texts.front().rect.top) first.push_back(r);
        ASSERT_EQ(first.size(), static_cast<std::size_t>(cells));
        for (int c = 0; c < cells; ++c) {
            EXPECT_EQ(first[c].text, row0[c]) << c;
            EXPECT_EQ(first[c].rect.left, starts[c] + shifts[c]) << c;
            EXPECT_EQ(first[c].rect.top, 1);
        }
    };
    ScriptCall([&] {
        // Called only for its painting; the names it returns are not needed, and the log it leaves
        // is read next.
        DrawnRowNames();
        const std::vector<DrawRecord> texts = ListTexts();
        expectCells(texts, HeaderWidths(kReport), 4);
        // The row was filled with the window colour, moved 4 right and 1 down.
        bool filled = false;
        for (const DrawRecord& r : DrawLogOfWindow(Control(kReport, kReportListId)))
            filled |= r.kind == DrawKind::Fill && r.rect.left == 4 && r.rect.top == 1 &&
                      r.color == GetSysColor(COLOR_WINDOW);
        EXPECT_TRUE(filled);
        EXPECT_EQ(texts.front().textColor, GetSysColor(COLOR_WINDOWTEXT));
        // Emptying the log makes the next step prove something: what it finds after the drag was
        // drawn by the dialog's own answer to the resize, since nothing there asks for a repaint.
        ClearDrawLog();
    });
    // The end of a resize redraws the rows with the new width.
    ScriptHeaderDrag(kReport, kReportHeaderId, 0, 60);
    ScriptCall([&] {
        std::vector<int> widths = HeaderWidths(kReport);
        EXPECT_EQ(widths[0], 60);
        expectCells(ListTexts(), widths, 4);
        ClearDrawLog();
    });
    // A column wider than the list: the cells that would start beyond the
    // row's right edge are not drawn.
    ScriptCall([] {
        RECT client{};
        GetClientRect(Control(kReport, kReportListId), &client);
        HDITEMA item{};
        item.mask = HDI_WIDTH;
        // As wide as the whole list, the first column pushes the second to 4 pixels beyond the
        // right edge, so one cell per row is left to draw.
        item.cxy = client.right;
        SendMessageA(Control(kReport, kReportHeaderId), HDM_SETITEMA, 0, reinterpret_cast<LPARAM>(&item));
    });
    ScriptCall([&] {
        DrawnRowNames();
        expectCells(ListTexts(), HeaderWidths(kReport), 1);
    });
    ScriptClick(kReport, IDOK);
    RunReport();
}

TEST_F(ReportDialogs, ColumnWidthsAreReadIntoAtMostFourEntries) {
    SetWorking(Test200Fixture());
    ScriptCall([] {
        HWND dialog = FindScriptDialog(kReport);
        HDITEMA item{};
        item.mask = HDI_WIDTH | HDI_TEXT;
        item.cxy = 33;
        item.pszText = const_cast<LPSTR>("Fifth");
        SendMessageA(Control(kReport, kReportHeaderId), HDM_INSERTITEMA, 4, reinterpret_cast<LPARAM>(&item));
        // The two entries of -7 stand behind the four the function may fill. They must survive
        // although the header now has five columns, while the result still tells the full number,
        // 5.
        int32_t widths[6] = {-1, -1, -1, -1, -7, -7};
        EXPECT_EQ(GetReportColumnWidths(dialog, widths), 5);
        const int cw = CharWidth();
        EXPECT_EQ(std::vector<int32_t>(widths, widths + 6),
                  (std::vector<int32_t>{24 * cw, 11 * cw, 12 * cw, 11 * cw, -7, -7}));
    });
    ScriptClick(kReport, IDOK);
    RunReport();
}

TEST_F(ReportDialogs, StoredReportSettingsOfTheRightSizeWithinTheirRanges) {
    struct Case {
        const char* what;
        std::size_t size;
        std::vector<int32_t> widths;  // stored
        int32_t sortKey;
        std::vector<int32_t> shown;  // in characters
        bool descending;             // by magnification
    };
    // Bad widths are replaced one by one: -5 and 201 become the defaults 24 and 12, while 10 and
    // 200 stay. A bad sort key leaves the slot order and keeps the widths. Only a wrong block size
    // discards everything. The sign of the key gives the direction, so -2 puts 200x before 40x.
    const Case cases[] = {
        {"stored", 236, {30, 10, 10, 10}, -2, {30, 10, 10, 10}, true},
        {"a block of another size", 235, {30, 10, 10, 10}, -2, {24, 11, 12, 11}, false},
        {"a width out of range", 236, {-5, 10, 201, 200}, 2, {24, 10, 12, 200}, false},
        {"a sort key out of range", 236, {1, 10, 10, 10}, 9, {1, 10, 10, 10}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears what the report kept from the turn before, so that each case is judged by its
        // stored block alone.
        ResetReportForTest();
        ReportSettings stored{};
        for (int i = 0; i < 4; ++i) stored.columnWidths[i] = c.widths[i];
        InitObserver(&stored.observer, "Club Observer", 50, 0.0, 0.75);
        // Fills the name without a closing NUL, as damaged data might have it. The report must
        // stop at the field's end, and 63 characters are shown.
        std::memset(stored.observer.name, 'N', sizeof stored.observer.name);  // no NUL in the field
        std::memset(&stored.site, 0, sizeof stored.site);
        stored.site.limitingMagnitude = 6.2;
        std::strcpy(stored.site.name, "Home");
        stored.sortKey = c.sortKey;
        std::string data(reinterpret_cast<const char*>(&stored), sizeof stored);
        // For the second case this drops the last byte, leaving 235, which is enough for the block
        // to be refused; the default observer then appears.
        data.resize(c.size, '\0');
        ASSERT_TRUE(WriteSettingsFile(kSettingsBlockPath, {SettingsBlockFixture{kReportSettingsKey, data}}));
        const std::string before = ReadFileBytes(kSettingsBlockPath);
        SetWorking(Test200Fixture());
        ScriptCall([&c] {
            const int cw = CharWidth();
            std::vector<int> expected;
            for (int32_t w : c.shown) expected.push_back(w * cw);
            EXPECT_EQ(HeaderWidths(kReport), expected);
            EXPECT_EQ(DrawnRowNames(), c.descending ? (std::vector<std::string>{"Ortho 10 2.0X", "Plossl 25"})
                                                    : (std::vector<std::string>{"Plossl 25", "Ortho 10 2.0X"}));
            if (c.size == 236) {
                EXPECT_EQ(ControlText(kReport, kReportObserverLinkId), std::string(63, 'N'));
                EXPECT_EQ(ControlText(kReport, kReportObserverInfoId).substr(0, 18), "Very experienced, ");
                EXPECT_EQ(ControlText(kReport, kReportSiteLinkId), "Home");
                EXPECT_EQ(ControlText(kReport, kReportSiteLimitId), "Naked Eye Limiting Magnitude: 6.2");
            } else {
                EXPECT_EQ(ControlText(kReport, kReportObserverLinkId), "Default Observer");
            }
        });
        ScriptClick(kReport, IDOK);
        RunReport();
        // Read at every opening, never written.
        EXPECT_EQ(ReadFileBytes(kSettingsBlockPath), before);
    }
}

TEST_F(ReportDialogs, ObserverValuesOutsideTheirRangesShowWithoutAnExperienceWord) {
    for (double experience : {-0.2, 1.2, std::nan(""), 1e300}) {
        ReportSettings stored{};
        for (int i = 0; i < 4; ++i) stored.columnWidths[i] = 10;
        InitObserver(&stored.observer, "Odd", 40, 6.0, 0.5);
        // Written after InitObserver, directly into the record that is stored, so the report meets
        // the value unchanged. Below 0, above 1, NaN and a huge number must all end without a word
        // from the table, which leaves the text starting with the comma.
        stored.observer.experience = experience;
        stored.site = *LoadDefaultLocation();
        const std::string data(reinterpret_cast<const char*>(&stored), sizeof stored);
        ASSERT_TRUE(WriteSettingsFile(kSettingsBlockPath, {SettingsBlockFixture{kReportSettingsKey, data}}));
        SetWorking(Test200Fixture());
        ScriptExpect(kReport, kReportObserverInfoId, "text", ", 6.0mm pupils");
        CopyFromReport();
        ScriptAnswerBox(kMessage, IDOK);
        ScriptCall([] { EXPECT_EQ(Lines(ClipboardText()).back(), "Odd (, 6.0mm pupils)"); });
        ScriptClick(kReport, IDOK);
        RunReport();
    }
}

// ---- Printing ----

TEST_F(ReportDialogs, PrintingOnTheDefaultPrinterKeepsThePrintSettings) {
    // The file has to exist beforehand: the print settings are added to an existing chain, and
    // without the file nothing would be kept.
    WriteEmptySettings();
    SetWorking(Test200Fixture(TestEyepieces(), SixByThirty()));
    ScriptClick(kReport, kReportPrintCopyId);
    ScriptClick(kPrint, IDOK);
    ScriptExpect(kPrint, kNoControl, "closed");
    ScriptClick(kReport, IDOK);
    EXPECT_EQ(RunReport(), 1);

    ASSERT_EQ(PrintJobs().size(), 1u);
    const PrintJobRecord& job = PrintJobs()[0];
    EXPECT_EQ(job.document, "Test 200");
    EXPECT_EQ(job.state, JobState::Completed);
    ASSERT_EQ(job.pages.size(), 1u);
    const std::string page = SnapshotPath("report-printed.png");
    EXPECT_EQ(SavePrintedPagePng(job, 0, 1.0, page.c_str()), 1);
    const std::vector<DrawRecord> texts = PageTexts(job.pages[0]);
    ASSERT_EQ(texts.size(), 1u + 10 + 3 + 4 + 2 * 4 + 3);
    // Page width 800 pixels (8 inches at 100 dpi): fonts of 16 x 800 / 1024 x scale.
    const DrawRecord& title = texts[0];
    EXPECT_EQ(title.text, "Test 200 Report");
    EXPECT_EQ(title.fontHeight, 16);
    EXPECT_EQ(title.weight, 700);
    EXPECT_EQ(title.face, "Arial");
    // The title's average character width, from the DC's metrics.
    HDC dc = CreateDCA("winspool", "Fake Printer", nullptr, nullptr);
    // Measures with a font built from the values expected of the report, at the same printer, so
    // that positions need no fixed pixel numbers. The old font goes back into the DC before the
    // new one is deleted.
    auto metrics = [dc](LONG height, LONG weight, const char* measured, LONG* extent) {
        LOGFONTA font{};
        font.lfHeight = height;
        font.lfWeight = weight;
        font.lfPitchAndFamily = FF_SWISS;
        std::strcpy(font.lfFaceName, "Arial");
        HFONT created = CreateFontIndirectA(&font);
        HGDIOBJ old = SelectObject(dc, created);
        TEXTMETRICA tm{};
        GetTextMetricsA(dc, &tm);
        if (measured) {
            SIZE size{};
            GetTextExtentPoint32A(dc, measured, static_cast<int>(std::strlen(measured)), &size);
            *extent = size.cx;
        }
        SelectObject(dc, old);
        DeleteObject(created);
        return tm;
    };
    const TEXTMETRICA titleMetrics = metrics(16, 700, nullptr, nullptr);
    // The title is centred by its average character width and not by its real extent: 15
    // characters halve to 7 in whole numbers, and the text starts 7 average widths left of pixel
    // 400.
    EXPECT_EQ(title.rect.left, 800 / 2 - (15 / 2) * titleMetrics.tmAveCharWidth);
    // The margins: 0.5 inch wanted, 0.25 unprintable: 25 pixels into the printable area.
    EXPECT_EQ(title.rect.top, 25);

    const TEXTMETRICA body = metrics(13, 400, nullptr, nullptr);
    // One advance is 8/7 of the line height, multiplied before dividing. The body's step also
    // holds for the rows and closing lines, although these are drawn in the smaller 11-pixel font.
    const int step = 8 * static_cast<int>(body.tmHeight + body.tmExternalLeading) / 7;
    const int titleStep = 8 * static_cast<int>(titleMetrics.tmHeight + titleMetrics.tmExternalLeading) / 7;
    // The body: one advance of the title font and one of the body font below it.
    EXPECT_EQ(texts[1].text, "Telescope type: Reflector");
    EXPECT_EQ(texts[1].rect.top, 25 + titleStep + step);
    for (int i = 1; i <= 10; ++i) {
        EXPECT_EQ(texts[i].fontHeight, 13) << i;
        EXPECT_EQ(texts[i].weight, 400) << i;
        EXPECT_EQ(texts[i].rect.left, 25) << i;
        if (i > 1) {
            EXPECT_EQ(texts[i].rect.top, texts[i - 1].rect.top + step) << i;
        }
    }
    EXPECT_EQ(texts[10].text.substr(0, 27), "Typical limiting magnitude:");
    // Two advances after it, then the finder heading in bold.
    EXPECT_EQ(texts[11].text, "6 x 30 mm Finder:");
    EXPECT_EQ(texts[11].rect.top, texts[10].rect.top + 2 * step);
    EXPECT_EQ(texts[11].weight, 700);
    EXPECT_EQ(texts[12].text, "Field of View: 5.0\xB0");
    EXPECT_EQ(texts[12].weight, 400);
    EXPECT_EQ(texts[13].text.substr(0, 19), "Limiting magnitude:");
    EXPECT_EQ(texts[13].rect.top, texts[12].rect.top + step);
    // The table heading two advances below, in bold, at the measured offsets.
    LONG w[4] = {};
    // Column widths come from the bold headings with X's added as room for longer cells. The
    // fourth extent is measured but not needed, because no column follows it.
    const char* measures[4] = {"EyepieceXXXXXXXXXXXXXXXXXX", "MagnificationXXX", "True Field of ViewXXX",
                               "Limiting Mag."};
    for (int c = 0; c < 4; ++c) metrics(13, 700, measures[c], &w[c]);
    LONG headingExtent[4] = {};
    const char* headings[4] = {"Eyepiece", "Magnification", "True Field of View", "Limiting Mag."};
    for (int c = 0; c < 4; ++c) metrics(13, 700, headings[c], &headingExtent[c]);
    DeleteDC(dc);
    const LONG columns[4] = {25, 25 + w[0], 25 + w[0] + w[1], 25 + w[0] + w[1] + w[2]};
    for (int c = 0; c < 4; ++c) {
        const DrawRecord& h = texts[14 + c];
        EXPECT_EQ(h.text, headings[c]);
        EXPECT_EQ(h.weight, 700);
        EXPECT_EQ(h.rect.left, columns[c]) << c;
        EXPECT_EQ(h.rect.top, texts[13].rect.top + 2 * step);
    }
    // The rows in the small font, each cell moved by 2/5 of its heading.
    const std::vector<std::string> row0 = {"Plossl 25", "40", "75.0'"};
    for (int c = 0; c < 4; ++c) {
        const DrawRecord& cell = texts[18 + c];
        if (c < 3) {
            EXPECT_EQ(cell.text, row0[c]);
        }
        EXPECT_EQ(cell.fontHeight, 11);
        EXPECT_EQ(cell.weight, 400);
        // The name cell stands right under its heading; each of the others is moved right by two
        // fifths of its own heading's width, in whole pixels.
        EXPECT_EQ(cell.rect.left, columns[c] + (c == 0 ? 0 : 2 * headingExtent[c] / 5)) << c;
        EXPECT_EQ(cell.rect.top, texts[14].rect.top + step);
        EXPECT_EQ(texts[22 + c].rect.top, cell.rect.top + step);
    }
    // The closing lines come last: one advance after the rows and between them.
    EXPECT_EQ(texts[26].text, "Limiting magnitudes computed for:");
    EXPECT_EQ(texts[26].rect.top, texts[22].rect.top + 2 * step);
    EXPECT_EQ(texts[27].text, "Texas Star Party (naked-eye mag limit 7.1)");
    EXPECT_EQ(texts[28].text, "Default Observer (Intermediate, 6.5mm pupils)");
    EXPECT_EQ(texts[28].rect.top, texts[27].rect.top + step);
    EXPECT_EQ(texts[28].fontHeight, 11);

    // The settings of the job, kept under key 47 when the dialog closed.
    ReportPrintSettings kept{};
    ASSERT_EQ(GetSettingsBlock(&kept, sizeof kept, kReportPrintSettingsKey), 1);
    const double left = kept.margins.left.wanted, minimum = kept.margins.left.minimum;
    EXPECT_DOUBLE_EQ(left, 0.5);
    EXPECT_DOUBLE_EQ(minimum, 0.25);
    EXPECT_EQ(std::string(kept.font.lfFaceName), "Arial");
    const LONG height = kept.font.lfHeight, weight = kept.font.lfWeight;
    // The kept font has the base height of 16, not the 13 pixels used on the page. The scaling to
    // the page happens at each print, so the stored value does not shrink from job to job.
    EXPECT_EQ(height, 16);
    EXPECT_EQ(weight, 400);
    // One 6-byte header with its 156 bytes of data, followed by the 6-byte end header: the block
    // was added once and the chain is closed.
    EXPECT_EQ(SettingsChainState(kSettingsBlockPath).size(), 6u + 156u + 6u);
    EXPECT_TRUE(RecordedMessageBoxes().empty());
}

TEST_F(ReportDialogs, PrintSettingsAreKeptOnCancelAndReadAtTheNextOpening) {
    WriteEmptySettings();
    SetWorking(Test200Fixture());
    ScriptClick(kReport, kReportPrintCopyId);
    // Margins are read from their fields only on OK, while the font dialog changes the settings at
    // once. Cancel therefore loses this value but keeps the font chosen next.
    ScriptType(kPrint, kPrintTopMarginId, "0.75");
    ScriptClick(kPrint, kPrintChangeFontId);
    chooseFont().answer("Courier New", 12, 700, false);
    ScriptClick(kPrint, IDCANCEL);
    // Cancel kept the font; the typed margin was never read.
    ScriptClick(kReport, kReportPrintCopyId);
    ScriptCall([] {
        EXPECT_EQ(ControlText(kPrint, kPrintTopMarginId), "0.50");
        EXPECT_EQ(ControlText(kPrint, kPrintFontId).substr(0, 16), "Courier New 12pt");
    });
    ScriptClick(kPrint, IDCANCEL);
    ScriptClick(kReport, IDOK);
    RunReport();
    ReportPrintSettings kept{};
    ASSERT_EQ(GetSettingsBlock(&kept, sizeof kept, kReportPrintSettingsKey), 1);
    EXPECT_EQ(std::string(kept.font.lfFaceName), "Courier New");
    // Without "user/dds.bin" nothing is kept and the defaults return.
    ASSERT_TRUE(std::filesystem::remove(kSettingsBlockPath));
    ScriptClick(kReport, kReportPrintCopyId);
    ScriptCall([] { EXPECT_EQ(ControlText(kPrint, kPrintFontId).substr(0, 6), "Arial "); });
    ScriptClick(kPrint, IDCANCEL);
    ScriptClick(kReport, IDOK);
    RunReport();
    EXPECT_FALSE(std::filesystem::exists(kSettingsBlockPath));
}

TEST_F(ReportDialogs, MarginsRaisedToTheMinimumAreShownAndPrintOnlyOnTheNextPrint) {
    SetWorking(Test200Fixture());
    ScriptClick(kReport, kReportPrintCopyId);
    ScriptType(kPrint, kPrintLeftMarginId, "0.1");
    ScriptClick(kPrint, IDOK);
    ScriptAnswerBox("Print Object Info Message", IDYES, "One or more of the margins are too small.");
    // Raising the margins does not print: the dialog stays open with the new value so that the
    // user can see it, and the job list is still empty. The second OK finds 0.25 acceptable and
    // prints.
    ScriptCall([] {
        EXPECT_TRUE(FindScriptDialog(kPrint));
        EXPECT_EQ(ControlText(kPrint, kPrintLeftMarginId), "0.25");
        EXPECT_TRUE(PrintJobs().empty());
    });
    ScriptClick(kPrint, IDOK);
    ScriptExpect(kPrint, kNoControl, "closed");
    ScriptClick(kReport, IDOK);
    RunReport();
    ASSERT_EQ(PrintJobs().size(), 1u);
    // The raised margin: the text starts at the printable area's edge.
    EXPECT_EQ(PageTexts(PrintJobs()[0].pages[0])[1].rect.left, 0);
}

// ---- From the telescope dialogs; long and empty tables ----

TEST_F(ReportDialogs, SeventyEyepiecesPrintOnSeveralPagesCopyWholeAndAbortCleanly) {
    UseTelescopeDialogs();
    InstrumentFixture big = Test200Fixture(ManyEyepieces(70));
    big.name = "Big Case";
    WriteStore(1, {big});
    ScriptClick("ScopeDlg", kScopeReportId);
    ScriptExpect(kReport, kReportListId, "rows", "", 70);
    // The whole clipboard text, longer than 4,000 bytes.
    CopyFromReport();
    ScriptAnswerBox(kMessage, IDOK, "Copy to Clipboard Complete");
    ScriptCall([] {
        const std::string text = ClipboardText();
        EXPECT_GT(text.size(), 4000u);
        const std::vector<std::string> lines = Lines(text);
        // Twelve lines come before the headings: title, six of optics, three limits, typical limit
        // and an empty one. Then follow the headings, 70 rows, an empty line and the three closing
        // lines, 87 in all. The last row is therefore index 12 + 70.
        ASSERT_EQ(lines.size(), 12u + 1 + 70 + 1 + 3);
        EXPECT_EQ(lines[12 + 70].substr(0, 37), "Ultra Wide Field Eyepiece No 70 2.0X\t");
        EXPECT_EQ(lines.back(), "Default Observer (Intermediate, 6.5mm pupils)");
        // The owner is the window the report was opened from, so the clipboard does not depend on
        // the report, which closes sooner.
        EXPECT_EQ(ClipboardOwnerWindow(), FindScriptDialog("ScopeDlg"));
    });
    // Printed whole on more than one page, the telescope dialog disabled
    // while the job runs.
    ScriptClick(kReport, kReportPrintCopyId);
    ScriptClick(kPrint, IDOK);
    // The step after this one runs while the job is under way, at its first page; the following
    // one runs after the job has ended. Only a report longer than one page gives the script this
    // chance.
    whilePrinting(1);
    ScriptCall([] { EXPECT_FALSE(IsWindowEnabled(FindScriptDialog("ScopeDlg"))); });
    ScriptCall([] {
        ASSERT_EQ(PrintJobs().size(), 1u);
        EXPECT_EQ(PrintJobs()[0].state, JobState::Completed);
        EXPECT_GT(PrintJobs()[0].pages.size(), 1u);
        EXPECT_EQ(PageTexts(PrintJobs()[0].pages.back()).back().text, "Default Observer (Intermediate, 6.5mm pupils)");
    });
    // Cancel in the abort box after the first page ends the job aborted.
    ScriptClick(kReport, kReportPrintCopyId);
    ScriptClick(kPrint, IDOK);
    whilePrinting(1);
    ScriptClick("PrintDlgBox", IDCANCEL);
    ScriptCall([] {
        // The aborted job counts as a second record, with just the page finished before the
        // cancel. No message box reports it, so the total at the end of the test is 1, from the
        // copy.
        ASSERT_EQ(PrintJobs().size(), 2u);
        // Ended by the abort procedure, then abandoned (AbortDoc).
        EXPECT_EQ(PrintJobs()[1].state, JobState::Cancelled);
        EXPECT_EQ(PrintJobs()[1].pages.size(), 1u);
        // The telescope dialog stays disabled while the report is open over it.
        EXPECT_FALSE(IsWindowEnabled(FindScriptDialog("ScopeDlg")));
    });
    ScriptClick(kReport, IDOK);
    // Enabled again only when the report itself is closed, not when a print job ends.
    ScriptCall([] { EXPECT_TRUE(IsWindowEnabled(FindScriptDialog("ScopeDlg"))); });
    ScriptClick("ScopeDlg", IDCANCEL);
    RunScopeDlg(nullptr, ProgramInstance());
    EXPECT_EQ(RecordedMessageBoxes().size(), 1u);
}

TEST_F(ReportDialogs, EyepieceCountsBeyondTheSlotsAndOpticsThatAreNoNumbers) {
    InstrumentFixture f = Test200Fixture(ManyEyepieces(70));
    // The record claims 200 eyepieces while only 70 slots are filled. The table, the clipboard and
    // the printout must go by the 70, or they would read beyond the slots.
    f.mainOptics->eyepieceCount = 200;
    f.mainOptics->aperture = std::nan("");
    // One decimal turns this into a text of more than 300 characters. The line is cut to 255, and
    // the lines after it still come out whole.
    f.mainOptics->limitingMagnitude = 1e300;
    f.name = std::string(32, 'T');  // no NUL in the field
    SetWorking(f);
    ScriptExpect(kReport, kReportListId, "rows", "", 70);
    ScriptCall([] {
        EXPECT_EQ(DialogCaption(kReport), std::string(32, 'T') + " Report");
        const std::vector<std::string> lines = Lines(ControlText(kReport, kReportTextId));
        EXPECT_EQ(lines.at(1), "Aperture: nan");
        // The typical limit of 301 characters is cut to the line's bound.
        EXPECT_EQ(lines.at(10).size(), 255u);
    });
    // Sorts by each computed column while the aperture is NaN, a value that compares false with
    // every number. The line count of the copy shows that no row was lost on the way.
    for (int column : {1, 2, 3}) ScriptHeaderClick(kReport, kReportHeaderId, column);
    CopyFromReport();
    ScriptAnswerBox(kMessage, IDOK);
    ScriptCall([] { EXPECT_EQ(Lines(ClipboardText()).size(), 12u + 1 + 70 + 1 + 3); });
    ScriptClick(kReport, kReportPrintCopyId);
    ScriptClick(kPrint, IDOK);
    ScriptClick(kReport, IDOK);
    RunReport();
    ASSERT_EQ(PrintJobs().size(), 1u);
    EXPECT_EQ(PrintJobs()[0].state, JobState::Completed);
}

TEST_F(ReportDialogs, ATelescopeWithoutEyepiecesFromTheEditorShowsAnEmptyTable) {
    // The record is made before the fixture's context is given up and is then passed straight to
    // the editor; no store file is written for this test.
    InstrumentRecord record = RecordOf(Test200Fixture({}));
    UseTelescopeDialogs();
    ScriptClick("ScopeEditDlg", kScopeReportId);
    ScriptCall([] {
        EXPECT_EQ(DialogCaption(kReport), "Test 200 Report");
        EXPECT_EQ(SendMessageA(Control(kReport, kReportListId), LB_GETCOUNT, 0, 0), 0);
        EXPECT_EQ(HeaderWidths(kReport).size(), 4u);
        EXPECT_TRUE(DrawnRowNames().empty());
    });
    for (int column : {0, 1}) ScriptHeaderClick(kReport, kReportHeaderId, column);
    CopyFromReport();
    ScriptAnswerBox(kMessage, IDOK, "Copy to Clipboard Complete");
    ScriptCall([] {
        const std::vector<std::string> lines = Lines(ClipboardText());
        // With no rows the headings are followed directly by the empty line: 12 + 1 + 0 + 1 + 3 =
        // 17. Sorting, copying and printing all have to cope with a row count of 0.
        ASSERT_EQ(lines.size(), 12u + 1 + 1 + 3);
        EXPECT_EQ(lines[12], "Eyepiece\tMagnification\tTrue Field of View\tLimiting Mag.");
        EXPECT_EQ(lines[13], "");
        EXPECT_EQ(ClipboardOwnerWindow(), FindScriptDialog("ScopeEditDlg"));
    });
    ScriptClick(kReport, kReportPrintCopyId);
    ScriptClick(kPrint, IDOK);
    ScriptClick(kReport, IDOK);
    ScriptClick("ScopeEditDlg", IDCANCEL);
    EXPECT_EQ(RunScopeEditDlg(nullptr, ProgramInstance(), &record), 0);
    ASSERT_EQ(PrintJobs().size(), 1u);
    EXPECT_EQ(PrintJobs()[0].state, JobState::Completed);
    EXPECT_EQ(PageTexts(PrintJobs()[0].pages[0]).back().text, "Default Observer (Intermediate, 6.5mm pupils)");
}

TEST_F(ReportDialogs, ARowOrderThatCannotBeAllocatedCountsAsNoRows) {
    SetWorking(Test200Fixture());
    ScriptCall([] {
        // Without the order array the list has no rows, and the dialog stays open with empty texts
        // and no columns. Copy still works, since it builds its own text, which then looks like
        // that of a telescope without eyepieces.
        EXPECT_EQ(SendMessageA(Control(kReport, kReportListId), LB_GETCOUNT, 0, 0), 0);
        // The initialisation stopped before the texts and the header.
        EXPECT_EQ(ControlText(kReport, kReportTextId), "");
        EXPECT_TRUE(HeaderWidths(kReport).empty());
    });
    CopyFromReport();
    ScriptAnswerBox(kMessage, IDOK, "Copy to Clipboard Complete");
    ScriptCall([] { EXPECT_EQ(Lines(ClipboardText()).size(), 12u + 1 + 1 + 3); });
    ScriptClick(kReport, IDOK);
    // Armed after the script has been queued and directly before the dialog opens, so that the
    // failing allocation is one of the report's and not one of the test's. It is switched off as
    // soon as the dialog has returned.
    FailAllocationAfter(1);
    RunReport();
    FailAllocationAfter(0);
}

// ---- Failures and help ----

TEST_F(ReportDialogs, AClipboardThatRefusesTheBlockIsReportedAndLeaksNothing) {
    SetWorking(Test200Fixture());
    // Counted once PrintInstDlg has taken the default printer's blocks.
    int before = 0;
    ScriptClick(kReport, kReportPrintCopyId);
    ScriptCall([&before] {
        before = LiveGlobalBlocks();
        // When SetClipboardData fails, the block still belongs to the caller, who has to free it.
        // The equal block count after the message shows that this happens.
        FailSetClipboardData(true);
    });
    ScriptClick(kPrint, kPrintInstCopyId);
    ScriptAnswerBox(kMessage, IDOK, "Copy to Clipboard Failed");
    ScriptCall([&before] {
        EXPECT_EQ(LiveGlobalBlocks(), before);
        EXPECT_EQ(ClipboardText(), "");
        FailSetClipboardData(false);
        // The second failure comes earlier, at opening the clipboard. The print dialog has been
        // opened afresh by then, and the count must again be the one taken before the first copy.
        FailOpenClipboard(true);
    });
    CopyFromReport();
    ScriptAnswerBox(kMessage, IDOK, "Copy to Clipboard Failed");
    ScriptCall([&before] {
        EXPECT_EQ(LiveGlobalBlocks(), before);
        FailOpenClipboard(false);
    });
    ScriptClick(kReport, IDOK);
    RunReport();
    ASSERT_EQ(RecordedMessageBoxes().size(), 2u);
    EXPECT_EQ(RecordedMessageBoxes()[0].title, kMessage);
}

TEST_F(ReportDialogs, HelpButtons) {
    // Help is asked for in both dialogs, and each must send its own context number. Neither click
    // closes its dialog, which is why both still need a closing step.
    SetWorking(Test200Fixture());
    ScriptClick(kReport, IDHELP);
    ScriptClick(kReport, kReportPrintCopyId);
    ScriptClick(kPrint, IDHELP);
    ScriptClick(kPrint, IDCANCEL);
    ScriptClick(kReport, IDOK);
    RunReport();
    const std::vector<HelpRecord>& calls = RecordedHelpCalls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].command, HELP_CONTEXT);
    EXPECT_EQ(calls[0].data, 18260u);
    EXPECT_EQ(calls[1].command, HELP_CONTEXT);
    EXPECT_EQ(calls[1].data, 18450u);
}

TEST_F(ReportDialogs, WithoutATelescopeContextTheReportEndsAtOnce) {
    // No script step is queued, so nothing would close a dialog that stayed open. The call returns
    // only because the report ends itself when it finds no context, with result 0.
    UseTelescopeDialogs();
    EXPECT_EQ(RunReport(), 0);
}

}  // namespace
