// The fake printers and the spooler: device capabilities of printer DCs, the
// default printer on each OS branch, and changing a printer's defaults.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/comdlg/commdlg.h"
#include "platform/comdlg/spooler.h"
#include "platform/gdi/gdi_inspect.h"
#include "platform/gdi/printdc.h"
#include "tests/fixtures/scripted.h"

namespace {

using ferrimo::test::ScriptedUi;

// Builds a zeroed devmode in which only the orientation counts. DM_ORIENTATION is the one bit in
// dmFields, so a reader that honours dmFields takes the other settings from the printer's own
// defaults.
DEVMODEA DevModeWithOrientation(int orientation) {
    DEVMODEA dm{};
    dm.dmSize = sizeof dm;
    dm.dmFields = DM_ORIENTATION;
    dm.dmOrientation = static_cast<short>(orientation);
    return dm;
}

// At 100 dots per inch the portrait sheet of 850 x 1100 dots is 8.5 x 11 inches. The printable
// area is 50 dots smaller each way, 25 at each edge, which is where the two offsets come from. The
// millimetres measure the printable area, not the sheet: 800 / 100 * 25.4 = 203.2 gives 203, and
// 1050 / 100 * 25.4 = 266.7 gives 267.
TEST(PrinterDc, DeviceCapsInBothOrientations) {
    ScriptedUi ui;
    struct Case {
        int orientation;
        int horzRes, vertRes, physW, physH, horzMm, vertMm;
    };
    const Case cases[] = {
        {DMORIENT_PORTRAIT, 800, 1050, 850, 1100, 203, 267},
        {DMORIENT_LANDSCAPE, 1050, 800, 1100, 850, 267, 203},
    };
    for (const Case& c : cases) {
        // Names the failing orientation in the report, since both rows share the same expectation
        // lines.
        SCOPED_TRACE(c.orientation);
        DEVMODEA dm = DevModeWithOrientation(c.orientation);
        HDC dc = CreateDCA("winspool", "fake printer", "LPT1:", &dm);  // the name ignores case
        ASSERT_NE(dc, nullptr);
        EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSX), 100);
        EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSY), 100);
        EXPECT_EQ(GetDeviceCaps(dc, HORZRES), c.horzRes);
        EXPECT_EQ(GetDeviceCaps(dc, VERTRES), c.vertRes);
        EXPECT_EQ(GetDeviceCaps(dc, PHYSICALWIDTH), c.physW);
        EXPECT_EQ(GetDeviceCaps(dc, PHYSICALHEIGHT), c.physH);
        EXPECT_EQ(GetDeviceCaps(dc, PHYSICALOFFSETX), 25);
        EXPECT_EQ(GetDeviceCaps(dc, PHYSICALOFFSETY), 25);
        EXPECT_EQ(GetDeviceCaps(dc, HORZSIZE), c.horzMm);
        EXPECT_EQ(GetDeviceCaps(dc, VERTSIZE), c.vertMm);
        EXPECT_EQ(GetDeviceCaps(dc, TECHNOLOGY), DT_RASPRINTER);
        EXPECT_EQ(GetDeviceCaps(dc, RASTERCAPS) & RC_PALETTE, 0);
        EXPECT_TRUE(DeleteDC(dc));
    }
    // Without DM_ORIENTATION in its fields the devmode's orientation is not used.
    DEVMODEA dm = DevModeWithOrientation(DMORIENT_LANDSCAPE);
    // The landscape value stays in dmOrientation and only its flag goes, so a width of 1050 below
    // would mean that the value was read without looking at dmFields.
    dm.dmFields = 0;
    HDC dc = CreateDCA(nullptr, "Fake Printer", nullptr, &dm);
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(GetDeviceCaps(dc, HORZRES), 800);
    DeleteDC(dc);
    EXPECT_EQ(CreateDCA("winspool", "No Such Printer", nullptr, nullptr), nullptr);
    // From here on even a printer that exists gives no DC, which separates this failure from the
    // unknown name above.
    FailCreatePrinterDc(true);
    EXPECT_EQ(CreateDCA("winspool", "Fake Printer", nullptr, nullptr), nullptr);
    // The count covers the whole test: the deleted DCs are gone and the refused creations left
    // nothing behind.
    EXPECT_EQ(GdiLiveObjects().dcs, 0);
}

// Callers ask twice: the first call fails and says how many bytes it needs, the second passes a
// buffer of that size. The answer must be the same on each OS branch.
TEST(Spooler, EnumPrintersSizeProtocol) {
    ScriptedUi ui;
    for (OsBranch branch : {OsBranch::Windows98, OsBranch::Nt4, OsBranch::Nt5}) {
        SetOsBranch(branch);
        // The 7 is a value that the call cannot leave in place unnoticed: after the successful
        // call it must have become 1.
        DWORD needed = 0, returned = 7;
        BYTE small[8];
        EXPECT_FALSE(EnumPrintersA(PRINTER_ENUM_DEFAULT, nullptr, 5, small, sizeof small, &needed, &returned));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
        // The strings lie in the same buffer behind the structure, each with its terminator: 12 +
        // 5 characters + 2 = 19 bytes on top of the structure.
        EXPECT_EQ(needed, sizeof(PRINTER_INFO_5A) + std::strlen("Fake Printer") + std::strlen("LPT1:") + 2);
        std::vector<BYTE> buf(needed);
        ASSERT_TRUE(EnumPrintersA(PRINTER_ENUM_DEFAULT, nullptr, 5, buf.data(), needed, &needed, &returned));
        EXPECT_EQ(returned, 1u);
        // Both name pointers lead into buf, so they are good only as long as the vector lives and
        // is not resized.
        auto* info = reinterpret_cast<PRINTER_INFO_5A*>(buf.data());
        EXPECT_STREQ(info->pPrinterName, "Fake Printer");
        EXPECT_STREQ(info->pPortName, "LPT1:");
    }
    // The 60-byte buffer of a first-printer look-up leaves 28 bytes for the names.
    FakePrinter longer;
    // This name takes 23 characters and a terminator, 24 of the 28 bytes, so only 4 are left for
    // the port string. "Fake Printer" and "LPT1:" would need 13 + 6 = 19 and would fit.
    longer.name = "Department Colour Laser";
    AddFakePrinter(longer);
    SetDefaultFakePrinter("Department Colour Laser");
    BYTE sixty[60];
    DWORD needed = 0, returned = 0;
    EXPECT_FALSE(EnumPrintersA(PRINTER_ENUM_DEFAULT, nullptr, 5, sixty, sizeof sixty, &needed, &returned));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));

    // Having no default printer is not an error: the call succeeds with nothing needed and nothing
    // returned. A caller must therefore look at the count before it reads the first entry.
    SetDefaultFakePrinter(nullptr);
    EXPECT_TRUE(EnumPrintersA(PRINTER_ENUM_DEFAULT, nullptr, 5, sixty, sizeof sixty, &needed, &returned));
    EXPECT_EQ(needed, 0u);
    EXPECT_EQ(returned, 0u);
}

TEST(Spooler, DefaultPrinterOnEachBranch) {
    ScriptedUi ui;
    OSVERSIONINFOA v{};
    EXPECT_FALSE(GetVersionExA(&v));  // size field not set
    // The size field stays set in v, so the same structure can be asked again after the branch
    // changes.
    v.dwOSVersionInfoSize = sizeof v;
    ASSERT_TRUE(GetVersionExA(&v));
    EXPECT_EQ(v.dwPlatformId, static_cast<DWORD>(VER_PLATFORM_WIN32_NT));
    EXPECT_EQ(v.dwMajorVersion, 5u);

    // NT 4: the profile entry, whole or cut to size - 1 characters.
    SetOsBranch(OsBranch::Nt4);
    ASSERT_TRUE(GetVersionExA(&v));
    EXPECT_EQ(v.dwMajorVersion, 4u);
    char out[64];
    // The returned length leaves out the terminator: 12 for the name, 8 for the driver, 5 for the
    // port and 2 commas make 27.
    EXPECT_EQ(GetProfileStringA("windows", "device", "", out, sizeof out), std::strlen("Fake Printer,winspool,LPT1:"));
    EXPECT_STREQ(out, "Fake Printer,winspool,LPT1:");
    SetProfileDeviceEntry("Office Laser,winspool,LPT1:");
    EXPECT_EQ(GetProfileStringA("windows", "device", "", out, sizeof out), 27u);
    EXPECT_STREQ(out, "Office Laser,winspool,LPT1:");
    char ten[10];
    // Ten bytes hold 9 characters and the terminator. The cut is reported only by the length being
    // size - 1.
    EXPECT_EQ(GetProfileStringA("windows", "device", "", ten, sizeof ten), 9u);
    EXPECT_STREQ(ten, "Office La");
    EXPECT_EQ(GetProfileStringA("windows", "other", "dflt", out, sizeof out), 4u);
    EXPECT_STREQ(out, "dflt");
    // Both sources are emptied, the entry set by hand and the default printer whose name stood in
    // the entry at the start, so that the empty fallback text is what comes back.
    SetProfileDeviceEntry(nullptr);
    SetDefaultFakePrinter(nullptr);
    EXPECT_EQ(GetProfileStringA("windows", "device", "", out, sizeof out), 0u);
    // The part for NT 5 needs a default printer again.
    SetDefaultFakePrinter("Fake Printer");

    // NT 5: GetDefaultPrinterA found at run time.
    SetOsBranch(OsBranch::Nt5);
    HMODULE spool = GetModuleHandleA("winspool.drv");
    ASSERT_NE(spool, nullptr);
    using GetDefaultFn = BOOL(WINAPI*)(LPSTR, LPDWORD);
    // The detour through void (*)() is the neutral function pointer type, from which GCC lets a
    // cast go to another signature without a warning.
    auto fn = reinterpret_cast<GetDefaultFn>(reinterpret_cast<void (*)()>(GetProcAddress(spool, "GetDefaultPrinterA")));
    ASSERT_NE(fn, nullptr);
    char name[32];
    // Five bytes are too few for the name. The call then writes the needed size into the same
    // variable, 12 characters + 1, so size must be set afresh before the next call.
    DWORD size = 5;
    EXPECT_FALSE(fn(name, &size));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(size, 13u);
    size = sizeof name;
    ASSERT_TRUE(fn(name, &size));
    EXPECT_STREQ(name, "Fake Printer");
    // Unlike GetProfileStringA, this count includes the terminator on success too.
    EXPECT_EQ(size, 13u);
    // No default printer is a failure here, with its own error code, whereas EnumPrintersA reports
    // success and no entries.
    SetDefaultFakePrinter(nullptr);
    size = sizeof name;
    EXPECT_FALSE(fn(name, &size));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));

    SetGetDefaultPrinterExported(false);
    // The module handle stays good while the export is gone, so code that looks the function up
    // must test the pointer as well as the module.
    EXPECT_EQ(GetProcAddress(spool, "GetDefaultPrinterA"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));
    SetGetDefaultPrinterExported(true);
    // The export is switched on again first, so the missing function is now due to the OS branch
    // alone.
    SetOsBranch(OsBranch::Nt4);
    EXPECT_EQ(GetProcAddress(spool, "GetDefaultPrinterA"), nullptr);
    SetSpoolerModuleLoaded(false);
    EXPECT_EQ(GetModuleHandleA("WINSPOOL.DRV"), nullptr);
    EXPECT_EQ(GetModuleHandleA("other.dll"), nullptr);
}

// --- Changing a printer's defaults as the print support does ---------------

std::vector<std::string> g_devModeChanges;

LRESULT CALLBACK ListenerProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    // The lParam points to the printer's name in the sender's memory. The string is copied here
    // because the pointer need not outlive the message.
    if (m == WM_DEVMODECHANGE) g_devModeChanges.push_back(reinterpret_cast<const char*>(l));
    return DefWindowProcA(h, m, w, l);
}

// Sets the orientation in the printer's own defaults; 1 when it was written.
int SetPrinterDefaultOrientation(const char* printer, short orientation, DWORD access) {
    // The access wanted is stated when the printer is opened and stays with the handle. A handle
    // opened for use only cannot change the defaults later.
    PRINTER_DEFAULTSA defaults{nullptr, nullptr, access};
    HANDLE h = nullptr;
    if (!OpenPrinterA(const_cast<char*>(printer), &h, &defaults)) return 0;
    int result = 0;
    DWORD needed = 0;
    // A size query with no buffer is expected to fail. Any error other than the short buffer means
    // that needed cannot be relied on, and the function goes on to close the handle.
    if (!GetPrinterA(h, 2, nullptr, 0, &needed) && GetLastError() == ERROR_INSUFFICIENT_BUFFER) {
        std::vector<BYTE> buf(needed);
        auto* info = reinterpret_cast<PRINTER_INFO_2A*>(buf.data());
        // Declared outside the branch that fills it, because info->pDevMode may point into it
        // until SetPrinterA has run.
        std::vector<BYTE> own;
        if (GetPrinterA(h, 2, buf.data(), needed, &needed)) {
            bool ok = true;
            if (!info->pDevMode) {
                // With mode 0 the call shows and writes nothing and returns the size of the
                // devmode, which can be more than sizeof(DEVMODEA) where a driver keeps private
                // data.
                own.resize(static_cast<size_t>(
                    DocumentPropertiesA(nullptr, h, const_cast<char*>(printer), nullptr, nullptr, 0)));
                info->pDevMode = reinterpret_cast<DEVMODEA*>(own.data());
                ok = DocumentPropertiesA(nullptr, h, const_cast<char*>(printer), info->pDevMode, nullptr,
                                         DM_OUT_BUFFER) == IDOK;
            }
            // The flag tells whether the printer supports orientation at all. Without it nothing
            // is written and the result stays 0.
            if (ok && (info->pDevMode->dmFields & DM_ORIENTATION)) {
                // Only the orientation is handed on as a change. The merge below fills in the
                // remaining settings.
                info->pDevMode->dmFields = DM_ORIENTATION;
                info->pDevMode->dmOrientation = orientation;
                // A null descriptor tells SetPrinterA to leave the printer's security as it is.
                info->pSecurityDescriptor = nullptr;
                // The same devmode is input and output: the driver merges the one changed field
                // into its full settings and writes the result back, ready for SetPrinterA.
                if (DocumentPropertiesA(nullptr, h, const_cast<char*>(printer), info->pDevMode, info->pDevMode,
                                        DM_IN_BUFFER | DM_OUT_BUFFER) == IDOK &&
                    SetPrinterA(h, 2, buf.data(), 0)) {
                    DWORD_PTR r = 0;
                    // The broadcast comes after the write, so a listener that reads the defaults
                    // at once sees the new ones. The limit of 1000 ms keeps a window that does not
                    // answer from blocking the call for good.
                    SendMessageTimeoutA(HWND_BROADCAST, WM_DEVMODECHANGE, 0, reinterpret_cast<LPARAM>(printer),
                                        SMTO_NORMAL, 1000, &r);
                    result = 1;
                }
            }
        }
    }
    // Each path after a successful open ends here. The access test reads GetLastError after this
    // function, so a successful close has to leave the earlier error code in place.
    ClosePrinter(h);
    return result;
}

// Reads the defaults as an application would, with no dialog shown. A failure gives 0, which is
// neither portrait (1) nor landscape (2).
int DefaultOrientation() {
    PRINTDLGA pd{};
    pd.lStructSize = sizeof pd;
    pd.Flags = PD_RETURNDEFAULT;
    if (!PrintDlgA(&pd)) return 0;
    auto* dm = static_cast<DEVMODEA*>(GlobalLock(pd.hDevMode));
    int o = dm->dmOrientation;
    GlobalUnlock(pd.hDevMode);
    // PrintDlgA hands both memory blocks to its caller, so they are freed here, after the value
    // has been copied out.
    GlobalFree(pd.hDevMode);
    GlobalFree(pd.hDevNames);
    return o;
}

TEST(Spooler, ChangingPrinterDefaults) {
    ScriptedUi ui;
    WNDCLASSA wc{};
    wc.lpfnWndProc = ListenerProc;
    wc.lpszClassName = "DevModeListener";
    ASSERT_TRUE(RegisterClassA(&wc));
    // A broadcast reaches top-level windows, so the listener is created without a parent.
    HWND listener = CreateWindowExA(0, "DevModeListener", "Listener", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr,
                                    nullptr, nullptr, nullptr);
    ASSERT_NE(listener, nullptr);
    g_devModeChanges.clear();

    // Without full access the spooler refuses the change.
    EXPECT_EQ(SetPrinterDefaultOrientation("Fake Printer", DMORIENT_LANDSCAPE, PRINTER_ACCESS_USE), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_EQ(DefaultOrientation(), DMORIENT_PORTRAIT);

    EXPECT_EQ(SetPrinterDefaultOrientation("Fake Printer", DMORIENT_LANDSCAPE, PRINTER_ALL_ACCESS), 1);
    EXPECT_EQ(DefaultOrientation(), DMORIENT_LANDSCAPE);
    // One entry also shows that the refused attempt broadcast nothing. The size is asserted first
    // because the next line indexes the vector.
    ASSERT_EQ(g_devModeChanges.size(), 1u);
    EXPECT_EQ(g_devModeChanges[0], "Fake Printer");
    HDC dc = CreateDCA("winspool", "Fake Printer", nullptr, nullptr);
    EXPECT_EQ(GetDeviceCaps(dc, HORZRES), 1050);  // later DCs use the new defaults
    DeleteDC(dc);

    // A printer without orientation, and without a devmode in its information.
    FakePrinter fixed;
    fixed.name = "Label Printer";
    fixed.orientationSupported = false;
    fixed.devModeInInfo = false;
    AddFakePrinter(fixed);
    // With no devmode in the information the helper fetches one from DocumentPropertiesA, finds no
    // DM_ORIENTATION in it and stops before SetPrinterA.
    EXPECT_EQ(SetPrinterDefaultOrientation("Label Printer", DMORIENT_LANDSCAPE, PRINTER_ALL_ACCESS), 0);
    EXPECT_EQ(PrinterDefaultDevMode(*FindFakePrinter("Label Printer")).dmOrientation, DMORIENT_PORTRAIT);
    EXPECT_EQ(LiveOpenPrinters(), 0);

    HANDLE h = nullptr;
    EXPECT_FALSE(OpenPrinterA(const_cast<char*>("Nobody"), &h, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PRINTER_NAME));
    EXPECT_FALSE(ClosePrinter(reinterpret_cast<HANDLE>(0x1234)));
    DestroyWindow(listener);
}

TEST(Spooler, InjectedFailures) {
    ScriptedUi ui;
    HANDLE h = nullptr;
    PRINTER_DEFAULTSA all{nullptr, nullptr, PRINTER_ALL_ACCESS};
    ASSERT_TRUE(OpenPrinterA(const_cast<char*>("Fake Printer"), &h, &all));
    EXPECT_EQ(LiveOpenPrinters(), 1);
    // The injected error takes the place of ERROR_INSUFFICIENT_BUFFER, which this size query would
    // otherwise give.
    FailSpoolerCall(SpoolerCall::GetPrinter, ERROR_NOT_ENOUGH_MEMORY);
    DWORD needed = 0;
    EXPECT_FALSE(GetPrinterA(h, 2, nullptr, 0, &needed));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
    SetDocumentPropertiesAnswer(IDCANCEL);
    DEVMODEA dm{};
    EXPECT_EQ(DocumentPropertiesA(nullptr, h, nullptr, &dm, nullptr, DM_OUT_BUFFER), IDCANCEL);
    // The scripted answer stands in for the result of a real request only. The size query still
    // gives the size.
    EXPECT_EQ(DocumentPropertiesA(nullptr, h, nullptr, nullptr, nullptr, 0), static_cast<LONG>(sizeof(DEVMODEA)));
    ASSERT_TRUE(ClosePrinter(h));
    EXPECT_FALSE(ClosePrinter(h));  // already closed
    FailSpoolerCall(SpoolerCall::OpenPrinter, ERROR_ACCESS_DENIED);
    // The failed open must not add to the count of open printers, which the last line checks.
    EXPECT_FALSE(OpenPrinterA(const_cast<char*>("Fake Printer"), &h, &all));
    EXPECT_EQ(LiveOpenPrinters(), 0);
}

}  // namespace
