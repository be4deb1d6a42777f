// Print jobs on printer DCs: recorded pages, page snapshots, the abort
// procedure with a step that runs while the job prints, injected failures,
// calls out of order, and one script file that drives a whole session.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/comdlg/commdlg.h"
#include "platform/comdlg/shellfolder.h"
#include "platform/gdi/gdi_inspect.h"
#include "platform/gdi/printdc.h"
#include "platform/kernel/fileio.h"
#include "platform/script/commdlg_script.h"
#include "platform/script/print_script.h"
#include "platform/script/script.h"
#include "platform/user/winuser_inspect.h"
#include "tests/fixtures/scripted.h"
#include "tools/writers/testdir.h"

namespace {

using ferrimo::test::ScriptedUi;

HDC DefaultPrinterDc() { return CreateDCA("winspool", "Fake Printer", "LPT1:", nullptr); }

// Only the pointer to the name is stored, so the string must outlive the call that uses the
// result. The size field has to be right, since StartDocA refuses a structure with another size.
DOCINFOA Doc(const char* name) {
    DOCINFOA di{};
    di.cbSize = sizeof di;
    di.lpszDocName = name;
    return di;
}

// A negative height asks for the character height, a positive one for the cell height. The face
// name must fit in the 32 bytes of lfFaceName with its terminator, as nothing here cuts it.
HFONT MakeFont(const char* face, int height, int weight) {
    LOGFONTA lf{};
    lf.lfHeight = height;
    lf.lfWeight = weight;
    std::strcpy(lf.lfFaceName, face);
    return CreateFontIndirectA(&lf);
}

// Reads a PNG integer, most significant byte first; the caller makes sure that four bytes exist at
// that place. Each char goes through uint8_t first, so that a byte of 0x80 or more is not
// sign-extended. The bytes 00 00 03 52 give 3 * 256 + 82 = 850.
uint32_t BigEndian(const std::string& s, size_t at) {
    return (uint32_t(uint8_t(s[at])) << 24) | (uint32_t(uint8_t(s[at + 1])) << 16) |
           (uint32_t(uint8_t(s[at + 2])) << 8) | uint32_t(uint8_t(s[at + 3]));
}

TEST(PrintJob, TwoPagesAreRecordedAndPageOneSnapshots) {
    ScriptedUi ui;
    ferrimo::test::TempWorkDir dir;
    HDC dc = DefaultPrinterDc();
    ASSERT_NE(dc, nullptr);
    TextOutA(dc, 1, 1, "before the job", 14);  // dropped: no page open
    DOCINFOA di = Doc("Telescope Report");
    int id = StartDocA(dc, &di);
    EXPECT_GT(id, 0);
    HFONT title = MakeFont("Arial", -40, FW_BOLD);
    HFONT body = MakeFont("Times New Roman", -20, FW_NORMAL);

    ASSERT_GT(StartPage(dc), 0);
    // Only this first selection returns the DC's original font. The next one returns the title
    // font, so its result is not kept.
    HGDIOBJ old = SelectObject(dc, title);
    SetTextColor(dc, RGB(0, 0, 0));
    TextOutA(dc, 100, 50, "Title", 5);
    SelectObject(dc, body);
    TextOutA(dc, 100, 120, "First body line", 15);
    ASSERT_GT(EndPage(dc), 0);
    ASSERT_GT(StartPage(dc), 0);
    TextOutA(dc, 100, 50, "Second page", 11);
    ASSERT_GT(EndPage(dc), 0);
    ASSERT_GT(EndDoc(dc), 0);
    // With the original font back in the DC, neither test font is selected any more when both are
    // deleted at the end.
    SelectObject(dc, old);

    ASSERT_EQ(PrintJobs().size(), 1u);
    const PrintJobRecord& job = PrintJobs()[0];
    EXPECT_EQ(job.id, id);
    EXPECT_EQ(job.document, "Telescope Report");
    EXPECT_EQ(job.printer, "Fake Printer");
    EXPECT_EQ(job.orientation, DMORIENT_PORTRAIT);
    EXPECT_EQ(job.state, JobState::Completed);
    // The one dropped record is the text drawn before StartDocA; it must not turn up on the first
    // page either.
    EXPECT_EQ(PrinterRecordsDropped(), 1);
    ASSERT_EQ(job.pages.size(), 2u);
    const auto& p1 = job.pages[0].records;
    ASSERT_EQ(p1.size(), 2u);
    EXPECT_EQ(p1[0].text, "Title");
    EXPECT_EQ(p1[0].rect.left, 100);
    EXPECT_EQ(p1[0].rect.top, 50);
    EXPECT_EQ(p1[0].face, "Arial");
    EXPECT_EQ(p1[0].fontHeight, -40);
    EXPECT_EQ(p1[0].weight, FW_BOLD);
    EXPECT_EQ(p1[1].text, "First body line");
    EXPECT_EQ(p1[1].face, "Times New Roman");
    EXPECT_EQ(p1[1].weight, FW_NORMAL);
    ASSERT_EQ(job.pages[1].records.size(), 1u);
    EXPECT_EQ(job.pages[1].records[0].text, "Second page");
    EXPECT_TRUE(DrawLog().empty());  // printed records stay with the job

    ASSERT_EQ(SavePrintedPagePng(job, 0, 1.0, "page1.png"), 1);
    std::string png = ferrimo::test::ReadFileBytes(dir.path() / "page1.png");
    // The header's width is at byte 16, after the 8-byte signature, the 4-byte chunk length and
    // the 4-byte chunk type. The height follows at 20, so 24 bytes are needed to read both.
    ASSERT_GE(png.size(), 24u);
    // The signature starts with a byte that is not a letter, so the name begins at index 1.
    EXPECT_EQ(png.substr(1, 3), "PNG");
    EXPECT_EQ(BigEndian(png, 16), 850u);
    EXPECT_EQ(BigEndian(png, 20), 1100u);
    int w = 0, h = 0;
    std::vector<COLORREF> px = RasterisePrintedPage(job, 0, 0.5, &w, &h);
    // Half of the 850 x 1100 page that scale 1.0 gave above.
    EXPECT_EQ(w, 425);
    EXPECT_EQ(h, 550);
    bool inked = false;
    // One pixel that is not white is enough to show that the text reached the page.
    for (COLORREF c : px) inked = inked || c != RGB(255, 255, 255);
    EXPECT_TRUE(inked);
    // Pages count from 0, so in a job of two pages index 2 is one past the end.
    EXPECT_EQ(SavePrintedPagePng(job, 2, 1.0, "none.png"), 0);
    // Drawing a recorded page into an image must not add to the screen's draw log.
    EXPECT_TRUE(DrawLog().empty());

    DeleteDC(dc);
    DeleteObject(title);
    DeleteObject(body);
    // Checked after the DC and both fonts are gone, so what remains would be an object left over
    // from the snapshots.
    EXPECT_EQ(GdiLiveObjects().total(), 0);
}

// --- Cancelling from an abort box while the job prints -------------------------

bool g_userAbort = false;
HWND g_abortBox = nullptr;
int g_clicksSeen = 0;

// The click only raises a flag; the job itself is stopped by the abort procedure, which reads the
// flag and returns FALSE.
LRESULT CALLBACK AbortBoxProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m == WM_LBUTTONDOWN) {
        ++g_clicksSeen;
        g_userAbort = true;
        return 0;
    }
    return DefWindowProcA(h, m, w, l);
}

// Called by the print code while a job runs, it keeps the windows alive by dispatching what is in
// the queue, and its result says whether to go on. The flag is tested before each PeekMessageA, so
// after the cancelling click no further message is taken from the queue. With the flag already set
// it returns FALSE at once.
BOOL CALLBACK TestAbortProc(HDC, int) {
    MSG msg;
    while (!g_userAbort && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    return !g_userAbort;
}

TEST(PrintJob, CancelledByAClickWhilePrinting) {
    ScriptedUi ui;
    // The flag and the counter are globals shared with other tests, so values from an earlier run
    // must be cleared first.
    g_userAbort = false;
    g_clicksSeen = 0;
    WNDCLASSA wc{};
    wc.lpfnWndProc = AbortBoxProc;
    wc.lpszClassName = "TestAbortBox";
    ASSERT_TRUE(RegisterClassA(&wc));
    g_abortBox = CreateWindowExA(0, "TestAbortBox", "Printing", WS_POPUP | WS_CAPTION | WS_VISIBLE, 100, 100, 200, 100,
                                 nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(g_abortBox, nullptr);

    // Holds back the click that follows until one page has ended. The first EndPage then calls the
    // abort procedure, whose message loop takes the click; the flag goes up, the procedure returns
    // FALSE and EndPage gives SP_APPABORT.
    whilePrinting(1);
    ScriptMouse("Printing", 20, 20);

    HDC dc = DefaultPrinterDc();
    SetAbortProc(dc, TestAbortProc);
    DOCINFOA di = Doc("Cancelled");
    ASSERT_GT(StartDocA(dc, &di), 0);
    // Starting at 1 lets the loop condition pass for the first page; afterwards it holds the
    // result of the latest EndPage.
    int ended = 0, last = 1;
    for (int page = 0; page < 3 && last > 0; ++page) {
        if (StartPage(dc) <= 0) break;
        TextOutA(dc, 10, 10, "page", 4);
        last = EndPage(dc);
        if (last > 0) ++ended;
    }
    EXPECT_EQ(ended, 0);  // the first EndPage already ran the click
    EXPECT_LE(last, 0);
    EXPECT_EQ(last, SP_APPABORT);
    EXPECT_EQ(StartPage(dc), SP_ERROR);
    EXPECT_EQ(EndDoc(dc), SP_ERROR);
    EXPECT_GT(AbortDoc(dc), 0);  // changes nothing on a cancelled job
    const PrintJobRecord& job = PrintJobs().back();
    // The page was opened and drawn on, so it stays in the record although its EndPage failed.
    EXPECT_EQ(job.pages.size(), 1u);
    EXPECT_EQ(job.state, JobState::Cancelled);
    // One EndPage, one call: the refused StartPage and EndDoc afterwards do not ask the procedure
    // again.
    EXPECT_EQ(job.abortProcCalls, 1);
    EXPECT_EQ(g_clicksSeen, 1);
    EXPECT_EQ(ScriptStepsLeft(), 0u);
    DeleteDC(dc);
    // Deleting the DC turns an open job into an unfinished one, but must leave the state of a
    // cancelled job alone.
    EXPECT_EQ(PrintJobs().back().state, JobState::Cancelled);
}

TEST(PrintJob, WhilePrintingStepLeftWhenTheJobEndsFailsTheRun) {
    ScriptedUi ui;
    ui.ExpectFailures();
    // The wait counts as a step of its own, so with the key after it two steps are left below.
    whilePrinting(2);
    ScriptKey("focus", "a");
    HDC dc = DefaultPrinterDc();
    SetAbortProc(dc, TestAbortProc);
    // A flag left set by the cancelling test would make the abort procedure refuse, and EndPage
    // would fail.
    g_userAbort = false;
    DOCINFOA di = Doc("Short");
    StartDocA(dc, &di);
    StartPage(dc);
    EXPECT_GT(EndPage(dc), 0);  // one page ended: the step waits for two
    EXPECT_EQ(ScriptStepsLeft(), 2u);
    // The leftover steps do not make EndDoc itself fail; they are reported as one failure of the
    // script.
    EXPECT_GT(EndDoc(dc), 0);
    EXPECT_EQ(ui.Failures().size(), 1u);
    DeleteDC(dc);
}

TEST(PrintJob, FailuresAndCallsOutOfOrder) {
    ScriptedUi ui;
    HDC dc = DefaultPrinterDc();
    DOCINFOA di = Doc("Refused");

    // Calls without a document.
    EXPECT_EQ(StartPage(dc), SP_ERROR);
    EXPECT_EQ(EndPage(dc), SP_ERROR);
    EXPECT_EQ(EndDoc(dc), SP_ERROR);
    EXPECT_EQ(AbortDoc(dc), SP_ERROR);
    HDC screen = CreateDCA("DISPLAY", nullptr, nullptr, nullptr);
    // A document can be started on a printer DC only, not on one for the display.
    EXPECT_EQ(StartDocA(screen, &di), SP_ERROR);
    EXPECT_EQ(EndPage(reinterpret_cast<HDC>(static_cast<intptr_t>(0x5151))), SP_ERROR);
    DeleteDC(screen);
    // A copy, so that the good structure can be used again below.
    DOCINFOA wrongSize = di;
    wrongSize.cbSize = 4;
    EXPECT_EQ(StartDocA(dc, &wrongSize), SP_ERROR);
    EXPECT_EQ(StartDocA(dc, nullptr), SP_ERROR);

    // An injected StartDocA failure: the code reaches the last error.
    FailStartDoc(static_cast<DWORD>(SP_OUTOFDISK));
    EXPECT_LE(StartDocA(dc, &di), 0);
    EXPECT_EQ(static_cast<int>(GetLastError()), SP_OUTOFDISK);
    // A refused document still leaves a job record, with a state of its own.
    EXPECT_EQ(PrintJobs().back().state, JobState::Refused);
    // Zero switches the injection off, so that the next StartDocA can succeed.
    FailStartDoc(0);

    // The second StartPage fails; the job goes on.
    ASSERT_GT(StartDocA(dc, &di), 0);
    EXPECT_EQ(StartDocA(dc, &di), SP_ERROR);  // a second document
    // The failure hits one call only: the first StartPage works, the second gives the error and
    // the third works again.
    FailStartPage(2, static_cast<DWORD>(SP_OUTOFMEMORY));
    EXPECT_GT(StartPage(dc), 0);
    EXPECT_GT(EndPage(dc), 0);
    EXPECT_EQ(StartPage(dc), SP_ERROR);
    EXPECT_EQ(static_cast<int>(GetLastError()), SP_OUTOFMEMORY);
    EXPECT_GT(StartPage(dc), 0);
    EXPECT_GT(AbortDoc(dc), 0);
    EXPECT_EQ(PrintJobs().back().state, JobState::Aborted);
    // The first and the third StartPage each made a page. The failed one left none, and the page
    // still open at AbortDoc is counted.
    EXPECT_EQ(PrintJobs().back().pages.size(), 2u);

    // Deleting the DC with a job open leaves it unfinished.
    ASSERT_GT(StartDocA(dc, &di), 0);
    // The page is left open on purpose, so the DC is deleted in the middle of a page.
    StartPage(dc);
    DeleteDC(dc);
    EXPECT_EQ(PrintJobs().back().state, JobState::Unfinished);
    EXPECT_EQ(StartPage(dc), SP_ERROR);  // a DC already deleted
}

// --- One script file: print setup, font, folder, a two-page job --------------

LOGFONTA g_font{};
// Carries the printer choice from the setup dialog to the print command, which come in separate
// messages. The two global memory handles in it belong to the caller, so the test frees them at
// its end.
PRINTDLGA g_pd{};
std::string g_folder;

// Prints on the printer chosen in the setup dialog, or on "Office Laser" with default settings if
// no choice was stored. The font and the folder come from the globals that the other keys fill.
void PrintTwoPages(HWND owner) {
    HDC dc = CreateDCA("winspool", "Office Laser", nullptr, nullptr);
    if (g_pd.hDevMode && g_pd.hDevNames) {
        auto* names = static_cast<const char*>(GlobalLock(g_pd.hDevNames));
        DEVNAMES dn;
        // The offsets in DEVNAMES count characters from the start of the block. The three names
        // are therefore read from the locked memory itself, and both blocks stay locked until
        // CreateDCA has returned.
        std::memcpy(&dn, names, sizeof dn);
        auto* dm = static_cast<const DEVMODEA*>(GlobalLock(g_pd.hDevMode));
        // The first DC has to go before its handle is overwritten, or it could no longer be
        // deleted.
        DeleteDC(dc);
        dc = CreateDCA(names + dn.wDriverOffset, names + dn.wDeviceOffset, names + dn.wOutputOffset, dm);
        GlobalUnlock(g_pd.hDevMode);
        GlobalUnlock(g_pd.hDevNames);
    }
    g_userAbort = false;
    SetAbortProc(dc, TestAbortProc);
    DOCINFOA di = Doc("Session");
    // If the document is refused no page is printed, but control still reaches DeleteDC.
    if (StartDocA(dc, &di) > 0) {
        HFONT f = CreateFontIndirectA(&g_font);
        HGDIOBJ old = SelectObject(dc, f);
        for (int page = 1; page <= 2; ++page) {
            StartPage(dc);
            std::string line = "Page " + std::to_string(page) + " of " + g_folder;
            TextOutA(dc, 50, 50, line.c_str(), static_cast<int>(line.size()));
            EndPage(dc);
        }
        EndDoc(dc);
        // The font leaves the DC before it is deleted, since a selected object must not be
        // deleted.
        SelectObject(dc, old);
        DeleteObject(f);
    }
    DeleteDC(dc);
    (void)owner;
}

// Each command is one key, and for letters the virtual key code equals the capital's character
// code. The dialogs leave their results in the globals, so the order of keys matters: setup, font
// and folder must come before 'P' to have an effect on the job.
LRESULT CALLBACK SessionProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m == WM_KEYDOWN) {
        switch (w) {
            case 'S':
                g_pd.lStructSize = sizeof g_pd;
                g_pd.hwndOwner = h;
                g_pd.Flags = PD_PRINTSETUP;
                PrintDlgA(&g_pd);
                return 0;
            case 'F': {
                CHOOSEFONTA cf{};
                cf.lStructSize = sizeof cf;
                cf.hwndOwner = h;
                cf.lpLogFont = &g_font;
                // The dialog starts from the font in g_font and writes the choice back there; only
                // TrueType faces are offered.
                cf.Flags = CF_SCREENFONTS | CF_INITTOLOGFONTSTRUCT | CF_TTONLY;
                ChooseFontA(&cf);
                return 0;
            }
            case 'B': {
                BROWSEINFOA bi{};
                char display[MAX_PATH];
                bi.hwndOwner = h;
                bi.pszDisplayName = display;
                bi.lpszTitle = "Select Noctivue 1.x Path";
                // A cancelled dialog gives null, and the folder chosen before stays. Otherwise the
                // list belongs to the caller and must go back through the shell's allocator, which
                // the test checks with LiveShellBlocks.
                if (PIDLIST_ABSOLUTE list = SHBrowseForFolderA(&bi)) {
                    char path[MAX_PATH];
                    if (SHGetPathFromIDListA(list, path)) g_folder = path;
                    IMalloc* shell = nullptr;
                    if (SUCCEEDED(SHGetMalloc(&shell))) {
                        shell->Free(list);
                        shell->Release();
                    }
                }
                return 0;
            }
            case 'P': PrintTwoPages(h); return 0;
            case 'Q': DestroyWindow(h); return 0;
        }
    }
    if (m == WM_DESTROY) PostQuitMessage(0);
    return DefWindowProcA(h, m, w, l);
}

TEST(PrintJob, ScriptFileDrivesAWholeSession) {
    ScriptedUi ui;
    ferrimo::test::TempWorkDir dir;
    std::filesystem::create_directories(dir.path() / "data" / "nv1");
    // Drive E: now stands for the data folder, so data/nv1 on the host is E:\nv1 to the program,
    // as the printed line shows.
    ASSERT_TRUE(SetDriveFolder('E', (dir.path() / "data").string().c_str()));
    FakePrinter office;
    office.name = "Office Laser";
    AddFakePrinter(office);
    // Null handles make the print code fall back to its default printer until the setup dialog has
    // filled them.
    g_pd = PRINTDLGA{};
    g_font = LOGFONTA{};
    std::strcpy(g_font.lfFaceName, "Times New Roman");
    g_font.lfHeight = -13;
    g_folder.clear();

    WNDCLASSA wc{};
    wc.lpfnWndProc = SessionProc;
    wc.lpszClassName = "PrintSession";
    ASSERT_TRUE(RegisterClassA(&wc));
    WNDCLASSA box{};
    box.lpfnWndProc = AbortBoxProc;
    box.lpszClassName = "TestAbortBox";
    ASSERT_TRUE(RegisterClassA(&box));
    HWND main = CreateWindowExA(0, "PrintSession", "Printing Test", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 300, 200,
                                nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(main, nullptr);
    ASSERT_TRUE(ScriptLoadFile((ferrimo::test::SourceDir() / "tests/platform/scripts/print_session.txt").string()));

    // Runs until the main window is destroyed, whose WM_DESTROY posts the quit message. The job,
    // the dialogs and the snapshot are all finished by then.
    ferrimo::test::RunMessageLoop();
    EXPECT_TRUE(ScriptFinish());

    ASSERT_EQ(PrintJobs().size(), 1u);
    const PrintJobRecord& job = PrintJobs()[0];
    EXPECT_EQ(job.printer, "Office Laser");
    EXPECT_EQ(job.orientation, DMORIENT_LANDSCAPE);
    EXPECT_EQ(job.state, JobState::Completed);
    ASSERT_EQ(job.pages.size(), 2u);
    ASSERT_EQ(job.pages[1].records.size(), 1u);
    EXPECT_EQ(job.pages[1].records[0].text, "Page 2 of E:\\nv1");
    EXPECT_EQ(job.pages[1].records[0].face, "Arial");
    EXPECT_EQ(job.pages[1].records[0].fontHeight, -13);  // 10 points
    std::string png = ferrimo::test::ReadFileBytes(dir.path() / "page2.png");
    ASSERT_GE(png.size(), 24u);
    // The 850 x 1100 page lies on its side: 1100 / 2 = 550 wide and 850 / 2 = 425 high.
    EXPECT_EQ(BigEndian(png, 16), 550u);  // landscape, half size
    EXPECT_EQ(BigEndian(png, 20), 425u);
    EXPECT_EQ(RecordedCommonDialogs().size(), 2u);
    // Both blocks were handed over by the setup dialog; without these calls the count of live
    // blocks would not be zero.
    GlobalFree(g_pd.hDevMode);
    GlobalFree(g_pd.hDevNames);
    EXPECT_EQ(LiveGlobalBlocks(), 0);
    EXPECT_EQ(LiveShellBlocks(), 0);
    // The mapping is global and points into a temporary folder, so it must not outlive this test.
    SetDriveFolder('E', nullptr);
}

}  // namespace
