// Printing for the reports: the printer choice and its orientation, page
// margins checked against what the printer can reach, the print-settings
// controls of a report's print dialog, a line-by-line page model, and one
// print job at a time with a modeless abort box.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/comdlg/commdlg.h"
#include "platform/comdlg/spooler.h"
#include "platform/gdi/printdc.h"
#include "platform/win.h"

// The chosen printer: the DEVMODE and DEVNAMES blocks as the print dialog
// returns them. Both null: the default printer, filled in by the first
// routine that needs a DC.
struct PrinterSettings {
    HGLOBAL devMode;
    HGLOBAL devNames;
};

#pragma pack(push, 1)

// One side of the page, in inches.
struct MarginSide {
    double wanted;   // as typed
    double minimum;  // the printer's unprintable border on that side
    double usable;   // wanted - minimum, 0 when negative
};

// The four margins (96 bytes; also the head of a report's stored print
// settings): left, right, top, bottom.
struct PrintMargins {
    MarginSide left;    // 0
    MarginSide right;   // 24
    MarginSide top;     // 48
    MarginSide bottom;  // 72
};

#pragma pack(pop)

static_assert(sizeof(MarginSide) == 24);
static_assert(sizeof(PrintMargins) == 96);
static_assert(offsetof(PrintMargins, left) + offsetof(MarginSide, wanted) == 0);
static_assert(offsetof(PrintMargins, left) + offsetof(MarginSide, minimum) == 8);
static_assert(offsetof(PrintMargins, left) + offsetof(MarginSide, usable) == 16);
static_assert(offsetof(PrintMargins, right) + offsetof(MarginSide, wanted) == 24);
static_assert(offsetof(PrintMargins, right) + offsetof(MarginSide, minimum) == 32);
static_assert(offsetof(PrintMargins, right) + offsetof(MarginSide, usable) == 40);
static_assert(offsetof(PrintMargins, top) + offsetof(MarginSide, wanted) == 48);
static_assert(offsetof(PrintMargins, top) + offsetof(MarginSide, minimum) == 56);
static_assert(offsetof(PrintMargins, top) + offsetof(MarginSide, usable) == 64);
static_assert(offsetof(PrintMargins, bottom) + offsetof(MarginSide, wanted) == 72);
static_assert(offsetof(PrintMargins, bottom) + offsetof(MarginSide, minimum) == 80);
static_assert(offsetof(PrintMargins, bottom) + offsetof(MarginSide, usable) == 88);

// The page model of a job, in device pixels unless noted.
struct PageLayout {
    int32_t pageWidth;
    int32_t pageHeight;
    int32_t left;  // the text area
    int32_t right;
    int32_t top;
    int32_t bottom;
    int32_t tabWidth;    // 0.25 inch
    int32_t pageNumber;  // from 1
    int32_t lineHeight;  // character height + external leading
    int32_t averageCharWidth;
    int32_t charsPerLine;
    int32_t linesPerPage;
    int32_t x;  // the current position
    int32_t y;
};
static_assert(sizeof(PageLayout) == 56);

// The texts of the spooler codes -1 to -5.
extern const char* const PrintErrorTexts[5];

// Room for a printer name: 255 characters and the NUL.
constexpr std::size_t PrinterNameSize = 256;

// Controls of a print-settings dialog.
enum : int {
    kPrintBottomMarginId = 2351,
    kPrintTopMarginId = 2352,
    kPrintRightMarginId = 2353,
    kPrintLeftMarginId = 2354,
    kPrintChangePrinterId = 2355,
    kPrintPrinterId = 2356,
    kPrintFontId = 2350,
    kPrintChangeFontId = 2358,
    kPrintDocumentNameId = 600,  // the abort box's static
};

// ---- Printer settings ----

// A DC for the settings' printer (the caller deletes it), or null. With a
// DEVNAMES block: its driver, device and output names and the DEVMODE block.
// Without one: a held DEVMODE block is freed and the default printer's blocks
// are taken from the print dialog in return-default mode. No printer: null,
// and the settings hold no block.
HDC CreatePrinterDC(PrinterSettings* settings);
// The printer's name into out (PrinterNameSize bytes): the DEVNAMES device
// name, else the default printer's; empty when there is none.
void GetPrinterName(PrinterSettings* settings, char* out);
// The default printer's name into out (size bytes) in the way of the running
// system; 0, or the system error (122 when the name does not fit).
uint32_t GetDefaultPrinterName(char* out, uint32_t size);
// 2 landscape when the DEVMODE says so, else 1 portrait (also without one).
int GetPrinterOrientation(PrinterSettings* settings);
// Writes the DEVMODE's orientation. 1, or 0 without a DEVMODE.
int SetPrinterOrientation(PrinterSettings* settings, uint16_t orientation);
// The printer's unprintable borders in inches. 1, or 0 when no DC can be made
// or the settings hold no DEVMODE afterwards.
int GetPrinterMinMargins(PrinterSettings* settings, double* left, double* right, double* top, double* bottom);
// The print dialog in print-setup mode on the held blocks. 1 on OK (the
// settings take the returned blocks), else 0.
int RunPrinterSetup(HWND owner, PrinterSettings* settings);
// Stores the two handles. 1.
int SetPrinterHandles(PrinterSettings* settings, HGLOBAL devMode, HGLOBAL devNames);
// Forgets both handles without freeing the blocks. 1.
int ClearPrinterHandles(PrinterSettings* settings);
// Changes the orientation in the printer's own defaults and tells every
// window (WM_DEVMODECHANGE). 1, or 0 (also when the printer's device mode has
// no orientation field); nothing stays allocated or open.
int SetDefaultPrinterOrientation(const char* printer, uint16_t orientation);
// A DC for the default printer found by enumeration (60 bytes of printer
// information at most), or null.
HDC CreateFirstPrinterDC();

// ---- Print-settings dialog ----

// Reads the four margin edits into the wanted margins and checks them
// against the printer: 1 accepted (the minima are stored); 2 after the user
// let margins below their minimum (or unreadable) be raised to it (the edits
// show them); 0 when the user declined, the margins leave no room for text,
// or there is no printer.
int ValidatePrintMargins(HWND dialog, PrinterSettings* settings, PrintMargins* margins);
// Shows the printer with its orientation (orientation 0 keeps the printer's;
// another one is set first), the wanted margins and, with a font, its face,
// size and style.
void ShowPrintSettings(HWND dialog, PrinterSettings* settings, const LOGFONTA* font, PrintMargins* margins,
                       uint16_t orientation);
// The two Change buttons of a print-settings dialog; for every message, 0.
INT_PTR HandlePrintSettingsCommand(HWND dialog, UINT message, uint16_t command, LPARAM lParam,
                                   PrinterSettings* settings, LOGFONTA* font);
// usable = wanted - minimum, 0 when negative, for each side.
void ComputeUsableMargins(PrintMargins* margins);

// ---- Print job ----

// Starts the one job: a DC, the abort box, the document and its first page.
// Sets the page width and height. Null when a job runs already, there is no
// printer, or the document or page does not start (the error is shown).
HDC BeginPrintJob(HINSTANCE instance, HWND owner, PrinterSettings* settings, PageLayout* layout,
                  const char* documentName);
// The text area from the margins and the metrics of the DC's font; the
// position at its top left, page 1.
void SetupPageLayout(HDC hdc, PageLayout* layout, PrintMargins* margins);
// The line and character sizes again after another font was selected; page 1.
void UpdateLayoutForFont(HDC hdc, PageLayout* layout);
// Selects a copy of base with the weight and a height scaled to the page
// width (page width / 1024 x scale). Returns the font selected before; the
// caller selects it back and deletes the new one.
HFONT SelectScaledPrinterFont(HDC hdc, const PageLayout* layout, const LOGFONTA* base, double scale, int32_t weight);
// The text at the current position, then one line down.
void PrintLine(HDC hdc, PageLayout* layout, const char* text);
// The text broken into lines between left and right ('\r' dropped, '\n'
// starts a line). 1.
int PrintWrappedText(HDC hdc, PageLayout* layout, const char* text);
// Moves down lines x 8/7 line heights, to a new page when the next line would
// pass the bottom; x goes back to left. The new page's StartPage result, or 0
// when no page was begun.
int AdvancePrintLines(HDC hdc, PageLayout* layout, uint32_t lines);
// Ends the job (the document, or its abort after the user cancelled), deletes
// the DC and frees the job. 1, or 0 when the user aborted.
int EndPrintJob(HDC hdc);
// 1 once the user cancelled the current (or last) job.
int IsPrintAborted();
// The job's abort procedure: runs the waiting messages (the abort box's
// first). 0 once the user aborted, else 1.
BOOL CALLBACK PrintAbortProc(HDC hdc, int code);
// The abort box "PrintDlgBox": any command aborts the job.
INT_PTR CALLBACK PrintDlgBoxProc(HWND box, UINT message, WPARAM wParam, LPARAM lParam);
// Shows the last error in a "Print Error" box when it is a spooler code.
void ShowPrintError();

// Copies at most n characters of source and a NUL (destination holds n + 1).
void CopyStringN(char* destination, const char* source, int32_t n);

// Returns the job state to idle (tests).
void ResetPrintSupportForTest();
