#include "dialogs/location_places.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "astro/anglefmt.h"
#include "dialogs/dlgcommon.h"
#include "dialogs/location_context.h"
#include "files/change/storefile.h"
#include "files/fields.h"
#include "resources/location_dialogs.h"
#include "resources/program.h"
#include "resources/resstrings.h"
#include "stores/locations.h"

namespace {

constexpr DWORD kPlacesHelpContext = 16014;
constexpr DWORD kLocManHelpContext = 16015;
constexpr DWORD kMagHelpContext = 16024;

constexpr int kTopGroupCount = 9;  // records 0 to 8 of places00.bin
constexpr int kLastTopGroup = 8;   // its end of children sizes level 1
constexpr int kTreeLevels = 3;     // the group files 00 to 02
constexpr int kPicturesWidth = 16;
constexpr COLORREF kPicturesKey = RGB(255, 255, 255);

// Typed names are read with at most 31 characters.
constexpr int kTypedNameSize = 32;
constexpr int kZoneNameSize = 32;

// The magnitude presets of MagDlg, rows 0 to 4; the edit opens with the
// last row's value, and nothing above kLargestMagnitude is stored.
constexpr int kMagPresetCount = 5;
constexpr double kMagPresets[kMagPresetCount] = {6.5, 3.4, 4.6, 6.0, 7.0};
constexpr double kLargestMagnitude = 9.0;

// The node arrays of the places tree, one per level, and per child level the
// group expanded last.
std::vector<PlaceTreeNode> g_nodes[kTreeLevels];
HTREEITEM g_expanded[kTreeLevels];

// Inserts the node's group under parent (text: its name; picture 0).
HTREEITEM InsertGroupItem(HWND tree, HTREEITEM parent, PlaceTreeNode* node, bool button) {
    char text[sizeof node->group.name];
    ferrimo::CopyToField(text, sizeof text,
                         std::string_view(node->group.name, strnlen(node->group.name, kPlaceNameMax)));
    TVINSERTSTRUCTA insert{};
    insert.hParent = parent;
    insert.hInsertAfter = TVI_LAST;
    insert.item.mask = TVIF_TEXT | TVIF_PARAM | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_CHILDREN;
    insert.item.pszText = text;
    insert.item.iImage = 0;
    insert.item.iSelectedImage = 0;
    insert.item.cChildren = button ? 1 : 0;
    insert.item.lParam = reinterpret_cast<LPARAM>(node);
    return reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&insert)));
}

// The item data of a tree notice as a node of the arrays; null for anything
// else (a notice that comes while the arrays are freed).
PlaceTreeNode* NodeOfItem(LPARAM data) {
    auto* node = reinterpret_cast<PlaceTreeNode*>(data);
    for (auto& nodes : g_nodes)
        if (!nodes.empty() && node >= nodes.data() && node < nodes.data() + nodes.size()) return node;
    return nullptr;
}

// Reads group record `record` of the level's file; 1 when it read.
int ReadGroup(int level, int record, PlaceGroupRecord* out) {
    return LocationContext ? ReadPlaceGroupRecord(LocationContext->places, level, record, out) : 0;
}

// The size of a node array from a group's end of children: end + 1, and no
// nodes for a size of 0 or less.
std::size_t ArraySize(int endChild) { return endChild + 1 > 0 ? static_cast<std::size_t>(endChild + 1) : 0; }

// The child range of a group within the array of its child level.
void ChildRange(const PlaceGroupRecord& group, std::size_t arraySize, int* first, int* end) {
    *first = std::max<int>(group.firstChild, 0);
    *end = std::min<int>(group.endChild, static_cast<int>(arraySize));
}

void EndPlacesDialog(HWND dialog, INT_PTR result) {
    if (LocationContext) {
        ClosePlacesFiles(LocationContext->places);
        LocationContext->places = nullptr;
    }
    FreePlaceTreeNodes();
    EndDialog(dialog, result);
}

// The tree's selection changed: a leaf group lists its places, any other
// group opens.
void OnTreeSelection(HWND dialog, const NMTREEVIEWA* notice) {
    LocationDialogContext* context = LocationContext;
    if (context->firstTreeSelection) {
        context->firstTreeSelection = 0;
        return;
    }
    PlaceTreeNode* node = NodeOfItem(notice->itemNew.lParam);
    if (!node) return;
    if (node->group.childFile >= kPlacesFile)
        FillPlaceList(dialog, node);
    else
        SendDlgItemMessageA(dialog, kPlacesTreeId, TVM_EXPAND, TVE_EXPAND,
                            reinterpret_cast<LPARAM>(notice->itemNew.hItem));
}

void OnListClick(HWND dialog, UINT code) {
    int row = PlaceListHitTest(GetDlgItem(dialog, kPlacesListId));
    LocationContext->placeRow = row;
    if (row < 0) return;
    EnableWindow(GetDlgItem(dialog, IDOK), TRUE);
    if (code == static_cast<UINT>(NM_DBLCLK))
        SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDOK)));
}

// OK of PlacesDlg: the picked row's place becomes the chosen place.
void TakeChosenPlace(HWND dialog) {
    LocationDialogContext* context = LocationContext;
    if (context->placeRow < 0) return;
    PlaceRecord place;
    if (!ReadPlaceRecord(context->places, context->firstPlaceIndex + context->placeRow, &place)) return;
    std::memcpy(&context->chosenPlace, &place, sizeof place);
    EndPlacesDialog(dialog, 1);
}

void DestroyTreePictures(HWND dialog) {
    auto pictures = reinterpret_cast<HIMAGELIST>(
        SendDlgItemMessageA(dialog, kPlacesTreeId, TVM_SETIMAGELIST, TVSIL_NORMAL, 0));
    if (pictures) ImageList_Destroy(pictures);
}

// The fields of LocManDlg: a name of at most 31 characters that is not empty
// and two angles that parse. 1 when all three are good.
int ReadPlaceFields(HWND dialog, char (&name)[kTypedNameSize], double* longitude, double* latitude) {
    GetDlgItemTextA(dialog, kLocManNameId, name, sizeof name);
    if (name[0] == '\0') return 0;
    return ReadWindowValue(GetDlgItem(dialog, kLocManLongitudeId), longitude) &&
           ReadWindowValue(GetDlgItem(dialog, kLocManLatitudeId), latitude);
}

// What the small dialogs share: without a context they end at once; Cancel
// and closing end with 0, Help opens the dialog's topic. True when the
// message is answered (*result is the procedure's result).
bool HandleSmallDialog(HWND dialog, UINT message, WPARAM wParam, DWORD helpContext, INT_PTR* result) {
    *result = TRUE;
    if (!LocationContext) {
        if (message == WM_INITDIALOG) EndDialog(dialog, 0);
        *result = FALSE;
        return true;
    }
    if (message == WM_CLOSE || (message == WM_COMMAND && LOWORD(wParam) == IDCANCEL)) {
        EndDialog(dialog, 0);
        return true;
    }
    if (message == WM_COMMAND && LOWORD(wParam) == IDHELP) {
        ShowDialogHelp(dialog, helpContext);
        return true;
    }
    return false;
}

// "LocManDlg": a new place typed in (the chosen place in the form of a typed
// place, with the manual position), or, in its edit form, the working site's
// name and position.
INT_PTR LocManDialog(HWND dialog, UINT message, WPARAM wParam, bool editForm) {
    INT_PTR answered = FALSE;
    if (HandleSmallDialog(dialog, message, wParam, kLocManHelpContext, &answered)) return answered;
    LocationDialogContext* context = LocationContext;
    if (message == WM_INITDIALOG) {
        SetFocus(GetDlgItem(dialog, kLocManNameId));
        if (!editForm) {
            SetDlgItemTextA(dialog, kLocManNameId, "New Location");
            SetDlgItemTextA(dialog, kLocManLongitudeId, "00:00:00");
            SetDlgItemTextA(dialog, kLocManLatitudeId, "+00:00:00");
            return FALSE;
        }
        SetWindowTextA(dialog, "Edit Location");
        const LocationRecord& site = context->working;
        SetDlgItemTextA(dialog, kLocManNameId, std::string(site.name, strnlen(site.name, kPlaceNameMax)).c_str());
        char text[32];
        SetDlgItemTextA(dialog, kLocManLongitudeId, FormatDegMinSec(text, SiteDegrees(site.longitude)));
        SetDlgItemTextA(dialog, kLocManLatitudeId, FormatDegMinSec(text, SiteDegrees(site.latitude)));
        return FALSE;
    }
    if (message != WM_COMMAND || LOWORD(wParam) != IDOK) return FALSE;
    // Input that does not parse is not reported: the dialog stays open.
    char name[kTypedNameSize];
    double longitude = 0.0, latitude = 0.0;
    if (!ReadPlaceFields(dialog, name, &longitude, &latitude)) return TRUE;
    if (editForm) {
        ferrimo::CopyToField(context->working.name, name);
        context->working.longitude = SiteRadians(longitude);
        context->working.latitude = SiteRadians(latitude);
    } else {
        // A typed place: "name%" gives the name back alone when decoded.
        char typed[sizeof context->chosenPlace.name];
        std::snprintf(typed, sizeof typed, "%s%%", name);
        std::memset(&context->chosenPlace, 0, sizeof context->chosenPlace);
        ferrimo::CopyToField(context->chosenPlace.name, typed);
        context->manualLongitude = longitude;
        context->manualLatitude = latitude;
        context->manualEntry = 1;
    }
    EndDialog(dialog, 1);
    return TRUE;
}

}  // namespace

// ---- The places tree ----

void FreePlaceTreeNodes() {
    for (auto& nodes : g_nodes) std::vector<PlaceTreeNode>().swap(nodes);
}

int PlaceTreeNodeCount(int level) {
    return level >= 0 && level < kTreeLevels ? static_cast<int>(g_nodes[level].size()) : 0;
}

void BuildPlaceTree(HWND tree) {
    std::fill(std::begin(g_expanded), std::end(g_expanded), nullptr);
    FreePlaceTreeNodes();
    g_nodes[0].assign(kTopGroupCount, PlaceTreeNode{});

    // Level 1 holds the children of top group 8; level 2 those of the last
    // level-1 group of that range whose children lie in file 2 (record 0's
    // when none does).
    PlaceGroupRecord group;
    if (ReadGroup(0, kLastTopGroup, &group)) {
        const int end = group.endChild;
        g_nodes[1].assign(ArraySize(end), PlaceTreeNode{});
        for (int k = end - 1; k >= 0; --k) {
            PlaceGroupRecord child;
            if (!ReadGroup(1, k, &child)) continue;
            if (child.childFile == 2 || k == 0) {
                g_nodes[2].assign(ArraySize(child.endChild), PlaceTreeNode{});
                break;
            }
        }
    }

    for (int i = 0; i < kTopGroupCount; ++i) {
        PlaceTreeNode& node = g_nodes[0][static_cast<std::size_t>(i)];
        if (!ReadGroup(0, i, &node.group)) continue;
        node.level = 0;
        node.item = InsertGroupItem(tree, TVI_ROOT, &node, true);
    }
}

void ExpandPlaceGroup(HWND tree, HTREEITEM item, PlaceTreeNode* node) {
    if (!node || node->group.childFile >= kPlacesFile) return;
    const int level = node->group.childFile;
    if (g_expanded[level]) SendMessageA(tree, TVM_EXPAND, TVE_COLLAPSE, reinterpret_cast<LPARAM>(g_expanded[level]));
    g_expanded[level] = item;

    std::vector<PlaceTreeNode>& children = g_nodes[level];
    int first = 0, end = 0;
    ChildRange(node->group, children.size(), &first, &end);
    for (int k = first; k < end; ++k) {
        PlaceTreeNode& child = children[static_cast<std::size_t>(k)];
        if (child.item) break;  // the children are in the tree already
        if (!ReadGroup(level, k, &child.group)) continue;
        child.level = static_cast<uint8_t>(level);
        child.item = InsertGroupItem(tree, item, &child, child.group.childFile < kPlacesFile);
    }
}

// ---- The places list ----

void FillPlaceList(HWND dialog, PlaceTreeNode* group) {
    LocationDialogContext* context = LocationContext;
    if (!context || !group) return;
    HWND list = GetDlgItem(dialog, kPlacesListId);
    SendMessageA(list, LVM_DELETEALLITEMS, 0, 0);
    // A row picked in the list before belongs to other places.
    context->placeRow = -1;
    // Records before 0 do not exist: the rows start at the first that can.
    const int first = std::max<int>(group->group.firstChild, 0);
    const int end = group->group.endChild;
    context->firstPlaceIndex = first;
    ferrimo::CopyToField(
        context->regionText,
        std::string_view(group->group.name, strnlen(group->group.name, sizeof context->regionText - 1)));
    int row = 0;
    for (int record = first; record < end; ++record) {
        PlaceRecord place;
        // Records are read in order: one that does not read ends the file.
        if (!ReadPlaceRecord(context->places, record, &place)) break;
        row = AddPlaceListRow(list, row, place.name);
    }
}

int AddPlaceListRow(HWND list, int row, char* name) {
    char shown[kPlaceNameMax + 1] = "";
    if (name) ferrimo::CopyToField(shown, sizeof shown, std::string_view(name, strnlen(name, kPlaceNameMax)));
    char* cut = std::strchr(shown, ',');
    if (!cut) cut = std::strchr(shown, '%');
    if (cut) *cut = '\0';
    LVITEMA item{};
    item.mask = LVIF_TEXT;
    item.iItem = row;
    item.pszText = shown;
    SendMessageA(list, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item));
    return row + 1;
}

int PlaceListHitTest(HWND list) {
    POINT point{};
    GetCursorPos(&point);
    ScreenToClient(list, &point);
    LVHITTESTINFO hit{};
    hit.pt = point;
    int row = static_cast<int>(SendMessageA(list, LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)));
    return row >= 0 && (hit.flags & LVHT_ONITEM) ? row : -1;
}

// ---- The dialogs ----

INT_PTR CALLBACK PlacesDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    LocationDialogContext* context = LocationContext;
    if (!context) {
        if (message == WM_INITDIALOG) EndDialog(dialog, 0);
        return FALSE;
    }
    switch (message) {
        case WM_INITDIALOG: {
            context->firstTreeSelection = 1;
            context->placeRow = -1;
            context->places = OpenPlacesFiles();
            HWND tree = GetDlgItem(dialog, kPlacesTreeId);
            // Without the places files only Manual Entry, Help and Cancel work.
            if (context->places) BuildPlaceTree(tree);
            auto first = reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_GETNEXTITEM, TVGN_FIRSTVISIBLE, 0));
            if (first) SendMessageA(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(first));
            HIMAGELIST pictures = ImageList_LoadBitmap(context->instance, MAKEINTRESOURCEA(kGlobeBitmapId),
                                                       kPicturesWidth, 0, kPicturesKey);
            if (pictures) SendMessageA(tree, TVM_SETIMAGELIST, TVSIL_NORMAL, reinterpret_cast<LPARAM>(pictures));
            EnableWindow(GetDlgItem(dialog, IDOK), FALSE);
            return TRUE;
        }
        case WM_NOTIFY: {
            const auto* header = reinterpret_cast<const NMHDR*>(lParam);
            if (!header) return FALSE;
            if (header->idFrom == kPlacesTreeId && header->code == static_cast<UINT>(TVN_ITEMEXPANDINGA)) {
                const auto* notice = reinterpret_cast<const NMTREEVIEWA*>(lParam);
                ExpandPlaceGroup(header->hwndFrom, notice->itemNew.hItem, NodeOfItem(notice->itemNew.lParam));
            } else if (header->idFrom == kPlacesTreeId && header->code == static_cast<UINT>(TVN_SELCHANGEDA)) {
                OnTreeSelection(dialog, reinterpret_cast<const NMTREEVIEWA*>(lParam));
            } else if (header->idFrom == kPlacesListId &&
                       (header->code == static_cast<UINT>(NM_CLICK) || header->code == static_cast<UINT>(NM_DBLCLK))) {
                OnListClick(dialog, header->code);
            }
            return FALSE;
        }
        case WM_COMMAND:
            switch (LOWORD(wParam)) {
                case IDOK: TakeChosenPlace(dialog); return TRUE;
                case IDCANCEL: EndPlacesDialog(dialog, 0); return TRUE;
                case kPlacesManualEntryId:
                    if (DialogBoxParamA(context->instance, "LocManDlg", dialog, LocManDlgProc, 0) == 1)
                        EndPlacesDialog(dialog, 1);
                    return TRUE;
                case IDHELP: ShowDialogHelp(dialog, kPlacesHelpContext); return TRUE;
                default: return FALSE;
            }
        case WM_CLOSE: EndPlacesDialog(dialog, 0); return TRUE;
        case WM_DESTROY:
            // However the dialog ends, the files and the nodes go with it.
            DestroyTreePictures(dialog);
            ClosePlacesFiles(context->places);
            context->places = nullptr;
            FreePlaceTreeNodes();
            return FALSE;
        default: return FALSE;
    }
}

INT_PTR CALLBACK LocManDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    return LocManDialog(dialog, message, wParam, false);
}

INT_PTR CALLBACK LocManDlgEditProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    return LocManDialog(dialog, message, wParam, true);
}

INT_PTR CALLBACK MagDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    INT_PTR answered = FALSE;
    if (HandleSmallDialog(dialog, message, wParam, kMagHelpContext, &answered)) return answered;
    LocationDialogContext* context = LocationContext;
    if (message == WM_INITDIALOG) {
        for (int row = 0; row < kMagPresetCount; ++row)
            SendDlgItemMessageA(dialog, kMagPresetsId, CB_ADDSTRING, 0,
                                reinterpret_cast<LPARAM>(LoadResString(kSiteClassificationBase + row)));
        SendDlgItemMessageA(dialog, kMagPresetsId, CB_SETCURSEL, 0, 0);
        SetDlgItemFormat(dialog, kMagValueId, "%4.1f", kMagPresets[kMagPresetCount - 1]);
        return TRUE;
    }
    if (message != WM_COMMAND) return FALSE;
    if (LOWORD(wParam) == kMagPresetsId && HIWORD(wParam) == CBN_SELCHANGE) {
        int row = static_cast<int>(SendDlgItemMessageA(dialog, kMagPresetsId, CB_GETCURSEL, 0, 0));
        if (row >= 0 && row < kMagPresetCount) SetDlgItemFormat(dialog, kMagValueId, "%4.1f", kMagPresets[row]);
        return TRUE;
    }
    if (LOWORD(wParam) == IDOK) {
        // A text that does not parse leaves the limit as it was.
        double value = 0.0;
        if (ReadWindowValue(GetDlgItem(dialog, kMagValueId), &value))
            context->working.limitingMagnitude = std::min(value, kLargestMagnitude);
        EndDialog(dialog, 1);
        return TRUE;
    }
    return FALSE;
}

// ---- Zone names and typed values ----

int FormatLocationZoneName(LocationRecord* site, const DateRecord* date, char* out) {
    if (!site || !out) return 0;
    uint16_t count = 0;
    StoreStream store = OpenLocationStore(&count);
    if (!store) return 0;
    LocationExtra extra{};
    uint16_t index = 0;
    const int found = FindLocationByName(store.get(), site, &extra, &index);
    const int code = ZoneRowOfCode(extra.zoneNameCode);
    const double shift = ComputeDstOffset(site, date, 0);
    if (code > 0) {
        const uint32_t name = (shift != 0.0 ? kDaylightZoneNameBase : kTimeZoneNameBase) + static_cast<uint32_t>(code);
        std::snprintf(out, kZoneNameSize, "%s", LoadResString(name));
    } else {
        std::snprintf(out, kZoneNameSize, "GMT%+lg", site->zone + shift);
    }
    return found;
}

int ReadWindowValue(HWND window, double* out) { return ReadWindowNumber(window, out); }
