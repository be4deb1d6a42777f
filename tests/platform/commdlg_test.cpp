// The print and font common dialogs answered from the script, the folder
// browser with the shell allocator, and the clipboard.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "platform/comdlg/commdlg.h"
#include "platform/comdlg/shellfolder.h"
#include "platform/gdi/gdi_inspect.h"
#include "platform/gdi/printdc.h"
#include "platform/script/commdlg_script.h"
#include "platform/script/print_script.h"
#include "platform/script/script.h"
#include "platform/user/clipboard.h"
#include "platform/user/winuser_inspect.h"
#include "tests/fixtures/scripted.h"
#include "tools/writers/testdir.h"

namespace {

using ferrimo::test::ScriptedUi;

// Holds copies of the strings, so they stay valid after the block is unlocked or freed.
struct Names {
    std::string driver, device, output;
    WORD flags;
};

// The header stores offsets from the start of the block, and the strings lie behind it in the same
// block. They must be copied before the unlock. The handle has to be a live names block, since
// nothing here checks it.
Names ReadDevNames(HGLOBAL h) {
    auto* p = static_cast<const char*>(GlobalLock(h));
    DEVNAMES dn;
    std::memcpy(&dn, p, sizeof dn);
    Names n{p + dn.wDriverOffset, p + dn.wDeviceOffset, p + dn.wOutputOffset, dn.wDefault};
    GlobalUnlock(h);
    return n;
}

// Both block handles start out null, which the default query requires.
PRINTDLGA NewPrintDlg(DWORD flags) {
    PRINTDLGA pd{};
    pd.lStructSize = sizeof pd;
    pd.Flags = flags;
    return pd;
}

TEST(PrintDlg, ReturnDefault) {
    ScriptedUi ui;
    // This flag asks for the default printer without showing a dialog, so no script step is
    // queued.
    PRINTDLGA pd = NewPrintDlg(PD_RETURNDEFAULT | PD_RETURNDC);
    ASSERT_TRUE(PrintDlgA(&pd));
    Names n = ReadDevNames(pd.hDevNames);
    EXPECT_EQ(n.driver, "winspool");
    EXPECT_EQ(n.device, "Fake Printer");
    EXPECT_EQ(n.output, "LPT1:");
    EXPECT_EQ(n.flags, DN_DEFAULTPRN);
    auto* dm = static_cast<const DEVMODEA*>(GlobalLock(pd.hDevMode));
    EXPECT_STREQ(reinterpret_cast<const char*>(dm->dmDeviceName), "Fake Printer");
    EXPECT_EQ(dm->dmSize, sizeof(DEVMODEA));
    EXPECT_EQ(dm->dmDriverExtra, 0);
    // dmFields tells which members count; the orientation means something only with its bit set.
    EXPECT_TRUE(dm->dmFields & DM_ORIENTATION);
    EXPECT_EQ(dm->dmOrientation, DMORIENT_PORTRAIT);
    GlobalUnlock(pd.hDevMode);
    ASSERT_NE(pd.hDC, nullptr);
    EXPECT_EQ(GetDeviceCaps(pd.hDC, TECHNOLOGY), DT_RASPRINTER);
    EXPECT_EQ(LiveGlobalBlocks(), 2);  // the caller's now

    // Held blocks are refused.
    PRINTDLGA again = NewPrintDlg(PD_RETURNDEFAULT);
    // One held handle is enough for a refusal, even with hDevMode null.
    again.hDevNames = pd.hDevNames;
    EXPECT_FALSE(PrintDlgA(&again));
    EXPECT_EQ(CommDlgExtendedError(), static_cast<DWORD>(PDERR_RETDEFFAILURE));

    // The caller owns three things after success: the device context, released with DeleteDC, and
    // the two blocks, released with GlobalFree.
    DeleteDC(pd.hDC);
    GlobalFree(pd.hDevMode);
    GlobalFree(pd.hDevNames);
    EXPECT_EQ(LiveGlobalBlocks(), 0);

    PRINTDLGA bad = NewPrintDlg(PD_RETURNDEFAULT);
    bad.lStructSize = 12;
    EXPECT_FALSE(PrintDlgA(&bad));
    EXPECT_EQ(CommDlgExtendedError(), static_cast<DWORD>(CDERR_STRUCTSIZE));
    EXPECT_FALSE(PrintDlgA(nullptr));
    EXPECT_EQ(CommDlgExtendedError(), static_cast<DWORD>(CDERR_INITIALIZATION));
    // All four calls are recorded, the three refused ones included, even the one with a null
    // pointer.
    ASSERT_EQ(RecordedCommonDialogs().size(), 4u);
    EXPECT_EQ(RecordedCommonDialogs()[0].kind, "print default");
}

TEST(PrintDlg, SetupRewritesBlocksOrLeavesThemOnCancel) {
    ScriptedUi ui;
    FakePrinter office;
    office.name = "Office Laser";
    office.port = "LPT2:";
    // Adding a second printer does not change the default: the query below still reports "Fake
    // Printer".
    AddFakePrinter(office);

    PRINTDLGA pd = NewPrintDlg(PD_RETURNDEFAULT);
    ASSERT_TRUE(PrintDlgA(&pd));
    HGLOBAL devMode = pd.hDevMode;
    HGLOBAL devNames = pd.hDevNames;

    // Cancelled: nothing changes.
    printSetup().from("Fake Printer", DMORIENT_PORTRAIT).cancel();
    pd.Flags = PD_PRINTSETUP;
    // An arbitrary number serves as the owner; no window is created for it.
    pd.hwndOwner = reinterpret_cast<HWND>(static_cast<intptr_t>(0x77));
    EXPECT_FALSE(PrintDlgA(&pd));
    // Cancelling and failing both return FALSE. An extended error of 0 is what marks a cancel.
    EXPECT_EQ(CommDlgExtendedError(), 0u);
    EXPECT_EQ(pd.hDevMode, devMode);
    EXPECT_EQ(pd.hDevNames, devNames);
    EXPECT_EQ(ReadDevNames(pd.hDevNames).device, "Fake Printer");

    // A second printer in landscape: the blocks are rewritten (the longer
    // names make the names block grow).
    printSetup().from("Fake Printer", DMORIENT_PORTRAIT).choose("Office Laser", DMORIENT_LANDSCAPE);
    pd.Flags = PD_PRINTSETUP | PD_RETURNDC;
    ASSERT_TRUE(PrintDlgA(&pd));
    // The handles are read from pd again, because the call may have replaced the blocks and the
    // copies saved earlier may be stale.
    Names n = ReadDevNames(pd.hDevNames);
    EXPECT_EQ(n.device, "Office Laser");
    EXPECT_EQ(n.output, "LPT2:");
    // The default flag is off because the chosen printer is not the default one.
    EXPECT_EQ(n.flags, 0);
    auto* dm = static_cast<const DEVMODEA*>(GlobalLock(pd.hDevMode));
    EXPECT_EQ(dm->dmOrientation, DMORIENT_LANDSCAPE);
    EXPECT_STREQ(reinterpret_cast<const char*>(dm->dmDeviceName), "Office Laser");
    GlobalUnlock(pd.hDevMode);
    ASSERT_NE(pd.hDC, nullptr);
    EXPECT_EQ(GetDeviceCaps(pd.hDC, HORZRES), 1050);
    DeleteDC(pd.hDC);
    EXPECT_EQ(LiveGlobalBlocks(), 2);  // old blocks reused or freed

    // The next setup starts from the blocks.
    printSetup().from("Office Laser", DMORIENT_LANDSCAPE).cancel();
    pd.Flags = PD_PRINTSETUP;
    EXPECT_FALSE(PrintDlgA(&pd));
    const CommonDialogRecord& last = RecordedCommonDialogs().back();
    EXPECT_EQ(last.kind, "print setup");
    EXPECT_EQ(last.startPrinter, "Office Laser");
    EXPECT_EQ(last.startOrientation, DMORIENT_LANDSCAPE);
    EXPECT_EQ(last.answer, "cancel");
    // Record 0 is the default query, 1 the cancelled setup and 2 the choice of the second printer.
    EXPECT_EQ(RecordedCommonDialogs()[2].answer, "Office Laser, landscape");
    GlobalFree(pd.hDevMode);
    GlobalFree(pd.hDevNames);

    // A held handle that is not a block (freed above) is refused.
    PRINTDLGA stale = NewPrintDlg(PD_PRINTSETUP);
    // The handle's value is still in pd after GlobalFree; the dialog has to notice that it no
    // longer names a block.
    stale.hDevNames = pd.hDevNames;
    EXPECT_FALSE(PrintDlgA(&stale));
    EXPECT_EQ(CommDlgExtendedError(), static_cast<DWORD>(CDERR_MEMLOCKFAILURE));

    // No printers: refused without a step.
    RemoveAllFakePrinters();
    PRINTDLGA none = NewPrintDlg(PD_PRINTSETUP);
    EXPECT_FALSE(PrintDlgA(&none));
    EXPECT_EQ(CommDlgExtendedError(), static_cast<DWORD>(PDERR_NODEFAULTPRN));
    // The default query fails with the same code, though it shows no dialog.
    PRINTDLGA noDefault = NewPrintDlg(PD_RETURNDEFAULT);
    EXPECT_FALSE(PrintDlgA(&noDefault));
    EXPECT_EQ(CommDlgExtendedError(), static_cast<DWORD>(PDERR_NODEFAULTPRN));
}

TEST(PrintDlg, AnswersNoUserCouldGiveFailTheRun) {
    ScriptedUi ui;
    // Failures are now collected for the checks below instead of failing this test.
    ui.ExpectFailures();
    printSetup().choose("Not Installed", DMORIENT_PORTRAIT);
    PRINTDLGA pd = NewPrintDlg(PD_PRINTSETUP);
    EXPECT_FALSE(PrintDlgA(&pd));
    ASSERT_EQ(ui.Failures().size(), 1u);
    EXPECT_NE(ui.Failures()[0].find("Not Installed"), std::string::npos);
    // A rejected answer leaves the caller's structure without a block, so there is nothing to
    // free.
    EXPECT_EQ(pd.hDevMode, nullptr);

    // A dialog the script does not expect.
    ScriptClear();
    // Clearing also dropped the earlier failure, so the count below is 1 and not 2.
    EXPECT_FALSE(PrintDlgA(&pd));
    EXPECT_EQ(ScriptFailures().size(), 1u);

    // The plain-text form refuses a third orientation.
    ScriptClear();
    EXPECT_FALSE(ScriptLoadText("printsetup choose \"Fake Printer\" sideways\n", "bad.txt"));
}

TEST(ChooseFont, AnswerAndCancel) {
    ScriptedUi ui;
    LOGFONTA lf{};
    lf.lfHeight = -11;
    // The escapement, underline and quality get values other than zero so that a dialog resetting
    // them would be noticed.
    lf.lfEscapement = 5;
    lf.lfUnderline = 1;
    lf.lfQuality = 3;
    std::strcpy(lf.lfFaceName, "Times New Roman");
    CHOOSEFONTA cf{};
    cf.lStructSize = sizeof cf;
    cf.lpLogFont = &lf;
    cf.Flags = CF_SCREENFONTS | CF_INITTOLOGFONTSTRUCT | CF_TTONLY;

    chooseFont().cancel();
    // Compared byte for byte after the cancel, so a change to any field shows.
    LOGFONTA before = lf;
    EXPECT_FALSE(ChooseFontA(&cf));
    EXPECT_EQ(CommDlgExtendedError(), 0u);
    EXPECT_EQ(std::memcmp(&before, &lf, sizeof lf), 0);

    chooseFont().answer("Arial", 12, 700, false);
    ASSERT_TRUE(ChooseFontA(&cf));
    // Twelve points are 16 pixels at 96 dots per inch (12 * 96 / 72). The minus sign asks for
    // character height rather than cell height.
    EXPECT_EQ(lf.lfHeight, -16);
    EXPECT_EQ(lf.lfWidth, 0);
    EXPECT_EQ(lf.lfWeight, 700);
    EXPECT_EQ(lf.lfItalic, 0);
    EXPECT_STREQ(lf.lfFaceName, "Arial");
    EXPECT_EQ(lf.lfPitchAndFamily, VARIABLE_PITCH | FF_SWISS);
    // Given in tenths of a point: 12 points are 120.
    EXPECT_EQ(cf.iPointSize, 120);
    EXPECT_EQ(cf.nFontType & BOLD_FONTTYPE, BOLD_FONTTYPE);
    // The fields the dialog does not set are kept.
    EXPECT_EQ(lf.lfEscapement, 5);
    EXPECT_EQ(lf.lfUnderline, 1);
    EXPECT_EQ(lf.lfQuality, 3);
    ASSERT_EQ(RecordedCommonDialogs().size(), 2u);
    // The cancelled dialog left the font alone, so the second one starts from the same face.
    EXPECT_STREQ(RecordedCommonDialogs()[1].startFont.lfFaceName, "Times New Roman");
    EXPECT_EQ(RecordedCommonDialogs()[1].answer, "Arial 12pt 700");

    cf.lStructSize = 4;
    EXPECT_FALSE(ChooseFontA(&cf));
    EXPECT_EQ(CommDlgExtendedError(), static_cast<DWORD>(CDERR_STRUCTSIZE));
}

// Counts the layer's test failures itself instead of failing the test.
int g_failures = 0;
// The handler is a plain function, so its count lives in a global that the test sets to 0 first.
void CountFailure(const std::string&) { ++g_failures; }

TEST(ChooseFont, FaceThatIsNotTrueTypeFailsTheRun) {
    ResetForTest();
    g_failures = 0;
    // Installed after the reset and removed at the end, so later tests do not report into this
    // counter.
    SetScriptFailureHandler(CountFailure);
    LOGFONTA lf{};
    CHOOSEFONTA cf{};
    cf.lStructSize = sizeof cf;
    cf.lpLogFont = &lf;
    // CF_TTONLY limits the choice to TrueType faces, which makes the bitmap face below an
    // impossible answer.
    cf.Flags = CF_SCREENFONTS | CF_INITTOLOGFONTSTRUCT | CF_TTONLY;
    chooseFont().answer("MS Sans Serif", 10, 400, false);
    EXPECT_FALSE(ChooseFontA(&cf));
    EXPECT_EQ(g_failures, 1);
    // The rejected face is not written into the caller's font.
    EXPECT_EQ(lf.lfFaceName[0], 0);
    SetScriptFailureHandler(nullptr);
    ResetForTest();
}

// --- Folder browser -----------------------------------------------------------

// Browses as the window utilities do; returns the path or "" (cancelled).
std::string Browse(const char* title, std::string* display) {
    IMalloc* shell = nullptr;
    if (FAILED(SHGetMalloc(&shell))) return "";
    // The display name buffer must hold MAX_PATH characters, as the browser is given no length.
    char* name = static_cast<char*>(shell->Alloc(MAX_PATH));
    BROWSEINFOA bi{};
    bi.pszDisplayName = name;
    bi.lpszTitle = title;
    bi.ulFlags = BIF_RETURNONLYFSDIRS;
    std::string result;
    // A cancel gives a null list, and the display name is then left as the caller had it.
    if (PIDLIST_ABSOLUTE list = SHBrowseForFolderA(&bi)) {
        char path[MAX_PATH];
        // A list without a usable path leaves the result empty, though the display name is still
        // set.
        if (SHGetPathFromIDListA(list, path)) result = path;
        *display = name;
        // The list belongs to the caller and goes back to the shell's allocator, which is released
        // only after the last Free.
        shell->Free(list);
    }
    shell->Free(name);
    shell->Release();
    return result;
}

TEST(FolderBrowser, ChooseCancelAndLongPaths) {
    ScriptedUi ui;
    ferrimo::test::TempWorkDir dir;
    std::filesystem::create_directories(dir.path() / "nv1" / "Noctivue");
    std::string folder = (dir.path() / "nv1" / "Noctivue").string();

    browseFolder("Select Noctivue 1.x Path").answer(folder);
    std::string display;
    EXPECT_EQ(Browse("Select Noctivue 1.x Path", &display), folder);
    EXPECT_EQ(display, "Noctivue");
    // Zero live blocks means that both the name buffer and the item list were given back.
    EXPECT_EQ(LiveShellBlocks(), 0);

    browseFolder("Select Noctivue 1.x Path").cancel();
    display = "unchanged";
    EXPECT_EQ(Browse("Select Noctivue 1.x Path", &display), "");
    EXPECT_EQ(display, "unchanged");
    EXPECT_EQ(LiveShellBlocks(), 0);

    // A path of 300 characters gives an item list but no path.
    std::filesystem::path deep = dir.path();
    while (deep.string().size() < 300) deep /= std::string(40, 'd');
    std::filesystem::create_directories(deep);
    browseFolder("Deep").answer(deep.string());
    BROWSEINFOA bi{};
    bi.lpszTitle = "Deep";
    PIDLIST_ABSOLUTE list = SHBrowseForFolderA(&bi);
    ASSERT_NE(list, nullptr);
    // Starting with "x" shows that a failed call still writes an empty string.
    char path[MAX_PATH] = "x";
    EXPECT_FALSE(SHGetPathFromIDListA(list, path));
    EXPECT_EQ(path[0], 0);
    IMalloc* shell = nullptr;
    ASSERT_EQ(SHGetMalloc(&shell), S_OK);
    shell->Free(list);
    shell->Release();
    // A list that is not ours.
    BYTE foreign[16] = {6, 0, 'x', 'y', 'z', 'w', 0, 0};
    // The bytes form a proper list: an item of size 6 (two for the size, four of data), then a
    // zero size as the end. It is refused because the shell did not hand it out.
    EXPECT_FALSE(SHGetPathFromIDListA(reinterpret_cast<PCIDLIST_ABSOLUTE>(foreign), path));
    EXPECT_FALSE(SHGetPathFromIDListA(list, path));  // freed
    EXPECT_EQ(LiveShellBlocks(), 0);

    // The shell allocator can fail: the browser then gives no list.
    browseFolder("Again").answer(folder);
    FailShellAllocAfter(1);
    bi.lpszTitle = "Again";
    EXPECT_EQ(SHBrowseForFolderA(&bi), nullptr);
    // A browse that fails halfway must give back whatever it had already allocated.
    EXPECT_EQ(LiveShellBlocks(), 0);

    FailShGetMalloc(true);
    EXPECT_EQ(SHGetMalloc(&shell), E_FAIL);
    // The variable still held the released allocator from above, so the failing call has to set it
    // to null itself.
    EXPECT_EQ(shell, nullptr);
}

TEST(FolderBrowser, FolderThatDoesNotExistFailsTheRun) {
    ScriptedUi ui;
    ui.ExpectFailures();
    browseFolder("Pick").answer("/no/such/folder/anywhere");
    BROWSEINFOA bi{};
    bi.lpszTitle = "Pick";
    // To the caller this looks like a cancel; the recorded failure is what tells them apart.
    EXPECT_EQ(SHBrowseForFolderA(&bi), nullptr);
    ASSERT_EQ(ui.Failures().size(), 1u);
    EXPECT_NE(ui.Failures()[0].find("no such folder"), std::string::npos);
}

// --- Clipboard ------------------------------------------------------------------

HGLOBAL TextBlock(const char* text) {
    // Clipboard data has to be in a movable block, and the extra byte holds the terminator that
    // CF_TEXT needs. The caller owns the block until the clipboard accepts it.
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, std::strlen(text) + 1);
    std::memcpy(GlobalLock(h), text, std::strlen(text) + 1);
    GlobalUnlock(h);
    return h;
}

TEST(Clipboard, CopiesAndRefusals) {
    HWND owner = reinterpret_cast<HWND>(static_cast<intptr_t>(0x4242));
    enum Fault { None, OpenTwice, SetWithoutOpen, OpenFails, SetFails };
    struct Case {
        const char* name;
        Fault fault;
        bool copied;
    };
    const Case cases[] = {
        {"normal copy", None, true},
        {"opening twice", OpenTwice, true},
        {"setting without opening", SetWithoutOpen, false},
        {"OpenClipboard fails", OpenFails, false},
        {"SetClipboardData fails", SetFails, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedUi ui;
        HGLOBAL block = TextBlock("a\tb\r\n");
        // The fault switches are set before the clipboard is touched, one for each case at most.
        if (c.fault == OpenFails) FailOpenClipboard(true);
        if (c.fault == SetFails) FailSetClipboardData(true);
        bool opened = false;
        if (c.fault != SetWithoutOpen) {
            opened = OpenClipboard(owner);
            EXPECT_EQ(opened, c.fault != OpenFails);
            if (c.fault == OpenTwice) {
                // The second open is refused, but the first still holds, so the copy goes through.
                EXPECT_FALSE(OpenClipboard(owner));
            }
        }
        if (opened) {
            // Emptying is what makes the opening window the owner, which is checked below.
            EXPECT_TRUE(EmptyClipboard());
        }
        // Tried even when the clipboard is not open, to show that a refusal leaves the block with
        // the caller.
        HANDLE set = SetClipboardData(CF_TEXT, block);
        EXPECT_EQ(set != nullptr, c.copied);
        if (opened) {
            EXPECT_TRUE(CloseClipboard());
        }
        if (c.copied) {
            EXPECT_EQ(ClipboardText(), "a\tb\r\n");
            EXPECT_EQ(ClipboardFormat(), static_cast<UINT>(CF_TEXT));
            EXPECT_EQ(ClipboardOwnerWindow(), owner);
            EXPECT_EQ(LiveGlobalBlocks(), 0);  // the clipboard's block is not the program's
        } else {
            EXPECT_EQ(ClipboardText(), "");
            // GlobalFree returns null on success, so this proves that the block was still valid
            // and is freed once.
            EXPECT_EQ(GlobalFree(block), nullptr);  // still the caller's
        }
        // Clears the clipboard and the fault switches before the next case; a switch left on would
        // break it.
        ResetForTest();
        EXPECT_EQ(LiveGlobalBlocks(), 0);
        EXPECT_EQ(ClipboardText(), "");
    }
}

TEST(Clipboard, FreeingTheClipboardsBlockFailsTheRun) {
    ScriptedUi ui;
    ui.ExpectFailures();
    HGLOBAL block = TextBlock("held");
    ASSERT_TRUE(OpenClipboard(nullptr));
    ASSERT_TRUE(EmptyClipboard());
    // Success returns the same handle, and from here on the block belongs to the clipboard.
    ASSERT_EQ(SetClipboardData(CF_TEXT, block), block);
    CloseClipboard();
    // GlobalFree hands back the handle when it refuses, so the block stays alive and the text
    // below can still be read.
    EXPECT_EQ(GlobalFree(block), block);
    EXPECT_EQ(ui.Failures().size(), 1u);
    EXPECT_EQ(ClipboardText(), "held");
}

}  // namespace
