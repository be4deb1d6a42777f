// A dialog template with one control of each common-control class, run end to
// end from a script file: the notices reach the dialog procedure, its answers
// (DWLP_MSGRESULT) are the controls' results, the dump describes every
// control and the snapshot is written.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/comctl/commonctl_inspect.h"
#include "platform/kernel/resources.h"
#include "platform/script/script.h"
#include "platform/user/dialog.h"
#include "tests/fixtures/scripted.h"
#include "tools/writers/testdir.h"

namespace {

// kPage is in no template row: InitDialog creates that label as a child of the tab control. It
// must therefore be looked up through the tab's window, as DemoProc does, and not through the
// dialog.
enum : int { kHeader = 6082, kTab = 1001, kPage = 1002, kUpDown = 6095, kTree = 2556, kList = 2552 };
constexpr WORD kTreeBitmap = 2557;

const DialogItemTemplate kItems[] = {
    {WC_HEADERA, kHeader, "", WS_BORDER, 7, 7, 200, 12},
    {UPDOWN_CLASSA, kUpDown, "", 0, 215, 7, 10, 22},
    {WC_TABCONTROLA, kTab, "", WS_TABSTOP, 7, 24, 200, 62},
    {WC_TREEVIEWA, kTree, "",
     TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | TVS_SHOWSELALWAYS | TVS_DISABLEDRAGDROP | WS_BORDER | WS_TABSTOP,
     7, 92, 110, 80},
    {WC_LISTVIEWA, kList, "", LVS_LIST | WS_BORDER | WS_TABSTOP, 122, 92, 110, 80},
    {"Button", IDOK, "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 140, 180, 40, 14},
    {"Button", IDCANCEL, "Cancel", BS_PUSHBUTTON | WS_TABSTOP, 190, 180, 40, 14},
};

const DialogTemplate kDialog = {
    "CCDEMO",
    WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | DS_CENTER,
    0,
    0,
    240,
    200,
    "Common Controls",
    "MS Sans Serif",
    8,
    kItems,
    std::size(kItems),
};

const DialogTemplate* const kTemplates[] = {&kDialog};
// The module record in DemoInstance carries this function as its last field, so the name "CCDEMO"
// given to DialogBoxParamA is resolved against kTemplates.
const void* FindTemplate(LPCSTR name) { return FindDialogTemplate(kTemplates, std::size(kTemplates), name); }

// A 32 x 16 bitmap of two pictures: white with a dark blue globe-like square.
std::vector<BYTE> TreeBitmap() {
    // The stride needs no rounding only because 32 * 3 = 96 is already a multiple of 4, as DIB
    // rows require. Another width would need padding.
    const int w = 32, h = 16, stride = w * 3;
    std::vector<BYTE> dib(sizeof(BITMAPINFOHEADER) + static_cast<std::size_t>(stride * h), 255);
    BITMAPINFOHEADER head{};
    head.biSize = sizeof head;
    head.biWidth = w;
    head.biHeight = h;
    head.biPlanes = 1;
    head.biBitCount = 24;
    std::memcpy(dib.data(), &head, sizeof head);
    // Only the first picture (x 0 to 15) gets the square; the second stays white. A positive
    // biHeight stores rows bottom-up, but rows 3 to 12 mirror onto 12 to 3, so no flip is needed
    // here.
    for (int y = 3; y < 13; ++y)
        for (int x = 3; x < 13; ++x) {
            BYTE* px = dib.data() + sizeof head + static_cast<std::size_t>(y * stride + x * 3);
            px[0] = 160, px[1] = 60, px[2] = 0;
        }
    return dib;
}

// The pixels, the bitmap table and the module record are static because the registration is handed
// pointers to them. Repeated calls, from the test and from InitDialog, pass the same record.
HINSTANCE DemoInstance() {
    static std::vector<BYTE> dib = TreeBitmap();
    static const BitmapResource bitmaps[] = {{kTreeBitmap, nullptr, dib.data(), dib.size()}};
    static const ModuleResources module = {
        "common controls demo", nullptr, bitmaps, 1, nullptr, 0, nullptr, 0, nullptr, 0, FindTemplate,
    };
    return RegisterModuleResources(&module);
}

std::vector<std::string> g_log;
std::string g_dump;
// The tree view does not take ownership of an image list set with TVM_SETIMAGELIST, so the handle
// is kept here for the test to destroy after the dialog has ended.
HIMAGELIST g_images = nullptr;

void Log(const std::string& s) { g_log.push_back(s); }

// iImage and iSelectedImage stay 0 from the zeroed struct, so each item shows picture 0. A nonzero
// children value gives the item an expand button even while nothing has been inserted below it.
HTREEITEM AddPlace(HWND tree, HTREEITEM parent, const char* text, LPARAM param, int children) {
    TVINSERTSTRUCTA ins{};
    ins.hParent = parent;
    ins.hInsertAfter = TVI_LAST;
    ins.item.mask = TVIF_TEXT | TVIF_PARAM | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_CHILDREN;
    ins.item.pszText = const_cast<char*>(text);
    ins.item.lParam = param;
    ins.item.cChildren = children;
    return reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&ins)));
}

void InitDialog(HWND dlg) {
    HWND header = GetDlgItem(dlg, kHeader);
    const char* titles[] = {"Eyepiece", "Magnification", "Field"};
    for (int i = 0; i < 3; ++i) {
        HDITEMA item{};
        item.mask = HDI_TEXT | HDI_WIDTH | HDI_FORMAT;
        item.pszText = const_cast<char*>(titles[i]);
        item.cxy = 100;
        item.fmt = HDF_STRING | HDF_CENTER;
        SendMessageA(header, HDM_INSERTITEMA, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
    }
    HWND tab = GetDlgItem(dlg, kTab);
    const char* tabs[] = {"Locations", "Instruments", "Observing Lists", "Logs"};
    for (int i = 0; i < 4; ++i) {
        TCITEMA item{};
        item.mask = TCIF_TEXT;
        item.pszText = const_cast<char*>(tabs[i]);
        item.cchTextMax = 64;
        SendMessageA(tab, TCM_INSERTITEMA, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
    }
    // TCM_ADJUSTRECT with FALSE turns the tab's own rectangle into the area left for a page. The
    // result is in the tab's client coordinates, which suits the label because the tab is its
    // parent.
    RECT page{};
    GetClientRect(tab, &page);
    SendMessageA(tab, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&page));
    HWND label = CreateWindowExA(0, "Static", "Page: Locations", WS_CHILD | WS_VISIBLE, page.left, page.top,
                                 page.right - page.left, page.bottom - page.top, tab,
                                 reinterpret_cast<HMENU>(static_cast<intptr_t>(kPage)), nullptr, nullptr);
    // The label is created by hand and not from the template, so it has to be given the dialog's
    // font explicitly.
    SendMessageA(label, WM_SETFONT, SendMessageA(dlg, WM_GETFONT, 0, 0), FALSE);

    HWND tree = GetDlgItem(dlg, kTree);
    // The params steer DemoProc: groups have 1 and 2, places have 11 and 12, and only values above
    // 10 fill the list.
    HTREEITEM africa = AddPlace(tree, TVI_ROOT, "Africa", 1, 1);
    AddPlace(tree, TVI_ROOT, "Europe", 2, 1);
    AddPlace(tree, africa, "Kenya", 11, 0);
    AddPlace(tree, africa, "Egypt", 12, 0);
    g_images = ImageList_LoadBitmap(DemoInstance(), MAKEINTRESOURCEA(kTreeBitmap), 16, 1, RGB(255, 255, 255));
    SendMessageA(tree, TVM_SETIMAGELIST, TVSIL_NORMAL, reinterpret_cast<LPARAM>(g_images));

    HWND tip = CreateWindowExA(0, TOOLTIPS_CLASSA, nullptr, WS_POPUP | TTS_ALWAYSTIP, CW_USEDEFAULT, CW_USEDEFAULT,
                               CW_USEDEFAULT, CW_USEDEFAULT, dlg, nullptr, DemoInstance(), nullptr);
    // With TTF_IDISHWND the id is the tree's window handle, and TTF_SUBCLASS lets the tooltip
    // watch that window's mouse messages itself. LPSTR_TEXTCALLBACKA defers the text to a request
    // sent to tool.hwnd, the dialog.
    TOOLINFOA tool{};
    tool.cbSize = sizeof tool;
    tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    tool.hwnd = dlg;
    tool.uId = reinterpret_cast<UINT_PTR>(tree);
    tool.lpszText = LPSTR_TEXTCALLBACKA;
    SendMessageA(tip, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&tool));
}

// Old rows are removed first, so selecting another place replaces the list and does not extend it.
// Group 11 gives three rows; any other value takes the two Egyptian names.
void FillList(HWND dlg, LPARAM group) {
    HWND list = GetDlgItem(dlg, kList);
    SendMessageA(list, LVM_DELETEALLITEMS, 0, 0);
    const char* kenya[] = {"Nairobi", "Mombasa", "Kisumu"};
    const char* egypt[] = {"Cairo", "Aswan"};
    const char** names = group == 11 ? kenya : egypt;
    int count = group == 11 ? 3 : 2;
    for (int i = 0; i < count; ++i) {
        LVITEMA item{};
        item.mask = LVIF_TEXT | LVIF_PARAM;
        item.iItem = i;
        item.pszText = const_cast<char*>(names[i]);
        item.lParam = i;
        SendMessageA(list, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item));
    }
}

// The handler reads the click notice only as an NMHDR, so the row is found from the cursor
// position. Empty space gives -1, which the expected log contains as "list click -1".
int RowUnderPointer(HWND list) {
    LVHITTESTINFO hit{};
    GetCursorPos(&hit.pt);
    ScreenToClient(list, &hit.pt);
    return static_cast<int>(SendMessageA(list, LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)));
}

INT_PTR CALLBACK DemoProc(HWND dlg, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_INITDIALOG: InitDialog(dlg); return TRUE;
        case WM_NOTIFY: {
            NMHDR* nm = reinterpret_cast<NMHDR*>(lParam);
            LRESULT answer = 0;
            if (nm->idFrom == kHeader && nm->code == HDN_ITEMCLICKA)
                Log("header click " + std::to_string(reinterpret_cast<NMHEADERA*>(nm)->iItem));
            if (nm->idFrom == kHeader && nm->code == HDN_ENDTRACKA)
                Log("header width " + std::to_string(reinterpret_cast<NMHEADERA*>(nm)->pitem->cxy));
            if (nm->idFrom == kTab && nm->code == TCN_SELCHANGING) {
                // The last tab is refused: the answer goes back through the dialog's message result.
                TCHITTESTINFO hit{};
                GetCursorPos(&hit.pt);
                ScreenToClient(nm->hwndFrom, &hit.pt);
                // While TCN_SELCHANGING runs, the current selection is still the old tab, so the
                // target is found by hit-testing the pointer. Index 3 ("Logs") makes the
                // comparison 1, which refuses the change.
                answer = SendMessageA(nm->hwndFrom, TCM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)) == 3;
                Log(answer ? "tab refused" : "tab changing");
            }
            if (nm->idFrom == kTab && nm->code == TCN_SELCHANGE) {
                char text[64];
                TCITEMA item{};
                item.mask = TCIF_TEXT;
                item.pszText = text;
                item.cchTextMax = sizeof text;
                // By TCN_SELCHANGE the selection has already moved, so TCM_GETCURSEL names the new
                // tab here.
                int sel = static_cast<int>(SendMessageA(nm->hwndFrom, TCM_GETCURSEL, 0, 0));
                SendMessageA(nm->hwndFrom, TCM_GETITEMA, static_cast<WPARAM>(sel), reinterpret_cast<LPARAM>(&item));
                SetWindowTextA(GetDlgItem(nm->hwndFrom, kPage), (std::string("Page: ") + text).c_str());
                Log("tab " + std::to_string(sel));
            }
            if (nm->idFrom == kUpDown && nm->code == UDN_DELTAPOS)
                Log("arrow " + std::to_string(reinterpret_cast<NMUPDOWN*>(nm)->iDelta));
            if (nm->idFrom == kTree && nm->code == TVN_SELCHANGEDA) {
                NMTREEVIEWA* tv = reinterpret_cast<NMTREEVIEWA*>(nm);
                Log("tree select " + std::to_string(tv->itemNew.lParam));
                if (tv->itemNew.lParam > 10) FillList(dlg, tv->itemNew.lParam);
            }
            if (nm->idFrom == kList && nm->code == NM_CLICK)
                Log("list click " + std::to_string(RowUnderPointer(nm->hwndFrom)));
            if (nm->idFrom == kList && nm->code == NM_DBLCLK) {
                Log("list double " + std::to_string(RowUnderPointer(nm->hwndFrom)));
                // The dump reads live controls, so it is taken before the dialog ends; once
                // DialogBoxParamA has returned, the windows are gone.
                g_dump = DumpDialog(dlg);
                EndDialog(dlg, IDOK);
            }
            // A dialog procedure's return value says only that the message was handled; the
            // notice's own result travels in DWLP_MSGRESULT. It is written for each notice, zero
            // included, so that one refusal does not answer a later notice.
            SetWindowLongPtrA(dlg, DWLP_MSGRESULT, answer);
            return TRUE;
        }
        case WM_COMMAND:
            if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) EndDialog(dlg, LOWORD(wParam));
            return TRUE;
        default: return FALSE;
    }
}

TEST(CommonControlsDialogTest, DialogWithEveryCommonControlRunsFromAScriptFile) {
    ferrimo::test::ScriptedUi ui;
    ferrimo::test::TempWorkDir dir;
    g_log.clear();
    g_dump.clear();
    // The script has to be loaded before the modal call, since DialogBoxParamA returns only after
    // EndDialog. Here that happens in the list's double-click handler, which also supplies the
    // IDOK result.
    ASSERT_TRUE(ScriptLoadFile(std::string(FERRIMO_SOURCE_DIR) + "/tests/platform/data/commonctl_dialog.txt"));
    EXPECT_EQ(DialogBoxParamA(DemoInstance(), "CCDEMO", nullptr, DemoProc, 0), IDOK);
    EXPECT_TRUE(ScriptFinish());
    // "tab refused" has no "tab 3" after it because a refused change sends no TCN_SELCHANGE. The
    // closing double-click logs two lines, as its first press is an ordinary click on row 0.
    const std::vector<std::string> expected = {
        "header click 1", "header width 40", "tab refused",  "tab changing",  "tab 1",        "arrow -1",
        "arrow 1",        "tree select 11",  "list click 1", "list click -1", "list click 0", "list double 0",
    };
    EXPECT_EQ(g_log, expected);
    for (const char* part : {"header: 3 items [\"Eyepiece\" 40 centre]", "tabs: \"Locations\" \"Instruments\"*",
                             "up-down: position 1, range 100 to 0", "tree: 4 items; shown: \"Africa\"[-] >\"Kenya\"*",
                             "list view: 3 rows \"Nairobi\"* \"Mombasa\" \"Kisumu\""})
        EXPECT_NE(g_dump.find(part), std::string::npos) << part << "\n" << g_dump;
    // Only the eight-byte PNG signature is compared, so this shows that a PNG was written but
    // checks nothing of its picture.
    std::ifstream png("ccdemo.png", std::ios::binary);
    ASSERT_TRUE(png.good());
    std::string head(8, '\0');
    png.read(head.data(), 8);
    EXPECT_EQ(head, std::string("\x89PNG\r\n\x1a\n", 8));
    EXPECT_TRUE(ImageList_Destroy(g_images));
}

}  // namespace
