// Printer device contexts and print jobs of our platform layer: CreateDCA of a
// printer (the spooler's, platform/comdlg/spooler.h) gives a DC with the
// printer's resolution and page; a job runs from StartDocA to EndDoc with its
// abort procedure, and everything drawn on a page is recorded (the draw log's
// records, in device pixels). Tests read the job records, rasterise a page to
// a PNG and inject failures.
#pragma once

#include <string>
#include <vector>

#include "platform/gdi/drawlog.h"
#include "platform/gdi/gdi.h"

typedef BOOL(CALLBACK* ABORTPROC)(HDC, int);

typedef struct _DOCINFOA {
    int cbSize;
    LPCSTR lpszDocName;
    LPCSTR lpszOutput;
    LPCSTR lpszDatatype;
    DWORD fwType;
} DOCINFOA, *LPDOCINFOA;

// Spooler codes.
#define SP_ERROR (-1)
#define SP_APPABORT (-2)
#define SP_USERABORT (-3)
#define SP_OUTOFDISK (-4)
#define SP_OUTOFMEMORY (-5)
#define ERROR_PRINT_CANCELLED 63L

int WINAPI SetAbortProc(HDC hdc, ABORTPROC proc);
int WINAPI StartDocA(HDC hdc, const DOCINFOA* info);
int WINAPI StartPage(HDC hdc);
int WINAPI EndPage(HDC hdc);
int WINAPI EndDoc(HDC hdc);
int WINAPI AbortDoc(HDC hdc);

// ---------------------------------------------------------------------------
// Tests.

enum class JobState { Printing, Completed, Cancelled, Aborted, Unfinished, Refused };
const char* JobStateName(JobState state);

struct PrintedPage {
    std::vector<DrawRecord> records;
};

struct PrintJobRecord {
    int id = 0;
    std::string printer;
    int orientation = DMORIENT_PORTRAIT;
    std::string document;
    JobState state = JobState::Printing;
    std::vector<PrintedPage> pages;  // pages ended (and the one open)
    bool pageOpen = false;
    int abortProcCalls = 0;
    int droppedRecords = 0;                     // drawn outside a page
    int physicalWidth = 0, physicalHeight = 0;  // device pixels, in the job's orientation
    int offsetX = 0, offsetY = 0;
};

// Every job since the last reset, in order of StartDocA (refused ones too).
const std::vector<PrintJobRecord>& PrintJobs();
// Drawing on printer DCs outside any job's page.
int PrinterRecordsDropped();

// Rasterises a page at its physical size x scale (white paper, the printable
// area placed at its offsets); empty when the job or page does not exist.
std::vector<COLORREF> RasterisePrintedPage(const PrintJobRecord& job, size_t page, double scale, int* width,
                                           int* height);
// The same, written as a PNG; 1 on success, 0 otherwise.
int SavePrintedPagePng(const PrintJobRecord& job, size_t page, double scale, const char* path);

// Failures a test asks for: StartDocA, the n-th StartPage or EndPage from now
// (n = 1: the next one), return SP_ERROR and set the last error to code.
// 0 turns a failure off.
void FailStartDoc(DWORD code);
void FailStartPage(int n, DWORD code);
void FailEndPage(int n, DWORD code);
// Makes CreateDCA of a printer give NULL.
void FailCreatePrinterDc(bool fail);

// Returns the printing part to its start state (called by ResetForTest).
void ResetPrintJobsForTest();

// ---------------------------------------------------------------------------
// For the spooler and the scripted user.

// A printer's page as the spooler configures it: resolution and size in
// portrait, pixels, with the unprintable border.
struct PrinterPage {
    std::string name;
    int dpiX = 100, dpiY = 100;
    int pageWidth = 850, pageHeight = 1100;
    int offsetX = 25, offsetY = 25;
};
// A DC of the printer in the orientation (DMORIENT_...; anything else is
// portrait); an information context when infoOnly. Null (ERROR_NOT_ENOUGH_MEMORY)
// when a test made printer DCs fail.
HDC CreatePrinterDc(const PrinterPage& printer, int orientation, bool infoOnly);
// True while a job prints, with the pages it has ended.
bool PrintJobInProgress(int* pagesEnded);
