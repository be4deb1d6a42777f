// The templates of the telescope report ("ReportDlg", whose caption the
// dialog sets) and of its print dialog ("PrintInstDlg"), with the ids of
// their controls.
#pragma once

#include "platform/user/dialog.h"

// ---- ReportDlg ----
enum ReportDialogId : int {
    kReportPrintCopyId = 6079,     // "Print/Copy"
    kReportTextId = 6080,          // edit: read-only, multi-line
    kReportListId = 6081,          // list box: owner-drawn, fixed height, no strings
    kReportHeaderId = 6082,        // header control
    kReportSiteLimitId = 6083,     // static: the site's naked-eye limit
    kReportObserverLinkId = 6084,  // HyperText: the observer's name
    kReportSiteLinkId = 6085,      // HyperText: the site's name
    kReportObserverInfoId = 6086,  // static: experience and pupil
};

// ---- PrintInstDlg (the print-settings controls of a report's print dialog) ----
constexpr int kPrintInstFontId = 2350;    // static
constexpr int kPrintInstBottomId = 2351;  // edits: margins in inches
constexpr int kPrintInstTopId = 2352;
constexpr int kPrintInstRightId = 2353;
constexpr int kPrintInstLeftId = 2354;
constexpr int kPrintInstChangePrinterId = 2355;  // "Change"
constexpr int kPrintInstPrinterId = 2356;        // static
constexpr int kPrintInstChangeFontId = 2358;     // "Change"
constexpr int kPrintInstCopyId = 2359;           // "Copy"

extern const DialogTemplate kReportDialogTemplate;
extern const DialogTemplate kPrintInstDialogTemplate;
