// What tests and the window dump see of the common controls: the items of a
// header, tab control, tree view or list view with their rectangles (client
// coordinates of the control), the pictures of an image list, the tools of a
// tooltip window, and a one- or two-line description of any common control.
// The scripted user's steps that click them: platform/script/commonctl_script.h.
#pragma once

#include <string>
#include <vector>

#include "platform/comctl/commonctl.h"

struct HeaderItemInfo {
    std::string text;
    int width = 0;
    int format = 0;
    LPARAM param = 0;
    RECT rect{};
};
// Empty for a window that is not a header control.
std::vector<HeaderItemInfo> InspectHeader(HWND header);

struct TabItemInfo {
    std::string text;
    LPARAM param = 0;
    RECT rect{};
};
struct TabControlInfo {
    std::vector<TabItemInfo> tabs;
    int selected = -1;
    RECT display{};  // the display area, where the pages go
};
TabControlInfo InspectTabControl(HWND tab);

struct UpDownInfo {
    int lower = 0;  // the minimum (UDM_GETRANGE's high word)
    int upper = 0;  // the maximum
    int pos = 0;
    RECT upArrow{};    // the upper (or, with UDS_HORZ, right) arrow
    RECT downArrow{};  // the lower (or left) arrow
};
UpDownInfo InspectUpDown(HWND updown);

struct TreeItemInfo {
    HTREEITEM handle = nullptr;
    std::string text;
    LPARAM param = 0;
    int image = 0;
    int selectedImage = 0;
    bool hasButton = false;  // children, or cChildren set nonzero
    bool expanded = false;
    bool expandedOnce = false;
    bool selected = false;
    bool visible = false;  // every ancestor expanded
    RECT rect{};           // the label; empty while not visible or scrolled away
    RECT button{};         // the button box; empty when there is none on screen
    std::vector<TreeItemInfo> children;
};
std::vector<TreeItemInfo> InspectTree(HWND tree);
// The item found by its path of texts ("Group/Sub/Item"); null when none.
HTREEITEM FindTreeItemByPath(HWND tree, const std::string& path);

struct ListViewRowInfo {
    std::string text;
    LPARAM param = 0;
    bool selected = false;
    RECT label{};
};
std::vector<ListViewRowInfo> InspectListView(HWND list);

struct ImageListInfo {
    int count = 0;
    int width = 0;
    int height = 0;
    bool masked = false;
};
ImageListInfo InspectImageList(HIMAGELIST list);
// Pixels (0x00BBGGRR, top row first) of one picture, with the transparent ones
// given as CLR_NONE; empty for a bad list or index.
std::vector<COLORREF> ImageListPicturePixels(HIMAGELIST list, int index);
// Image lists alive now (for leak checks).
int LiveImageLists();

struct ToolInfo {
    UINT flags = 0;
    HWND hwnd = nullptr;
    UINT_PTR id = 0;
    RECT rect{};
    HINSTANCE hinst = nullptr;
    bool textCallback = false;
    std::string text;
    LPARAM param = 0;
};
std::vector<ToolInfo> InspectTooltip(HWND tooltip);

// A description of a common control for window dumps ("" for other windows).
std::string DescribeCommonControl(HWND hwnd);
