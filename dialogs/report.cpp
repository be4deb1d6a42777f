/*
 * Builds a telescope's report as a list of tagged lines and lays that list out for the dialog
 * text, the printer or the clipboard. ReportDlg loads g_settings, sorts the eyepiece slots into
 * g_rowOrder and fills an owner-drawn list whose cells are computed at paint time. PrintInstDlg
 * opens on top of it and prints or copies with the order that ReportDlg still holds. The state is
 * file-level, so it serves one open report at a time. WM_MEASUREITEM has to come before
 * WM_INITDIALOG, because the header widths are multiples of the measured character width.
 * Computing a row writes into the working main optics, which stay at the last slot computed.
 */
#include "dialogs/report.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "astro/constants.h"
#include "astro/dsoconv.h"
#include "controls/dib.h"
#include "controls/fonts.h"
#include "controls/hypertext.h"
#include "controls/textbuffer.h"
#include "dialogs/defaultrecords.h"
#include "dialogs/dlgcommon.h"
#include "dialogs/instcontext.h"
#include "dialogs/location.h"
#include "dialogs/observer.h"
#include "files/fields.h"
#include "resources/report_dialogs.h"
#include "stores/settings.h"

// PrintInstDlg's template has the controls that the print support expects.
static_assert(kPrintInstFontId == int{kPrintFontId} && kPrintInstBottomId == int{kPrintBottomMarginId} &&
              kPrintInstTopId == int{kPrintTopMarginId} && kPrintInstRightId == int{kPrintRightMarginId} &&
              kPrintInstLeftId == int{kPrintLeftMarginId} && kPrintInstChangePrinterId == int{kPrintChangePrinterId} &&
              kPrintInstPrinterId == int{kPrintPrinterId} && kPrintInstChangeFontId == int{kPrintChangeFontId});

namespace {

constexpr DWORD kReportHelp = 18260;
constexpr DWORD kPrintReportHelp = 18450;

// Column c has the sort key c + 1 or its negative, so kLastSortKey has to follow this count.
constexpr int kColumns = 4;
// In average characters of the list's font, not pixels; AddHeaderItems multiplies them by the
// measured width.
constexpr int32_t kDefaultColumnWidths[kColumns] = {24, 11, 12, 11};
// Column widths of a stored block outside this range take their default.
constexpr int32_t kMaxColumnWidth = 200;
// Sort keys run from -4 to 4; any other stored key counts as 0.
constexpr int32_t kLastSortKey = 4;
// The headings of the table on screen and on paper.
constexpr const char* kScreenHeadings[kColumns] = {"Eyepiece", "Magnification", "Field of View", "Limiting Mag"};
// These texts are also measured when printing to place the numbers under them, so a changed
// heading moves its column's cells.
constexpr const char* kPaperHeadings[kColumns] = {"Eyepiece", "Magnification", "True Field of View", "Limiting Mag."};
// The printed columns are as wide as these texts in the heading font.
constexpr const char* kPrintColumnMeasures[kColumns] = {"EyepieceXXXXXXXXXXXXXXXXXX", "MagnificationXXX",
                                                        "True Field of ViewXXX", "Limiting Mag."};
// A drawn cell of columns 1 to 3 is moved right by (width - this many
// average characters) / 2.
constexpr int32_t kCellCentring[kColumns] = {0, 4, 5, 4};
// The sky of the limiting magnitudes: colour index 0, at the zenith, seeing 1".
constexpr double kSeeing = 1.0;
// Room for one formatted line; longer results are cut.
constexpr std::size_t kLineSize = 256;

// The observer and location dialogs edit the records in here in place, and the limiting magnitudes
// are computed from them.
ReportSettings g_settings;
// Both handles start null, which stands for the default printer. Opening a dialog does not reset
// them, so a printer chosen once is still chosen the next time.
PrinterSettings g_reportPrinter{};
// One eyepiece slot per table row, in display order (heap, while ReportDlg is open).
int32_t* g_rowOrder = nullptr;
// Stays 0 whenever g_rowOrder is null, so the loops over the rows need no null test.
int g_rowCount = 0;
// Measured on the list before ReportDlg initialises.
int32_t g_charWidth = 0;
int32_t g_lineHeight = 0;
// PrintInstDlg's settings, apart so that the font can be handed on by pointer.
PrintMargins g_margins;
// Supplies the face and style of the printout; the height and weight are replaced for each part of
// the report.
LOGFONTA g_font;
// Lengths and angles have a buffer each, so one of each can be in use together. Two lengths in a
// single expression would both show the later one.
char g_lengthText[kLineSize];
char g_angleText[kLineSize];

// Reads the global at each call. It can be null, and the callers here test it before they use it.
InstrumentDialogContext* Context() { return TelescopeDialogContext; }

// The attribute makes the compiler check the arguments against the format, as a wrong type passed
// to a variadic function is undefined behaviour.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Formats into a fixed stack buffer, so a result over 255 characters is cut and still ends with a
// NUL. A negative count means that formatting failed and gives an empty string.
std::string Format(const char* format, ...) {
    char text[kLineSize];
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return n < 0 ? std::string() : std::string(text);
}

// ---- Words ----

const char* TypeWord(uint8_t type) { return type >= 1 && type <= 3 ? kOpticsTypeNames[type - 1] : ""; }
// Mount codes count from 0, while the optics types above count from 1. A code outside the range
// gives an empty word and does not index the table.
const char* MountWord(uint8_t mount) { return mount <= 1 ? kMountLabels[mount] : ""; }
const char* ConditionWord(double condition) { return kConditionNames[ConditionRow(condition)]; }

// GetExperienceName of round(4 x experience), halves away from zero; a level
// that is no number or far out of range gives "" as any level outside 0 to 4.
const char* ExperienceWord(const ObserverRecord& observer) {
    // Experience 0.6 gives round(2.4), level 2. The range is tested on the double, before the
    // cast, because converting a NaN or a huge value to int is undefined.
    const double level = std::round(4.0 * observer.experience);
    return GetExperienceName(level >= 0.0 && level < kExperienceLevels ? static_cast<int>(level) : -1);
}

// ---- Settings ----

// ReportSettings from key 39, with the defaults for what is missing or out of
// range: the block is outside data.
void LoadReportSettings() {
    // Without a stored block the default records are copied in, so later edits in the report do
    // not reach the defaults themselves.
    if (!GetSettingsBlock(&g_settings, sizeof g_settings, kReportSettingsKey)) {
        for (int c = 0; c < kColumns; ++c) g_settings.columnWidths[c] = kDefaultColumnWidths[c];
        g_settings.observer = *LoadDefaultObserver();
        g_settings.site = *LoadDefaultLocation();
        g_settings.sortKey = 0;
        return;
    }
    // Each width is checked alone: a stored 24, 0, 12, 11 keeps three values and gets 11 for the
    // second.
    for (int c = 0; c < kColumns; ++c) {
        const int32_t width = g_settings.columnWidths[c];
        if (width < 1 || width > kMaxColumnWidth) g_settings.columnWidths[c] = kDefaultColumnWidths[c];
    }
    if (g_settings.sortKey < -kLastSortKey || g_settings.sortKey > kLastSortKey) g_settings.sortKey = 0;
    // The names end within their fields, for every reader after this one.
    g_settings.observer.name[sizeof g_settings.observer.name - 1] = '\0';
    g_settings.site.name[sizeof g_settings.site.name - 1] = '\0';
}

// ReportPrintSettings from key 47, else margins of 0.5 inch and "Arial".
void LoadPrintSettings(HWND dialog) {
    ReportPrintSettings stored;
    if (GetSettingsBlock(&stored, sizeof stored, kReportPrintSettingsKey)) {
        g_margins = stored.margins;
        // Copied as raw bytes, so the stored field has to be at least as large as a LOGFONTA.
        std::memcpy(&g_font, &stored.font, sizeof g_font);
        // The face name comes from stored data; ending it here keeps later readers inside the
        // array.
        g_font.lfFaceName[LF_FACESIZE - 1] = '\0';
        return;
    }
    // The minimum and usable fields start at 0; the minima are filled in once ValidatePrintMargins
    // has asked the printer.
    g_margins = PrintMargins{};
    g_margins.left.wanted = g_margins.right.wanted = g_margins.top.wanted = g_margins.bottom.wanted = 0.5;
    MakeLogFont(&g_font, dialog, "Arial", 16, FF_SWISS, FW_NORMAL, 0);
}

// Runs when PrintInstDlg is destroyed, so a changed font is kept after Cancel too. Margins typed
// into the edits reach g_margins only through ValidatePrintMargins, so those typed and then
// cancelled are not stored.
void StorePrintSettings() {
    ReportPrintSettings stored;
    stored.margins = g_margins;
    std::memcpy(&stored.font, &g_font, sizeof g_font);
    PutSettingsBlock(&stored, sizeof stored, kReportPrintSettingsKey);
}

// ---- The lines of the report ----

// The parts of the report; on paper each has its own font.
enum class ReportPart { Title, Body, FinderHeading, FinderBody, TableHeading, TableRow, Closing, Gap };

// A line carries no position and no font; each output derives its own from the part.
struct ReportLine {
    ReportPart part;
    std::string cells[kColumns];  // the text in cells[0]; the table's lines fill all four
};

// What differs between the screen and paper (print and clipboard).
struct ReportWording {
    const char* finderHeading;  // after "<magnification> x <aperture>"
    const char* finderField;    // before ": <field>"
    bool gapAfterCondition;     // an empty line after "Optical condition"
    bool table;                 // the eyepiece table and the closing lines follow
};

// On screen the list shows the eyepieces, and separate controls show the observer and site, so the
// text ends after the finder.
constexpr ReportWording kScreenWording = {" mm finder scope:", "Field of view", true, false};
constexpr ReportWording kPaperWording = {" mm Finder:", "Field of View", false, true};

// Magnification, true field and limiting magnitude through slot: the cells of
// a table row (the main optics are left at that slot).
void RowCells(InstrumentDialogContext* context, int32_t slot, std::string (&cells)[kColumns]) {
    // The view is computed first because the magnification, the true field and the limiting
    // magnitude are all taken from this one block, which holds the results of one slot at a time.
    OpticsBlock& main = context->working.mainOptics;
    ComputeEyepieceView(&main, slot);
    const double limit = ComputeLimitingMagnitude(&main, &g_settings.observer, g_settings.site.limitingMagnitude, 0.0,
                                                  0.0, kSeeing);
    // A slot outside the record gives an empty name and a Barlow factor of 1, so the eyepiece
    // array is not indexed with it.
    const std::string name = slot >= 0 && slot < kEyepieceSlots ? ferrimo::FieldText(main.eyepieces[slot].name) : "";
    const double barlow = slot >= 0 && slot < kEyepieceSlots ? main.eyepieces[slot].barlow : 1.0;
    // A factor of exactly 1 means no Barlow and is not shown; a factor of 2 adds "2.0X" after the
    // name.
    cells[0] = barlow != 1.0 ? Format("%s %3.1lfX", name.c_str(), barlow) : name;
    cells[1] = Format("%.0lf", main.magnification);
    // The field is held in radians and shown in arcminutes: 0.014544 x 57.2958 x 60 is about 50.0.
    cells[2] = FormatReportAngle(main.trueField * kRadToDeg * 60.0, 1);
    cells[3] = Format("%4.1lf", limit);
}

// Without a text the line stays empty, as the Gap lines need it.
void AddLine(std::vector<ReportLine>& lines, ReportPart part, std::string text = {}) {
    ReportLine line{part, {}};
    line.cells[0] = std::move(text);
    lines.push_back(std::move(line));
}

// The lines of the report for the screen or for paper, from the working
// telescope, the report's observer and site, and the row order.
std::vector<ReportLine> BuildReportLines(InstrumentDialogContext* context, const ReportWording& wording) {
    std::vector<ReportLine> lines;
    InstrumentRecord& working = context->working;
    OpticsBlock& main = working.mainOptics;
    const uint8_t unit = working.displayUnit;
    AddLine(lines, ReportPart::Title, Format("%s Report", ferrimo::FieldText(working.name).c_str()));
    AddLine(lines, ReportPart::Body, Format("Telescope type: %s", TypeWord(main.opticsType)));
    // FormatReportLength returns a shared buffer. Format copies it into the line before the next
    // call overwrites it, so each length needs a Format call of its own.
    AddLine(lines, ReportPart::Body, Format("Aperture: %s", FormatReportLength(main.aperture, unit)));
    AddLine(lines, ReportPart::Body, Format("Focal length: %s", FormatReportLength(main.focalLength, unit)));
    AddLine(lines, ReportPart::Body, Format("Focal ratio: %4.1lf", main.focalRatio));
    AddLine(lines, ReportPart::Body, Format("Mounting: %s", MountWord(working.mount)));
    AddLine(lines, ReportPart::Body, Format("Optical condition: %s", ConditionWord(main.condition)));
    if (wording.gapAfterCondition) AddLine(lines, ReportPart::Gap);
    AddLine(lines, ReportPart::Body, Format("Dawes resolution limit: %s", FormatReportAngle(main.dawesLimit, 2)));
    AddLine(lines, ReportPart::Body, Format("Typical practical magnification limit: %.0lf", main.maxMagnification));
    const double aperture = main.aperture;
    // The aperture is in millimetres: 200 gives 28.57, 50 and 200, which to two significant digits
    // are 29, 50 and 200.
    AddLine(lines, ReportPart::Body,
            Format("Recommended eyepiece magnifications: %.0lf, %.0lf, %.0lf plus 2X Barlow",
                   RoundToSignificant(aperture / 7.0, 2), RoundToSignificant(aperture / 4.0, 2),
                   RoundToSignificant(aperture, 2)));
    AddLine(lines, ReportPart::Body, Format("Typical limiting magnitude: %4.1lf", main.limitingMagnitude));
    AddLine(lines, ReportPart::Gap);

    if (working.opticsCount > 1) {
        OpticsBlock& finder = working.finderOptics;
        // Works on the finder block of the working record itself, not on a copy, and comes before
        // the lines that read from that block.
        ComputeOpticsLimits(&finder);
        AddLine(lines, ReportPart::FinderHeading,
                Format("%.0lf x %.0lf%s", finder.magnification, finder.aperture, wording.finderHeading));
        // The finder's field is shown in degrees, without the factor 60 of the eyepiece rows:
        // 0.0873 radians gives 5.0.
        AddLine(lines, ReportPart::FinderBody,
                Format("%s: %s", wording.finderField, FormatReportAngle(finder.trueField * kRadToDeg, 0)));
        AddLine(lines, ReportPart::FinderBody,
                Format("Limiting magnitude: %4.1lf",
                       ComputeLimitingMagnitude(&finder, &g_settings.observer, g_settings.site.limitingMagnitude, 0.0,
                                                0.0, kSeeing)));
        // Sets the finder off from the table. Without a finder, the gap after the limiting
        // magnitude already does so.
        if (wording.table) AddLine(lines, ReportPart::Gap);
    }
    // The rest needs g_rowOrder, which lives only while ReportDlg is open; with no rows the table
    // is its heading alone.
    if (!wording.table) return lines;

    ReportLine heading{ReportPart::TableHeading, {}};
    for (int c = 0; c < kColumns; ++c) heading.cells[c] = kPaperHeadings[c];
    lines.push_back(heading);
    // Follows the order the list has now, so paper and clipboard show the rows sorted as on
    // screen.
    for (int row = 0; row < g_rowCount; ++row) {
        ReportLine line{ReportPart::TableRow, {}};
        RowCells(context, g_rowOrder[row], line.cells);
        lines.push_back(std::move(line));
    }
    AddLine(lines, ReportPart::Gap);
    AddLine(lines, ReportPart::Closing, "Limiting magnitudes computed for:");
    AddLine(lines, ReportPart::Closing,
            Format("%s (naked-eye mag limit %3.1lf)", ferrimo::FieldText(g_settings.site.name).c_str(),
                   g_settings.site.limitingMagnitude));
    AddLine(lines, ReportPart::Closing,
            Format("%s (%s, %3.1lfmm pupils)", ferrimo::FieldText(g_settings.observer.name).c_str(),
                   ExperienceWord(g_settings.observer), g_settings.observer.pupil));
    return lines;
}

bool IsTableLine(ReportPart part) { return part == ReportPart::TableHeading || part == ReportPart::TableRow; }

// The clipboard text of the lines: every line ends with "\r\n", the cells of
// the table are separated by tabs. Without a cursor only the length counts.
void WriteClipText(const std::vector<ReportLine>& lines, char** cursor, uint32_t* length) {
    // CopyTelescopeReport runs this twice, first to count and then to write. Both passes take the
    // same path, so the counted length is exactly what gets written.
    for (const ReportLine& line : lines) {
        if (IsTableLine(line.part)) {
            // Three tabs for four cells: the last cell is followed directly by the line end.
            for (int c = 0; c < kColumns; ++c) AppendClipField(cursor, line.cells[c].c_str(), length, c < kColumns - 1);
        } else if (line.part != ReportPart::Gap) {
            AppendClipField(cursor, line.cells[0].c_str(), length, 0);
        }
        // A Gap comes here with nothing written before it and so becomes an empty line.
        AppendClipField(cursor, "\r\n", length, 0);
    }
}

// ---- Printing ----

struct PrintFont {
    double scale;
    int32_t weight;
    bool operator==(const PrintFont&) const = default;
};

// PrintTelescopeReport does its per-part setup only when the font changes, so these values also
// steer the layout. TableHeading has to differ from the normal-weight line before it, or its
// columns would not be measured. FinderBody has the font of Body but is a part of its own, because
// a switch to Body adds an empty line.
PrintFont FontOfPart(ReportPart part) {
    switch (part) {
        case ReportPart::Title: return {1.25, FW_BOLD};
        case ReportPart::FinderHeading:
        case ReportPart::TableHeading: return {1.0, FW_BOLD};
        case ReportPart::TableRow:
        case ReportPart::Closing: return {0.9, FW_NORMAL};
        default: return {1.0, FW_NORMAL};
    }
}

// The width is in the units of the DC and for the font selected at the moment; it is 0 when the
// call fails, since size starts cleared.
int32_t TextExtent(HDC hdc, const char* text) {
    SIZE size{};
    GetTextExtentPoint32A(hdc, text, static_cast<int>(std::strlen(text)), &size);
    return size.cx;
}

void PrintText(HDC hdc, int32_t x, int32_t y, const std::string& text) {
    TextOutA(hdc, x, y, text.c_str(), static_cast<int>(text.size()));
}

// Disables the window; true when it was enabled before. A window that was
// disabled already (the owner of an open modal dialog) stays so afterwards.
bool DisableWindow(HWND window) { return window && !EnableWindow(window, FALSE); }

// EnableWindow returns nonzero for a window that was disabled before, so DisableWindow gives true
// only for one it disabled itself. That result has to come back here on every way out, or the
// window stays disabled.
void RestoreWindow(HWND window, bool wasEnabled) {
    if (wasEnabled) EnableWindow(window, TRUE);
}

// ---- ReportDlg ----

void FreeRowOrder() {
    // The pointer and the count are cleared together, so a late paint finds no rows instead of
    // freed memory.
    FreeDialogContext(g_rowOrder);
    g_rowOrder = nullptr;
    g_rowCount = 0;
}

// A stable insertion sort of the row order by CompareReportRows (at most 70
// rows; a comparison that orders nothing cannot make it run off the array).
void SortRows() {
    for (int i = 1; i < g_rowCount; ++i) {
        // Copied out because the shifting below overwrites this place.
        const int32_t slot = g_rowOrder[i];
        int j = i;
        // Only a strictly greater row is moved, so equal rows keep their order, and key 0, which
        // compares everything as equal, changes nothing. With key 2 and magnifications 50, 120 and
        // 80 for slots 0, 1 and 2, slot 2 passes slot 1 but not slot 0, giving 0, 2, 1.
        while (j > 0 && CompareReportRows(&g_rowOrder[j - 1], &slot) > 0) {
            g_rowOrder[j] = g_rowOrder[j - 1];
            --j;
        }
        g_rowOrder[j] = slot;
    }
}

void MeasureList(HWND dialog, MEASUREITEMSTRUCT* measure) {
    HWND list = GetDlgItem(dialog, static_cast<int>(measure->CtlID));
    HDC dc = GetDC(list);
    if (!dc) return;
    // The list's DC with the font the list draws its rows in.
    HFONT font = reinterpret_cast<HFONT>(SendMessageA(list, WM_GETFONT, 0, 0));
    // WM_GETFONT gives null when the control uses the system font; the DC is then measured with
    // the font it already has.
    HGDIOBJ previous = font ? SelectObject(dc, font) : nullptr;
    TEXTMETRICA metrics{};
    GetTextMetricsA(dc, &metrics);
    if (previous) SelectObject(dc, previous);
    ReleaseDC(list, dc);
    g_lineHeight = metrics.tmHeight;
    g_charWidth = metrics.tmAveCharWidth;
    // After a failed measurement the height is 0, and the list keeps the item height it was given.
    if (g_lineHeight > 0) measure->itemHeight = static_cast<UINT>(g_lineHeight);
}

void AddHeaderItems(HWND dialog) {
    HWND header = GetDlgItem(dialog, kReportHeaderId);
    for (int c = 0; c < kColumns; ++c) {
        HDITEMA item{};
        item.mask = HDI_TEXT | HDI_WIDTH | HDI_FORMAT;
        // Multiplied in 64 bits before narrowing: a width of 24 characters of 7 pixels gives 168
        // pixels.
        item.cxy = static_cast<int>(static_cast<int64_t>(g_settings.columnWidths[c]) * g_charWidth);
        // The field is not const because the structure also serves for reading items; an insert
        // only reads the text.
        item.pszText = const_cast<LPSTR>(kScreenHeadings[c]);
        item.fmt = HDF_CENTER | HDF_STRING;
        SendMessageA(header, HDM_INSERTITEMA, static_cast<WPARAM>(c), reinterpret_cast<LPARAM>(&item));
    }
}

void InitReportDlg(HWND dialog, InstrumentDialogContext* context) {
    FreeRowOrder();
    // Has to come before SortRows, which needs the sort key and, for the limiting magnitudes, the
    // observer and site.
    LoadReportSettings();
    const int rows = MainEyepieceCount(&context->working);
    if (rows > 0) {
        g_rowOrder = static_cast<int32_t*>(AllocDialogContext(sizeof(int32_t) * static_cast<std::size_t>(rows)));
        if (!g_rowOrder) return;  // an order of 0 rows
        g_rowCount = rows;
    }
    // The rows start in slot order, which sort key 0 leaves as it is.
    for (int row = 0; row < g_rowCount; ++row) g_rowOrder[row] = row;
    SortRows();
    ShowReportObserver(dialog);
    ShowReportLocation(dialog);
    ShowReportText(dialog);
    AddHeaderItems(dialog);
    FillReportRows(dialog);
}

// Adding the rows again makes the list repaint, and the repaint computes the limiting magnitudes
// from the changed observer or site.
void RefreshReport(HWND dialog, void (*show)(HWND)) {
    show(dialog);
    ShowReportText(dialog);
    FillReportRows(dialog);
}

void DrawReportRow(HWND dialog, InstrumentDialogContext* context, const DRAWITEMSTRUCT* item) {
    // A focus change alters nothing here: no focus rectangle is drawn, and a selected row has the
    // same colours as any other.
    if (item->itemAction == ODA_FOCUS) return;
    // An empty list sends an itemID of -1, which as an unsigned number is the largest one and is
    // turned away here too.
    if (item->itemID >= static_cast<UINT>(g_rowCount)) return;
    HDC hdc = item->hDC;
    RECT r = item->rcItem;
    OffsetRect(&r, 4, 1);
    FillRect(hdc, &r, GetSysColorBrush(COLOR_WINDOW));
    SetTextColor(hdc, GetSysColor(COLOR_WINDOWTEXT));
    SetBkColor(hdc, GetSysColor(COLOR_WINDOW));
    std::string cells[kColumns];
    // The item number is the row on screen, and g_rowOrder turns it into the eyepiece slot.
    RowCells(context, g_rowOrder[item->itemID], cells);
    // Read from the header at each paint, so the cells follow a dragged divider. A width that
    // cannot be read counts as 0.
    int32_t widths[kColumns] = {};
    GetReportColumnWidths(dialog, widths);
    // Each cell starts at the sum of the header widths before it; cells 2 to
    // 4 are moved right to stand about the middle of their column.
    int64_t cellStart = r.left;
    for (int c = 0; c < kColumns; ++c) {
        int64_t left = cellStart;
        // Column 1 at 96 pixels with 8-pixel characters moves right by (96 - 32) / 2 = 32. In a
        // column of 20 pixels the shift is (20 - 32) / 2 = -6, so the text starts a little left of
        // its column.
        if (c > 0) left += (int64_t{widths[c]} - kCellCentring[c] * int64_t{g_charWidth}) / 2;
        cellStart += widths[c];
        // A cell starting past the right edge is skipped, so the 64-bit sum is narrowed only when
        // it lies below r.right.
        if (left >= r.right) continue;
        RECT cell{static_cast<LONG>(left), r.top, r.right, r.bottom};
        // DT_NOPREFIX keeps an ampersand in an eyepiece name as a character; DT_NOCLIP lets a long
        // text run on into the next column.
        DrawTextA(hdc, cells[c].c_str(), static_cast<int>(cells[c].size()), &cell,
                  DT_LEFT | DT_SINGLELINE | DT_NOCLIP | DT_NOPREFIX);
    }
}

INT_PTR HeaderNotice(HWND dialog, const NMHDR* notice) {
    if (!notice || notice->idFrom != static_cast<UINT_PTR>(kReportHeaderId)) return FALSE;
    if (notice->code == HDN_ENDTRACKA) {
        // The header takes the new width after this notice: the list draws
        // when it paints next.
        InvalidateRect(GetDlgItem(dialog, kReportListId), nullptr, TRUE);
        return TRUE;
    }
    if (notice->code != HDN_ITEMCLICKA) return FALSE;
    // The cast relies on the code test above: an item click comes with an NMHEADERA, which other
    // notices need not have.
    const int column = reinterpret_cast<const NMHEADERA*>(notice)->iItem;
    if (column < 0 || column >= kColumns) return TRUE;
    const int32_t key = g_settings.sortKey;
    // With key 2, a click on column 1 gives -2 and the next click 2 again, while a click on column
    // 2 gives 3.
    g_settings.sortKey = (key == column + 1 || key == -(column + 1)) ? -key : column + 1;
    // Sorts from the present order, so rows that tie under the new key stay as the previous sort
    // left them.
    SortRows();
    FillReportRows(dialog);
    return TRUE;
}

}  // namespace

PrinterSettings* GetReportPrinterSettings() { return &g_reportPrinter; }

// ---- Texts of lengths and angles ----

const char* FormatReportLength(double millimetres, uint8_t unit) {
    // Indexed by the unit code; codes from 3 up share the last entry and show the number without a
    // unit.
    static constexpr const char* kUnitWords[4] = {" inches", " m", "cm", ""};
    std::snprintf(g_lengthText, sizeof g_lengthText, "%.1lf%s", MillimetresInUnit(millimetres, unit),
                  kUnitWords[unit < 3 ? unit : 3]);
    return g_lengthText;
}

// The value has to be in the wanted unit already: the unit argument chooses only the mark and
// converts nothing.
const char* FormatReportAngle(double value, int unit) {
    std::snprintf(g_angleText, sizeof g_angleText, "%.1lf%s", value, AngleUnitMark(unit));
    return g_angleText;
}

// ---- ReportDlg's pieces ----

void ShowReportText(HWND dialog) {
    InstrumentDialogContext* context = Context();
    if (!context) return;
    // Starts as an empty string because AppendReportLine finds the place to write by looking for
    // the NUL.
    char text[kReportTextSize] = "";
    for (const ReportLine& line : BuildReportLines(context, kScreenWording)) {
        // The title becomes the window's caption and stays out of the text. A Gap has an empty
        // cell and so adds a bare line end.
        if (line.part == ReportPart::Title)
            SetWindowTextA(dialog, line.cells[0].c_str());
        else
            AppendReportLine(text, line.cells[0].c_str());
    }
    SetDlgItemTextA(dialog, kReportTextId, text);
}

void ShowReportObserver(HWND dialog) {
    const ObserverRecord& observer = g_settings.observer;
    SetDlgItemTextA(dialog, kReportObserverLinkId, ferrimo::FieldText(observer.name).c_str());
    SetDlgItemFormat(dialog, kReportObserverInfoId, "%s, %3.1lfmm pupils", ExperienceWord(observer), observer.pupil);
}

void ShowReportLocation(HWND dialog) {
    const LocationRecord& site = g_settings.site;
    SetDlgItemTextA(dialog, kReportSiteLinkId, ferrimo::FieldText(site.name).c_str());
    SetDlgItemFormat(dialog, kReportSiteLimitId, "Naked Eye Limiting Magnitude: %3.1lf", site.limitingMagnitude);
}

void FillReportRows(HWND dialog) {
    HWND list = GetDlgItem(dialog, kReportListId);
    SendMessageA(list, LB_RESETCONTENT, 0, 0);
    // An owner-drawn list without strings keeps this number as item data. DrawReportRow goes by
    // the item's position, so what matters is that there is one item per row.
    for (int row = 0; row < g_rowCount; ++row) SendMessageA(list, LB_ADDSTRING, 0, static_cast<LPARAM>(row));
}

// Returns the header's own item count, which may be above four, though at most kColumns widths are
// written. widths may be null when only the count is wanted. An entry that cannot be read is left
// alone, so the caller has to initialise the array.
int GetReportColumnWidths(HWND dialog, int32_t* widths) {
    HWND header = GetDlgItem(dialog, kReportHeaderId);
    if (!header) return 0;
    const LRESULT items = SendMessageA(header, HDM_GETITEMCOUNT, 0, 0);
    if (items <= 0) return 0;
    for (int c = 0; widths && c < items && c < kColumns; ++c) {
        HDITEMA item{};
        item.mask = HDI_WIDTH;
        if (SendMessageA(header, HDM_GETITEMA, static_cast<WPARAM>(c), reinterpret_cast<LPARAM>(&item)))
            widths[c] = item.cxy;
    }
    return static_cast<int>(items);
}

// text has to be a buffer of kReportTextSize bytes. A line that does not fit is left out whole,
// and the text stays as it was.
void AppendReportLine(char* text, const char* line) {
    if (!text || !line) return;
    // Stops at the end of the buffer, so a text without a NUL counts as full and nothing is added.
    const std::size_t used = strnlen(text, kReportTextSize);
    const std::size_t added = std::strlen(line);
    // The text, the line, "\r\n" and the NUL.
    if (used + added + 3 > kReportTextSize) return;
    std::memcpy(text + used, line, added);
    // The three bytes are the line end and the literal's own NUL, which ends the longer text.
    std::memcpy(text + used + added, "\r\n", 3);
}

// Adds to *length without resetting it and moves *cursor past what it wrote. It writes no NUL and
// checks no room, so the caller sizes the block beforehand and provides the end.
void AppendClipField(char** cursor, const char* text, uint32_t* length, int tab) {
    if (!text || !length) return;
    const std::size_t size = std::strlen(text);
    if (cursor && *cursor) {
        std::memcpy(*cursor, text, size);
        *cursor += size;
        if (tab) *(*cursor)++ = '\t';
    }
    *length += static_cast<uint32_t>(size) + (tab ? 1u : 0u);
}

// Takes pointers to two slots and returns a sign as for qsort. A null pointer, no context or key 0
// gives 0, which SortRows takes as already in order.
int CompareReportRows(const int32_t* a, const int32_t* b) {
    InstrumentDialogContext* context = Context();
    const int32_t key = g_settings.sortKey;
    if (!a || !b || !context || key == 0) return 0;
    const int32_t slotA = *a, slotB = *b;
    if (key == 1 || key == -1) return slotA > slotB ? 1 : slotA < slotB ? -1 : 0;
    OpticsBlock& main = context->working.mainOptics;
    // Both slots are computed in the same optics block, so each value is copied out before the
    // next call overwrites it.
    auto value = [&](int32_t slot) {
        ComputeEyepieceView(&main, slot);
        if (key == 2 || key == -2) return main.magnification;
        if (key == 3 || key == -3) return main.trueField;
        return ComputeLimitingMagnitude(&main, &g_settings.observer, g_settings.site.limitingMagnitude, 0.0, 0.0,
                                        kSeeing);
    };
    const double valueA = value(slotA);
    const double valueB = value(slotB);
    // A NaN fails both tests and counts as equal.
    const int result = valueA > valueB ? 1 : valueA < valueB ? -1 : 0;
    return key < 0 ? -result : result;
}

// ---- Output ----

void PrintTelescopeReport(HWND owner, const ReportPrintSettings* settings) {
    InstrumentDialogContext* context = Context();
    if (!context || !settings) return;
    // The owner is the report dialog. The window behind it is disabled during the job because the
    // abort box is modeless and waiting messages are still run while printing.
    HWND scopeDialog = owner ? GetParent(owner) : nullptr;
    const bool wasEnabled = DisableWindow(scopeDialog);
    char document[sizeof context->working.name];
    ferrimo::CopyFieldText(document, sizeof document, context->working.name);
    PageLayout layout{};
    // Sets only the page width and height; the rest of the layout stays 0 until the title's font
    // has been selected.
    HDC hdc = BeginPrintJob(context->instance, owner, GetReportPrinterSettings(), &layout, document);
    if (!hdc) {
        RestoreWindow(scopeDialog, wasEnabled);
        return;
    }
    // A copy, because the settings are const and SetupPageLayout takes a pointer to margins it may
    // change.
    PrintMargins margins = settings->margins;
    LOGFONTA base;
    std::memcpy(&base, &settings->font, sizeof base);
    SetTextColor(hdc, RGB(0, 0, 0));
    SetBkColor(hdc, RGB(255, 255, 255));

    const std::vector<ReportLine> lines = BuildReportLines(context, kPaperWording);
    HFONT previous = nullptr;
    bool started = false;
    PrintFont current{};
    // Left edges of the printed columns and the shift of the row cells.
    int32_t columns[kColumns] = {};
    int32_t shifts[kColumns] = {};
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const ReportLine& line = lines[i];
        // Moves down by the line height in use and leaves the font alone.
        if (line.part == ReportPart::Gap) {
            AdvancePrintLines(hdc, &layout, 1);
            continue;
        }
        const PrintFont font = FontOfPart(line.part);
        if (!started || !(font == current)) {
            // The font selected before goes back first, so previous is the DC's original font each
            // time and not one of the scaled ones.
            if (previous) RestoreDcObject(hdc, previous);
            previous = SelectScaledPrinterFont(hdc, &layout, &base, font.scale, font.weight);
            started = true;
            current = font;
            if (line.part == ReportPart::Title) {
                // Has to follow the font selection, as it takes the metrics from the DC. It also
                // moves the position to the top left, so it fits only the first line of the
                // report.
                SetupPageLayout(hdc, &layout, &margins);
            } else if (line.part == ReportPart::Body) {
                // Of the later parts only Body updates the line height; the finder, the table and
                // the closing lines keep its spacing although their fonts differ.
                UpdateLayoutForFont(hdc, &layout);
                // Leaves an empty line under the title. The other Body lines find their font
                // already selected and do not get here.
                AdvancePrintLines(hdc, &layout, 1);
            } else if (line.part == ReportPart::TableHeading) {
                // Measured while the heading font is selected. Each column starts where the
                // measuring texts before it end, and the row cells move right by two fifths of the
                // heading's width: a heading of 200 pixels shifts its numbers by 80. Column 0
                // holds names and stays at the left.
                int32_t left = 0;
                for (int c = 0; c < kColumns; ++c) {
                    columns[c] = left;
                    shifts[c] = c == 0 ? 0 : 2 * TextExtent(hdc, kPaperHeadings[c]) / 5;
                    left += TextExtent(hdc, kPrintColumnMeasures[c]);
                }
            }
        }
        switch (line.part) {
            case ReportPart::Title: {
                // Centred by the average character width, so only roughly: 20 characters of 30
                // pixels on a page 4800 wide start at 2400 - 10 x 30 = 2100.
                const int32_t half = static_cast<int32_t>(line.cells[0].size() / 2);
                PrintText(hdc, layout.pageWidth / 2 - half * layout.averageCharWidth, layout.y, line.cells[0]);
                break;
            }
            case ReportPart::TableHeading:
            case ReportPart::TableRow:
                for (int c = 0; c < kColumns; ++c)
                    PrintText(hdc, layout.x + columns[c] + (line.part == ReportPart::TableRow ? shifts[c] : 0),
                              layout.y, line.cells[c]);
                break;
            default: PrintText(hdc, layout.x, layout.y, line.cells[0]); break;
        }
        // No advance after the last line: it would start an empty page.
        if (i + 1 < lines.size()) AdvancePrintLines(hdc, &layout, 1);
    }
    // The scaled font has to leave the DC before EndPrintJob deletes that DC.
    if (previous) RestoreDcObject(hdc, previous);
    EndPrintJob(hdc);
    RestoreWindow(scopeDialog, wasEnabled);
}

void CopyTelescopeReport(HWND owner) {
    InstrumentDialogContext* context = Context();
    if (!context) return;
    const bool wasEnabled = DisableWindow(owner);
    const std::vector<ReportLine> lines = BuildReportLines(context, kPaperWording);
    uint32_t length = 0;
    WriteClipText(lines, nullptr, &length);
    // Sized from the text, so nothing is cut and nothing written past it.
    const std::size_t size = length + 1u > kReportClipMinimum ? length + 1u : kReportClipMinimum;
    // The clipboard needs a moveable block. Its zero filling supplies the NUL that AppendClipField
    // does not write, in the extra byte counted above.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
    if (block) {
        if (char* text = static_cast<char*>(GlobalLock(block))) {
            char* cursor = text;
            uint32_t written = 0;
            WriteClipText(lines, &cursor, &written);
            GlobalUnlock(block);
        } else {
            GlobalFree(block);
            block = nullptr;
        }
    }
    RestoreWindow(owner, wasEnabled);
    PutTextBlockOnClipboard(block, owner ? GetParent(owner) : nullptr, owner);
}

// ---- Dialog procedures ----

INT_PTR CALLBACK ReportDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    InstrumentDialogContext* context = Context();
    if (!context) return EndDialogWithoutContext(dialog, message, 0);
    switch (message) {
        case WM_MEASUREITEM: {
            auto* measure = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
            if (!measure || measure->CtlID != static_cast<UINT>(kReportListId)) return FALSE;
            MeasureList(dialog, measure);
            return TRUE;
        }
        case WM_INITDIALOG:
            InitReportDlg(dialog, context);
            // On Close, so that the text is not shown selected.
            SetFocus(GetDlgItem(dialog, IDOK));
            // FALSE tells the dialog manager to leave the focus where it was just set.
            return FALSE;
        case WM_DRAWITEM: {
            const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
            if (!item || item->CtlID != static_cast<UINT>(kReportListId)) return FALSE;
            DrawReportRow(dialog, context, item);
            return TRUE;
        }
        case WM_NOTIFY: return HeaderNotice(dialog, reinterpret_cast<const NMHDR*>(lParam));
        case WM_COMMAND: {
            const int id = LOWORD(wParam);
            const int code = HIWORD(wParam);
            switch (id) {
                // The two dialogs report differently: a result of 0 refreshes the report after the
                // observer dialog but not after the location dialog.
                case kReportObserverLinkId:
                    if (code == kHyperTextClicked &&
                        RunObserverDlg(dialog, context->instance, &g_settings.observer) >= 0)
                        RefreshReport(dialog, ShowReportObserver);
                    return TRUE;
                case kReportSiteLinkId:
                    if (code == kHyperTextClicked && RunLocDlg(dialog, context->instance, &g_settings.site) != 0)
                        RefreshReport(dialog, ShowReportLocation);
                    return TRUE;
                case kReportPrintCopyId:
                    // Modal, so the row order is still there while the inner dialog prints or
                    // copies.
                    DialogBoxParamA(context->instance, "PrintInstDlg", dialog, PrintInstDlgProc, 0);
                    return TRUE;
                case IDOK: EndDialog(dialog, 1); return TRUE;
                case IDCANCEL: EndDialog(dialog, 0); return TRUE;
                case IDHELP: ShowDialogHelp(dialog, kReportHelp); return TRUE;
                default: return FALSE;
            }
        }
        // Freed here and not at the buttons, so that every way of closing the dialog releases the
        // order.
        case WM_DESTROY: FreeRowOrder(); return FALSE;
        default: return FALSE;
    }
}

INT_PTR CALLBACK PrintInstDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    PrinterSettings* printer = GetReportPrinterSettings();
    if (message == WM_INITDIALOG) {
        LoadPrintSettings(dialog);
        ShowPrintSettings(dialog, printer, &g_font, &g_margins, 0);
        return TRUE;
    }
    if (message == WM_DESTROY) {
        StorePrintSettings();
        return FALSE;
    }
    if (message == WM_COMMAND) {
        switch (LOWORD(wParam)) {
            case IDOK:
                // Only margins accepted as they stand print; raised ones are shown
                // first and the next Print takes them.
                if (ValidatePrintMargins(dialog, printer, &g_margins) == 1) {
                    ReportPrintSettings settings;
                    settings.margins = g_margins;
                    std::memcpy(&settings.font, &g_font, sizeof g_font);
                    PrintTelescopeReport(GetParent(dialog), &settings);
                    EndDialog(dialog, 1);
                }
                break;
            case kPrintInstCopyId:
                CopyTelescopeReport(GetParent(dialog));
                EndDialog(dialog, 1);
                break;
            case IDCANCEL: EndDialog(dialog, 0); break;
            case IDHELP: ShowDialogHelp(dialog, kPrintReportHelp); break;
            default: break;
        }
    }
    // Also reached after the commands above, since EndDialog only marks the dialog for closing.
    // The call acts on the two Change buttons and returns 0, which leaves the message to the
    // dialog manager.
    return HandlePrintSettingsCommand(dialog, message, LOWORD(wParam), lParam, printer, &g_font);
}

// ---- Tests ----

void GetReportListMetrics(int32_t* charWidth, int32_t* lineHeight) {
    // Either pointer may be null; both values are 0 until the list has been measured.
    if (charWidth) *charWidth = g_charWidth;
    if (lineHeight) *lineHeight = g_lineHeight;
}

void ResetReportForTest() {
    // The printer's handles are not part of this reset and keep their values.
    FreeRowOrder();
    g_settings = ReportSettings{};
    g_charWidth = 0;
    g_lineHeight = 0;
    g_margins = PrintMargins{};
    g_font = LOGFONTA{};
    g_lengthText[0] = '\0';
    g_angleText[0] = '\0';
}
