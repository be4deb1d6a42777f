#include "resources/list_dialog.h"

#include <iterator>

#include "platform/win.h"

namespace {

// The Table's style is 0x2 alone: rows sorted by text, the item data of a row
// indexes its check. It carries no tab-stop bit, since the Table reads that
// bit (0x10000) as "checks are read-only".
constexpr DWORD kListTableStyle = 0x2;

const DialogItemTemplate kListItems[] = {
    {"Table", 1003, "", kListTableStyle, 4, 3, 275, 126},
    {"Button", 101, "Import Checked", BS_PUSHBUTTON | WS_TABSTOP, 205, 134, 73, 14},
};

}  // namespace

const DialogTemplate kListDialogTemplate = {
    "ListDlg",
    WS_CHILD | WS_VISIBLE | DS_SETFONT,
    8,
    16,
    283,
    151,
    "",
    "MS Sans Serif",
    8,
    kListItems,
    std::size(kListItems),
};
