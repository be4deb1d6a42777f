// Print support on the platform's fake printers: printer settings and names,
// margins against the printer, the print-settings controls of a report's
// print dialog, the page model and the print job with its abort box.
#include "dialogs/print.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/comdlg/commdlg.h"
#include "platform/comdlg/spooler.h"
#include "platform/gdi/drawlog.h"
#include "platform/gdi/printdc.h"
#include "platform/script/commdlg_script.h"
#include "platform/script/print_script.h"
#include "platform/user/winuser_inspect.h"
#include "resources/program.h"
#include "tests/controls/testdialog.h"
#include "tests/dialogs/print_fixtures.h"
#include "tests/fixtures/scripted.h"

using namespace ferrimo::test;
using ferrimo::test::RunTestDialog;
using ferrimo::test::ScriptCall;

namespace {

// PrintTestProc gets no user data, so these globals tell it which settings and font the Change
// buttons work on. A null g_settings switches command handling off. One test points them at its
// own objects, and SetUp clears them, so no pointer to a finished test's locals is used.
PrinterSettings* g_settings = nullptr;
LOGFONTA* g_font = nullptr;
// The device names that arrived with WM_DEVMODECHANGE, in order. The characters are copied, so the
// record does not depend on the sender's buffer after the message returns.
std::vector<std::string> g_devModeChanges;

// The order of the tests matters: a device mode change is recorded before g_settings is looked at,
// so a dialog without settings still works as a listener. What is left goes to
// HandlePrintSettingsCommand with the low word of wParam, which is the control id in a WM_COMMAND.
INT_PTR CALLBACK PrintTestProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) return TRUE;
    if (message == WM_DEVMODECHANGE) {
        g_devModeChanges.emplace_back(reinterpret_cast<const char*>(lParam));
        return TRUE;
    }
    if (!g_settings) return FALSE;
    return HandlePrintSettingsCommand(dialog, message, LOWORD(wParam), lParam, g_settings, g_font);
}

// The printer of the margin examples: 1000 dpi, letter size, 0.254 inch borders.
FakePrinter FinePrinter() {
    // All lengths are in pixels at 1000 dpi, so 8500 by 11000 is 8.5 by 11 inches and an offset of
    // 254 is 0.254 inch. The margin tests rely on these borders: 0.25 lies just below the minimum
    // and 0.24 clearly below it.
    FakePrinter p;
    p.name = "Fine Printer";
    p.dpiX = p.dpiY = 1000;
    p.pageWidth = 8500;
    p.pageHeight = 11000;
    p.offsetX = p.offsetY = 254;
    return p;
}

// Zeroing the whole structure leaves no stray bytes behind the face name, and the change-button
// test compares two fonts with memcmp. A negative height asks for a character height, a positive
// one for a cell height.
LOGFONTA Arial(LONG height, LONG weight) {
    LOGFONTA font{};
    font.lfHeight = height;
    font.lfWeight = weight;
    std::strcpy(font.lfFaceName, "Arial");
    return font;
}

// A DEVNAMES block by hand: names at the given offsets (0 for an offset
// beyond the block).
HGLOBAL DevNames(const std::string& driver, const std::string& device, const std::string& port, WORD deviceOffset = 0) {
    // The caller owns the block. The tests store it in settings_.devNames, where TearDown releases
    // it, so a test that overwrites the field has to free the old block first.
    return GlobalBlock(DevNamesBytes(driver, device, port, deviceOffset));
}

// Keeps the order of drawing, which the tests use as the order of lines: index 1 is the second
// text put on the page.
std::vector<DrawRecord> PageTextRecords(const PrintedPage& page) {
    std::vector<DrawRecord> texts;
    for (const DrawRecord& r : page.records)
        if (r.kind == DrawKind::Text) texts.push_back(r);
    return texts;
}

std::vector<std::string> PageTexts(const PrintedPage& page) {
    std::vector<std::string> texts;
    for (const DrawRecord& r : PageTextRecords(page)) texts.push_back(r.text);
    return texts;
}

// The fixture holds one set of printer settings, margins and layout that the helpers fill step by
// step. The print module and the globals above outlive a test, so both ends of a test reset them.
// The dialog is made only when a test asks for it.
class PrintSupport : public ::testing::Test {
protected:
    void SetUp() override {
        ResetPrintSupportForTest();
        g_settings = nullptr;
        g_font = nullptr;
        g_devModeChanges.clear();
    }
    // Runs after failed assertions too, so it releases whatever settings_ still holds at that
    // point. Tests therefore must leave in settings_ either null or handles that are still theirs
    // to free.
    void TearDown() override {
        FreePrinterSettings(&settings_);
        if (dialog_) DestroyWindow(dialog_);
        ResetPrintSupportForTest();
    }
    // Creates the window at the first call and returns the same one afterwards. It serves as owner
    // of message boxes, as holder of the margin fields and as receiver of WM_DEVMODECHANGE, so a
    // test that counts messages must call it before the action.
    HWND Dialog() {
        if (!dialog_) dialog_ = CreateDialogIndirectParamA(ProgramInstance(), &kPrintDialog, nullptr, PrintTestProc, 0);
        return dialog_;
    }
    // The buffer starts empty, so a control whose text cannot be read gives "" and not garbage.
    // Longer texts are cut at 299 characters.
    std::string Text(int id) {
        char text[300] = "";
        GetDlgItemTextA(Dialog(), id, text, sizeof text);
        return text;
    }
    // Takes raw strings, not numbers, so that tests can enter what a user might type, such as "-1"
    // or "abc".
    void SetMargins(const char* left, const char* right, const char* top, const char* bottom) {
        SetDlgItemTextA(Dialog(), kPrintLeftMarginId, left);
        SetDlgItemTextA(Dialog(), kPrintRightMarginId, right);
        SetDlgItemTextA(Dialog(), kPrintTopMarginId, top);
        SetDlgItemTextA(Dialog(), kPrintBottomMarginId, bottom);
    }
    // A job on the default printer with margins 0.5 inch laid out.
    HDC BeginLaidOutJob(const char* name = "Report") {
        // The order is fixed: BeginPrintJob gives the DC and fills settings_ when it is empty, the
        // minimum margins are then read from those settings, and only then can the layout subtract
        // them. A null DC returns at once and leaves margins_ as it was. After success the caller
        // has to call EndPrintJob, since a second job is refused while one runs.
        HDC dc = BeginPrintJob(ProgramInstance(), Dialog(), &settings_, &layout_, name);
        if (!dc) return nullptr;
        margins_ = PrintMargins{};
        margins_.left.wanted = margins_.right.wanted = margins_.top.wanted = margins_.bottom.wanted = 0.5;
        GetPrinterMinMargins(&settings_, &margins_.left.minimum, &margins_.right.minimum, &margins_.top.minimum,
                             &margins_.bottom.minimum);
        SetupPageLayout(dc, &layout_, &margins_);
        return dc;
    }

    ScriptedUi ui_;
    HWND dialog_ = nullptr;
    PrinterSettings settings_{};
    PrintMargins margins_{};
    PageLayout layout_{};
};

// ---- Printer settings ----

TEST_F(PrintSupport, MinimumMarginsOfTheDefaultPrinter) {
    // The right and bottom minima are what remains of an 8.5 by 11 inch sheet after the left or
    // top border and a printable size in whole millimetres, at 0.03937 inch each. Across: 203 x
    // 0.03937 = 7.99211 and 8.5 - 0.25 - 7.99211 = 0.25789. Down: 267 x 0.03937 = 10.51179 and 11
    // - 0.25 - 10.51179 = 0.23821.
    double left = 0, right = 0, top = 0, bottom = 0;
    ASSERT_EQ(GetPrinterMinMargins(&settings_, &left, &right, &top, &bottom), 1);
    EXPECT_NEAR(left, 0.25, 1e-9);
    EXPECT_NEAR(right, 0.25789, 1e-9);
    EXPECT_NEAR(top, 0.25, 1e-9);
    EXPECT_NEAR(bottom, 0.23821, 1e-9);
}

TEST_F(PrintSupport, CreatePrinterDcFillsEmptySettingsAndLeavesNothingOnFailure) {
    // The count is taken before the lone device mode is allocated. Two more blocks after
    // CreatePrinterDC therefore mean that the lone block was released and a full pair took its
    // place; a leak would show as three.
    const int before = LiveGlobalBlocks();
    // A device mode without device names is replaced by the default printer's blocks.
    settings_.devMode = GlobalAlloc(GMEM_MOVEABLE, sizeof(DEVMODEA));
    HDC dc = CreatePrinterDC(&settings_);
    ASSERT_NE(dc, nullptr);
    EXPECT_NE(settings_.devMode, nullptr);
    EXPECT_NE(settings_.devNames, nullptr);
    EXPECT_EQ(LiveGlobalBlocks(), before + 2);
    DeleteDC(dc);
    char name[PrinterNameSize];
    GetPrinterName(&settings_, name);
    EXPECT_STREQ(name, "Fake Printer");
    EXPECT_EQ(GetPrinterOrientation(&settings_), DMORIENT_PORTRAIT);

    // Clearing forgets the handles; the blocks stay with whoever holds them.
    PrinterSettings held = settings_;
    EXPECT_EQ(ClearPrinterHandles(&settings_), 1);
    EXPECT_EQ(settings_.devMode, nullptr);
    EXPECT_EQ(settings_.devNames, nullptr);
    EXPECT_EQ(LiveGlobalBlocks(), before + 2);
    // Putting the saved handles back returns ownership to settings_, so that FreePrinterSettings
    // can release both blocks and the count falls to its start.
    EXPECT_EQ(SetPrinterHandles(&settings_, held.devMode, held.devNames), 1);
    FreePrinterSettings(&settings_);
    EXPECT_EQ(LiveGlobalBlocks(), before);

    // No DC: no block is kept, the settings stay empty.
    FailCreatePrinterDc(true);
    // Two failures are tried in turn: a printer whose DC cannot be made, then no printer at all.
    // With the settings still empty, reading the orientation falls back to portrait, while setting
    // it and asking for the minimum margins report 0.
    EXPECT_EQ(CreatePrinterDC(&settings_), nullptr);
    FailCreatePrinterDc(false);
    RemoveAllFakePrinters();
    EXPECT_EQ(CreatePrinterDC(&settings_), nullptr);
    EXPECT_EQ(settings_.devMode, nullptr);
    EXPECT_EQ(settings_.devNames, nullptr);
    EXPECT_EQ(LiveGlobalBlocks(), before);
    EXPECT_EQ(GetPrinterOrientation(&settings_), DMORIENT_PORTRAIT);
    EXPECT_EQ(SetPrinterOrientation(&settings_, DMORIENT_LANDSCAPE), 0);
    double any = 0;
    EXPECT_EQ(GetPrinterMinMargins(&settings_, &any, &any, &any, &any), 0);
}

TEST_F(PrintSupport, PrinterNamesComeFromTheDeviceNamesWithinTheirBlock) {
    // A name of 300 characters is cut to 255, which leaves room for the NUL in the caller's
    // buffer.
    settings_.devNames = DevNames("winspool", std::string(300, 'N'), "LPT1:");
    char name[PrinterNameSize];
    GetPrinterName(&settings_, name);
    EXPECT_EQ(std::string(name), std::string(255, 'N'));
    // The field is about to be overwritten, so the first block is freed here. The second block is
    // 8 + 9 + 13 + 6 = 36 bytes long, which puts its device offset of 4000 far outside.
    GlobalFree(settings_.devNames);
    // An offset past the block's end names no printer (and makes no DC).
    settings_.devNames = DevNames("winspool", "Fake Printer", "LPT1:", 4000);
    GetPrinterName(&settings_, name);
    EXPECT_STREQ(name, "");
    EXPECT_EQ(CreatePrinterDC(&settings_), nullptr);
}

TEST_F(PrintSupport, DefaultPrinterNameOnEachSystem) {
    // The function returns a Win32 error code, 0 for success. Each system branch finds the name
    // its own way: Windows 98 by enumerating printers, NT 4 from the profile's device entry, NT 5
    // through an exported spooler function. The branches are therefore tested with different
    // failures.
    char name[PrinterNameSize];
    SetOsBranch(OsBranch::Windows98);
    EXPECT_EQ(GetDefaultPrinterName(name, sizeof name), 0u);
    EXPECT_STREQ(name, "Fake Printer");
    EXPECT_EQ(GetDefaultPrinterName(name, 12), 122u);  // 12 characters need 13 bytes
    EXPECT_EQ(GetDefaultPrinterName(name, 13), 0u);
    FailSpoolerCall(SpoolerCall::EnumPrinters, 1801);
    EXPECT_EQ(GetDefaultPrinterName(name, sizeof name), 1801u);
    FailSpoolerCall(SpoolerCall::EnumPrinters, 0);

    SetOsBranch(OsBranch::Nt4);
    SetProfileDeviceEntry("Office Laser,winspool,LPT1:");
    EXPECT_EQ(GetDefaultPrinterName(name, sizeof name), 0u);
    EXPECT_STREQ(name, "Office Laser");
    // Here the limit applies to the whole entry and not to the name alone: "Office
    // Laser,winspool,LPT1:" is read into 10 bytes, fills them, and is taken as cut off.
    EXPECT_EQ(GetDefaultPrinterName(name, 10), 122u);  // the entry fills the buffer

    SetOsBranch(OsBranch::Nt5);
    EXPECT_EQ(GetDefaultPrinterName(name, sizeof name), 0u);
    EXPECT_STREQ(name, "Fake Printer");
    // Without the export the result is 127, ERROR_PROC_NOT_FOUND; the NT 5 branch does not fall
    // back to one of the other ways.
    SetGetDefaultPrinterExported(false);
    EXPECT_EQ(GetDefaultPrinterName(name, sizeof name), 127u);

    SetOsBranch(OsBranch::Windows98);
    RemoveAllFakePrinters();
    // The old text shows that the buffer is really emptied when there is no printer, although the
    // call still counts as a success.
    std::strcpy(name, "old");
    EXPECT_EQ(GetDefaultPrinterName(name, sizeof name), 0u);
    EXPECT_STREQ(name, "");
}

TEST_F(PrintSupport, DefaultOrientationChangesThePrinterAndTellsTheWindows) {
    // The window has to exist before the change, or no one would record the message. The block
    // count is taken after its creation, so the dialog's own allocations do not count.
    Dialog();
    const int blocks = LiveLocalBlocks();
    EXPECT_EQ(SetDefaultPrinterOrientation("Fake Printer", DMORIENT_LANDSCAPE), 1);
    EXPECT_EQ(g_devModeChanges, std::vector<std::string>{"Fake Printer"});
    HDC dc = CreatePrinterDC(&settings_);
    ASSERT_NE(dc, nullptr);
    DeleteDC(dc);
    EXPECT_EQ(GetPrinterOrientation(&settings_), DMORIENT_LANDSCAPE);

    // A printer whose information carries no device mode gets one made.
    FakePrinter bare;
    bare.name = "Bare Printer";
    bare.devModeInInfo = false;
    AddFakePrinter(bare);
    EXPECT_EQ(SetDefaultPrinterOrientation("Bare Printer", DMORIENT_LANDSCAPE), 1);
    EXPECT_EQ(PrinterDefaultDevMode(*FindFakePrinter("Bare Printer")).dmOrientation, DMORIENT_LANDSCAPE);

    // Every way to fail gives 0 and leaves no block and no printer open.
    FakePrinter fixed;
    fixed.name = "Fixed Printer";
    fixed.orientationSupported = false;
    AddFakePrinter(fixed);
    EXPECT_EQ(SetDefaultPrinterOrientation("Fixed Printer", DMORIENT_LANDSCAPE), 0);
    EXPECT_EQ(SetDefaultPrinterOrientation("No Such Printer", DMORIENT_LANDSCAPE), 0);
    // Bare Printer is used because its device mode has to be made first, which brings
    // DocumentProperties into the path. Each failure is switched off again before the next, so
    // each turn tests one call alone.
    for (SpoolerCall call : {SpoolerCall::GetPrinter, SpoolerCall::SetPrinter, SpoolerCall::DocumentProperties}) {
        FailSpoolerCall(call, 5);
        EXPECT_EQ(SetDefaultPrinterOrientation("Bare Printer", DMORIENT_PORTRAIT), 0);
        FailSpoolerCall(call, 0);
    }
    SetDocumentPropertiesAnswer(IDCANCEL);
    EXPECT_EQ(SetDefaultPrinterOrientation("Bare Printer", DMORIENT_PORTRAIT), 0);
    SetDocumentPropertiesAnswer(IDOK);
    FailAllocationAfter(1);
    EXPECT_EQ(SetDefaultPrinterOrientation("Fake Printer", DMORIENT_PORTRAIT), 0);
    FailAllocationAfter(2);
    EXPECT_EQ(SetDefaultPrinterOrientation("Bare Printer", DMORIENT_PORTRAIT), 0);
    FailAllocationAfter(0);
    EXPECT_EQ(LiveLocalBlocks(), blocks);
    EXPECT_EQ(LiveOpenPrinters(), 0);
    // Only the two successful changes sent a message; none of the failed attempts told the windows
    // of a change that did not happen.
    EXPECT_EQ(g_devModeChanges.size(), 2u);
}

TEST_F(PrintSupport, FirstPrinterDcFitsItsSmallBuffer) {
    HDC dc = CreateFirstPrinterDC();
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(GetDeviceCaps(dc, HORZRES), 800);
    DeleteDC(dc);
    FakePrinter wordy;
    // A name of 33 characters together with its port no longer fits the function's buffer. The
    // result is then null, not a DC for a name cut short.
    wordy.name = "A Printer With A Rather Long Name";
    wordy.port = "NETWORK:";
    AddFakePrinter(wordy);
    SetDefaultFakePrinter(wordy.name.c_str());
    EXPECT_EQ(CreateFirstPrinterDC(), nullptr);
    RemoveAllFakePrinters();
    EXPECT_EQ(CreateFirstPrinterDC(), nullptr);
}

// ---- Margins ----

TEST_F(PrintSupport, MarginsWithinTheToleranceAreAcceptedAndTheMinimaStored) {
    // The left margin of 0.25 is 0.004 below the minimum of 0.254 and passes, while the next
    // test's 0.24, 0.014 below, does not. The accepted value stays 0.25 as wanted and is not
    // raised. The right minimum follows from 203 mm of printable width: 8.5 - 0.254 - 203 x
    // 0.03937 = 0.25389.
    AddFakePrinter(FinePrinter());
    SetDefaultFakePrinter("Fine Printer");
    PrintMargins margins{};
    SetMargins("0.25", "1.0", "1.0", "1.0");
    EXPECT_EQ(ValidatePrintMargins(Dialog(), &settings_, &margins), 1);
    const double wanted = margins.left.wanted, left = margins.left.minimum, right = margins.right.minimum;
    const double top = margins.top.minimum, bottom = margins.bottom.minimum;
    EXPECT_EQ(wanted, 0.25);
    EXPECT_NEAR(left, 0.254, 1e-9);
    EXPECT_NEAR(right, 0.25389, 1e-9);
    EXPECT_NEAR(top, 0.254, 1e-9);
    EXPECT_NEAR(bottom, 0.27358, 1e-9);
    EXPECT_TRUE(RecordedMessageBoxes().empty());
}

TEST_F(PrintSupport, MarginsBelowTheMinimumAskAndYesRaisesThem) {
    AddFakePrinter(FinePrinter());
    SetDefaultFakePrinter("Fine Printer");
    PrintMargins margins{};
    // The three results are 0 for refused, 1 for accepted with the minima stored, and 2 for raised
    // after a Yes. With 2 the caller gets new wanted margins and new field texts but has to
    // validate again.
    SetMargins("0.24", "1.0", "1.0", "1.0");
    ScriptAnswerBox("Print Object Info Message", IDNO, "Reset to minimums?");
    EXPECT_EQ(ValidatePrintMargins(Dialog(), &settings_, &margins), 0);

    ScriptAnswerBox("Print Object Info Message", IDYES);
    EXPECT_EQ(ValidatePrintMargins(Dialog(), &settings_, &margins), 2);
    // The field shows two decimals while the structure keeps 0.254. Reading "0.25" back is still
    // accepted, because the difference is within the tolerance; otherwise a raised margin would
    // ask again for ever.
    EXPECT_EQ(Text(kPrintLeftMarginId), "0.25");
    EXPECT_EQ(Text(kPrintRightMarginId), "1.00");
    const double left = margins.left.wanted, stored = margins.left.minimum;
    EXPECT_NEAR(left, 0.254, 1e-9);
    EXPECT_EQ(stored, 0.0);  // not stored with result 2

    // A negative and an unreadable margin both ask, and Yes raises both.
    SetMargins("-1", "abc", "1.0", "1.0");
    ScriptAnswerBox("Print Object Info Message", IDYES);
    EXPECT_EQ(ValidatePrintMargins(Dialog(), &settings_, &margins), 2);
    EXPECT_EQ(Text(kPrintLeftMarginId), "0.25");
    EXPECT_EQ(Text(kPrintRightMarginId), "0.25");
    const double right = margins.right.wanted;
    EXPECT_NEAR(right, 0.25389, 1e-9);
    // Three validations gave three boxes: two bad margins in one call ask a single question.
    EXPECT_EQ(RecordedMessageBoxes().size(), 3u);
    EXPECT_EQ(RecordedMessageBoxes()[0].flags & MB_TYPEMASK, static_cast<UINT>(MB_YESNO));
}

TEST_F(PrintSupport, MarginsThatLeaveNoTextAreaOrNoPrinterAreRefused) {
    AddFakePrinter(FinePrinter());
    SetDefaultFakePrinter("Fine Printer");
    PrintMargins margins{};
    // Each case leaves no width or height: 5 + 4 = 9 exceeds 7.992, 6 + 5 = 11 exceeds 10.47242,
    // and 8.5 alone is wider than the area. The last case also has a right margin of 0.1, below
    // the minimum, yet gets the "no room" box, so room is checked before the minima.
    struct Case {
        const char* left;
        const char* right;
        const char* top;
        const char* bottom;
    };
    // The printable width is 7.992 inches, the page height 10.47242.
    const Case refused[] = {{"5", "4", "1", "1"}, {"1", "1", "6", "5"}, {"8.5", "0.1", "1", "1"}};
    for (const Case& c : refused) {
        SetMargins(c.left, c.right, c.top, c.bottom);
        ScriptAnswerBox("Print Object Info Message", IDOK, "no room for text");
        EXPECT_EQ(ValidatePrintMargins(Dialog(), &settings_, &margins), 0) << c.left << " " << c.top;
    }
    const double stored = margins.left.minimum;
    EXPECT_EQ(stored, 0.0);

    // The held settings have to go too, since they would still name the removed printer. With both
    // gone, validation finds no default printer and says so, with the dialog as owner of the box.
    FreePrinterSettings(&settings_);
    RemoveAllFakePrinters();
    SetMargins("1", "1", "1", "1");
    ScriptAnswerBox("Print Error", IDOK, "No printer is available.");
    EXPECT_EQ(ValidatePrintMargins(Dialog(), &settings_, &margins), 0);
    EXPECT_EQ(RecordedMessageBoxes().back().owner, Dialog());
}

// ---- Print-settings controls ----

TEST_F(PrintSupport, SettingsShowPrinterMarginsAndFont) {
    PrintMargins margins{};
    margins.left.wanted = 0.5;
    margins.right.wanted = 0.75;
    margins.top.wanted = 1.0;
    margins.bottom.wanted = 1.234;
    // A character height of -16 pixels is 16 x 72 / 96 = 12 points at 96 dpi. Weight 700 adds
    // "Bold"; with 400 the text ends in the blank before the missing word.
    LOGFONTA bold = Arial(-16, 700);
    ShowPrintSettings(Dialog(), &settings_, &bold, &margins, 0);
    EXPECT_EQ(Text(kPrintPrinterId), "Fake Printer (portrait)");
    EXPECT_EQ(Text(kPrintLeftMarginId), "0.50");
    EXPECT_EQ(Text(kPrintRightMarginId), "0.75");
    EXPECT_EQ(Text(kPrintTopMarginId), "1.00");
    EXPECT_EQ(Text(kPrintBottomMarginId), "1.23");
    EXPECT_EQ(Text(kPrintFontId), "Arial 12pt Bold");
    LOGFONTA regular = Arial(-16, 400);
    // An orientation of 0 leaves the printer's own, as in the call above. Any given orientation is
    // written into the settings, not just shown, which the last check reads back.
    ShowPrintSettings(Dialog(), &settings_, &regular, &margins, DMORIENT_LANDSCAPE);
    EXPECT_EQ(Text(kPrintFontId), "Arial 12pt ");
    EXPECT_EQ(Text(kPrintPrinterId), "Fake Printer (landscape)");
    EXPECT_EQ(GetPrinterOrientation(&settings_), DMORIENT_LANDSCAPE);
}

TEST_F(PrintSupport, ChangeButtonsRunTheCommonDialogs) {
    FakePrinter office;
    office.name = "Office Laser";
    AddFakePrinter(office);
    LOGFONTA font = Arial(16, 400);
    g_settings = &settings_;
    g_font = &font;
    PrintMargins margins{};
    LOGFONTA cancelled{};
    RunTestDialog(kPrintDialog, PrintTestProc, [&](HWND dialog) {
        ShowPrintSettings(dialog, &settings_, &font, &margins, 0);
        ScriptClick("PrintTestDlg", kPrintChangePrinterId);
        printSetup().from("Fake Printer", DMORIENT_PORTRAIT).choose("Office Laser", DMORIENT_LANDSCAPE);
        ScriptExpect("PrintTestDlg", kPrintPrinterId, "text", "Office Laser (landscape)");
        ScriptClick("PrintTestDlg", kPrintChangeFontId);
        chooseFont().answer("Arial", 12, 700, false);
        ScriptExpect("PrintTestDlg", kPrintFontId, "text", "Arial 12pt Bold");
        // The copy is a script step of its own, so it is taken after the first font choice and
        // before the cancelled one. A plain assignment here would run while the script is still
        // being queued.
        ScriptCall([&] { cancelled = font; });
        ScriptClick("PrintTestDlg", kPrintChangeFontId);
        chooseFont().cancel();
        ScriptExpect("PrintTestDlg", kPrintFontId, "text", "Arial 12pt Bold");
    });
    EXPECT_EQ(font.lfHeight, -16);
    EXPECT_EQ(font.lfWeight, 700);
    EXPECT_EQ(std::memcmp(&font, &cancelled, sizeof font), 0);
    char name[PrinterNameSize];
    GetPrinterName(&settings_, name);
    EXPECT_STREQ(name, "Office Laser");
    const std::vector<CommonDialogRecord>& dialogs = RecordedCommonDialogs();
    ASSERT_GE(dialogs.size(), 3u);
    // The last record is the cancelled font dialog and the one before it the answered one, so
    // size() - 2 looks at the first of the two font dialogs.
    EXPECT_EQ(dialogs[dialogs.size() - 2].flags,
              static_cast<DWORD>(CF_SCREENFONTS | CF_INITTOLOGFONTSTRUCT | CF_TTONLY));
    // Every message gets 0, the handled ones too.
    EXPECT_EQ(HandlePrintSettingsCommand(nullptr, WM_PAINT, 0, 0, &settings_, &font), 0);
}

// ---- Page model ----

TEST_F(PrintSupport, JobLayoutFromMarginsAndFont) {
    HDC dc = BeginLaidOutJob();
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(layout_.pageWidth, 800);
    EXPECT_EQ(layout_.pageHeight, 1051);
    // The DC's origin is the corner of the printable area, so a margin counts only by what exceeds
    // the unprintable border. Left: (0.5 - 0.25) x 100 = 25 pixels. Right: (0.5 - 0.25789) x 100
    // is about 24, and 800 - 24 = 776. Bottom: (0.5 - 0.23821) x 100 is about 26, and 1051 - 26 =
    // 1025.
    EXPECT_EQ(layout_.left, 25);
    EXPECT_EQ(layout_.right, 776);
    EXPECT_EQ(layout_.top, 25);
    EXPECT_EQ(layout_.bottom, 1025);
    EXPECT_EQ(layout_.tabWidth, 25);
    EXPECT_EQ(layout_.pageNumber, 1);
    EXPECT_EQ(layout_.x, 25);
    EXPECT_EQ(layout_.y, 25);
    TEXTMETRICA metrics{};
    GetTextMetricsA(dc, &metrics);
    ASSERT_GT(metrics.tmAveCharWidth, 0);
    EXPECT_EQ(layout_.lineHeight, metrics.tmHeight + metrics.tmExternalLeading);
    // The text area is 776 - 25 = 751 pixels wide and 1025 - 25 = 1000 high. Both divisions drop
    // the remainder, so only whole characters and lines count.
    EXPECT_EQ(layout_.charsPerLine, 751 / metrics.tmAveCharWidth);
    EXPECT_EQ(layout_.linesPerPage, 1000 / layout_.lineHeight);

    // Margins that swallow the page give no characters and no lines.
    PrintMargins wide{};
    wide.left.wanted = wide.right.wanted = 5.0;
    wide.top.wanted = wide.bottom.wanted = 1e300;
    SetupPageLayout(dc, &layout_, &wide);
    EXPECT_EQ(layout_.charsPerLine, 0);
    EXPECT_EQ(layout_.linesPerPage, 0);
    EXPECT_EQ(layout_.top, INT32_MAX);
    EXPECT_EQ(EndPrintJob(dc), 1);
}

TEST_F(PrintSupport, ScaledFontsFollowThePageWidth) {
    HDC dc = CreatePrinterDC(&settings_);
    ASSERT_NE(dc, nullptr);
    PageLayout layout{};
    // The font height is 16 x pageWidth / 1024 x scale, rounded. With 800 pixels the base is 12.5:
    // scale 1.25 gives 15.6 and so 16, scale 1.0 gives 13, and scale 0.9 gives 11.25 and so 11. No
    // other field of the layout is set for this call.
    layout.pageWidth = 800;
    const LOGFONTA base = Arial(16, 400);
    for (const auto& [scale, height] : std::vector<std::pair<double, LONG>>{{1.25, 16}, {1.0, 13}, {0.9, 11}}) {
        HFONT before = SelectScaledPrinterFont(dc, &layout, &base, scale, 700);
        ASSERT_NE(before, nullptr);
        // Selecting the earlier font back returns the scaled one. It can be inspected and deleted
        // only then, because a font must not be deleted while it is selected into a DC.
        HGDIOBJ mine = SelectObject(dc, before);
        LOGFONTA made{};
        GetObjectA(mine, sizeof made, &made);
        EXPECT_EQ(made.lfHeight, height) << scale;
        EXPECT_EQ(made.lfWeight, 700);
        EXPECT_STREQ(made.lfFaceName, "Arial");
        DeleteObject(mine);
    }
    DeleteDC(dc);
}

TEST_F(PrintSupport, LinesAdvanceEightSeventhsAndBreakPages) {
    PageLayout layout{};
    layout.left = 25;
    layout.top = 25;
    layout.bottom = 1025;
    layout.lineHeight = 70;
    layout.x = 300;
    layout.y = 25;
    // One line moves down by 8/7 of the line height: 70 x 8 / 7 = 80, so y goes from 25 to 105,
    // and x returns to the left margin. Three lines multiply before they divide, 70 x 3 x 8 / 7 =
    // 240, which gives 345. A null DC will do here because y stays above the bottom and no page
    // has to be started.
    EXPECT_EQ(AdvancePrintLines(nullptr, &layout, 1), 0);
    EXPECT_EQ(layout.y, 105);
    EXPECT_EQ(layout.x, 25);
    EXPECT_EQ(AdvancePrintLines(nullptr, &layout, 3), 0);  // 1680 / 7
    EXPECT_EQ(layout.y, 345);

    HDC dc = BeginLaidOutJob();
    ASSERT_NE(dc, nullptr);
    const int perPage = layout_.linesPerPage;
    ASSERT_GT(perPage, 2);
    std::vector<int> ys;
    // linesPerPage divides by the plain line height, but each line takes 8/7 of it, so fewer lines
    // than that fit a page and two more than the count must reach page 2. The y before each line
    // is kept to compare with the drawn position.
    for (int i = 0; i < perPage + 2; ++i) {
        ys.push_back(layout_.y);
        PrintLine(dc, &layout_, ("line " + std::to_string(i)).c_str());
    }
    EXPECT_EQ(layout_.pageNumber, 2);
    EXPECT_EQ(EndPrintJob(dc), 1);
    const PrintJobRecord& job = PrintJobs().back();
    EXPECT_EQ(job.state, JobState::Completed);
    EXPECT_EQ(job.document, "Report");
    ASSERT_EQ(job.pages.size(), 2u);
    const size_t first = PageTexts(job.pages[0]).size();
    // Together the pages hold exactly the lines printed, and page 2 starts with the number after
    // the last one on page 1: a break neither drops nor repeats a line.
    EXPECT_EQ(first + PageTexts(job.pages[1]).size(), static_cast<size_t>(perPage + 2));
    const std::vector<DrawRecord> second = PageTextRecords(job.pages[1]);
    ASSERT_FALSE(second.empty());
    EXPECT_EQ(second.front().text, "line " + std::to_string(first));
    EXPECT_EQ(second.front().rect.left, 25);
    EXPECT_EQ(second.front().rect.top, 25);
    EXPECT_EQ(PageTextRecords(job.pages[0])[1].rect.top, ys[1]);
    EXPECT_EQ(ys[1] - ys[0], layout_.lineHeight * 8 / 7);
}

TEST_F(PrintSupport, WrappedTextBreaksAtBlanksWithinTheArea) {
    HDC dc = BeginLaidOutJob();
    ASSERT_NE(dc, nullptr);
    auto width = [dc](const char* text) {
        SIZE size{};
        GetTextExtentPoint32A(dc, text, static_cast<int>(std::strlen(text)), &size);
        return static_cast<int>(size.cx);
    };
    // Room for "aaa bbb" but not "aaa bbb ccc".
    layout_.right = layout_.left + (width("aaa bbb") + width("aaa bbb ccc")) / 2;
    // 600 letters are wider than the area, so this word can never fit on a line by itself.
    const std::string longWord(600, 'W');
    EXPECT_EQ(PrintWrappedText(dc, &layout_, "one two"), 1);
    EXPECT_EQ(PrintWrappedText(dc, &layout_, "aaa bbb ccc ddd"), 1);
    EXPECT_EQ(PrintWrappedText(dc, &layout_, "Wideeeeeeeeeeeeeeeeeeeee next"), 1);
    EXPECT_EQ(PrintWrappedText(dc, &layout_, (longWord + " end").c_str()), 1);
    EXPECT_EQ(PrintWrappedText(dc, &layout_, "ab\r\ncd"), 1);
    EXPECT_EQ(EndPrintJob(dc), 1);
    std::vector<std::string> texts;
    for (const PrintedPage& page : PrintJobs().back().pages)
        for (const std::string& t : PageTexts(page)) texts.push_back(t);
    // A wrapped line keeps the blank it broke at, hence "aaa bbb ". When the first word alone is
    // too wide, an empty line is printed and then the rest of the text whole, so " end" still
    // follows the 600 letters. A CR LF pair forces a break and is not printed itself.
    const std::vector<std::string> expected = {
        "one two", "aaa bbb ", "ccc ddd", "", "Wideeeeeeeeeeeeeeeeeeeee next", "", longWord + " end", "ab", "cd"};
    EXPECT_EQ(texts, expected);
}

// ---- Jobs ----

TEST_F(PrintSupport, OneJobAtATime) {
    HDC dc = BeginLaidOutJob();
    ASSERT_NE(dc, nullptr);
    PageLayout other{};
    // The refusal is silent: no message box appears, and no second job is recorded. The first job
    // keeps its DC and its abort box.
    EXPECT_EQ(BeginPrintJob(ProgramInstance(), Dialog(), &settings_, &other, "Second"), nullptr);
    EXPECT_TRUE(RecordedMessageBoxes().empty());
    ASSERT_NE(FindWindowA(nullptr, "Printing"), nullptr);
    EXPECT_EQ(EndPrintJob(dc), 1);
    EXPECT_EQ(FindWindowA(nullptr, "Printing"), nullptr);
    EXPECT_EQ(PrintJobs().size(), 1u);
    EXPECT_EQ(IsPrintAborted(), 0);
    dc = BeginLaidOutJob("Again");
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(EndPrintJob(dc), 1);
}

TEST_F(PrintSupport, RefusedDocumentOrPageShowsTheSpoolerError) {
    FailStartDoc(static_cast<DWORD>(SP_OUTOFDISK));
    ScriptAnswerBox("Print Error", IDOK, "Out of disk space");
    EXPECT_EQ(BeginLaidOutJob(), nullptr);
    FailStartDoc(0);
    ASSERT_EQ(RecordedMessageBoxes().size(), 1u);
    EXPECT_EQ(RecordedMessageBoxes()[0].owner, Dialog());
    EXPECT_EQ(PrintJobs().back().state, JobState::Refused);
    EXPECT_TRUE(PrintJobs().back().pages.empty());

    // This failure is not switched off before the next job, and that job does start, so it serves
    // for one page only. FailStartDoc above, in contrast, has to be set back to 0.
    FailStartPage(1, static_cast<DWORD>(SP_OUTOFMEMORY));
    ScriptAnswerBox("Print Error", IDOK, "Out of memory");
    EXPECT_EQ(BeginLaidOutJob(), nullptr);
    EXPECT_TRUE(PrintJobs().back().pages.empty());

    // A page break whose page does not start shows the error; printing goes on.
    HDC dc = BeginLaidOutJob();
    ASSERT_NE(dc, nullptr);
    FailStartPage(1, static_cast<DWORD>(SP_ERROR));
    ScriptAnswerBox("Print Error", IDOK, "General Error");
    // With y at the bottom, one more line forces a page break. The failed start returns its code
    // and shows the box, yet the page number has gone on to 2 and the next advance returns 0.
    layout_.y = layout_.bottom;
    EXPECT_EQ(AdvancePrintLines(dc, &layout_, 1), SP_ERROR);
    EXPECT_EQ(layout_.pageNumber, 2);
    EXPECT_EQ(AdvancePrintLines(dc, &layout_, 1), 0);
    EXPECT_EQ(EndPrintJob(dc), 1);
    EXPECT_EQ(RecordedMessageBoxes().size(), 3u);
}

TEST_F(PrintSupport, CancelInTheAbortBoxAbortsTheJob) {
    HWND owner = Dialog();
    HDC dc = BeginLaidOutJob("Long Report");
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(ControlText("PrintDlgBox", kPrintDocumentNameId), "Long Report");
    // Disabled as an owner would be during a job. A cancelled job has to enable it again, or the
    // user could not return to it.
    EnableWindow(owner, FALSE);
    whilePrinting(1);
    ScriptClick("PrintDlgBox", IDCANCEL);
    // Three pages' worth of lines are sent although the cancel comes at the first page. The caller
    // need not watch for the abort: the later calls return, no second page is recorded, and
    // EndPrintJob reports 0.
    for (int i = 0; i < 3 * layout_.linesPerPage; ++i) PrintLine(dc, &layout_, "text");
    EXPECT_EQ(IsPrintAborted(), 1);
    EXPECT_EQ(EndPrintJob(dc), 0);
    EXPECT_TRUE(IsWindowEnabled(owner));
    EXPECT_TRUE(RecordedMessageBoxes().empty());
    EXPECT_EQ(FindWindowA(nullptr, "Printing"), nullptr);
    EXPECT_EQ(PrintJobs().back().pages.size(), 1u);
    EXPECT_NE(PrintJobs().back().state, JobState::Completed);
    // The next job starts afresh.
    dc = BeginLaidOutJob();
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(IsPrintAborted(), 0);
    EXPECT_EQ(EndPrintJob(dc), 1);
}

TEST_F(PrintSupport, NoPrinterIsSaidAndTheNextJobCanStart) {
    // Both ways of having no DC are followed by another attempt. The last one must succeed, which
    // shows that a failed start does not leave the print module marked as busy.
    RemoveAllFakePrinters();
    ScriptAnswerBox("Print Error", IDOK, "No printer is available.");
    EXPECT_EQ(BeginLaidOutJob(), nullptr);
    AddFakePrinter(FakePrinter{});
    FailCreatePrinterDc(true);
    ScriptAnswerBox("Print Error", IDOK, "No printer is available.");
    EXPECT_EQ(BeginLaidOutJob(), nullptr);
    FailCreatePrinterDc(false);
    ASSERT_EQ(RecordedMessageBoxes().size(), 2u);
    EXPECT_EQ(RecordedMessageBoxes()[1].owner, Dialog());
    HDC dc = BeginLaidOutJob();
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(EndPrintJob(dc), 1);
}

TEST_F(PrintSupport, PrintErrorsShowOnlyTheSpoolerCodes) {
    const std::pair<int, const char*> shown[] = {{-1, "General Error"},
                                                 {-2, "Cancelled from program"},
                                                 {-3, "Cancelled by user"},
                                                 {-4, "Out of disk space"},
                                                 {-5, "Out of memory"}};
    for (const auto& [code, text] : shown) {
        ScriptAnswerBox("Print Error", IDOK, text);
        SetLastError(static_cast<DWORD>(code));
        ShowPrintError();
    }
    EXPECT_EQ(RecordedMessageBoxes().size(), 5u);
    // These show nothing: an ordinary positive error, no error, the first value below the
    // spooler's range, and ERROR_PRINT_CANCELLED. The box count therefore stays at 5.
    for (int code : {5, 0, -6, static_cast<int>(ERROR_PRINT_CANCELLED)}) {
        SetLastError(static_cast<DWORD>(code));
        ShowPrintError();
    }
    EXPECT_EQ(RecordedMessageBoxes().size(), 5u);
}

TEST(CopyStringN, CopiesAtMostNCharactersAndTheNul) {
    struct Case {
        int n;
        const char* expected;
    };
    for (const Case& c : {Case{3, "abc"}, Case{5, "abcde"}, Case{9, "abcde"}, Case{0, ""}, Case{-2, ""}}) {
        char out[12];
        // The fill makes extra writes visible. With n = 9 the text "abcde" takes bytes 0 to 4 and
        // its NUL byte 5, and byte 6 must still be 'x'; a copy that pads with zeros up to n would
        // fail. Zero and negative counts write only the NUL.
        std::memset(out, 'x', sizeof out);
        CopyStringN(out, "abcde", c.n);
        EXPECT_STREQ(out, c.expected) << c.n;
        EXPECT_EQ(out[std::strlen(c.expected) + 1], 'x') << c.n;  // nothing written past the NUL
    }
}

}  // namespace
