/*
 * Supplies what printing needs: printer settings held as DEVMODE and DEVNAMES blocks, the margin,
 * font and printer part of a settings dialog, and a single print job that draws text line by line.
 * CreatePrinterDC turns the settings into a device context and fills empty settings with the
 * default printer, so measuring, showing and printing start from it. A job runs BeginPrintJob,
 * SetupPageLayout, line output, then EndPrintJob on the same DC. The layout carries the pen
 * position between calls, while g_job carries the page and cancel state that the abort procedure
 * and the cancel box change in the middle of GDI calls.
 */
#include "dialogs/print.h"

#include <climits>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include "astro/constants.h"
#include "astro/stringutil.h"
#include "astro/textparse.h"
#include "controls/fonts.h"
#include "dialogs/dlgcommon.h"

// Ordered by the spooler codes counted down from -1, because ShowPrintError uses -code - 1 as the
// index: SP_ERROR (-1) gives entry 0, SP_OUTOFMEMORY (-5) gives entry 4.
const char* const PrintErrorTexts[5] = {"General Error", "Cancelled from program", "Cancelled by user",
                                        "Out of disk space", "Out of memory"};

namespace {

constexpr double kInchesPerMm = 0.03937;
// Margins within this of the printer's minimum are accepted.
constexpr double kMarginTolerance = 0.005;
// Margin edits are read with at most 31 characters.
constexpr int kMarginTextSize = 32;
// The default printer's name is asked for with this size (at most 254 characters).
constexpr uint32_t kDefaultNameSize = 255;
// Printer information of CreateFirstPrinterDC.
constexpr DWORD kFirstPrinterInfoSize = 60;

constexpr const char kPrintMessageTitle[] = "Print Object Info Message";
constexpr const char kPrintErrorTitle[] = "Print Error";
constexpr const char kNoPrinterText[] = "No printer is available.";

// The one print job.
struct PrintJobState {
    // Set before the DC is made and cleared last in EndPrintJob; BeginPrintJob refuses while it is
    // set.
    int busy = 0;
    // Nonzero once StartDoc succeeded; it decides whether EndPrintJob has a document to end or
    // abort.
    int jobStarted = 0;
    // Set by the cancel box. It outlives the job, so IsPrintAborted still answers after
    // EndPrintJob, until the next job resets it.
    int userAbort = 0;
    // Null when the box could not be created or is already destroyed; printing goes on without it.
    HWND abortBox = nullptr;
    HWND owner = nullptr;
    int pageOpen = 0;  // a page was started and not yet ended
};
// Global because GDI calls PrintAbortProc, and Windows calls PrintDlgBoxProc, without a pointer to
// the job.
PrintJobState g_job;

const DialogItemTemplate kPrintBoxItems[] = {
    {"Static", kPrintDocumentNameId, "", SS_CENTER, 8, 8, 144, 18},
    {"Button", IDCANCEL, "Cancel", BS_DEFPUSHBUTTON | WS_TABSTOP, 55, 32, 50, 14},
};
// WS_VISIBLE matters: the box is created modeless and no code calls ShowWindow for it.
const DialogTemplate kPrintBoxTemplate = {"PrintDlgBox",
                                          WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE | DS_MODALFRAME | DS_CENTER,
                                          0,
                                          0,
                                          160,
                                          54,
                                          "Printing",
                                          "MS Sans Serif",
                                          8,
                                          kPrintBoxItems,
                                          std::size(kPrintBoxItems)};

// The order left, right, top, bottom must match MarginSides and PrinterGeometry::minimum, since
// one index runs through all of them.
const int kMarginEditIds[4] = {kPrintLeftMarginId, kPrintRightMarginId, kPrintTopMarginId, kPrintBottomMarginId};

// The four sides in the order of the edits (MarginSide is packed, so a
// pointer to it is as aligned as it needs to be).
void MarginSides(PrintMargins* margins, MarginSide* (&sides)[4]) {
    sides[0] = &margins->left;
    sides[1] = &margins->right;
    sides[2] = &margins->top;
    sides[3] = &margins->bottom;
}

// A value stored into an i32 of the page model: NaN gives 0, the rest is cut
// at the ends of the range (the value is an integer already or is truncated).
int32_t SaturateToInt32(double value) {
    // NaN has to go first: it fails both range comparisons below and would reach the cast, which
    // is undefined for it.
    if (std::isnan(value)) return 0;
    if (value >= static_cast<double>(INT32_MAX)) return INT32_MAX;
    if (value <= static_cast<double>(INT32_MIN)) return INT32_MIN;
    return static_cast<int32_t>(value);
}

// Rounded half away from zero, then saturated.
int32_t RoundToInt32(double value) { return SaturateToInt32(std::round(value)); }

// How many units fit into a span: 0 for an empty span or no unit.
int32_t UnitsIn(double span, int32_t unit) {
    // Written as !(span > 0.0) so that a NaN span is refused together with zero and negative ones.
    if (unit <= 0 || !(span > 0.0)) return 0;
    // Only whole units count: a span of 2000 with a unit of 33 is 60.6 and gives 60.
    return SaturateToInt32(std::trunc(span / unit));
}

// A locked global block with its size; unlocked when it goes out of scope.
class LockedBlock {
public:
    explicit LockedBlock(HGLOBAL handle) : handle_(handle) {
        size_ = handle ? GlobalSize(handle) : 0;
        data_ = size_ ? static_cast<BYTE*>(GlobalLock(handle)) : nullptr;
        // A failed lock also resets the size, so a nonzero size() means that data() can be read.
        if (!data_) size_ = 0;
    }
    ~LockedBlock() {
        // Unlocks only what was locked, which keeps the lock count of the block balanced.
        if (data_) GlobalUnlock(handle_);
    }
    // A copy would unlock the same block a second time.
    LockedBlock(const LockedBlock&) = delete;
    LockedBlock& operator=(const LockedBlock&) = delete;
    BYTE* data() const { return data_; }
    SIZE_T size() const { return size_; }
    // The block as a device mode when it holds a whole one, else null.
    DEVMODEA* devMode() const { return size_ >= sizeof(DEVMODEA) ? reinterpret_cast<DEVMODEA*>(data_) : nullptr; }

private:
    HGLOBAL handle_;
    BYTE* data_ = nullptr;
    SIZE_T size_ = 0;
};

// Holds copies, so the names stay valid after the DEVNAMES block is unlocked.
struct DeviceNames {
    std::string driver, device, output;
};

// The three names of a DEVNAMES block; false when the block is too small or
// an offset lies outside it. Each name is read within the block.
bool ReadDeviceNames(HGLOBAL handle, DeviceNames* names) {
    LockedBlock block(handle);
    if (block.size() < sizeof(DEVNAMES)) return false;
    DEVNAMES head;
    std::memcpy(&head, block.data(), sizeof head);
    const char* base = reinterpret_cast<const char*>(block.data());
    auto name = [&](WORD offset, std::string* out) {
        // An offset equal to the size is refused too, so at least one byte is left to read. The
        // offsets count characters from the start of the block, which are bytes in the ANSI form.
        if (offset >= block.size()) return false;
        // A name without a terminator ends at the end of the block.
        out->assign(base + offset, strnlen(base + offset, block.size() - offset));
        return true;
    };
    // Stops at the first bad offset, so names may be partly filled when the result is false.
    return name(head.wDriverOffset, &names->driver) && name(head.wDeviceOffset, &names->device) &&
           name(head.wOutputOffset, &names->output);
}

// What the margin checks need to know of the printer, in inches.
struct PrinterGeometry {
    double minimum[4];      // left, right, top, bottom
    double printableWidth;  // HORZRES
    double pageHeight;      // VERTSIZE, as the print job counts it
};

// -1 when no DC can be made, 0 when the settings then hold no DEVMODE (or
// the DC gives no resolution), 1 with the geometry filled.
int MeasurePrinter(PrinterSettings* settings, PrinterGeometry* geometry) {
    // May change the settings: empty ones receive the default printer's handles here, which is why
    // devMode is tested only afterwards.
    HDC dc = CreatePrinterDC(settings);
    if (!dc) return -1;
    const int dpiX = GetDeviceCaps(dc, LOGPIXELSX), dpiY = GetDeviceCaps(dc, LOGPIXELSY);
    // The resolutions are divisors below, so zero must not get past this point.
    if (!settings->devMode || dpiX <= 0 || dpiY <= 0) {
        DeleteDC(dc);
        return 0;
    }
    const double px = 1.0 / dpiX, py = 1.0 / dpiY;
    const int offsetX = GetDeviceCaps(dc, PHYSICALOFFSETX), offsetY = GetDeviceCaps(dc, PHYSICALOFFSETY);
    geometry->minimum[0] = offsetX * px;
    // Paper width less the left offset and the printable width. With 5100 pixels at 600 dpi, an
    // offset of 150 and a HORZSIZE of 203 mm: 8.25 - 7.992 = 0.258 inches. HORZSIZE is in whole
    // millimetres, so the result can differ slightly from the left side.
    geometry->minimum[1] = (GetDeviceCaps(dc, PHYSICALWIDTH) - offsetX) * px -
                           GetDeviceCaps(dc, HORZSIZE) * kInchesPerMm;
    geometry->minimum[2] = offsetY * py;
    geometry->minimum[3] = (GetDeviceCaps(dc, PHYSICALHEIGHT) - offsetY) * py -
                           GetDeviceCaps(dc, VERTSIZE) * kInchesPerMm;
    geometry->printableWidth = GetDeviceCaps(dc, HORZRES) * px;
    geometry->pageHeight = GetDeviceCaps(dc, VERTSIZE) * kInchesPerMm;
    DeleteDC(dc);
    return 1;
}

void ShowNoPrinter(HWND owner) { MessageBoxA(owner, kNoPrinterText, kPrintErrorTitle, MB_OK); }

// Static 2356: the printer and its orientation (a requested one is set first).
void ShowPrinterLine(HWND dialog, PrinterSettings* settings, uint16_t requested) {
    char name[PrinterNameSize];
    GetPrinterName(settings, name);
    int orientation = GetPrinterOrientation(settings);
    // A requested orientation of 0 leaves the settings alone. If the change cannot be stored, the
    // line goes on showing the orientation that is in force.
    if (requested != 0 && requested != orientation && SetPrinterOrientation(settings, requested))
        orientation = requested;
    SetDlgItemFormat(dialog, kPrintPrinterId, orientation == DMORIENT_LANDSCAPE ? "%s (landscape)" : "%s (portrait)",
                     name);
}

// Static 2350: face, size in points and style.
void ShowFontLine(HWND dialog, const LOGFONTA* font) {
    // Bounded by LF_FACESIZE, so a face name that fills its array without a terminator is not read
    // past the end.
    const std::string face(font->lfFaceName, strnlen(font->lfFaceName, LF_FACESIZE));
    SetDlgItemFormat(dialog, kPrintFontId, "%s %dpt %s", face.c_str(),
                     static_cast<int>(ConvertHeightToPoints(dialog, font->lfHeight)), DescribeFontStyle(font));
}

// Line height, character width and what fits, from the DC's current font.
void TakeFontMetrics(HDC hdc, PageLayout* layout) {
    // The layout's rectangle must be set before this runs, because both counts are taken from it.
    // Zeroed metrics give counts of 0 if the call fails.
    TEXTMETRICA metrics{};
    GetTextMetricsA(hdc, &metrics);
    layout->lineHeight = SaturateToInt32(static_cast<double>(metrics.tmHeight) + metrics.tmExternalLeading);
    layout->averageCharWidth = metrics.tmAveCharWidth;
    layout->charsPerLine = UnitsIn(static_cast<double>(layout->right) - layout->left, layout->averageCharWidth);
    layout->linesPerPage = UnitsIn(static_cast<double>(layout->bottom) - layout->top, layout->lineHeight);
}

}  // namespace

// ---- Printer settings ----

HDC CreatePrinterDC(PrinterSettings* settings) {
    // The caller owns the DC and deletes it. The settings keep the blocks, which are either
    // already there or taken over from the default-printer request below.
    if (!settings) return nullptr;
    if (settings->devNames) {
        DeviceNames names;
        // Names that cannot be read end in failure; there is no fallback to the default printer,
        // which could send output to the wrong device.
        if (!ReadDeviceNames(settings->devNames, &names)) return nullptr;
        // The lock has to last through CreateDCA, which reads the device mode. A missing or short
        // block passes null, and the driver then uses its own defaults.
        LockedBlock mode(settings->devMode);
        return CreateDCA(names.driver.c_str(), names.device.c_str(), names.output.c_str(), mode.devMode());
    }
    // A device mode without names does not say which printer it belongs to, so it is freed before
    // the default pair replaces it.
    if (settings->devMode) GlobalFree(settings->devMode);
    settings->devMode = nullptr;
    settings->devNames = nullptr;

    PRINTDLGA request{};
    request.lStructSize = sizeof request;
    // PD_RETURNDEFAULT returns the default printer without showing a dialog. It requires both
    // handles in the request to be null, as the zeroed structure leaves them.
    request.Flags = PD_RETURNDEFAULT | PD_RETURNDC;
    if (!PrintDlgA(&request)) {
        // Whatever the dialog made before it failed is not kept.
        if (request.hDC) DeleteDC(request.hDC);
        if (request.hDevMode) GlobalFree(request.hDevMode);
        if (request.hDevNames) GlobalFree(request.hDevNames);
        return nullptr;
    }
    // Ownership of both blocks passes to the settings, so the next call takes the branch with
    // names.
    settings->devMode = request.hDevMode;
    settings->devNames = request.hDevNames;
    return request.hDC;
}

// out must have room for PrinterNameSize and for kDefaultNameSize characters, since either limit
// may apply. It ends up empty when no name is found.
void GetPrinterName(PrinterSettings* settings, char* out) {
    if (!out) return;
    out[0] = '\0';
    if (settings && settings->devNames) {
        DeviceNames names;
        if (ReadDeviceNames(settings->devNames, &names))
            CopyBounded(out, names.device.c_str(), static_cast<unsigned>(PrinterNameSize));
        // Settings that name a printer never fall back to the default, even when their block
        // cannot be read.
        return;
    }
    if (GetDefaultPrinterName(out, kDefaultNameSize) != 0) out[0] = '\0';
}

// Returns 0 or a Windows error code. 0 does not promise a name: with no default printer, out may
// be an empty string.
uint32_t GetDefaultPrinterName(char* out, uint32_t size) {
    if (!out || size == 0) return ERROR_INSUFFICIENT_BUFFER;
    out[0] = '\0';
    OSVERSIONINFOA version{};
    version.dwOSVersionInfoSize = sizeof version;
    if (!GetVersionExA(&version)) return GetLastError();

    if (version.dwPlatformId != VER_PLATFORM_WIN32_NT) {
        // The 95/98 family: the default printer by enumeration.
        DWORD needed = 0, returned = 0;
        // With no buffer this succeeds only when there is nothing to list, so out stays empty.
        // Otherwise it fails and reports the size needed.
        if (EnumPrintersA(PRINTER_ENUM_DEFAULT, nullptr, 5, nullptr, 0, &needed, &returned)) return 0;
        if (GetLastError() != ERROR_INSUFFICIENT_BUFFER) return GetLastError();
        std::unique_ptr<void, HLOCAL (*)(HLOCAL)> block(LocalAlloc(LPTR, needed), LocalFree);
        if (!block) return GetLastError();
        auto* bytes = static_cast<BYTE*>(block.get());
        if (!EnumPrintersA(PRINTER_ENUM_DEFAULT, nullptr, 5, bytes, needed, &needed, &returned)) return GetLastError();
        if (returned == 0 || needed < sizeof(PRINTER_INFO_5A)) return 0;
        PRINTER_INFO_5A info;
        std::memcpy(&info, bytes, sizeof info);
        const char* name = info.pPrinterName;
        const char* end = reinterpret_cast<const char*>(bytes) + needed;
        // The name's pointer must lead into the block just filled, because the length below is
        // measured up to the end of that block.
        if (!name || name < reinterpret_cast<const char*>(bytes) || name >= end) return 0;
        const std::size_t length = strnlen(name, static_cast<std::size_t>(end - name));
        // One byte is kept for the terminator: a size of 255 takes at most 254 characters.
        if (length > size - 1) return ERROR_INSUFFICIENT_BUFFER;
        std::memcpy(out, name, length);
        out[length] = '\0';
        return 0;
    }
    if (version.dwMajorVersion < 5) {
        // NT 4: the profile entry "printer,driver,port".
        const DWORD length = GetProfileStringA("windows", "device", "", out, size);
        // A cut entry returns size - 1, so an entry that exactly fills the buffer cannot be told
        // from a cut one and is refused as well.
        if (length == size - 1) return ERROR_INSUFFICIENT_BUFFER;
        // The entry "Office,winspool,LPT1:" becomes "Office".
        if (char* comma = std::strchr(out, ',')) *comma = '\0';
        return 0;
    }
    // NT 5 and later: the spooler's own function, looked up at run time.
    HMODULE spooler = GetModuleHandleA("WINSPOOL.DRV");
    FARPROC found = spooler ? GetProcAddress(spooler, "GetDefaultPrinterA") : nullptr;
    if (!found) return GetLastError();
    using DefaultPrinterFunction = BOOL(WINAPI*)(LPSTR, LPDWORD);
    auto getDefault = reinterpret_cast<DefaultPrinterFunction>(reinterpret_cast<void (*)()>(found));
    // The call overwrites the count it is given, so it works on a copy of size.
    DWORD capacity = size;
    if (!getDefault(out, &capacity)) return GetLastError();
    return 0;
}

int GetPrinterOrientation(PrinterSettings* settings) {
    if (!settings || !settings->devMode) return DMORIENT_PORTRAIT;
    LockedBlock block(settings->devMode);
    const DEVMODEA* mode = block.devMode();
    // Anything other than landscape, including a block too short for a device mode, counts as
    // portrait.
    return mode && mode->dmOrientation == DMORIENT_LANDSCAPE ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
}

int SetPrinterOrientation(PrinterSettings* settings, uint16_t orientation) {
    if (!settings || !settings->devMode) return 0;
    LockedBlock block(settings->devMode);
    DEVMODEA* mode = block.devMode();
    if (!mode) return 0;
    // Edits the settings' own block in place. CreatePrinterDC passes this block later; a DC that
    // is already open keeps its orientation.
    mode->dmOrientation = static_cast<short>(orientation);
    return 1;
}

// Nothing is written on failure, and a null pointer skips that side. Empty settings are filled
// with the default printer on the way.
int GetPrinterMinMargins(PrinterSettings* settings, double* left, double* right, double* top, double* bottom) {
    PrinterGeometry geometry;
    if (MeasurePrinter(settings, &geometry) != 1) return 0;
    if (left) *left = geometry.minimum[0];
    if (right) *right = geometry.minimum[1];
    if (top) *top = geometry.minimum[2];
    if (bottom) *bottom = geometry.minimum[3];
    return 1;
}

int RunPrinterSetup(HWND owner, PrinterSettings* settings) {
    if (!settings) return 0;
    PRINTDLGA request{};
    request.lStructSize = sizeof request;
    request.hwndOwner = owner;
    request.hDevMode = settings->devMode;
    request.hDevNames = settings->devNames;
    // PD_PRINTSETUP brings up the setup dialog in place of the Print dialog; no DC is requested.
    request.Flags = PD_PRINTSETUP;
    const BOOL chosen = PrintDlgA(&request);
    // The dialog may have moved a held block even when it failed: the
    // handles it gives back are the live ones.
    settings->devMode = request.hDevMode;
    settings->devNames = request.hDevNames;
    return chosen ? 1 : 0;
}

// Only stores the handles: blocks held before are not freed, so their owner must still have them
// or have released them. The result is 1 even for null settings.
int SetPrinterHandles(PrinterSettings* settings, HGLOBAL devMode, HGLOBAL devNames) {
    if (settings) {
        settings->devMode = devMode;
        settings->devNames = devNames;
    }
    return 1;
}

int ClearPrinterHandles(PrinterSettings* settings) { return SetPrinterHandles(settings, nullptr, nullptr); }

// Changes the printer's stored default, not a PrinterSettings. The sequence is: read the printer
// information, find or create its device mode, let the driver merge the new orientation, write it
// back and announce it. Failure at any step before the announcement returns 0.
int SetDefaultPrinterOrientation(const char* printer, uint16_t orientation) {
    if (!printer) return 0;
    std::string name(printer);
    // SetPrinterA needs administrative access to the printer, so an account without it already
    // fails at OpenPrinterA.
    PRINTER_DEFAULTSA access{nullptr, nullptr, PRINTER_ALL_ACCESS};
    HANDLE opened = nullptr;
    if (!OpenPrinterA(name.data(), &opened, &access)) return 0;
    // Closes the printer on every return below. Being declared before the blocks, it is released
    // after them.
    std::unique_ptr<void, BOOL (*)(HANDLE)> handle(opened, ClosePrinter);

    DWORD needed = 0;
    // This size query is expected to fail with ERROR_INSUFFICIENT_BUFFER; success or another error
    // leaves no usable size.
    if (GetPrinterA(handle.get(), 2, nullptr, 0, &needed) || GetLastError() != ERROR_INSUFFICIENT_BUFFER ||
        needed < sizeof(PRINTER_INFO_2A))
        return 0;
    std::unique_ptr<void, HLOCAL (*)(HLOCAL)> infoBlock(LocalAlloc(LPTR, needed), LocalFree);
    if (!infoBlock) return 0;
    auto* info = static_cast<PRINTER_INFO_2A*>(infoBlock.get());
    if (!GetPrinterA(handle.get(), 2, static_cast<LPBYTE>(infoBlock.get()), needed, &needed)) return 0;

    // Declared outside the branch because info->pDevMode may point into it until SetPrinterA has
    // run.
    std::unique_ptr<void, HLOCAL (*)(HLOCAL)> modeBlock(nullptr, LocalFree);
    DEVMODEA* mode = info->pDevMode;
    if (mode) {
        // The device mode must lie whole within the information block.
        const auto* begin = static_cast<const BYTE*>(infoBlock.get());
        const auto* at = reinterpret_cast<const BYTE*>(mode);
        // The first two tests keep the subtraction from going negative, which would turn into a
        // huge unsigned value and pass the size test.
        if (at < begin || at > begin + needed || static_cast<std::size_t>(begin + needed - at) < sizeof(DEVMODEA))
            return 0;
    } else {
        // Mode 0 asks for the size. It can exceed sizeof(DEVMODEA) because drivers append private
        // data, so the returned size is what gets allocated.
        const LONG size = DocumentPropertiesA(nullptr, handle.get(), name.data(), nullptr, nullptr, 0);
        if (size < static_cast<LONG>(sizeof(DEVMODEA))) return 0;
        modeBlock.reset(LocalAlloc(LPTR, static_cast<SIZE_T>(size)));
        if (!modeBlock) return 0;
        mode = static_cast<DEVMODEA*>(modeBlock.get());
        if (DocumentPropertiesA(nullptr, handle.get(), name.data(), mode, nullptr, DM_OUT_BUFFER) != IDOK) return 0;
        info->pDevMode = mode;
    }
    // A driver that does not list orientation among its fields cannot take the change.
    if (!(mode->dmFields & DM_ORIENTATION)) return 0;
    // Only orientation stays flagged, so the merge below leaves the driver's other settings as
    // they are.
    mode->dmFields = DM_ORIENTATION;
    mode->dmOrientation = static_cast<short>(orientation);
    // A null descriptor tells SetPrinterA to leave the printer's permissions unchanged.
    info->pSecurityDescriptor = nullptr;
    // The same block is input and output: the driver checks the new orientation and returns a
    // complete, merged device mode in place.
    if (DocumentPropertiesA(nullptr, handle.get(), name.data(), mode, mode, DM_IN_BUFFER | DM_OUT_BUFFER) != IDOK)
        return 0;
    if (!SetPrinterA(handle.get(), 2, static_cast<LPBYTE>(infoBlock.get()), 0)) return 0;
    DWORD_PTR answer = 0;
    // Tells top-level windows that the printer's defaults changed. The timeout limits the wait for
    // a window that does not answer to one second, and the outcome does not affect the result.
    SendMessageTimeoutA(HWND_BROADCAST, WM_DEVMODECHANGE, 0, reinterpret_cast<LPARAM>(name.c_str()), SMTO_NORMAL, 1000,
                        &answer);
    return 1;
}

HDC CreateFirstPrinterDC() {
    alignas(8) BYTE buffer[kFirstPrinterInfoSize];
    DWORD needed = 0, returned = 0;
    // The buffer has to hold the structure and the strings it points to. If they do not fit, the
    // call fails and no DC is made.
    if (!EnumPrintersA(PRINTER_ENUM_DEFAULT, nullptr, 5, buffer, sizeof buffer, &needed, &returned) || returned == 0)
        return nullptr;
    PRINTER_INFO_5A info;
    std::memcpy(&info, buffer, sizeof info);
    const char* name = info.pPrinterName;
    const char* begin = reinterpret_cast<const char*>(buffer);
    if (!name || name < begin || name >= begin + sizeof buffer) return nullptr;
    const std::string device(name, strnlen(name, static_cast<std::size_t>(begin + sizeof buffer - name)));
    return CreateDCA(nullptr, device.c_str(), nullptr, nullptr);
}

// ---- Print-settings dialog ----

int ValidatePrintMargins(HWND dialog, PrinterSettings* settings, PrintMargins* margins) {
    // Returns 0 when refused, 1 when accepted with the minimums stored, and 2 when the user agreed
    // to a reset. After 2 only the wanted values and the edits have changed; the stored minimums
    // have not.
    if (!margins) return 0;
    MarginSide* sides[4];
    MarginSides(margins, sides);
    bool bad = false;
    bool unread[4];
    for (int i = 0; i < 4; ++i) {
        char text[kMarginTextSize] = "";
        GetDlgItemTextA(dialog, kMarginEditIds[i], text, sizeof text);
        const double value = ParseAngleText(text);
        unread[i] = value == kNoNumber;
        if (unread[i] || value < 0.0) bad = true;
        // Stored before any check, so the wanted margins are overwritten even when the result is
        // 0.
        sides[i]->wanted = value;
    }

    PrinterGeometry printer;
    const int measured = MeasurePrinter(settings, &printer);
    if (measured < 0) ShowNoPrinter(dialog);
    // A missing printer has been reported by now; settings without a usable device mode or
    // resolution return without a message.
    if (measured != 1) return 0;

    // The margins that printing would use (a margin below its minimum, or
    // unread, counts as the minimum) must leave some room for text.
    double usable[4];
    for (int i = 0; i < 4; ++i) {
        const double beyond = sides[i]->wanted - printer.minimum[i];
        // A wanted margin of 1.00 over a minimum of 0.25 uses up 0.75 inches of the printable
        // area; one at or below the minimum uses nothing.
        usable[i] = unread[i] || !(beyond > 0.0) ? 0.0 : beyond;
    }
    // Equality is refused too: 4.0 and 4.0 on a printable width of 8.0 leaves a line of no width.
    if (usable[0] + usable[1] >= printer.printableWidth || usable[2] + usable[3] >= printer.pageHeight) {
        MessageBoxA(dialog, "The margins leave no room for text on the page.", kPrintMessageTitle, MB_OK);
        return 0;
    }

    bool allReach = !bad;
    // The tolerance covers the two decimals of the edits. A minimum of 0.254 is shown as "0.25";
    // read back, 0.25 passes against 0.249, where a strict test would ask for a reset again.
    for (int i = 0; i < 4 && allReach; ++i) allReach = sides[i]->wanted >= printer.minimum[i] - kMarginTolerance;
    if (allReach) {
        for (int i = 0; i < 4; ++i) sides[i]->minimum = printer.minimum[i];
        return 1;
    }
    if (MessageBoxA(dialog, "One or more of the margins are too small.\r\nReset to minimums?", kPrintMessageTitle,
                    MB_YESNO) != IDYES)
        return 0;
    for (int i = 0; i < 4; ++i) {
        // Unread sides are tested separately, because kNoNumber need not lie below the minimum.
        if (unread[i] || sides[i]->wanted < printer.minimum[i]) sides[i]->wanted = printer.minimum[i];
        SetDlgItemFormat(dialog, kMarginEditIds[i], "%.2lf", sides[i]->wanted);
    }
    return 2;
}

void ShowPrintSettings(HWND dialog, PrinterSettings* settings, const LOGFONTA* font, PrintMargins* margins,
                       uint16_t orientation) {
    // Making a DC fills empty settings with the default printer.
    if (HDC dc = CreatePrinterDC(settings)) DeleteDC(dc);
    // Must follow the DC above, otherwise empty settings would have no device mode to read or to
    // give the requested orientation to.
    ShowPrinterLine(dialog, settings, orientation);
    if (margins) {
        MarginSide* sides[4];
        MarginSides(margins, sides);
        for (int i = 0; i < 4; ++i) SetDlgItemFormat(dialog, kMarginEditIds[i], "%.2lf", sides[i]->wanted);
    }
    if (font) ShowFontLine(dialog, font);
}

INT_PTR HandlePrintSettingsCommand(HWND dialog, UINT message, uint16_t command, LPARAM /*lParam*/,
                                   PrinterSettings* settings, LOGFONTA* font) {
    if (message != WM_COMMAND) return 0;
    if (command == kPrintChangePrinterId) {
        // Passes 0 so that the orientation just picked in the setup dialog is shown and not
        // replaced by an earlier request.
        if (RunPrinterSetup(dialog, settings)) ShowPrinterLine(dialog, settings, 0);
    } else if (command == kPrintChangeFontId && font) {
        // The dialog works on a copy: a cancelled choice changes nothing.
        LOGFONTA chosen = *font;
        CHOOSEFONTA request{};
        request.lStructSize = sizeof request;
        request.hwndOwner = dialog;
        request.lpLogFont = &chosen;
        // The choice starts at the current font, and the list is limited to TrueType fonts, which
        // scale to the printer's resolution.
        request.Flags = CF_SCREENFONTS | CF_INITTOLOGFONTSTRUCT | CF_TTONLY;
        if (ChooseFontA(&request)) {
            *font = chosen;
            ShowFontLine(dialog, font);
        }
    }
    return 0;
}

void ComputeUsableMargins(PrintMargins* margins) {
    if (!margins) return;
    MarginSide* sides[4];
    MarginSides(margins, sides);
    for (MarginSide* side : sides) {
        // A printer DC has its origin at the corner of the printable area, not of the paper. So a
        // wanted 1.00 inch with a minimum of 0.25 is drawn 0.75 inches in.
        const double usable = side->wanted - side->minimum;
        side->usable = usable > 0.0 ? usable : 0.0;
    }
}

// ---- Print job ----

HDC BeginPrintJob(HINSTANCE instance, HWND owner, PrinterSettings* settings, PageLayout* layout,
                  const char* documentName) {
    // A null result means that no job is open, and EndPrintJob must not be called. Otherwise the
    // caller passes the DC to EndPrintJob once, which also deletes it.
    if (g_job.busy || !layout) return nullptr;
    // Taken before anything that can run a message loop, so a print command arriving meanwhile is
    // refused.
    g_job.busy = 1;
    HDC dc = CreatePrinterDC(settings);
    if (!dc) {
        g_job.busy = 0;
        ShowNoPrinter(owner);
        return nullptr;
    }
    g_job.jobStarted = 0;
    g_job.userAbort = 0;
    g_job.pageOpen = 0;
    g_job.owner = owner;
    g_job.abortBox = CreateDialogIndirectParamA(instance, &kPrintBoxTemplate, owner, PrintDlgBoxProc, 0);
    if (g_job.abortBox) SetDlgItemTextA(g_job.abortBox, kPrintDocumentNameId, documentName ? documentName : "");
    // Has to be set before StartDocA, so that GDI can call it while the document is being printed.
    SetAbortProc(dc, PrintAbortProc);

    layout->pageWidth = GetDeviceCaps(dc, HORZRES);
    // Computed in double from the height in millimetres: 600 dpi and 279 mm give 6590.5, cut to
    // 6590 pixels. ValidatePrintMargins measures the page height from the same VERTSIZE.
    layout->pageHeight = SaturateToInt32(
        std::trunc(static_cast<double>(GetDeviceCaps(dc, LOGPIXELSY)) * GetDeviceCaps(dc, VERTSIZE) * kInchesPerMm));

    DOCINFOA document{};
    document.cbSize = sizeof document;
    document.lpszDocName = documentName;
    if (StartDocA(dc, &document) <= 0) {
        // The message comes before the cleanup, whose calls could replace the last error that it
        // reads.
        ShowPrintError();
        EndPrintJob(dc);
        return nullptr;
    }
    // Only a document that started is ended (or aborted) later.
    g_job.jobStarted = 1;
    if (StartPage(dc) <= 0) {
        ShowPrintError();
        // jobStarted is already set, so the started document is closed here too, with no page to
        // end.
        EndPrintJob(dc);
        return nullptr;
    }
    g_job.pageOpen = 1;
    return dc;
}

// Needs the page size from BeginPrintJob, the margin minimums of an accepted ValidatePrintMargins,
// and the text font already selected into the DC.
void SetupPageLayout(HDC hdc, PageLayout* layout, PrintMargins* margins) {
    if (!layout || !margins) return;
    ComputeUsableMargins(margins);
    const double dpiX = GetDeviceCaps(hdc, LOGPIXELSX), dpiY = GetDeviceCaps(hdc, LOGPIXELSY);
    const double usableLeft = margins->left.usable, usableRight = margins->right.usable;
    const double usableTop = margins->top.usable, usableBottom = margins->bottom.usable;
    // At 600 dpi a usable 0.75 inches is 450 pixels; on a page 4800 wide with the same on the
    // right, text runs from 450 to 4350.
    layout->left = RoundToInt32(usableLeft * dpiX);
    layout->right = SaturateToInt32(layout->pageWidth - std::round(usableRight * dpiX));
    layout->top = RoundToInt32(usableTop * dpiY);
    layout->bottom = SaturateToInt32(layout->pageHeight - std::round(usableBottom * dpiY));
    layout->tabWidth = RoundToInt32(0.25 * dpiX);
    // Comes after the rectangle, which sets how many characters and lines fit.
    TakeFontMetrics(hdc, layout);
    layout->x = layout->left;
    layout->y = layout->top;
    layout->pageNumber = 1;
}

// For a font change after SetupPageLayout: the rectangle and the current position stay, but page
// numbering restarts at 1.
void UpdateLayoutForFont(HDC hdc, PageLayout* layout) {
    if (!layout) return;
    TakeFontMetrics(hdc, layout);
    layout->pageNumber = 1;
}

HFONT SelectScaledPrinterFont(HDC hdc, const PageLayout* layout, const LOGFONTA* base, double scale, int32_t weight) {
    if (!layout || !base) return nullptr;
    LOGFONTA font = *base;
    font.lfWeight = weight;
    // The factor is 1/1024, so the size follows the page width: height -12 at scale 1 on 4800
    // pixels is -56.25, rounded to -56. The sign is kept, because a negative height means
    // character height rather than cell height.
    font.lfHeight = RoundToInt32(layout->pageWidth * 0.0009765625 * scale * base->lfHeight);
    HFONT created = CreateFontIndirectA(&font);
    if (!created) return nullptr;
    // Returns the font that was selected before. The caller selects it back and deletes the font
    // which that call returns, the one created here.
    return static_cast<HFONT>(SelectObject(hdc, created));
}

// A null text still takes up a line. The position moves on afterwards, possibly to the top of a
// new page.
void PrintLine(HDC hdc, PageLayout* layout, const char* text) {
    if (!layout) return;
    const std::size_t length = text ? std::strlen(text) : 0;
    TextOutA(hdc, layout->x, layout->y, text ? text : "", length > INT_MAX ? INT_MAX : static_cast<int>(length));
    AdvancePrintLines(hdc, layout, 1);
}

// Collects words and measures the line at each blank; when it has become too wide, everything
// before the last word is printed. Newlines in the text force a line.
int PrintWrappedText(HDC hdc, PageLayout* layout, const char* text) {
    if (!layout || !text) return 1;
    const double width = static_cast<double>(layout->right) - layout->left;
    // The line being collected; a carried word may be any length.
    std::string line;
    line.reserve(std::strlen(text) + 1);
    for (const char* p = text; *p; ++p) {
        const char c = *p;
        // Dropped so that "\r\n" ends a single line.
        if (c == '\r') continue;
        if (c == '\n') {
            PrintLine(hdc, layout, line.c_str());
            line.clear();
            continue;
        }
        if (c != ' ') {
            line += c;
            continue;
        }
        SIZE extent{};
        GetTextExtentPoint32A(hdc, line.c_str(), line.size() > INT_MAX ? INT_MAX : static_cast<int>(line.size()),
                              &extent);
        if (extent.cx < width) {
            line += ' ';
            continue;
        }
        // The word just ended starts the next line.
        const std::size_t blank = line.rfind(' ');
        // For "alpha beta gamma" the last blank is at 10, so start is 11: "alpha beta " is printed
        // and "gamma " carried over. Without a blank, start is 0: an empty line is printed and the
        // whole word carried.
        const std::size_t start = blank == std::string::npos ? 0 : blank + 1;
        std::string carried = line.substr(start);
        carried += ' ';
        line.resize(start);
        PrintLine(hdc, layout, line.c_str());
        line = std::move(carried);
    }
    // Prints what is left even when it is empty, so an empty text gives one blank line.
    PrintLine(hdc, layout, line.c_str());
    return 1;
}

// Moves down and changes the page when the next line would not fit. Returns StartPage's result if
// a page was requested, otherwise 0.
int AdvancePrintLines(HDC hdc, PageLayout* layout, uint32_t lines) {
    if (!layout) return 0;
    // (lines x 8 x line height) / 7 in whole pixels, exact in f64 for any
    // realistic size and saturated beyond.
    const double step = std::trunc(static_cast<double>(lines) * 8.0 * layout->lineHeight / 7.0);
    layout->y = SaturateToInt32(layout->y + step);
    int started = 0;
    // Checks room for the line still to come: at y 5960 with height 50 and bottom 6000, 6010 is
    // too far. The 64-bit sum cannot overflow.
    if (static_cast<int64_t>(layout->y) + layout->lineHeight > layout->bottom) {
        // A job the user cancelled gets no more page calls.
        if (!g_job.userAbort) {
            if (g_job.pageOpen) {
                EndPage(hdc);
                g_job.pageOpen = 0;
            }
            // Tested again because EndPage can run the abort procedure, and the user may have
            // cancelled in it.
            if (!g_job.userAbort) {
                started = StartPage(hdc);
                if (started > 0)
                    g_job.pageOpen = 1;
                else
                    ShowPrintError();
            }
        }
        // Counting and the return to the top also happen for a cancelled job or a failed page, so
        // the caller's line loop keeps valid positions.
        if (layout->pageNumber < INT32_MAX) ++layout->pageNumber;
        layout->y = layout->top;
    }
    layout->x = layout->left;
    return started;
}

int EndPrintJob(HDC hdc) {
    // The open page is ended before the cancel flag is read, since EndPage may still let a cancel
    // through.
    if (g_job.pageOpen) {
        EndPage(hdc);
        g_job.pageOpen = 0;
    }
    const int aborted = g_job.userAbort;
    if (g_job.jobStarted) {
        // A cancelled document is discarded; EndDoc would send what was drawn so far to the
        // printer.
        if (aborted)
            AbortDoc(hdc);
        else
            EndDoc(hdc);
    }
    if (g_job.abortBox) DestroyWindow(g_job.abortBox);
    g_job.abortBox = nullptr;
    DeleteDC(hdc);
    g_job.jobStarted = 0;
    // Cleared last, so that no new job can start while the calls above are still using g_job.
    g_job.busy = 0;
    return aborted ? 0 : 1;
}

int IsPrintAborted() { return g_job.userAbort; }

// GDI calls this during the job. It handles waiting messages, which lets the cancel box react, and
// returns FALSE to make GDI stop printing.
BOOL CALLBACK PrintAbortProc(HDC /*hdc*/, int /*code*/) {
    MSG message;
    while (!g_job.userAbort && PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        // The box is looked up again for each message because the previous one may have destroyed
        // it. IsDialogMessageA makes Tab, Enter and Escape work in a modeless box.
        if (!g_job.abortBox || !IsDialogMessageA(g_job.abortBox, &message)) {
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
    }
    return g_job.userAbort ? FALSE : TRUE;
}

INT_PTR CALLBACK PrintDlgBoxProc(HWND box, UINT message, WPARAM /*wParam*/, LPARAM /*lParam*/) {
    switch (message) {
        case WM_INITDIALOG: return TRUE;
        // Any command counts as cancel, whatever its id. Escape and the close button arrive here
        // as IDCANCEL too.
        case WM_COMMAND:
            g_job.userAbort = 1;
            // Enabled before the box is destroyed, so that Windows can activate the owner and not
            // a window of another application.
            EnableWindow(GetParent(box), TRUE);
            DestroyWindow(box);
            // Keeps EndPrintJob from destroying the box again and PrintAbortProc from passing
            // messages to it.
            g_job.abortBox = nullptr;
            return TRUE;
        default: return FALSE;
    }
}

// Must be called directly after the failed call, before anything else changes the last error.
// Codes outside the spooler range show no message.
void ShowPrintError() {
    const int code = static_cast<int>(GetLastError());
    if (code >= SP_OUTOFMEMORY && code <= SP_ERROR)
        MessageBoxA(g_job.owner, PrintErrorTexts[-code - 1], kPrintErrorTitle, MB_OK);
}

// Writes up to n characters plus a terminator, so the destination needs n + 1 bytes. A null source
// or an n of 0 or less gives an empty string.
void CopyStringN(char* destination, const char* source, int32_t n) {
    if (!destination) return;
    int32_t copied = 0;
    if (source)
        for (; copied < n && source[copied]; ++copied) destination[copied] = source[copied];
    destination[copied] = '\0';
}

// Only resets the fields: an open cancel box or DC is not released.
void ResetPrintSupportForTest() { g_job = PrintJobState{}; }
