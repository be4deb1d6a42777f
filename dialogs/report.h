// The telescope report: the optics, derived limits, finder and a table of the
// eyepieces (magnification, true field, limiting magnitude for an observer and
// a site picked on the spot) of the telescope family's working record.
// "ReportDlg" shows it with a sortable table whose columns can be resized;
// "PrintInstDlg" prints it or copies it to the clipboard as text.
#pragma once

#include <cstddef>
#include <cstdint>

#include "astro/location.h"
#include "astro/optics.h"
#include "dialogs/print.h"
#include "platform/win.h"

#pragma pack(push, 1)

// What ReportDlg reads from the keyed settings under key 39 (236 bytes; the
// program never writes it).
struct ReportSettings {
    int32_t columnWidths[4];  // 0    in average characters (defaults 24, 11, 12, 11)
    ObserverRecord observer;  // 16   of the limiting magnitudes
    LocationRecord site;      // 100  its naked-eye limit is used
    int32_t sortKey;          // 232  0 none, +-1 eyepiece order, +-2 magnification,
                              //      +-3 true field, +-4 limiting magnitude; negative: descending
};

// The print settings of the report, kept under key 47 (156 bytes).
struct ReportPrintSettings {
    PrintMargins margins;  // 0
    LOGFONTA font;         // 96
};

#pragma pack(pop)

static_assert(sizeof(ReportSettings) == 236);
static_assert(offsetof(ReportSettings, columnWidths) == 0);
static_assert(offsetof(ReportSettings, observer) == 16);
static_assert(offsetof(ReportSettings, site) == 100);
static_assert(offsetof(ReportSettings, sortKey) == 232);
static_assert(sizeof(ReportPrintSettings) == 156);
static_assert(offsetof(ReportPrintSettings, margins) == 0);
static_assert(offsetof(ReportPrintSettings, font) == 96);

// The screen text of ReportDlg holds this many bytes, its NUL included.
constexpr std::size_t kReportTextSize = 2048;
// The clipboard block holds at least this many bytes.
constexpr uint32_t kReportClipMinimum = 4000;

// ---- Dialog procedures ----

// ReportDlg, run modally on the telescope context: ends with 1 on Close, 0 on
// Cancel. Without a telescope context it ends at once with 0.
INT_PTR CALLBACK ReportDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// PrintInstDlg, run modally from ReportDlg (its owner): Print and Copy end
// with 1, Cancel with 0; every closing stores the print settings (key 47).
INT_PTR CALLBACK PrintInstDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// ---- Output ----

// The telescope report's printer settings (the telescope dialog clears them
// once per process, at its first RunScopeDlg).
PrinterSettings* GetReportPrinterSettings();

// Prints the report on the report's printer with the margins and font of
// settings; owner is ReportDlg. The telescope dialog behind it (the owner's
// parent) is disabled while the job runs and gets its former state back.
void PrintTelescopeReport(HWND owner, const ReportPrintSettings* settings);
// Puts the report on the clipboard of the owner's parent as CF_TEXT in a block
// sized to the text (at least kReportClipMinimum bytes) and tells the user
// whether the clipboard took it. The owner is disabled meanwhile and gets its
// former state back.
void CopyTelescopeReport(HWND owner);

// ---- ReportDlg's pieces ----

// Caption "%s Report"; edit 6080 gets the lines of the optics, the limits and
// the finder, each line only when it still fits kReportTextSize bytes.
void ShowReportText(HWND dialog);
// HyperText 6084: the observer's name; static 6086: experience and pupil.
void ShowReportObserver(HWND dialog);
// HyperText 6085: the site's name; static 6083: its naked-eye limit.
void ShowReportLocation(HWND dialog);
// List 6081: one item per row of the row order (the rows draw themselves).
void FillReportRows(HWND dialog);
// The pixel widths of the header items into widths (at most the first four);
// the number of header items (0 without a header).
int GetReportColumnWidths(HWND dialog, int32_t* widths);
// Appends line and "\r\n" to text (kReportTextSize bytes) when the result
// and its NUL fit; otherwise text stays as it was.
void AppendReportLine(char* text, const char* line);
// Adds text (and a tab when tab is nonzero) to *length; with a cursor, also
// writes them at *cursor and moves it on. A null cursor only counts.
void AppendClipField(char** cursor, const char* text, uint32_t* length, int tab);
// Orders two eyepiece slots by the sort key: +-1 slot numbers (ascending
// whatever the sign), +-2 magnification, +-3 true field, +-4 limiting
// magnitude, each reversed for a negative key; 1, -1 or 0. Key 0 (and any
// pair that does not compare) gives 0.
int CompareReportRows(const int32_t* a, const int32_t* b);

// ---- Texts of lengths and angles (each a shared buffer that the next call
// overwrites) ----

// "%.1lf" of millimetres in the display unit, then " inches" (0), " m" (1),
// "cm" (2) or nothing (mm, any other unit).
const char* FormatReportLength(double millimetres, uint8_t unit);
// "%.1lf" of the value, then 0xB0 (unit 0), ' (1), " (2), nothing otherwise.
const char* FormatReportAngle(double value, int unit);

// ---- Tests ----

// The average character width and line height measured for the list.
void GetReportListMetrics(int32_t* charWidth, int32_t* lineHeight);
// Frees the row order and puts every piece of module state back to its start.
void ResetReportForTest();
