// Printer DCs, print jobs and their page records.
#include "platform/gdi/printdc.h"

#include <cmath>
#include <cstring>
#include <map>
#include <memory>

#include "platform/gdi/gdi_inspect.h"
#include "platform/gdi/gdi_internal.h"
#include "platform/gdi/gdiobjects.h"
#include "platform/gdi/png.h"
#include "platform/kernel/interaction.h"
#include "platform/kernel/winbase.h"

namespace {

// Records what is drawn on printer DCs as jobs made of pages, so that printed output can be
// inspected, rasterised or made to fail on request. CreatePrinterDc registers a DC with a drawing
// sink; StartDocA appends a job and ties it to the DC by index, StartPage and EndPage bracket a
// page, and EndDoc or AbortDoc unties the DC. The sink files a record under the open page or
// counts it as dropped. All of this shares the one PrintState behind P(), and a page call without
// an open document returns SP_ERROR.
constexpr size_t kMaxDocumentName = 255;

struct PrinterDc {
    std::string printer;
    int orientation = DMORIENT_PORTRAIT;
    ABORTPROC abortProc = nullptr;
    // An index and not a pointer, because jobs is a vector whose elements can move when StartDocA
    // appends; -1 means no document.
    int job = -1;  // index into the jobs while a document is open
};

// A one-shot trigger. With n = 2 the first hit() gives false and leaves 1, the second gives true
// and leaves 0, and later ones give false until it is set again.
struct Countdown {
    int n = 0;
    DWORD code = 0;
    // True when this call is the one to fail.
    bool hit() {
        if (n <= 0) return false;
        return --n == 0;
    }
};

struct PrintState {
    std::map<HDC, std::shared_ptr<PrinterDc>> dcs;
    std::vector<PrintJobRecord> jobs;
    int dropped = 0;
    int nextJobId = 1;
    // Unlike the two countdowns, a nonzero code here stays in force until it is set to 0 or the
    // state is reset.
    DWORD failStartDoc = 0;
    Countdown failStartPage, failEndPage;
    bool failCreate = false;
};

PrintState& P() {
    static PrintState p;
    return p;
}

PrinterDc* FindPrinterDc(HDC hdc) {
    auto it = P().dcs.find(hdc);
    return it == P().dcs.end() ? nullptr : it->second.get();
}

// The open job of a DC, or null.
PrintJobRecord* OpenJob(PrinterDc* dc) {
    // A null DC is accepted, so the sink can pass on the result of a failed lock(). The pointer
    // returned leads into the vector: do not keep it across anything that may append a job or
    // reset the list.
    if (!dc || dc->job < 0 || dc->job >= static_cast<int>(P().jobs.size())) return nullptr;
    return &P().jobs[static_cast<size_t>(dc->job)];
}

int Fail(DWORD error) {
    SetLastError(error);
    return SP_ERROR;
}

// The open page is already in the list, so it is taken off: three entries with one open give 2.
int PagesEnded(const PrintJobRecord& job) { return static_cast<int>(job.pages.size()) - (job.pageOpen ? 1 : 0); }

// Callers settle the job's state first, so the notification goes out with the job finished and the
// DC free.
void Detach(PrinterDc* dc) {
    dc->job = -1;
    NotifyPrintJobEnded();
}

}  // namespace

// ---------------------------------------------------------------------------
// Printer DCs.

HDC CreatePrinterDc(const PrinterPage& printer, int orientation, bool infoOnly) {
    if (P().failCreate) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    if (orientation != DMORIENT_LANDSCAPE) orientation = DMORIENT_PORTRAIT;
    bool land = orientation == DMORIENT_LANDSCAPE;
    // Landscape swaps every x value with its y value, resolution and border included: a page of
    // 850 x 1100 becomes 1100 x 850.
    int dpiX = land ? printer.dpiY : printer.dpiX, dpiY = land ? printer.dpiX : printer.dpiY;
    int pageW = land ? printer.pageHeight : printer.pageWidth;
    int pageH = land ? printer.pageWidth : printer.pageHeight;
    int offX = land ? printer.offsetY : printer.offsetX, offY = land ? printer.offsetX : printer.offsetY;

    auto state = std::make_shared<PrinterDc>();
    state->printer = printer.name;
    state->orientation = orientation;

    DeviceDcDesc desc;
    desc.deviceName = printer.name;
    desc.technology = DT_RASPRINTER;
    desc.logPixelsX = dpiX;
    desc.logPixelsY = dpiY;
    desc.physicalWidth = pageW;
    desc.physicalHeight = pageH;
    desc.physicalOffsetX = offX;
    desc.physicalOffsetY = offY;
    // The border comes off both sides: a width of 850 with an offset of 25 leaves 800.
    desc.horzRes = pageW - 2 * offX;
    desc.vertRes = pageH - 2 * offY;
    // 800 pixels at 100 dpi are 203.2 mm, rounded to 203. A resolution of zero or less counts as
    // 1, which avoids dividing by zero.
    desc.horzSizeMm = static_cast<int>(std::lround(desc.horzRes * 25.4 / (dpiX > 0 ? dpiX : 1)));
    desc.vertSizeMm = static_cast<int>(std::lround(desc.vertRes * 25.4 / (dpiY > 0 ? dpiY : 1)));
    desc.bitsPixel = 1;
    desc.infoOnly = infoOnly;
    // A strong reference in the sink would keep the PrinterDc alive after its entry has left dcs.
    std::weak_ptr<PrinterDc> weak = state;
    desc.sink = [weak](const DrawRecord& rec) {
        std::shared_ptr<PrinterDc> dc = weak.lock();
        PrintJobRecord* job = OpenJob(dc.get());
        if (job && job->pageOpen && job->state == JobState::Printing) {
            job->pages.back().records.push_back(rec);
            return;
        }
        ++P().dropped;
        if (job) ++job->droppedRecords;
    };
    // Deleting a DC with a document open ends the job: one still printing becomes Unfinished, a
    // cancelled one stays cancelled. The entry is erased last because dc points to the object it
    // owns.
    desc.onDelete = [](HDC hdc) {
        PrinterDc* dc = FindPrinterDc(hdc);
        if (!dc) return;
        if (PrintJobRecord* job = OpenJob(dc)) {
            if (job->state == JobState::Printing) {
                job->state = JobState::Unfinished;
                job->pageOpen = false;
            }
            Detach(dc);
        }
        P().dcs.erase(hdc);
    };
    HDC hdc = CreateDeviceDc(desc);
    if (hdc) P().dcs[hdc] = state;
    return hdc;
}

// ---------------------------------------------------------------------------
// Jobs.

int WINAPI SetAbortProc(HDC hdc, ABORTPROC proc) {
    PrinterDc* dc = FindPrinterDc(hdc);
    if (!dc) return Fail(ERROR_INVALID_HANDLE);
    // Kept on the DC, not on the job, so it may be set before StartDocA and stays for later
    // documents; null turns the calls off.
    dc->abortProc = proc;
    return 1;
}

int WINAPI StartDocA(HDC hdc, const DOCINFOA* info) {
    PrinterDc* dc = FindPrinterDc(hdc);
    if (!dc) return Fail(ERROR_INVALID_HANDLE);
    if (!info || info->cbSize != static_cast<int>(sizeof(DOCINFOA))) return Fail(ERROR_INVALID_PARAMETER);
    if (dc->job >= 0) return Fail(ERROR_INVALID_PARAMETER);  // a document is open already

    PrintJobRecord job;
    job.printer = dc->printer;
    job.orientation = dc->orientation;
    if (info->lpszDocName) job.document.assign(info->lpszDocName, strnlen(info->lpszDocName, kMaxDocumentName));
    // Copied now, so the record can be rasterised after the DC is gone.
    job.physicalWidth = GetDeviceCaps(hdc, PHYSICALWIDTH);
    job.physicalHeight = GetDeviceCaps(hdc, PHYSICALHEIGHT);
    job.offsetX = GetDeviceCaps(hdc, PHYSICALOFFSETX);
    job.offsetY = GetDeviceCaps(hdc, PHYSICALOFFSETY);
    // A refused job is listed with id 0 and uses up no job number. The DC stays free, so StartDocA
    // can be tried again.
    if (P().failStartDoc) {
        job.state = JobState::Refused;
        P().jobs.push_back(job);
        return Fail(P().failStartDoc);
    }
    job.id = P().nextJobId++;
    P().jobs.push_back(job);
    dc->job = static_cast<int>(P().jobs.size() - 1);
    return job.id;
}

int WINAPI StartPage(HDC hdc) {
    PrinterDc* dc = FindPrinterDc(hdc);
    if (!dc) return Fail(ERROR_INVALID_HANDLE);
    PrintJobRecord* job = OpenJob(dc);
    if (!job) return Fail(ERROR_INVALID_PARAMETER);
    if (job->state != JobState::Printing) return Fail(ERROR_PRINT_CANCELLED);
    if (job->pageOpen) return Fail(ERROR_INVALID_PARAMETER);
    // Tested last, so calls that fail for another reason do not use up the countdown.
    if (P().failStartPage.hit()) return Fail(P().failStartPage.code);
    job->pages.emplace_back();
    job->pageOpen = true;
    return 1;
}

int WINAPI EndPage(HDC hdc) {
    PrinterDc* dc = FindPrinterDc(hdc);
    if (!dc) return Fail(ERROR_INVALID_HANDLE);
    PrintJobRecord* job = OpenJob(dc);
    if (!job) return Fail(ERROR_INVALID_PARAMETER);
    if (job->state != JobState::Printing) return Fail(ERROR_PRINT_CANCELLED);
    if (!job->pageOpen) return Fail(ERROR_INVALID_PARAMETER);
    // Closed before the injected failure and the abort procedure, so the page counts as ended in
    // both cases.
    job->pageOpen = false;
    if (P().failEndPage.hit()) return Fail(P().failEndPage.code);
    if (!dc->abortProc) return 1;

    // Copied before the call, since the procedure may run code that deletes this DC or appends
    // jobs and so moves the records.
    int index = dc->job;
    ABORTPROC proc = dc->abortProc;
    ++job->abortProcCalls;
    BOOL goOn = proc(hdc, 0);
    // The procedure ran the program's messages: look the job up again.
    if (index < 0 || index >= static_cast<int>(P().jobs.size())) return SP_ERROR;
    PrintJobRecord& after = P().jobs[static_cast<size_t>(index)];
    // The DC stays tied to the cancelled job: further page calls and EndDoc fail with
    // ERROR_PRINT_CANCELLED until AbortDoc frees it. A job that was ended inside the procedure
    // keeps its state.
    if (!goOn) {
        if (after.state == JobState::Printing) after.state = JobState::Cancelled;
        SetLastError(ERROR_PRINT_CANCELLED);
        return SP_APPABORT;
    }
    return 1;
}

int WINAPI EndDoc(HDC hdc) {
    PrinterDc* dc = FindPrinterDc(hdc);
    if (!dc) return Fail(ERROR_INVALID_HANDLE);
    PrintJobRecord* job = OpenJob(dc);
    if (!job) return Fail(ERROR_INVALID_PARAMETER);
    if (job->state != JobState::Printing) return Fail(ERROR_PRINT_CANCELLED);
    // A page still open is kept with the records it has.
    job->pageOpen = false;
    job->state = JobState::Completed;
    Detach(dc);
    return 1;
}

int WINAPI AbortDoc(HDC hdc) {
    PrinterDc* dc = FindPrinterDc(hdc);
    if (!dc) return Fail(ERROR_INVALID_HANDLE);
    PrintJobRecord* job = OpenJob(dc);
    if (!job) return Fail(ERROR_INVALID_PARAMETER);
    if (job->state == JobState::Printing) {
        job->state = JobState::Aborted;
        job->pageOpen = false;
    }
    Detach(dc);
    return 1;
}

// ---------------------------------------------------------------------------
// Tests.

const char* JobStateName(JobState state) {
    switch (state) {
        case JobState::Printing: return "printing";
        case JobState::Completed: return "completed";
        case JobState::Cancelled: return "cancelled by the abort procedure";
        case JobState::Aborted: return "aborted";
        case JobState::Unfinished: return "unfinished";
        case JobState::Refused: return "refused";
    }
    return "?";
}

const std::vector<PrintJobRecord>& PrintJobs() { return P().jobs; }
int PrinterRecordsDropped() { return P().dropped; }

std::vector<COLORREF> RasterisePrintedPage(const PrintJobRecord& job, size_t page, double scale, int* width,
                                           int* height) {
    if (width) *width = 0;
    if (height) *height = 0;
    // Written as a negation so that a NaN scale is refused too.
    if (page >= job.pages.size() || !(scale > 0.0) || scale > 8.0) return {};
    int w = static_cast<int>(std::lround(job.physicalWidth * scale));
    int h = static_cast<int>(std::lround(job.physicalHeight * scale));
    if (w <= 0 || h <= 0 || w > gdi::kMaxBitmapSide || h > gdi::kMaxBitmapSide) return {};

    // Replaying draws through a memory DC, which the draw log would record:
    // keep the log as the test left it.
    std::vector<DrawRecord> log = DrawLog();
    HDC mem = CreateCompatibleDC(nullptr);
    HBITMAP bm = CreateBitmap(w, h, 1, 32, nullptr);
    std::vector<COLORREF> pixels;
    if (mem && bm) {
        HGDIOBJ old = SelectObject(mem, bm);
        RECT all{0, 0, w, h};
        FillRect(mem, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        // The paper was painted before this shift, so white covers the border as well. An offset
        // of 25 at scale 0.5 is 12.5, which rounds to 13.
        SetViewportOrgEx(mem, static_cast<int>(std::lround(job.offsetX * scale)),
                         static_cast<int>(std::lround(job.offsetY * scale)), nullptr);
        ReplayDrawRecords(mem, job.pages[page].records, scale);
        // GDI does not allow a bitmap to be deleted while it is selected into a DC, so the old one
        // goes back first.
        SelectObject(mem, old);
        pixels = BitmapPixels(bm);
    }
    if (bm) DeleteObject(bm);
    if (mem) DeleteDC(mem);
    ClearDrawLog();
    for (const DrawRecord& r : log) AppendDrawRecord(r);
    if (pixels.empty()) return {};
    if (width) *width = w;
    if (height) *height = h;
    return pixels;
}

int SavePrintedPagePng(const PrintJobRecord& job, size_t page, double scale, const char* path) {
    if (!path) return 0;
    int w = 0, h = 0;
    std::vector<COLORREF> px = RasterisePrintedPage(job, page, scale, &w, &h);
    if (px.empty()) return 0;
    return WritePngFile(path, w, h, px) ? 1 : 0;
}

void FailStartDoc(DWORD code) { P().failStartDoc = code; }
void FailStartPage(int n, DWORD code) { P().failStartPage = Countdown{n > 0 ? n : 0, code}; }
void FailEndPage(int n, DWORD code) { P().failEndPage = Countdown{n > 0 ? n : 0, code}; }
void FailCreatePrinterDc(bool fail) { P().failCreate = fail; }

void ResetPrintJobsForTest() {
    // Job numbers run on across a reset, so an id handed out earlier does not come up again.
    int next = P().nextJobId;
    P() = PrintState{};
    P().nextJobId = next;
}

bool PrintJobInProgress(int* pagesEnded) {
    const PrintJobRecord* open = nullptr;
    // With several jobs printing, the one whose DC comes last in the map's order is reported.
    for (auto& [hdc, dc] : P().dcs)
        if (PrintJobRecord* job = OpenJob(dc.get()); job && job->state == JobState::Printing) open = job;
    if (!open) return false;
    if (pagesEnded) *pagesEnded = PagesEnded(*open);
    return true;
}
