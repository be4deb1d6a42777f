/*
 * Lays out the telescope report and its print dialog as compile-time tables of controls in dialog
 * units. Each table feeds one exported template through data() and size(), so the dialog manager
 * reads the array in place. The order of entries is also the Tab order and the creation order, and
 * controls without an id of interest carry -1.
 */
#include "resources/report_dialogs.h"

#include <array>

#include "controls/hypertext.h"
#include "platform/win.h"
#include "resources/template_parts.h"

namespace {

using namespace setup_dialog_styles;

// Without ES_AUTOHSCROLL, long lines wrap at the edge, so a vertical bar is enough. ES_READONLY
// still lets the user select and copy text.
constexpr DWORD kText = ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL | WS_VSCROLL | WS_BORDER | kTab;
// Without LBS_HASSTRINGS the list keeps only item data, so its owner must draw each row.
// LBS_NOINTEGRALHEIGHT keeps the height at 52 units instead of cutting it to whole rows.
constexpr DWORD kRows = LBS_OWNERDRAWFIXED | LBS_NOINTEGRALHEIGHT | WS_VSCROLL | WS_BORDER | kTab;

// Close ends the report with 1; Cancel (the Escape key) with 0, without a
// button of its own.
constexpr std::array<DialogItemTemplate, 14> kReportItems = {{
    {"Button", -1, "Comments/Data", BS_GROUPBOX, 7, 7, 266, 98},
    {"Edit", kReportTextId, "", kText, 13, 19, 254, 80},
    {"Static", -1, "Observer:", SS_LEFT, 7, 112, 40, 8},
    {"HyperText", kReportObserverLinkId, "", kLink, 50, 111, 150, 10},
    {"Static", kReportObserverInfoId, "", SS_LEFT, 50, 122, 220, 8},
    {"Static", -1, "Site:", SS_LEFT, 7, 136, 40, 8},
    {"HyperText", kReportSiteLinkId, "", kLink, 50, 135, 150, 10},
    {"Static", kReportSiteLimitId, "", SS_LEFT, 50, 146, 220, 8},
    {"Button", -1, "Eyepiece Information", BS_GROUPBOX, 7, 160, 266, 80},
    {"SysHeader32", kReportHeaderId, "", HDS_HORZ | HDS_BUTTONS, 13, 172, 254, 11},
    {"ListBox", kReportListId, "", kRows, 13, 183, 254, 52},
    {"Button", IDHELP, "Help", kPush, 7, 246, 50, 14},
    {"Button", kReportPrintCopyId, "Print/Copy", kPush, 167, 246, 50, 14},
    {"Button", IDOK, "Close", kDefault, 223, 246, 50, 14},
}};

// The number 19 must follow the entries: a larger one compiles but leaves blank controls at the
// end, which size() still counts.
constexpr std::array<DialogItemTemplate, 19> kPrintInstItems = {{
    {"Button", -1, "Printer", BS_GROUPBOX, 7, 7, 226, 30},
    {"Static", kPrintInstPrinterId, "", SS_LEFT, 13, 20, 156, 8},
    {"Button", kPrintInstChangePrinterId, "Change", kPush, 177, 17, 50, 14},
    {"Button", -1, "Margins (inches)", BS_GROUPBOX, 7, 41, 226, 32},
    {"Static", -1, "Left", SS_LEFT, 13, 56, 16, 8},
    {"Edit", kPrintInstLeftId, "", kEdit, 31, 54, 26, 12},
    {"Static", -1, "Right", SS_LEFT, 62, 56, 20, 8},
    {"Edit", kPrintInstRightId, "", kEdit, 84, 54, 26, 12},
    {"Static", -1, "Top", SS_LEFT, 116, 56, 14, 8},
    {"Edit", kPrintInstTopId, "", kEdit, 132, 54, 26, 12},
    {"Static", -1, "Bottom", SS_LEFT, 164, 56, 26, 8},
    {"Edit", kPrintInstBottomId, "", kEdit, 193, 54, 26, 12},
    {"Button", -1, "Font", BS_GROUPBOX, 7, 77, 226, 30},
    {"Static", kPrintInstFontId, "", SS_LEFT, 13, 90, 156, 8},
    {"Button", kPrintInstChangeFontId, "Change", kPush, 177, 87, 50, 14},
    {"Button", IDOK, "Print", kDefault, 7, 114, 50, 14},
    {"Button", kPrintInstCopyId, "Copy", kPush, 63, 114, 50, 14},
    {"Button", IDCANCEL, "Cancel", kPush, 127, 114, 50, 14},
    {"Button", IDHELP, "Help", kPush, 183, 114, 50, 14},
}};

}  // namespace

// The header ends at 172 + 11 = 183, where the list begins with the same left edge and width; move
// both together or the columns no longer line up.
const DialogTemplate kReportDialogTemplate = {
    "ReportDlg", kModal, 0, 0, 280, 267, "", kFont, 8, kReportItems.data(), kReportItems.size(),
};

const DialogTemplate kPrintInstDialogTemplate = {
    "PrintInstDlg",         kModal, 0, 0, 240, 135, "Print/Copy Telescope Report", kFont, 8, kPrintInstItems.data(),
    kPrintInstItems.size(),
};
